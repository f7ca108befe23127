#include "platform/cloud/FolderPages.h"

#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/FolderLog.h"
#include "platform/cloud/RecordVersions.h"
#include "platform/cloud/VersionedCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QSet>

namespace tavlo::cloud::FolderPages {

namespace {

constexpr qint64 kTokenVersion = 1;
constexpr qsizetype kMaxTokenBytes = 1024 * 1024;
constexpr int kCachedFiles = 2;

void removeAssetFiles(const Record& record)
{
    QSet<QString> removed;
    for (const auto& field : record.fields()) {
        const auto* asset = std::get_if<Asset>(&field.second);
        if (asset && !removed.contains(asset->localPath)) {
            removed.insert(asset->localPath);
            QFile::remove(asset->localPath);
        }
    }
}

}  // namespace

// --- SeqSet

bool SeqSet::contains(qint64 seq) const
{
    const auto it = std::upper_bound(ranges_.cbegin(), ranges_.cend(), seq,
                                     [](qint64 s, const std::pair<qint64, qint64>& r) { return s < r.first; });
    return it != ranges_.cbegin() && std::prev(it)->second >= seq;
}

void SeqSet::add(qint64 seq)
{
    if (contains(seq))
        return;
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), seq,
                               [](qint64 s, const std::pair<qint64, qint64>& r) { return s < r.first; });
    const bool joinsBefore = it != ranges_.begin() && std::prev(it)->second + 1 == seq;
    const bool joinsAfter = it != ranges_.end() && it->first - 1 == seq;
    if (joinsBefore && joinsAfter) {
        std::prev(it)->second = it->second;
        ranges_.erase(it);
    } else if (joinsBefore) {
        std::prev(it)->second = seq;
    } else if (joinsAfter) {
        it->first = seq;
    } else {
        ranges_.insert(it, {seq, seq});
    }
}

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

std::optional<SeqSet> SeqSet::fromFlat(const QList<qint64>& flat)
{
    if (flat.size() % 2 != 0)
        return std::nullopt;
    SeqSet set;
    qint64 after = 0;
    for (qsizetype i = 0; i < flat.size(); i += 2) {
        if (flat[i] < 1 || flat[i] > flat[i + 1] || flat[i] <= after)
            return std::nullopt;
        set.ranges_.append({flat[i], flat[i + 1]});
        after = flat[i + 1] + 1;
    }
    return set;
}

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
        devices.insert(it.key(), it.value().prefix());
        QCborArray ranges;
        for (const qint64 seq : it.value().flat())
            ranges.append(seq);
        given.insert(it.key(), ranges);
    }
    QCborMap map;
    map.insert(QStringLiteral("version"), kTokenVersion);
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
    const auto map = versionedCborMap(bytes, kMaxTokenBytes, kTokenVersion);
    if (!map)
        return std::nullopt;
    Token token;
    const QCborValue devices = map->value(QStringLiteral("devices"));
    const QCborValue given = map->value(QStringLiteral("given"));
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

// --- The file cache

const FolderFiles::Read* FileCache::read(FolderIo& io, const QString& deviceFolder, const QString& device,
                                         FolderFiles::FileKey key)
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].device != device || !(entries_[i].key == key))
            continue;
        const QString path = deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(key.seq, key.snapshot);
        if (io.lstat(path).sameVersion(entries_[i].read.version))
            return &entries_[i].read;
        entries_.removeAt(i);
        break;
    }
    FolderFiles::Read read = FolderFiles::read(io, deviceFolder, device, key);
    if (read.outcome != FolderFiles::Read::Outcome::whole)
        return nullptr;
    if (entries_.size() >= kCachedFiles)
        entries_.removeFirst();
    entries_.append(Entry{device, key, std::move(read)});
    return &entries_.last().read;
}

// --- Pages

namespace {

struct PageBuilder {
    explicit PageBuilder(const Input& input) : in(input) {}

    const Input& in;
    ZoneChanges changes;
    QList<Owed> owed;
    QSet<QString> namesInPage;
    QStringList namesGiven;  // in the order given, to take back
    qsizetype passed = 0;
    qint64 copied = 0;
    int leftOut = 0;
    int damagedOut = 0;
    int waitingOut = 0;
    QString stopped;  // set by a copy this computer failed to make

    // What a read gives of one version.
    enum class Taken { taken, damaged, onItsWay, ownLost };

