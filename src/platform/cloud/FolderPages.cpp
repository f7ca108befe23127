/*
 * Builds one page of a zone's changes for a reader who holds a token. A page first retries what
 * the token says is still owed, then walks each device's seqs that the token was not given, and
 * gives the whole current state of the names they touch. PageBuilder collects the records,
 * deletions and debts; each version's line is read back through the file cache and its assets are
 * copied for the caller. The next token is built alongside, and a seq enters it only after its
 * names are given. When a copy cannot be made on this computer, the page is emptied and the old
 * token returned.
 */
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

// Upper bound on parsed files held in memory. The entry added first goes first, and a hit does not
// move an entry back in the queue.
constexpr int kCachedFiles = 2;

// Deletes the copies a record points to. Fields with the same asset share one copy
// (FolderLine::record makes one per sha), so each path is removed once.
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

// --- The file cache

const FolderFiles::Read* FileCache::read(FolderIo& io, const QString& deviceFolder, const QString& device,
                                         FolderFiles::FileKey key)
{
    // The pointer returned points into entries_: it holds until the next read or clear, which may
    // move or drop the entry. Use it before asking for another file.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].device != device || !(entries_[i].key == key))
            continue;
        const QString path = deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(key.seq, key.snapshot);
        // A hit counts only while the file on disk is still the version that was parsed; otherwise
        // the entry goes and the file is read afresh below.
        if (io.lstat(path).sameVersion(entries_[i].read.version))
            return &entries_[i].read;
        entries_.removeAt(i);
        break;
    }
    FolderFiles::Read read = FolderFiles::read(io, deviceFolder, device, key);
    // A read that is not whole is not cached, so the next call tries the file again.
    if (read.outcome != FolderFiles::Read::Outcome::whole)
        return nullptr;
    if (entries_.size() >= kCachedFiles)
        entries_.removeFirst();
    entries_.append(Entry{device, key, std::move(read)});
    return &entries_.last().read;
}

// --- Pages

QList<const FolderIndex::Held*> given(const FolderIndex& index, const QString& name)
{
    QList<const FolderIndex::Held*> out;
    const FolderIndex::Name* held = index.name(name);
    if (!held)
        return out;
    // Built in the order of held->versions, so the positions toGive returns index both lists.
    QList<Version> ordered;
    for (const FolderIndex::Held& h : held->versions)
        ordered.append(h.version.ordered());
    for (const qsizetype i : RecordVersions::toGive(ordered))
        out.append(&held->versions[i]);
    return out;
}

// Finds the line by what identifies the version (origSeq, content and name) within the file the
// index says holds it, not by its line number. The result lives in the cache and lasts no longer
// than the cache's own pointers.
const FolderLine::Parsed* lineOf(const Input& in, const FolderLine::Version& v)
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

namespace {

struct PageBuilder {
    explicit PageBuilder(const Input& input) : in(input) {}

    const Input& in;
    ZoneChanges changes;
    QList<Owed> owed;
    QSet<QString> namesInPage;
    QStringList namesGiven;  // in the order given, to take back
    // Versions looked at, not records given: deletions and versions left out or still waiting
    // count too, so a page of absent assets also reaches its end.
    qsizetype passed = 0;
    qint64 copied = 0;
    int leftOut = 0;
    int damagedOut = 0;
    int waitingOut = 0;
    QString stopped;  // set by a copy this computer failed to make

    // What a read gives of one version.
    enum class Taken { taken, damaged, onItsWay, ownLost };

    const FolderLine::Parsed* lineOf(const FolderLine::Version& v) { return FolderPages::lineOf(in, v); }

    // Turns a line into a record with its assets copied. The line must come from lineOf, which has
    // already found the device's folder; the folder is dereferenced here without a test.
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
        // No record holds these paths, so the copies made before the failing asset are removed
        // here.
        for (const QString& copy : std::as_const(copies))
            QFile::remove(copy);
        // This computer writes an asset before the line that names it: one
        // missing from its own folder never comes; it writes the record again.
        if (v.stamp.device == in.ownDevice)
            return Taken::ownLost;
        return damaged ? Taken::damaged : Taken::onItsWay;
    }

    QList<const FolderIndex::Held*> state(const QString& name) const { return given(in.index, name); }

