#pragma once

#include "platform/Setting.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <exception>
#include <optional>

namespace tavlo {
class UserDefaults;
}

// The sealed file (".tvl"): raw DEFLATE, then AES-256-GCM in the combined
// layout nonce (12) | ciphertext | tag (16), no additional data. Stateless
// apart from the key, which is resolved once per process; every operation is
// callable from any thread.
namespace tavlo::BundleCrypto {

class CryptoError : public std::exception {
public:
    enum Case { sealFailed, compressionFailed, decompressionFailed };
    explicit CryptoError(Case c) : case_(c) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override;
    friend bool operator==(const CryptoError& a, const CryptoError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

// The failures of the cipher itself.
class CipherError : public std::exception {
public:
    enum Case { invalidParameterSize, authenticationFailure };
    explicit CipherError(Case c) : case_(c) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override;
    friend bool operator==(const CipherError& a, const CipherError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

using Key = std::array<unsigned char, 32>;

constexpr qsizetype kNonceSize = 12;
constexpr qsizetype kTagSize = 16;
constexpr qsizetype kBoxOverhead = kNonceSize + kTagSize;
// Opening never yields more than this, nor more than kExpansionLimit times
// the compressed plaintext.
constexpr qsizetype kOpenLimit = 10'000'000;
constexpr qsizetype kExpansionLimit = 32;

// Box, decrypt, decompress with kOpenLimit. Throws CipherError or
// CryptoError (decompressionFailed); never returns partial data.
QByteArray open(const QByteArray& sealed);
// Compress, then encrypt under a fresh nonce. Throws compressionFailed for
// empty input and for a plaintext that open() would refuse (over kOpenLimit,
// or expanding more than kExpansionLimit-fold), sealFailed when the cipher
// fails.
QByteArray seal(const QByteArray& plain);
// Decodes all of `data`; throws decompressionFailed when it is empty,
// corrupt, decodes to nothing, or would pass min(32 × size, limit).
QByteArray decompress(const QByteArray& data, qsizetype limit);
// Throws compressionFailed for empty input or a failing encoder.
QByteArray compress(const QByteArray& data);

// The cipher step alone.
QByteArray sealBox(const QByteArray& plaintext, const Key& key);
QByteArray openBox(const QByteArray& box, const Key& key);

// The process key: resolveKey(Setting::standardStore()) on first use.
const Key& key();
// The built key, unless `defaults` holds a valid Setting::sealingKey; any
// other value there is ignored with a warning that does not show it.
Key resolveKey(const UserDefaults& defaults);

// open() in the shape the resource locator takes: none plus a short reason
// (never key material) instead of an exception. Resources compiled into the
// binary (a `path` under ":/") always open with the built key; anything else
// with key().
std::optional<QByteArray> openResource(const QString& path, const QByteArray& sealed, QString* error);

}  // namespace tavlo::BundleCrypto

namespace tavlo::Setting {
// The app-wide setting that replaces the built key for what the app seals
// and opens at run time (never for resources shipped in the binary): exactly
// 64 hex digits; never logged.
extern const TextSetting sealingKey;
}  // namespace tavlo::Setting
