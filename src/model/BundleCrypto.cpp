/*
 * Seals data by compressing it and then encrypting it with AES-256-GCM, and opens it in the
 * reverse order. A box is the nonce, the ciphertext and the tag in one array, so it needs nothing
 * but the key to be opened. The key comes from key(), which resolves it once per process from the
 * setting or the built tables, except for resource paths, which use the built key. Failures travel
 * as CryptoError or CipherError until openResource turns them into a message.
 */
#include "model/BundleCrypto.h"

#include "model/RawDeflate.h"
#include "platform/Log.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

TAVLO_LOGGING_CATEGORY(lcBundleCrypto, "com.tavlo.BundleCrypto")

namespace tavlo::BundleCrypto {
namespace {

// The built key is the byte-wise XOR of these three tables; it exists in one
// piece only in memory.
constexpr unsigned char kKeyTables[3][32] = {
    {0x8f, 0x0d, 0x58, 0x06, 0x87, 0xd9, 0x1c, 0xe8, 0x5e, 0xb4, 0x81, 0x4c, 0xc0, 0x37, 0xb4, 0x90,
     0x60, 0x8e, 0x09, 0x27, 0xbe, 0xb9, 0x40, 0x95, 0x59, 0x72, 0xd3, 0x14, 0xf4, 0x65, 0x69, 0x61},
    {0xc2, 0xe9, 0xc7, 0x1a, 0xda, 0x87, 0x87, 0x17, 0xe7, 0xa2, 0x2b, 0x8e, 0xc9, 0x45, 0x5d, 0x4a,
     0xf7, 0xa6, 0x21, 0x4b, 0x48, 0xc4, 0xf7, 0xcf, 0x2a, 0x19, 0x36, 0x37, 0xda, 0x7f, 0xc5, 0xc7},
    {0x29, 0xda, 0xa8, 0xed, 0xad, 0x21, 0x41, 0x39, 0x82, 0x35, 0xc4, 0x09, 0x7e, 0xe9, 0xaa, 0x84,
     0x51, 0x5f, 0x79, 0xd8, 0xb5, 0x2a, 0x14, 0xd4, 0xc6, 0x9d, 0xe0, 0x96, 0xbb, 0xc6, 0xbe, 0x1e},
};

Key builtKey()
{
    Key key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = kKeyTables[0][i] ^ kKeyTables[1][i] ^ kKeyTables[2][i];
    return key;
}

// 64 hex digits make the 32 bytes of an AES-256 key. resolveKey relies on this length when it
// copies the decoded bytes into the fixed-size key.
bool isHexKeyText(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Compared as plain code units, because QChar::isDigit would also accept the digits of
        // other scripts.
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

// Frees the context on every way out, the throws included.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

unsigned char* bytes(QByteArray& array)
{
    // data() detaches a shared array first, so writing through the pointer cannot change another
    // copy.
    return reinterpret_cast<unsigned char*>(array.data());
}

const unsigned char* bytes(const QByteArray& array, qsizetype offset = 0)
{
    return reinterpret_cast<const unsigned char*>(array.constData()) + offset;
}

}  // namespace

const char* CryptoError::what() const noexcept
{
    // The messages are string literals, so the returned pointer stays valid after the exception is
    // gone.
    switch (case_) {
    case sealFailed:
        return "seal failed";
    case compressionFailed:
        return "compression failed";
    case decompressionFailed:
        return "decompression failed";
    }
    return "crypto error";
}

const char* CipherError::what() const noexcept
{
    switch (case_) {
    case invalidParameterSize:
        return "invalid parameter size";
    case authenticationFailure:
        return "authentication failure";
    }
    return "cipher error";
}

Key resolveKey(const UserDefaults& defaults)
{
    // A usable stored text wins. One that is stored but not usable is logged by name, without its
    // value, and the built key is used; with nothing stored the built key is taken silently.
    if (const std::optional<QString> text = Setting::stored(Setting::sealingKey, defaults)) {
        const QByteArray raw = QByteArray::fromHex(text->toLatin1());
        Key key{};
        std::copy(raw.begin(), raw.end(), key.begin());
        return key;
    }
    if (Setting::isStored(Setting::sealingKey.key, defaults)) {
        qCWarning(lcBundleCrypto).noquote() << "ignoring the setting" << Setting::sealingKey.key.shownName()
                                            << "(not 64 hex digits); using the built key";
    }
    return builtKey();
}

// Resolved on the first call and then fixed, so a later change of the setting takes effect only in
// the next process.
const Key& key()
{
    // Thread-safe one-time initialisation.
    static const Key resolved = resolveKey(Setting::standardStore());
    return resolved;
}

QByteArray sealBox(const QByteArray& plaintext, const Key& key)
{
    // OpenSSL takes lengths as int, and the whole box must stay within INT_MAX because openBox
    // refuses anything larger.
    if (plaintext.size() > INT_MAX - kBoxOverhead)
        throw CryptoError(CryptoError::sealFailed);
    QByteArray box(kNonceSize + plaintext.size() + kTagSize, Qt::Uninitialized);
    // The nonce sits at the start of the box, so the offsets below count from this pointer.
    unsigned char* nonce = bytes(box);
    // GCM must not use a nonce twice under one key, so each box draws a new one and a failing
    // generator stops the sealing.
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1)
        throw CryptoError(CryptoError::sealFailed);
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The order matters: the cipher first, then the nonce length, then the key and nonce, which
    // are read at that length. An empty plaintext skips the update and leaves a box of nonce and
    // tag.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1
        || (!plaintext.isEmpty()
            && EVP_EncryptUpdate(ctx.get(), nonce + kNonceSize, &length, bytes(plaintext),
                                 static_cast<int>(plaintext.size()))
                   != 1))
        throw CryptoError(CryptoError::sealFailed);
    int finalLength = 0;
    // GCM ciphertext is as long as its plaintext, so 100 bytes in must give 100 out. The tag can
    // be fetched only after the final step.
    if (EVP_EncryptFinal_ex(ctx.get(), nonce + kNonceSize + length, &finalLength) != 1
        || length + finalLength != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                               nonce + kNonceSize + plaintext.size())
               != 1)
        throw CryptoError(CryptoError::sealFailed);
    return box;
}

