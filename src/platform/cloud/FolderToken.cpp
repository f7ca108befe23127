/*
 * Keeps sets of file numbers as ranges and turns the two kinds of reader token, one for a zone and
 * one for the whole database, into CBOR bytes and back. A set holds its ranges sorted with a gap
 * between neighbours, and its lookups rely on that form. A zone's token carries each set twice, as
 * its gapless start and as all its ranges, and decoding prefers the ranges. Both decoders return
 * nothing at the first part they refuse, so a caller gets a complete token or none.
 */
#include "platform/cloud/FolderToken.h"

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/VersionedCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <algorithm>

namespace tavlo::cloud::FolderToken {

// --- SeqSet

bool SeqSet::contains(qint64 seq) const
{
    // The search finds the first range that starts above seq, so the range before it is the only
    // one that can hold seq. With 1-3 and 7-9, seq 8 leads to 7-9 and is in it; seq 5 leads to
    // 1-3, which ends too early.
    const auto it = std::upper_bound(ranges_.cbegin(), ranges_.cend(), seq,
                                     [](qint64 s, const std::pair<qint64, qint64>& r) { return s < r.first; });
    return it != ranges_.cbegin() && std::prev(it)->second >= seq;
}

// Grows a neighbouring range where seq touches one, so that no two ranges end up side by side
// without a gap. Adding 4 to 1-3 and 5-7 leaves the single range 1-7; adding 5 to 1-3 makes a new
// range 5-5.
void SeqSet::add(qint64 seq)
{
    if (contains(seq))
        return;
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), seq,
                               [](qint64 s, const std::pair<qint64, qint64>& r) { return s < r.first; });
    // No range holds seq at this point, so the one before ends below it and the one at the
    // iterator starts above it. Only a distance of exactly one is left to test.
    const bool joinsBefore = it != ranges_.begin() && std::prev(it)->second + 1 == seq;
    const bool joinsAfter = it != ranges_.end() && it->first - 1 == seq;
    if (joinsBefore && joinsAfter) {
        // seq was the whole gap. The earlier range must take over the later one's end before that
        // one is erased.
        std::prev(it)->second = it->second;
        ranges_.erase(it);
    } else if (joinsBefore) {
        std::prev(it)->second = seq;
    } else if (joinsAfter) {
        it->first = seq;
    } else {
        // The iterator is at the first range above seq, so inserting there keeps the list sorted.
        ranges_.insert(it, {seq, seq});
    }
}

// Does nothing when seq is in no range. Otherwise the range holding it is dropped, shortened at
// one end or split: taking 4 out of 1-7 leaves 1-3 and 5-7.
void SeqSet::remove(qint64 seq)
{
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), seq,
                               [](qint64 s, const std::pair<qint64, qint64>& r) { return s < r.first; });
    if (it == ranges_.begin() || std::prev(it)->second < seq)
        return;
    --it;
    // Copies, not references: the split below still needs the old hi after the range's end has
    // been overwritten.
    const auto [lo, hi] = *it;
    if (lo == hi) {
        ranges_.erase(it);
    } else if (lo == seq) {
        it->first = seq + 1;
    } else if (hi == seq) {
        it->second = seq - 1;
    } else {
        it->second = seq - 1;
        ranges_.insert(std::next(it), {seq + 1, hi});
    }
}

// With sorted ranges only the first can cover 1. Ranges 1-5 and 7-9 give 5; 2-4 alone gives 0,
// since 1 is missing.
qint64 SeqSet::prefix() const
{
    return !ranges_.isEmpty() && ranges_.first().first <= 1 ? ranges_.first().second : 0;
}

QList<qint64> SeqSet::flat() const
{
    QList<qint64> out;
    for (const auto& [lo, hi] : ranges_)
        out << lo << hi;
    return out;
}

// The reverse of flat(). Refuses an odd count, a number below 1, a range that ends before it
// starts, and ranges that are out of order, overlapping or adjacent.
std::optional<SeqSet> SeqSet::fromFlat(const QList<qint64>& flat)
{
    if (flat.size() % 2 != 0)
        return std::nullopt;
    SeqSet set;
    qint64 after = 0;
    for (qsizetype i = 0; i < flat.size(); i += 2) {
        // after is one past the end of the last range, so at least one number must lie between two
        // ranges. After 1-3 it is 4: a range from 4 is refused, one from 5 is taken. Equal sets
        // thus have equal ranges, which is what operator== compares.
        if (flat[i] < 1 || flat[i] > flat[i + 1] || flat[i] <= after)
            return std::nullopt;
        set.ranges_.append({flat[i], flat[i + 1]});
        after = flat[i + 1] + 1;
    }
    return set;
}