    const FolderLine::Parsed* lineOf(const FolderLine::Version& v)
    {
        const auto folder = FolderLayout::deviceFolder(in.zoneFolder, v.stamp.device);
        if (!folder)
            return nullptr;
        const FolderFiles::Read* read =
            in.cache.read(in.io, *folder, v.stamp.device, FolderFiles::FileKey{v.at.fileSeq, v.at.snapshot});
        if (!read)
            return nullptr;
        for (const FolderLine::Parsed& line : read->lines) {
            ++in.counters.entriesCompared;
            const FolderLine::Version& l = line.version;
            if (l.origSeq == v.origSeq && l.content == v.content && l.name == v.name)
                return &line;
        }
        return nullptr;
    }

    Taken take(const FolderLine::Parsed& line)
    {
        const FolderLine::Version& v = line.version;
        const QString folder = *FolderLayout::deviceFolder(in.zoneFolder, v.stamp.device);
        QStringList copies;
        bool damaged = false;
        auto record = FolderLine::record(line, in.zone, [&](const FolderLine::AssetSpec& spec) {
            auto path = in.copyAsset(folder, spec, &damaged, &stopped);
            if (path) {
                copies.append(*path);
                ++in.counters.assetFilesCopied;
                in.counters.assetBytesCopied += spec.size;
                copied += spec.size;
            }
            return path;
        });
        if (record) {
            changes.modifications.append(std::move(*record));
            return Taken::taken;
        }
        for (const QString& copy : std::as_const(copies))
            QFile::remove(copy);
        // This computer writes an asset before the line that names it: one
        // missing from its own folder never comes; it writes the record again.
        if (v.stamp.device == in.ownDevice)
            return Taken::ownLost;
        return damaged ? Taken::damaged : Taken::onItsWay;
    }

    // The versions of `name` a reader is given now.
    QList<const FolderIndex::Held*> state(const QString& name) const
    {
        QList<const FolderIndex::Held*> out;
        const FolderIndex::Name* held = in.index.name(name);
        if (!held)
            return out;
        QList<Version> ordered;
        for (const FolderIndex::Held& h : held->versions)
            ordered.append(h.version.ordered());
        for (const qsizetype i : RecordVersions::toGive(ordered))
            out.append(&held->versions[i]);
        return out;
    }

    qint64 assetBytes(const QList<const FolderIndex::Held*>& versions) const
    {
        qint64 bytes = 0;
        for (const FolderIndex::Held* h : versions)
            bytes += h->version.deleted ? 0 : h->version.assetBytes;
        return bytes;
    }

    // Gives every version of `name` a reader is given now.
    void give(const QString& name)
    {
        if (namesInPage.contains(name))
            return;
        namesInPage.insert(name);
        namesGiven.append(name);
        const FolderIndex::Name* held = in.index.name(name);
        // The winner last: a reader that takes each version in turn over
        // what it holds ends with it.
        const QList<const FolderIndex::Held*> versions = state(name);
        for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
            const FolderIndex::Held* h = *it;
            const FolderLine::Version& v = h->version;
            ++passed;
            if (v.deleted) {
                changes.deletions.append({RecordID{name, in.zone}, v.type.isEmpty() ? held->type : v.type});
                continue;
            }
            // Alone in its page and past the cap all the same: what does
            // not fit is never copied.
            if (copied + v.assetBytes > in.maxAssetBytes) {
                ++leftOut;
                continue;
            }
            const FolderLine::Parsed* line = lineOf(v);
            const Taken taken = line ? take(*line) : Taken::onItsWay;
            if (taken == Taken::taken || taken == Taken::ownLost)
                continue;
            ++(taken == Taken::damaged ? damagedOut : waitingOut);
            owed.append(Owed{v.stamp.device, v.origSeq, name});
        }
    }

    struct Mark {
        qsizetype modifications, deletions, owed, passed, names;
        qint64 copied;
    };
    Mark mark() const
    {
        return Mark{
            changes.modifications.size(), changes.deletions.size(), owed.size(), passed, namesGiven.size(), copied};
    }
    void rollBack(const Mark& m)
    {
        for (qsizetype i = m.modifications; i < changes.modifications.size(); ++i)
            removeAssetFiles(changes.modifications[i]);
        changes.modifications.resize(m.modifications);
        changes.deletions.resize(m.deletions);
        owed.resize(m.owed);
        passed = m.passed;
        copied = m.copied;
        for (qsizetype i = m.names; i < namesGiven.size(); ++i)
            namesInPage.remove(namesGiven[i]);
        namesGiven.resize(m.names);
    }

