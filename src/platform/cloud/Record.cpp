/*
 * Holds a record's fields as an ordered list of key and value pairs, reads them back by kind,
 * weighs them, and turns the system fields into CBOR and back. The typed readers all go through
 * value(), a linear search, and answer none instead of failing. encodeSystemFields and
 * fromSystemFields form a pair: the member names and kinds one writes are the ones the other
 * insists on, so they must change together.
 */
#include "platform/cloud/Record.h"

#include "platform/cloud/VersionedCbor.h"

#include <QCborMap>
#include <QCborValue>
#include <QFileInfo>
#include <cmath>

namespace tavlo::cloud {

namespace {

constexpr qint64 kSystemFieldsVersion = 1;
constexpr qsizetype kMaxSystemFieldsBytes = 64 * 1024;

// A date as milliseconds since 1970, or null for a record never saved.
QCborValue cborDate(const QDateTime& date)
{
    return date.isValid() ? QCborValue(date.toMSecsSinceEpoch()) : QCborValue(QCborValue::Null);
}

std::optional<QDateTime> dateFromCbor(const QCborValue& value)
{
    // Null is a valid answer, an invalid QDateTime inside a filled optional. A missing member
    // reads as undefined, which is neither null nor an integer, so it gives none and the whole
    // record is refused.
    if (value.isNull())
        return QDateTime();
    if (!value.isInteger())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(value.toInteger(), Qt::UTC);
}

}  // namespace

void Record::setField(const QString& key, std::optional<FieldValue> value)
{
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        if (fields_[i].first != key)
            continue;
        // Replacing in place keeps the field order, which operator== compares. Removing shifts the
        // later fields down, so the loop must not go on with this index; the return below ends it.
        if (value)
            fields_[i].second = std::move(*value);
        else
            fields_.removeAt(i);
        return;
    }
    // Clearing a key that is not there changes nothing.
    if (value)
        fields_.append({key, std::move(*value)});
}

// The pointer leads into fields_, so it holds only until the next setField or the end of the
// record.
const FieldValue* Record::value(const QString& key) const
{
    for (const auto& field : fields_) {
        if (field.first == key)
            return &field.second;
    }
    return nullptr;
}

QStringList Record::keys() const
{
    QStringList keys;
    keys.reserve(fields_.size());
    for (const auto& field : fields_)
        keys.append(field.first);
    return keys;
}

namespace {

template <typename T>
std::optional<T> valueAs(const FieldValue* value)
{
    // Matches the exact kind without converting: a number stored under the key gives none when
    // text is asked for. A null pointer, from a missing key, also ends in none.
    if (const T* typed = value ? std::get_if<T>(value) : nullptr)
        return *typed;
    return std::nullopt;
}

}  // namespace

std::optional<QString> Record::stringValue(const QString& key) const
{
    return valueAs<QString>(value(key));
}
std::optional<QDateTime> Record::dateValue(const QString& key) const
{
    return valueAs<QDateTime>(value(key));
}
std::optional<QByteArray> Record::bytesValue(const QString& key) const
{
    return valueAs<QByteArray>(value(key));
}
std::optional<Asset> Record::assetValue(const QString& key) const
{
    return valueAs<Asset>(value(key));
}

std::optional<qint64> Record::int64Value(const QString& key) const
{
    const FieldValue* field = value(key);
    if (!field)
        return std::nullopt;
    if (const auto* integer = std::get_if<qint64>(field))
        return *integer;
    if (const auto* real = std::get_if<double>(field)) {
        // 2^63 itself is out of range; -2^63 is in.
        constexpr double kLimit = 9223372036854775808.0;
        // The range is tested before the cast because converting a double outside it is undefined.
        // So 2.9 gives 2, -3.7 gives -3, and 1e19 gives none.
        if (std::isfinite(*real) && *real >= -kLimit && *real < kLimit)
            return static_cast<qint64>(*real);
    }
    return std::nullopt;
}