QByteArray openBox(const QByteArray& box, const Key& key)
{
    // A shorter box cannot hold both nonce and tag; one of exactly this size opens to an empty
    // array.
    if (box.size() < kBoxOverhead)
        throw CipherError(CipherError::invalidParameterSize);
    if (box.size() > INT_MAX)
        throw CipherError(CipherError::invalidParameterSize);
    const qsizetype cipherLength = box.size() - kBoxOverhead;
    QByteArray plain(cipherLength, Qt::Uninitialized);
    // A separate copy, because the control call takes a non-const pointer and the box is const.
    QByteArray tag = box.right(kTagSize);
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // Running out of memory is kept apart from CipherError, which would blame the box.
    if (!ctx)
        throw std::bad_alloc();
    int length = 0;
    // The expected tag has to be set before the final step, which compares it.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes(box)) != 1
        || (cipherLength > 0
            && EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, bytes(box, kNonceSize),
                                 static_cast<int>(cipherLength))
                   != 1)
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1)
        throw CipherError(CipherError::authenticationFailure);
    int finalLength = 0;
    // The bytes in plain are unverified until this succeeds. A wrong key or a changed box fails
    // here, and the throw discards them.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + length, &finalLength) != 1)
        throw CipherError(CipherError::authenticationFailure);
    plain.truncate(length + finalLength);
    return plain;
}

QByteArray decompress(const QByteArray& data, qsizetype limit)
{
    const qsizetype n = data.size();
    if (n == 0)
        throw CryptoError(CryptoError::decompressionFailed);
    // The output may grow to kExpansionLimit times the input but not past limit: 10 bytes may give
    // at most 10 × kExpansionLimit.
    const qsizetype capacity = std::min(n * kExpansionLimit, limit);
    // Output that would not fit is refused whole rather than cut.
    rawdeflate::InflateResult result = rawdeflate::inflateInto(data, capacity);
    // The stream must reach its own end, so truncated data fails too. Empty output is an error
    // because compress never accepts empty input.
    if (result.status != rawdeflate::InflateStatus::ended || result.output.isEmpty())
        throw CryptoError(CryptoError::decompressionFailed);
    // The output is a member of a local, which a plain return would copy instead of move.
    return std::move(result.output);
}

QByteArray compress(const QByteArray& data)
{
    if (data.isEmpty())
        throw CryptoError(CryptoError::compressionFailed);
    // Sized by deflateBound: stored blocks make incompressible input grow.
    auto encoded = rawdeflate::deflateInto(data, -1);
    if (!encoded || encoded->isEmpty())
        throw CryptoError(CryptoError::compressionFailed);
    return std::move(*encoded);
}

namespace {

QByteArray openWith(const QByteArray& sealed, const Key& key)
{
    // The tag is checked before anything is inflated, so the decompressor sees only bytes that
    // passed authentication.
    return decompress(openBox(sealed, key), kOpenLimit);
}

}  // namespace

QByteArray open(const QByteArray& sealed)
{
    return openWith(sealed, key());
}

QByteArray seal(const QByteArray& plain)
{
    // Compression comes first because encrypted bytes hardly shrink. The check below repeats the
    // two bounds of decompress and must stay in step with them.
    const QByteArray compressed = compress(plain);
    // A file that open() would refuse is no success.
    if (plain.size() > kOpenLimit || plain.size() > compressed.size() * kExpansionLimit)
        throw CryptoError(CryptoError::compressionFailed);
    return sealBox(compressed, key());
}

std::optional<QByteArray> openResource(const QString& path, const QByteArray& sealed, QString* error)
{
    try {
        // What ships in the binary was sealed with the built key; the setting
        // is for what the app seals at run time.
        if (path.startsWith(QLatin1String(":/")))
            return openWith(sealed, builtKey());
        // Any other path opens with the run-time key, the one seal uses.
        return open(sealed);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

}  // namespace tavlo::BundleCrypto

namespace tavlo::Setting {
// Carries isHexKeyText, so the rule for a key text stays beside the code that decodes it.
const TextSetting sealingKey{{"sealingKey"}, "", BundleCrypto::isHexKeyText, 64, true, true};
}  // namespace tavlo::Setting
