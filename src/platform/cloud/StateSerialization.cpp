/*
 * Turns a sync engine's saved state into versioned CBOR bytes and back. The encoder writes one map
 * whose lists hold small positional arrays, and the decoder takes those arrays apart by index, so
 * both must change together. zoneArray and recordArray set the order of names that the decoder
 * relies on. Decoding is all or nothing: the first member or entry of the wrong shape ends it with
 * none, and no half-read state gets out.
 */
#include "platform/cloud/StateSerialization.h"

#include "platform/cloud/VersionedCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <cmath>

namespace tavlo::cloud {

namespace {

// Written by encode and asked for by decode, so raising it makes states stored under the old
// number unreadable.
constexpr qint64 kStateVersion = 1;

QCborArray zoneArray(const ZoneID& zone)
{
    return {zone.zoneName, zone.ownerName};
}

// Puts the record name before the zone's two names; with a kind in front they land at indexes 1, 2
// and 3, where recordFrom(entry, 1) looks for them.
QCborArray recordArray(const RecordID& id)
{
    return {id.recordName, id.zone.zoneName, id.zone.ownerName};
}

// Reads `count` texts from `array` starting at `from`; none when one is not a
// text.
std::optional<QStringList> texts(const QCborArray& array, qsizetype from, qsizetype count)
{
    // From 1 with count 3 needs an array of at least 4. Longer arrays pass, so callers that need
    // an exact size check it themselves.
    if (array.size() < from + count)
        return std::nullopt;
    QStringList out;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!array.at(i).isString())
            return std::nullopt;
        out.append(array.at(i).toString());
    }
    return out;
}

std::optional<RecordID> recordFrom(const QCborArray& array, qsizetype from)
{
    const auto parts = texts(array, from, 3);
    if (!parts)
        return std::nullopt;
    return RecordID{(*parts)[0], ZoneID{(*parts)[1], (*parts)[2]}};
}

// These numbers are what encode writes with int(change.kind), so renumbering the enum would break
// stored states. Any other number gives none.
std::optional<PendingRecordZoneChange::Kind> recordKind(const QCborValue& value)
{
    if (!value.isInteger())
        return std::nullopt;
    switch (value.toInteger()) {
    case 0:
        return PendingRecordZoneChange::Kind::saveRecord;
    case 1:
        return PendingRecordZoneChange::Kind::deleteRecord;
    default:
        return std::nullopt;
    }
}

// The members of the map, each required, in the order they are written.
std::optional<QCborArray> arrayMember(const QCborMap& map, const char* key)
{
    // A missing key gives an undefined value, which is no array, so absent and mistyped members
    // end the same way.
    const QCborValue value = map.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

}  // namespace

QByteArray StateSerialization::encode() const
{
    // QCborMap keeps the order of insertion, so moving an insert changes the bytes of an unchanged
    // state.
    QCborMap map;
    map.insert(QStringLiteral("version"), kStateVersion);

    QCborArray database;
    for (const auto& change : databaseChanges_) {
        QCborArray entry = zoneArray(change.zone);
        entry.prepend(int(change.kind));
        database.append(entry);
    }
    map.insert(QStringLiteral("pendingDatabaseChanges"), database);

    QCborArray records;
    for (const auto& change : recordChanges_) {
        QCborArray entry = recordArray(change.id);
        entry.prepend(int(change.kind));
        records.append(entry);
    }
    map.insert(QStringLiteral("pendingRecordZoneChanges"), records);

    // No token is written as null, not as empty bytes, so decode can tell it from a token that is
    // empty.
    map.insert(QStringLiteral("databaseToken"),
               databaseToken_ ? QCborValue(*databaseToken_) : QCborValue(QCborValue::Null));
    QCborArray tokens;
    for (const auto& [zone, token] : zoneTokens_) {
        QCborArray entry = zoneArray(zone);
        entry.append(token);
        tokens.append(entry);
    }
    map.insert(QStringLiteral("zoneTokens"), tokens);
    map.insert(QStringLiteral("accountId"), accountId_);
    map.insert(QStringLiteral("signedOut"), signedOut_);
    // Decode reads a missing place as empty, so leaving it out loses nothing.
    if (!place_.isEmpty())
        map.insert(QStringLiteral("place"), place_);

    // Once a record of this device's own changes; the release before reads
    // a state only with them, so they stay, empty.
    map.insert(QStringLiteral("ownSaves"), QCborArray());
    map.insert(QStringLiteral("ownDeletes"), QCborArray());

    QCborArray gates;
    for (const auto& [change, at] : retryGates_) {
        QCborArray entry = recordArray(change.id);
        entry.prepend(int(change.kind));
        // The time goes last, at index 4 after the kind and three names. It stays a CBOR double
        // even when whole, such as 5.0, and decode insists on that type.
        entry.append(at);
        gates.append(entry);
    }
    map.insert(QStringLiteral("retryGates"), gates);
    return QCborValue(map).toCbor();
}