std::optional<bool> Record::boolValue(const QString& key) const
{
    const FieldValue* field = value(key);
    if (!field)
        return std::nullopt;
    if (const auto* integer = std::get_if<qint64>(field))
        return *integer != 0;
    if (const auto* real = std::get_if<double>(field)) {
        // NaN compares unequal to 0.0 and would otherwise read as true. A value of 0.5 is true
        // here, although int64Value truncates it to 0.
        if (std::isnan(*real))
            return std::nullopt;
        return *real != 0.0;
    }
    return std::nullopt;
}

std::optional<double> Record::doubleValue(const QString& key) const
{
    const FieldValue* field = value(key);
    if (!field)
        return std::nullopt;
    if (const auto* real = std::get_if<double>(field))
        return *real;
    // Integers beyond 2^53 in size may be rounded, as a double cannot hold them all.
    if (const auto* integer = std::get_if<qint64>(field))
        return static_cast<double>(*integer);
    return std::nullopt;
}

qint64 Record::estimatedSize() const
{
    qint64 size = 0;
    for (const auto& [key, field] : fields_) {
        // Counted in UTF-8, not in QString's UTF-16 units: the key "title" with the text "é"
        // weighs 5 + 2 = 7, and the key "n" with an integer 1 + 8 = 9. An asset field adds only
        // its key.
        size += key.toUtf8().size();
        if (const auto* text = std::get_if<QString>(&field))
            size += text->toUtf8().size();
        else if (const auto* bytes = std::get_if<QByteArray>(&field))
            size += bytes->size();
        else if (!std::holds_alternative<Asset>(field))
            size += 8;
    }
    return size;
}

qint64 Record::assetBytes() const
{
    qint64 total = 0;
    for (const auto& field : fields_) {
        if (const auto* asset = std::get_if<Asset>(&field.second)) {
            // Asks the disk at each call, so the total can change while the record does not. A
            // directory counts as 0, like a missing file.
            const QFileInfo info(asset->localPath);
            if (info.isFile())
                total += info.size();
        }
    }
    return total;
}

QByteArray Record::encodeSystemFields() const
{
    // Members in a fixed order so one record always gives the same bytes.
    QCborMap map;
    map.insert(QStringLiteral("version"), kSystemFieldsVersion);
    map.insert(QStringLiteral("recordType"), recordType);
    map.insert(QStringLiteral("recordName"), id.recordName);
    map.insert(QStringLiteral("zoneName"), id.zone.zoneName);
    map.insert(QStringLiteral("ownerName"), id.zone.ownerName);
    map.insert(QStringLiteral("changeTag"), changeTag);
    map.insert(QStringLiteral("creationDate"), cborDate(creationDate));
    map.insert(QStringLiteral("modificationDate"), cborDate(modificationDate));
    map.insert(QStringLiteral("lastModifiedBy"), lastModifiedBy);
    return QCborValue(map).toCbor();
}

std::optional<Record> Record::fromSystemFields(const QByteArray& bytes)
{
    const std::optional<QCborMap> stored = versionedCborMap(bytes, kMaxSystemFieldsBytes, kSystemFieldsVersion);
    if (!stored)
        return std::nullopt;
    const QCborMap& map = *stored;

    QStringList texts;
    // The order here fixes the indexes used below: texts[0] is the type, texts[1] the record name,
    // texts[2] and texts[3] the zone, texts[4] the change tag and texts[5] the modifier. Empty
    // texts pass, as a record never saved has an empty change tag.
    for (const char* member : {"recordType", "recordName", "zoneName", "ownerName", "changeTag", "lastModifiedBy"}) {
        const QCborValue value = map.value(QLatin1String(member));
        if (!value.isString())
            return std::nullopt;
        texts.append(value.toString());
    }
    const auto created = dateFromCbor(map.value(QStringLiteral("creationDate")));
    const auto modified = dateFromCbor(map.value(QStringLiteral("modificationDate")));
    if (!created || !modified)
        return std::nullopt;

    Record record(RecordID{texts[1], ZoneID{texts[2], texts[3]}}, texts[0]);
    record.changeTag = texts[4];
    record.lastModifiedBy = texts[5];
    record.creationDate = *created;
    record.modificationDate = *modified;
    return record;
}

}  // namespace tavlo::cloud
