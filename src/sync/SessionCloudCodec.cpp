/*
 * A session goes out as compact JSON, then compressed bytes, then a size check, and lands in the
 * record's payload field. Reading runs the same path backwards, with a version check in front and
 * a check against the session limits at the end. Both directions share the size check and the ISO
 * 8601 date form, so a change to one side needs the same change on the other. Failures leave as
 * exceptions and no half-made record or result is ever returned.
 */
#include "sync/SessionCloudCodec.h"

#include "model/JsonFields.h"
#include "model/PayloadCompression.h"
#include "model/ProfileId.h"
#include "model/SessionLimits.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace tavlo::SessionCloudCodec {

namespace {

QString sessionCodecDescription(CodecError::Case errorCase, qint64 byteCount, const QString& detail)
{
    // The missingPayload case breaks out to the return below the switch, so every path gives a
    // text and the compiler can still warn when a new case is left out.
    switch (errorCase) {
    case CodecError::Case::payloadTooLarge:
        return QStringLiteral("Payload %1 байт превышает лимит облачной записи (1 MB)").arg(byteCount);
    case CodecError::Case::decodeFailed:
        return QStringLiteral("Не удалось декодировать облачную запись: ") + detail;
    case CodecError::Case::missingPayload:
        break;
    }
    return QStringLiteral("В облачной записи нет поля payload");
}

}  // namespace

// The base class is initialised before the members, so the description is built while detail still
// holds its text; only then is it moved into detail_.
CodecError::CodecError(Case errorCase, qint64 byteCount, QString detail)
    : std::runtime_error(sessionCodecDescription(errorCase, byteCount, detail).toStdString()),
      case_(errorCase),
      byteCount_(byteCount),
      detail_(std::move(detail))
{
}

CodecError CodecError::payloadTooLarge(qint64 byteCount)
{
    return CodecError(Case::payloadTooLarge, byteCount, {});
}

CodecError CodecError::decodeFailed(const QString& detail)
{
    return CodecError(Case::decodeFailed, 0, detail);
}

CodecError CodecError::missingPayload()
{
    return CodecError(Case::missingPayload, 0, {});
}

QString CodecError::localizedDescription() const
{
    // Built again from the stored parts with the same function that made what(), so both give the
    // same text.
    return sessionCodecDescription(case_, byteCount_, detail_);
}

void checkPayloadSize(qint64 byteCount)
{
    // The limit itself is allowed: 950,000 bytes pass, 950,001 throw.
    if (byteCount > kMaxPayloadBytes)
        throw CodecError::payloadTooLarge(byteCount);
}

cloud::Record makeRecord(const SessionResult& result, const cloud::RecordID& recordID, const QString& profileId)
{
    // Every upload is a fresh record: no system fields are reused.
    cloud::Record record(recordID, QString::fromLatin1(kRecordType));
    // QUuid writes its hex digits in lower case, so the upper-case form has to be made here.
    record.setField(QStringLiteral("sessionID"), result.id.toString(QUuid::WithoutBraces).toUpper());
    record.setField(QStringLiteral("startedAt"), result.date);
    record.setField(QStringLiteral("durationSeconds"), result.duration);
    record.setField(QStringLiteral("wpm"), result.wpm);
    record.setField(QStringLiteral("accuracy"), result.accuracy);
    record.setField(QStringLiteral("language"), result.language);
    record.setField(QStringLiteral("layout"), result.layoutId);
    record.setField(QStringLiteral("profileID"), profileId);
    record.setField(QStringLiteral("payloadVersion"), kPayloadVersion);

    const std::optional<QJsonObject> json = result.toJson(json::DateForm::iso8601);
    if (!json)
        throw json::EncodeError{QStringLiteral("the session holds a value JSON cannot carry")};
    // The size is checked after compression, because the compressed bytes are what the record
    // stores; a long session whose JSON is over the limit still passes if it shrinks enough.
    const QByteArray payload = tavloCompressed(QJsonDocument(*json).toJson(QJsonDocument::Compact));
    checkPayloadSize(payload.size());
    record.setField(QStringLiteral("payload"), payload);
    return record;
}

SessionResult sessionResult(const cloud::Record& record)
{
    // Another type than an integer counts as the first version.
    const std::optional<qint64> version = record.int64Value(QStringLiteral("payloadVersion"));
    // A record without a version passes, as does version 1; version 2 throws. Checking this before
    // the payload makes a newer format fail with its version as the reason, not with a confusing
    // parse error.
    if (version && *version > kPayloadVersion) {
        throw CodecError::decodeFailed(QStringLiteral("record payloadVersion %1 is newer than this app supports (%2)")
                                           .arg(*version)
                                           .arg(kPayloadVersion));
    }
    const std::optional<QByteArray> payload = record.bytesValue(QStringLiteral("payload"));
    if (!payload)
        throw CodecError::missingPayload();
    // No record is written larger: nothing is spent on one that is.
    checkPayloadSize(payload->size());

    // Unmarked bytes, and bytes that do not inflate within a session's
    // bound, come back as they are and fail as JSON below.
    const QByteArray bytes = tavloDecompressed(*payload, SessionLimits::decodedBound(payload->size()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw CodecError::decodeFailed(QStringLiteral("the payload is not JSON: ") + parseError.errorString());
    // An array such as [] is valid JSON and gives no parse error, so it has to be refused
    // separately.
    if (!document.isObject())
        throw CodecError::decodeFailed(QStringLiteral("the payload is not a JSON object"));
    // The date form must be the one makeRecord writes with.
    const std::optional<SessionResult> result = SessionResult::fromJson(document.object(), json::DateForm::iso8601);
    if (!result)
        throw CodecError::decodeFailed(QStringLiteral("the payload is not a valid session result"));

    // Another computer's values enter here: none may pass what a typist
    // can give (a key of millions of characters, a count that wraps a sum).
    if (const std::optional<QString> why = SessionLimits::breach(*result))
        throw CodecError::decodeFailed(*why);
    return *result;
}

std::optional<QString> profileID(const cloud::Record& record)
{
    const std::optional<QString> id = record.stringValue(QStringLiteral("profileID"));
    // Absence is tested first, since the id may only be dereferenced when there is one. An
    // unusable id gives none and does not throw, so the session itself can still be read.
    if (!id || !isValidProfileId(*id))
        return std::nullopt;
    return id;
}

}  // namespace tavlo::SessionCloudCodec