// A seq below 1 gives the empty set, so a prefix() of 0 written by encode reads back as nothing
// given.
SeqSet SeqSet::upTo(qint64 seq)
{
    SeqSet set;
    if (seq >= 1)
        set.ranges_.append({1, seq});
    return set;
}

// --- Tokens
//
// {"version":1,"devices":{<id>:<seq>},"given":{<id>:[lo,hi,...]},
//  "generation":<text>,"owed":[{"d":<id>,"o":<origSeq>[,"n":<name>]}]}.
// "devices" is what a version before this one reads: the seqs given from 1
// on without a gap. A token without "given" is of that version.

QByteArray encode(const Token& token)
{
    QCborMap devices;
    QCborMap given;
    for (auto it = token.given.cbegin(); it != token.given.cend(); ++it) {
        // A set of 1-5 and 7-9 is written as 5 here and as [1,5,7,9] under "given". A reader that
        // knows only "devices" takes less as given than was given, not more.
        devices.insert(it.key(), it.value().prefix());
        QCborArray ranges;
        for (const qint64 seq : it.value().flat())
            ranges.append(seq);
        given.insert(it.key(), ranges);
    }
    QCborMap map;
    map.insert(QStringLiteral("version"), kVersion);
    map.insert(QStringLiteral("devices"), devices);
    map.insert(QStringLiteral("given"), given);
    if (token.generation)
        map.insert(QStringLiteral("generation"), *token.generation);
    if (!token.owed.isEmpty()) {
        QCborArray owed;
        for (const Owed& item : token.owed) {
            QCborMap entry;
            entry.insert(QStringLiteral("d"), item.device);
            entry.insert(QStringLiteral("o"), item.origSeq);
            // decode checks "n" wherever it is present, so an entry without a name leaves the key
            // out instead of writing an empty text.
            if (!item.name.isEmpty())
                entry.insert(QStringLiteral("n"), item.name);
            owed.append(entry);
        }
        map.insert(QStringLiteral("owed"), owed);
    }
    return map.toCborValue().toCbor();
}

std::optional<Token> decode(const QByteArray& bytes)
{
    const auto map = versionedCborMap(bytes, kMaxBytes, kVersion);
    if (!map)
        return std::nullopt;
    Token token;
    const QCborValue devices = map->value(QStringLiteral("devices"));
    const QCborValue given = map->value(QStringLiteral("given"));
    // "devices" has to be a map in both forms, though its entries are read only when "given" is
    // absent.
    if (!devices.isMap() || !(given.isUndefined() || given.isMap()))
        return std::nullopt;
    if (given.isMap()) {
        const QCborMap sets = given.toMap();
        for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
            if (!it.key().isString() || !FolderLayout::isDeviceId(it.key().toString()) || !it.value().isArray())
                return std::nullopt;
            QList<qint64> flat;
            for (const QCborValue& seq : it.value().toArray()) {
                if (!seq.isInteger())
                    return std::nullopt;
                flat.append(seq.toInteger());
            }
            const auto set = SeqSet::fromFlat(flat);
            if (!set)
                return std::nullopt;
            token.given.insert(it.key().toString(), *set);
        }
    } else {
        // The older form: a device with 5 reads as given 1-5, one with 0 as given nothing.
        const QCborMap seqs = devices.toMap();
        for (auto it = seqs.cbegin(); it != seqs.cend(); ++it) {
            if (!it.key().isString() || !it.value().isInteger() || !FolderLayout::isDeviceId(it.key().toString()))
                return std::nullopt;
            token.given.insert(it.key().toString(), SeqSet::upTo(it.value().toInteger()));
        }
    }
    const QCborValue generation = map->value(QStringLiteral("generation"));
    if (!generation.isUndefined() && !generation.isString())
        return std::nullopt;
    if (generation.isString())
        token.generation = generation.toString();
    const QCborValue owed = map->value(QStringLiteral("owed"));
    if (!owed.isUndefined() && !owed.isArray())
        return std::nullopt;
    for (const QCborValue& item : owed.toArray()) {
        // An item that is not a map gives an empty entry here, which the isMap test below refuses.
        // A missing "o" reads as 0 and fails the test for at least 1.
        const QCborMap entry = item.toMap();
        Owed o{entry.value(QStringLiteral("d")).toString(), entry.value(QStringLiteral("o")).toInteger(),
               entry.value(QStringLiteral("n")).toString()};
        // An entry of the version before this one that owed a whole file
        // ("s") says less than the seqs it was not given: passed by.
        if (entry.contains(QStringLiteral("s")))
            continue;
        if (!item.isMap() || !FolderLayout::isDeviceId(o.device) || o.origSeq < 1
            || (entry.contains(QStringLiteral("n")) && !isValidRecordName(o.name)))
            return std::nullopt;
        token.owed.append(o);
    }
    return token;
}

