/*
 * Converts received texts and reading positions to JSON and back. Writing leaves absent optional
 * values out and throws when a date cannot be encoded. Reading fills a local value through a chain
 * of checks that stops at the first failure, and hands it out only when all of them pass, so a
 * caller never sees a half-read record. The small helpers above the public methods keep both
 * directions in step: the same keys, one date form, and bytes as Base64 text.
 */
#include "customtext/CustomTextInbound.h"

#include "model/JsonCoding.h"
#include "model/JsonFields.h"

#include <QJsonArray>

#include <utility>

namespace tavlo::CustomTextCloudCodec {
namespace {

// Shared by the writers and the readers, which must agree on it. A change here also affects the
// stamps that readStamps derives from updatedAt in milliseconds.
constexpr json::DateForm kInboundDateForm = json::DateForm::iso8601Milliseconds;

QJsonValue inboundDate(const QDateTime& date, const QString& key)
{
    const std::optional<QJsonValue> value = json::encodeDate(date, kInboundDateForm);
    // The key goes into the error so that it names the field, as in "createdAt: invalid date".
    if (!value)
        throw json::EncodeError{key + QStringLiteral(": invalid date")};
    return *value;
}

void putOptionalDate(QJsonObject& object, const QString& key, const std::optional<QDateTime>& date)
{
    if (date)
        object.insert(key, inboundDate(*date, key));
}

void putOptionalBytes(QJsonObject& object, const QString& key, const std::optional<QByteArray>& bytes)
{
    // Base64 consists of ASCII characters, so the Latin-1 conversion loses nothing. Bytes that are
    // present but of zero length still write the key and so stay distinct from absent ones.
    if (bytes)
        object.insert(key, QString::fromLatin1(bytes->toBase64()));
}

// Each reader leaves `out` alone and answers false for a missing required
// key or a value of the wrong kind; an optional key may be missing or null.
bool readBool(const QJsonObject& object, const QString& key, bool& out)
{
    const QJsonValue value = object.value(key);
    // A missing key gives an undefined value, which fails this check too. toBool() alone would
    // quietly turn a missing or mistyped value into false.
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool readOptionalBytes(const QJsonObject& object, const QString& key, std::optional<QByteArray>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    // Without the abort flag Qt skips characters outside the alphabet and returns altered bytes as
    // if they were good. A character that Latin-1 cannot hold becomes a question mark, which is
    // outside the alphabet as well and fails the decoding.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    out = decoded.decoded;
    return true;
}

bool readCleanup(const QJsonObject& object, const QString& key, CustomTextCleanupOptions& out)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return false;
    // A DecodeError becomes a plain false, so a bad cleanup object ends the chain in fromJson like
    // other bad fields instead of escaping as an exception.
    try {
        out = CustomTextCleanupOptions::fromJson(value.toObject(), key);
        return true;
    } catch (const json::DecodeError&) {
        return false;
    }
}

void putStamps(QJsonObject& o, const InboundContent& c)
{
    o.insert(QStringLiteral("nameStamp"), c.nameStamp.toString());
    o.insert(QStringLiteral("wordsStamp"), c.wordsStamp.toString());
    QJsonArray basis;
    // The list keeps its order, and the key is written even when the list is empty.
    for (const cloud::VersionStamp& stamp : c.wordsBasis)
        basis.append(stamp.toString());
    o.insert(QStringLiteral("wordsBasis"), basis);
}

// Missing: the sidecar of a version before the stamps, whose parts both
// changed at updatedAt. Present and out of shape: not read.
bool readStamps(const QJsonObject& o, InboundContent& c)
{
    // Needs c.updatedAt to be filled already, which is why fromJson calls this reader last. The
    // second part of the stamp stays empty, as the old form names no origin for the change.
    const cloud::VersionStamp updated{c.updatedAt.toMSecsSinceEpoch(), {}};
    // Pairs each key with the member it fills, so both stamps go through the same rules; a missing
    // one falls back on its own, even when the other is present.
    for (auto [key, out] : {std::pair{QStringLiteral("nameStamp"), &c.nameStamp},
                            std::pair{QStringLiteral("wordsStamp"), &c.wordsStamp}}) {
        const QJsonValue value = o.value(key);
        if (value.isUndefined() || value.isNull()) {
            *out = updated;
            continue;
        }
        const auto stamp = value.isString() ? cloud::VersionStamp::fromString(value.toString()) : std::nullopt;
        if (!stamp)
            return false;
        *out = *stamp;
    }
    const QJsonValue basis = o.value(QStringLiteral("wordsBasis"));
    // A missing basis leaves the list as it came in, which is empty for the fresh value that
    // fromJson passes.
    if (basis.isUndefined() || basis.isNull())
        return true;
    if (!basis.isArray())
        return false;
    for (const QJsonValue& value : basis.toArray()) {
        const auto stamp = value.isString() ? cloud::VersionStamp::fromString(value.toString()) : std::nullopt;
        if (!stamp)
            return false;
        // Stamps beyond kMaxWordsBasis are dropped from the end but still checked above, so a
        // malformed one there makes the whole record unreadable.
        if (c.wordsBasis.size() < CustomText::kMaxWordsBasis)
            c.wordsBasis.append(*stamp);
    }
    return true;
}

}  // namespace

QJsonObject InboundContent::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("textId"), textId);
    o.insert(QStringLiteral("name"), name);
    if (languageCode)
        o.insert(QStringLiteral("languageCode"), *languageCode);
    o.insert(QStringLiteral("createdAt"), inboundDate(createdAt, QStringLiteral("createdAt")));
    o.insert(QStringLiteral("updatedAt"), inboundDate(updatedAt, QStringLiteral("updatedAt")));
    o.insert(QStringLiteral("order"), order);
    o.insert(QStringLiteral("wordCount"), wordCount);
    o.insert(QStringLiteral("byteSize"), byteSize);
    o.insert(QStringLiteral("cleanup"), cleanup.toJson());
    // Written only for a deletion; isDeletion() rests on this key being present after reading.
    putOptionalDate(o, QStringLiteral("deletedAt"), deletedAt);
    o.insert(QStringLiteral("profileId"), profileId);
    o.insert(QStringLiteral("isSample"), isSample);
    putOptionalBytes(o, QStringLiteral("cleaned"), cleaned);
    putOptionalBytes(o, QStringLiteral("raw"), raw);
    putStamps(o, *this);
    return o;
}