std::optional<StateSerialization> StateSerialization::decode(const QByteArray& bytes)
{
    const std::optional<QCborMap> stored = versionedCborMap(bytes, kMaxBytes, kStateVersion);
    if (!stored)
        return std::nullopt;
    const QCborMap& map = *stored;

    StateSerialization out;
    const auto database = arrayMember(map, "pendingDatabaseChanges");
    const auto records = arrayMember(map, "pendingRecordZoneChanges");
    const auto tokens = arrayMember(map, "zoneTokens");
    const auto gates = arrayMember(map, "retryGates");
    const QCborValue databaseToken = map.value(QStringLiteral("databaseToken"));
    const QCborValue accountId = map.value(QStringLiteral("accountId"));
    const QCborValue signedOut = map.value(QStringLiteral("signedOut"));
    const QCborValue place = map.value(QStringLiteral("place"));
    // Of the members read here only place may be missing; ownSaves and ownDeletes are not looked
    // at.
    if (!database || !records || !tokens || !gates || !accountId.isString() || !signedOut.isBool()
        || !(databaseToken.isNull() || databaseToken.isByteArray()) || !(place.isUndefined() || place.isString()))
        return std::nullopt;

    for (const QCborValue& value : *database) {
        // For a value that is no array this gives an empty one, and reading past its end gives
        // undefined, so the isArray check can wait until below.
        const QCborArray entry = value.toArray();
        const auto zone = texts(entry, 1, 2);
        // Kind 0 stands for saveZone, the one database change read back; another number refuses
        // the whole state.
        if (!value.isArray() || entry.size() != 3 || !entry.at(0).isInteger() || entry.at(0).toInteger() != 0 || !zone)
            return std::nullopt;
        out.databaseChanges_.append(PendingDatabaseChange::saveZone(ZoneID{(*zone)[0], (*zone)[1]}));
    }
    for (const QCborValue& value : *records) {
        const QCborArray entry = value.toArray();
        const auto kind = recordKind(entry.at(0));
        const auto id = recordFrom(entry, 1);
        if (!value.isArray() || entry.size() != 4 || !kind || !id)
            return std::nullopt;
        out.recordChanges_.append(PendingRecordZoneChange{*kind, *id});
    }
    if (databaseToken.isByteArray())
        out.databaseToken_ = databaseToken.toByteArray();
    for (const QCborValue& value : *tokens) {
        const QCborArray entry = value.toArray();
        const auto zone = texts(entry, 0, 2);
        if (!value.isArray() || entry.size() != 3 || !zone || !entry.at(2).isByteArray())
            return std::nullopt;
        out.zoneTokens_.append({ZoneID{(*zone)[0], (*zone)[1]}, entry.at(2).toByteArray()});
    }
    out.accountId_ = accountId.toString();
    out.signedOut_ = signedOut.toBool();
    out.place_ = place.toString();
    for (const QCborValue& value : *gates) {
        const QCborArray entry = value.toArray();
        const auto kind = recordKind(entry.at(0));
        const auto id = recordFrom(entry, 1);
        // Infinity and NaN are refused. NaN equals nothing, itself included, so two decodes of the
        // same bytes would not compare equal.
        if (!value.isArray() || entry.size() != 5 || !kind || !id || !entry.at(4).isDouble()
            || !std::isfinite(entry.at(4).toDouble()))
            return std::nullopt;
        out.retryGates_.append({PendingRecordZoneChange{*kind, *id}, entry.at(4).toDouble()});
    }
    return out;
}

}  // namespace tavlo::cloud