// --- Database tokens
//
// {"version":1,"zones":{<zone>:{<id>:<seq>}},"prints":{<zone>:<n>},
//  "lost":{<zone>:{<id>:<seq>}},"generations":{<zone>:<text>},
//  "owing":[<zone>],"sentAgain":<n>}.

namespace {

QCborMap seqMap(const QMap<QString, qint64>& seqs)
{
    QCborMap map;
    for (auto it = seqs.cbegin(); it != seqs.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The integers of a map by text key; others are passed by, which reads as
// nothing known of them.
QMap<QString, qint64> integers(const QCborMap& map)
{
    QMap<QString, qint64> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().isString() && it.value().isInteger())
            out.insert(it.key().toString(), it.value().toInteger());
    }
    return out;
}

}  // namespace

QByteArray encodeDatabase(const DatabaseToken& token)
{
    QCborMap zones;
    for (auto it = token.zones.cbegin(); it != token.zones.cend(); ++it)
        zones.insert(it.key(), seqMap(it.value()));
    QCborMap prints;
    for (auto it = token.prints.cbegin(); it != token.prints.cend(); ++it)
        prints.insert(it.key(), it.value());
    QCborMap lost;
    for (auto it = token.lost.cbegin(); it != token.lost.cend(); ++it)
        lost.insert(it.key(), seqMap(it.value()));
    QCborMap generations;
    for (auto it = token.generations.cbegin(); it != token.generations.cend(); ++it)
        generations.insert(it.key(), it.value());
    // A QSet has no fixed order; sorted, the same zones are written in the same order each time.
    QStringList owing(token.owing.cbegin(), token.owing.cend());
    owing.sort();

    QCborMap map;
    map.insert(QStringLiteral("version"), kVersion);
    map.insert(QStringLiteral("zones"), zones);
    map.insert(QStringLiteral("prints"), prints);
    // "lost", "owing" and "sentAgain" are written only when they hold something. The decoder reads
    // their absence as empty or 0.
    if (!lost.isEmpty())
        map.insert(QStringLiteral("lost"), lost);
    map.insert(QStringLiteral("generations"), generations);
    if (!owing.isEmpty())
        map.insert(QStringLiteral("owing"), QCborArray::fromStringList(owing));
    if (token.sentAgain > 0)
        map.insert(QStringLiteral("sentAgain"), token.sentAgain);
    return map.toCborValue().toCbor();
}

// Strict about "zones" and "generations", where one bad entry refuses the token. In "prints",
// "lost" and the seqs of a zone, bad entries do not refuse it.
std::optional<DatabaseToken> decodeDatabase(const QByteArray& bytes)
{
    const auto map = versionedCborMap(bytes, kMaxBytes, kVersion);
    if (!map)
        return std::nullopt;
    const QCborValue zones = map->value(QStringLiteral("zones"));
    const QCborValue generations = map->value(QStringLiteral("generations"));
    if (!zones.isMap() || !(generations.isUndefined() || generations.isMap()))
        return std::nullopt;
    DatabaseToken token;
    token.sentAgain = map->value(QStringLiteral("sentAgain")).toInteger(0);
    for (const QCborValue& zone : map->value(QStringLiteral("owing")).toArray())
        token.owing.insert(zone.toString());
    const QCborMap zoneMap = zones.toMap();
    for (auto it = zoneMap.cbegin(); it != zoneMap.cend(); ++it) {
        if (!it.key().isString() || !FolderLayout::isZoneName(it.key().toString()) || !it.value().isMap())
            return std::nullopt;
        token.zones.insert(it.key().toString(), integers(it.value().toMap()));
    }
    token.prints = integers(map->value(QStringLiteral("prints")).toMap());
    const QCborMap lost = map->value(QStringLiteral("lost")).toMap();
    for (auto it = lost.cbegin(); it != lost.cend(); ++it) {
        if (it.key().isString())
            token.lost.insert(it.key().toString(), integers(it.value().toMap()));
    }
    const QCborMap generationMap = generations.toMap();
    for (auto it = generationMap.cbegin(); it != generationMap.cend(); ++it) {
        if (!it.key().isString() || !it.value().isString())
            return std::nullopt;
        token.generations.insert(it.key().toString(), it.value().toString());
    }
    return token;
}

}  // namespace tavlo::cloud::FolderToken
