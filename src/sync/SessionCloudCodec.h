#pragma once

#include "model/SessionLimits.h"
#include "model/SessionResult.h"
#include "platform/cloud/Record.h"

#include <QString>
#include <optional>
#include <stdexcept>

// One finished session as the cloud record that carries it, and back: a few
// plain fields written for every upload and never read, the profile, the
// payload version and the payload (the compact JSON of the whole result,
// compressed when that is shorter). Stateless; any thread.
namespace tavlo::SessionCloudCodec {

inline constexpr char kRecordType[] = "Session";
inline constexpr qint64 kPayloadVersion = 1;
// The stored (compressed) payload; the record limit is 1 MB.
inline constexpr qint64 kMaxPayloadBytes = 950'000;
inline constexpr qsizetype kHistoryCap = SessionLimits::kHistorySamples;
inline constexpr qsizetype kPerLetterCap = SessionLimits::kLetterEntries;
inline constexpr qsizetype kBigramCap = SessionLimits::kPairEntries;

// Why a record could not be made or read. what() is the description.
class CodecError : public std::runtime_error {
public:
    enum class Case { payloadTooLarge, decodeFailed, missingPayload };

    static CodecError payloadTooLarge(qint64 byteCount);
    static CodecError decodeFailed(const QString& detail);
    static CodecError missingPayload();

    Case errorCase() const noexcept { return case_; }
    // payloadTooLarge: the stored size; else 0.
    qint64 byteCount() const noexcept { return byteCount_; }
    // decodeFailed: what went wrong; else empty.
    const QString& detail() const noexcept { return detail_; }
    // The log's text (in Russian, as the log has always had it).
    QString localizedDescription() const;

private:
    CodecError(Case errorCase, qint64 byteCount, QString detail);

    Case case_;
    qint64 byteCount_;
    QString detail_;
};

// A new "Session" record with the fields in their order. Throws
// json::EncodeError when the result holds a value JSON cannot carry (a
// non-finite number, an invalid date), CodecError::payloadTooLarge when the
// stored payload would pass kMaxPayloadBytes. Trims nothing.
cloud::Record makeRecord(const SessionResult& result, const cloud::RecordID& recordID, const QString& profileId);

// The result a fetched record carries. Checks the version, then the payload
// (missing or not bytes: missingPayload), inflates and decodes it, then
// every value against SessionLimits (the entry caps first: the history
// arrays, the per-letter maps, the bigram maps), the first one past its
// limit naming the detail. Throws CodecError.
SessionResult sessionResult(const cloud::Record& record);

// The record's profile when it is a valid profile id; else none (the caller
// files the session under "default").
std::optional<QString> profileID(const cloud::Record& record);

// Throws payloadTooLarge above kMaxPayloadBytes.
void checkPayloadSize(qint64 byteCount);

}  // namespace tavlo::SessionCloudCodec