    // What giving these versions would copy at most. Each version is copied on its own, so their
    // sizes add up; deletions cost nothing.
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
        // The first call gives the name's whole state, so another seq touching the same name adds
        // nothing to this page.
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
                // A deletion may carry no type when its writer did not know the name; the type the
                // index holds for the name then stands in.
                changes.deletions.append({RecordID{name, in.zone}, v.type.isEmpty() ? held->type : v.type});
                continue;
            }
            // Alone in its page and past the cap all the same: what does
            // not fit is never copied.
            if (copied + v.assetBytes > in.maxAssetBytes) {
                // Not added to owed, so the token does not ask for it again. With a cap of 100 and
                // 60 copied, a version of 50 is left out (110), while a following one of 30 still
                // fits (90).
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

    // Sizes of the builder's lists at one moment, enough to undo since they only grow at the end.
    // A zeroed Mark stands for the empty page.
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
        // Files go before the records are cut off, as the records hold the paths.
        for (qsizetype i = m.modifications; i < changes.modifications.size(); ++i)
            removeAssetFiles(changes.modifications[i]);
        changes.modifications.resize(m.modifications);
        changes.deletions.resize(m.deletions);
        owed.resize(m.owed);
        passed = m.passed;
        copied = m.copied;
        // The set has no order, so namesGiven tells which names to take out; a name left in it
        // would be skipped by a later give.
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

// Here `given` is the token and hides the function of that name, which is reached through b.state.
Page page(const Input& in, const Token& given)
{
    PageBuilder b(in);
    Token next = given;
    next.generation = in.index.generation ? in.index.generation : given.generation;
    // At least 1, so a limit of zero or less still lets a page move forward.
    const qsizetype pageSize = std::max(1, in.maxRecords);

    // What the token was owed first: each still among what a reader is
    // given is tried again. One given no more is no longer owed, and its
    // seq no longer given: what replaced it is news by its own seq, and a
    // snapshot that restates it (a compaction whose removals came first)
    // is news by this one.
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
            const FolderIndex::Origins* origins = in.index.origins(item.device);
            const QStringList names = origins ? origins->value(item.origSeq).keys() : QStringList();
            // A file's names are given together or wait together. With a page size of 400 and 300
            // passed, 150 names wait; on a page with nothing passed they go ahead whatever their
            // number.
            if (b.passed > 0 && b.passed + names.size() > pageSize) {
                stillOwed.append(item);
                b.changes.moreComing = true;
                continue;
            }
            QStringList sortedNames = names;
            std::sort(sortedNames.begin(), sortedNames.end());
            for (const QString& name : std::as_const(sortedNames))
                b.give(name);
            continue;
        }
        const auto versions = b.state(item.name);
        const bool due = std::any_of(versions.cbegin(), versions.cend(), [&item](const FolderIndex::Held* h) {
            return h->version.stamp.device == item.device && h->version.origSeq == item.origSeq;
        });
        if (!due) {
            // The loop over devices below reads next.given, so if the index still holds this seq
            // it can be given in this same page.
            next.given[item.device].remove(item.origSeq);
            continue;
        }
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
        const FolderIndex::Origins* origins = in.index.origins(device);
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
            // Names already in the page cost nothing more. With a cap of 100 and 70 copied, a seq
            // that needs 40 waits for the next page; on a page with nothing passed it goes ahead,
            // and give applies the cap to each version.
            for (auto name = seq->cbegin(); name != seq->cend(); ++name) {
                if (!b.namesInPage.contains(name.key()))
                    need += b.assetBytes(b.state(name.key()));
            }
            if (b.passed > 0 && b.copied + need > in.maxAssetBytes) {
                b.changes.moreComing = true;
                break;
            }
            // Taken before the seq's first name, so the seq can be undone as a whole.
            const PageBuilder::Mark before = b.mark();
            QStringList names = seq->keys();
            std::sort(names.begin(), names.end());
            for (const QString& name : std::as_const(names))
                b.give(name);
            // Its file arrived with damaged lines: what they hold is owed.
            if (in.index.damaged(device, seq.key()))
                b.owed.append(Owed{device, seq.key(), QString()});
            // A token owes only so much: past it, this device's later
            // files wait for the next fetch.
            if (b.owed.size() + stillOwed.size() > in.maxOwed && b.owed.size() > before.owed) {
                // With maxOwed 4000, 3990 still owed and 8 new, a seq that adds 5 makes 4003 and
                // is undone. A seq that adds no debt passes even over the limit. moreComing is
                // left as it is, so the other devices still get their turn.
                b.rollBack(before);
                break;
            }
            // Reached only when the seq stays in the page; one that was undone remains news.
            givenHere.add(seq.key());
        }
    }
    if (!b.stopped.isEmpty()) {
        qCWarning(lcFolderCloud).noquote() << "A page is given up: an asset could not be copied here";
        // Takes back everything, deleting each copy the page's records hold, since the caller gets
        // none of them.
        b.rollBack(PageBuilder::Mark{});
        return Page{{}, given, b.stopped};
    }
    b.logOutcome();
    in.counters.mostAssetBytesInAPage = std::max(in.counters.mostAssetBytesInAPage.load(), b.copied);
    // Debts carried over come before new ones, so the next page tries the oldest first.
    next.owed = stillOwed + b.owed;
    return Page{std::move(b.changes), std::move(next), std::nullopt};
}

std::optional<QString> copyAsset(FolderIo& io, const AssetStaging& staging, FolderAssetChecks& checks,
                                 const QString& deviceFolder, const FolderLine::AssetSpec& spec, bool* damaged,
                                 QString* stop)
{
    const auto path = FolderLayout::assetFile(deviceFolder, spec.sha256);
    if (!path)
        return std::nullopt;
    QByteArray bytes;
    // The check also hands over the bytes it read, and the copy is written from those, so what is
    // staged is what was checked.
    const FolderAssetChecks::Here here = checks.check(io, *path, spec, &bytes);
    if (here == FolderAssetChecks::Here::damaged && damaged)
        *damaged = true;
    if (here != FolderAssetChecks::Here::whole)
        return std::nullopt;
    return staging.write(bytes, stop);
}

}  // namespace tavlo::cloud::FolderPages