    void logOutcome() const
    {
        if (leftOut > 0) {
            qCWarning(lcFolderCloud).noquote()
                << QStringLiteral("Left out %1 records whose assets go past what one page copies").arg(leftOut);
        }
        if (damagedOut > 0) {
            qCWarning(lcFolderCloud).noquote()
                << QStringLiteral("Left out %1 records whose assets are damaged; each is taken once its assets "
                                  "arrive whole")
                       .arg(damagedOut);
        }
        if (waitingOut > 0) {
            qCInfo(lcFolderCloud).noquote()
                << QStringLiteral("Waiting for the assets of %1 records still on their way").arg(waitingOut);
        }
    }
};

}  // namespace

Page page(const Input& in, const Token& given)
{
    PageBuilder b(in);
    Token next = given;
    next.generation = in.index.generation ? in.index.generation : given.generation;
    const qsizetype pageSize = std::max(1, in.maxRecords);

    // What the token was owed first: each still among what a reader is
    // given is tried again; one given no more is news of what replaced it.
    QList<Owed> stillOwed;
    for (const Owed& item : given.owed) {
        ++in.counters.entriesCompared;
        if (item.name.isEmpty()) {
            // A file that arrived with damaged lines: once whole, all it
            // holds is given again (a reader takes what it had as it was).
            if (in.index.damaged(item.device, item.origSeq)) {
                stillOwed.append(item);
                continue;
            }
            const QMap<qint64, QSet<QString>>* origins = in.index.origins(item.device);
            const QSet<QString> names = origins ? origins->value(item.origSeq) : QSet<QString>();
            if (b.passed > 0 && b.passed + names.size() > pageSize) {
                stillOwed.append(item);
                b.changes.moreComing = true;
                continue;
            }
            QStringList sortedNames = names.values();
            std::sort(sortedNames.begin(), sortedNames.end());
            for (const QString& name : std::as_const(sortedNames))
                b.give(name);
            continue;
        }
        const auto versions = b.state(item.name);
        const bool due = std::any_of(versions.cbegin(), versions.cend(), [&item](const FolderIndex::Held* h) {
            return h->version.stamp.device == item.device && h->version.origSeq == item.origSeq;
        });
        if (!due)
            continue;
        if (b.passed >= pageSize || b.namesInPage.contains(item.name)) {
            stillOwed.append(item);
            b.changes.moreComing = b.changes.moreComing || b.passed >= pageSize;
            continue;
        }
        b.give(item.name);
    }

    for (const auto& [device, files] : in.index.devices()) {
        if (b.changes.moreComing)
            break;
        const QMap<qint64, QSet<QString>>* origins = in.index.origins(device);
        if (!origins)
            continue;
        SeqSet& givenHere = next.given[device];
        for (auto seq = origins->cbegin(); seq != origins->cend(); ++seq) {
            ++in.counters.entriesCompared;
            if (givenHere.contains(seq.key()))
                continue;
            if (b.passed >= pageSize) {
                b.changes.moreComing = true;
                break;
            }
            // A seq whose assets would take the page past its cap waits for
            // the next page, unless the page holds nothing yet.
            qint64 need = 0;
            for (const QString& name : seq.value()) {
                if (!b.namesInPage.contains(name))
                    need += b.assetBytes(b.state(name));
            }
            if (b.passed > 0 && b.copied + need > in.maxAssetBytes) {
                b.changes.moreComing = true;
                break;
            }
            const PageBuilder::Mark before = b.mark();
            QStringList names = seq.value().values();
            std::sort(names.begin(), names.end());
            for (const QString& name : std::as_const(names))
                b.give(name);
            // Its file arrived with damaged lines: what they hold is owed.
            if (in.index.damaged(device, seq.key()))
                b.owed.append(Owed{device, seq.key(), QString()});
            // A token owes only so much: past it, this device's later
            // files wait for the next fetch.
            if (b.owed.size() + stillOwed.size() > in.maxOwed && b.owed.size() > before.owed) {
                b.rollBack(before);
                break;
            }
            givenHere.add(seq.key());
        }
    }
    if (!b.stopped.isEmpty()) {
        qCWarning(lcFolderCloud).noquote() << "A page is given up: an asset could not be copied here";
        b.rollBack(PageBuilder::Mark{});
        return Page{{}, given, b.stopped};
    }
    b.logOutcome();
    in.counters.mostAssetBytesInAPage = std::max(in.counters.mostAssetBytesInAPage.load(), b.copied);
    next.owed = stillOwed + b.owed;
    return Page{std::move(b.changes), std::move(next), std::nullopt};
}