std::optional<InboundContent> InboundContent::fromJson(const QJsonObject& o)
{
    InboundContent c;
    // The chain stops at the first reader that answers false. The fields filled until then are
    // thrown away with the local value.
    const bool ok = json::readString(o, QStringLiteral("textId"), c.textId)
                    && json::readString(o, QStringLiteral("name"), c.name)
                    && json::readOptionalString(o, QStringLiteral("languageCode"), c.languageCode)
                    && json::readDate(o, QStringLiteral("createdAt"), kInboundDateForm, c.createdAt)
                    && json::readDate(o, QStringLiteral("updatedAt"), kInboundDateForm, c.updatedAt)
                    && json::readInteger(o, QStringLiteral("order"), c.order)
                    && json::readInteger(o, QStringLiteral("wordCount"), c.wordCount)
                    && json::readInteger(o, QStringLiteral("byteSize"), c.byteSize)
                    && readCleanup(o, QStringLiteral("cleanup"), c.cleanup)
                    && json::readOptionalDate(o, QStringLiteral("deletedAt"), kInboundDateForm, c.deletedAt)
                    && json::readString(o, QStringLiteral("profileId"), c.profileId)
                    && readBool(o, QStringLiteral("isSample"), c.isSample)
                    && readOptionalBytes(o, QStringLiteral("cleaned"), c.cleaned)
                    && readOptionalBytes(o, QStringLiteral("raw"), c.raw) && readStamps(o, c);
    if (!ok)
        return std::nullopt;
    return c;
}

QJsonObject InboundPosition::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("textId"), textId);
    o.insert(QStringLiteral("cursorIndex"), cursorIndex);
    putOptionalDate(o, QStringLiteral("cursorUpdatedAt"), cursorUpdatedAt);
    o.insert(QStringLiteral("rememberPosition"), rememberPosition);
    if (startModeRaw)
        o.insert(QStringLiteral("startModeRaw"), *startModeRaw);
    putOptionalDate(o, QStringLiteral("lastUsedAt"), lastUsedAt);
    // An empty cursorBy is left out, and fromJson turns the missing key back into an empty string,
    // so the value survives the round trip.
    if (!cursorBy.isEmpty())
        o.insert(QStringLiteral("cursorBy"), cursorBy);
    return o;
}

std::optional<InboundPosition> InboundPosition::fromJson(const QJsonObject& o)
{
    InboundPosition p;
    const bool ok = json::readString(o, QStringLiteral("textId"), p.textId)
                    && json::readInteger(o, QStringLiteral("cursorIndex"), p.cursorIndex)
                    && json::readOptionalDate(o, QStringLiteral("cursorUpdatedAt"), kInboundDateForm, p.cursorUpdatedAt)
                    && readBool(o, QStringLiteral("rememberPosition"), p.rememberPosition)
                    && json::readOptionalString(o, QStringLiteral("startModeRaw"), p.startModeRaw)
                    && json::readOptionalDate(o, QStringLiteral("lastUsedAt"), kInboundDateForm, p.lastUsedAt);
    if (!ok)
        return std::nullopt;
    std::optional<QString> by;
    // Read into an optional first because the member is a plain string. A name that is present but
    // not a valid stamp device rejects the whole position, not just this field.
    if (!json::readOptionalString(o, QStringLiteral("cursorBy"), by) || (by && !cloud::isStampDevice(*by)))
        return std::nullopt;
    p.cursorBy = by.value_or(QString());
    return p;
}

}  // namespace tavlo::CustomTextCloudCodec