std::optional<QString> copyAsset(FolderIo& io, const AssetStaging& staging, const QString& deviceFolder,
                                 const FolderLine::AssetSpec& spec, bool* damaged, QString* stop)
{
    const auto path = FolderLayout::assetFile(deviceFolder, spec.sha256);
    if (!path)
        return std::nullopt;
    const FolderIo::Stat stat = io.lstat(*path);
    if (stat.kind != FolderIo::Kind::regular || stat.size != spec.size)
        return std::nullopt;
    const FolderIo::Read read = io.read(*path, CloudDatabase::kMaxAssetFileSize);
    if (!read.ok() || read.bytes.size() != spec.size)
        return std::nullopt;
    if (FolderLine::sha256Hex(read.bytes) != spec.sha256) {
        if (damaged)
            *damaged = true;
        return std::nullopt;
    }
    return staging.write(read.bytes, stop);
}

ZoneHoldings holdings(const Input& in, bool withVersions)
{
    ZoneHoldings held;
    PageBuilder b(in);
    for (auto it = in.index.names().cbegin(); it != in.index.names().cend(); ++it) {
        const QList<const FolderIndex::Held*> given = b.state(it.key());
        if (given.isEmpty())
            continue;
        if (given.first()->version.deleted) {
            held.deleted.insert(it.key());
            continue;
        }
        held.live.insert(it.key());
        if (!withVersions)
            continue;
        for (const FolderIndex::Held* h : given) {
            const FolderLine::Parsed* line = b.lineOf(h->version);
            auto record = line ? FolderLine::record(
                              *line, in.zone, [](const FolderLine::AssetSpec&) { return std::optional(QString()); })
                               : std::nullopt;
            if (record)
                held.versions.append(std::move(*record));
        }
    }
    // This computer's own files that went are lost, not on their way: its
    // ledger knows what it wrote, and it writes them again.
    for (const auto& [device, state] : in.index.devices()) {
        if (device == in.ownDevice)
            continue;
        for (auto it = state.onTheirWay.cbegin(); it != state.onTheirWay.cend(); ++it) {
            if (held.live.contains(it.key()) || held.deleted.contains(it.key()))
                continue;
            if (it.value()) {
                held.deleted.insert(it.key());
            } else {
                held.live.insert(it.key());
                held.onTheirWay.insert(it.key());
            }
        }
    }
    return held;
}

QList<RecordID> ownAssetsLost(const Input& in)
{
    QList<RecordID> lost;
    const auto folder = FolderLayout::deviceFolder(in.zoneFolder, in.ownDevice);
    if (!folder)
        return lost;
    std::optional<QSet<QString>> present;
    PageBuilder b(in);
    for (auto it = in.index.names().cbegin(); it != in.index.names().cend(); ++it) {
        const bool ownAssets =
            std::any_of(it->versions.cbegin(), it->versions.cend(), [&in](const FolderIndex::Held& h) {
                return h.version.stamp.device == in.ownDevice && !h.version.deleted && !h.version.assets.isEmpty();
            });
        if (!ownAssets)
            continue;
        for (const FolderIndex::Held* given : b.state(it.key())) {
            const FolderIndex::Held& h = *given;
            if (h.version.stamp.device != in.ownDevice || h.version.deleted || h.version.assets.isEmpty())
                continue;
            if (!present) {
                const FolderIo::Listing listing = in.io.list(FolderLayout::assetsFolder(*folder));
                if (listing.error && listing.error != ENOENT)
                    return lost;
                present = QSet<QString>(listing.names.cbegin(), listing.names.cend());
            }
            const bool missing =
                std::any_of(h.version.assets.cbegin(), h.version.assets.cend(),
                            [&](const FolderLine::AssetSpec& a) { return !present->contains(a.sha256); });
            if (missing) {
                lost.append(RecordID{it.key(), in.zone});
                break;
            }
        }
    }
    if (!lost.isEmpty()) {
        qCWarning(lcFolderCloud).noquote()
            << QStringLiteral("%1 of this computer's records name assets gone from its folder; they are written "
                              "again")
                   .arg(lost.size());
    }
    return lost;
}

}  // namespace tavlo::cloud::FolderPages
