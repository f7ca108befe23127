/*
 * Keeps what the engine must remember: two ordered lists of pending changes, the change tokens,
 * the account and the retry gates. Each list pairs an array, which holds the order, with a hash
 * from each live change to its position; removal only marks an entry dead, and compact later
 * rewrites the array. Versions tie the lists to sending: the engine notes versionOf when it sends
 * and calls removeIfVersion with it on the outcome. The public add and remove calls work through
 * whole lists and notify the observer at most once. serialization and restore convert the state to
 * and from its stored form.
 */
#include "platform/cloud/SyncEngineState.h"

#include "platform/cloud/StateSerialization.h"

#include <algorithm>

namespace tavlo::cloud {

namespace {

// Dead entries are dropped once they outnumber the live ones, so a long run of
// removals stays linear.
constexpr qsizetype kCompactAfter = 64;

// The kind is part of a change's identity, so a save and a delete of one record are separate keys
// and must be matched explicitly.
PendingRecordZoneChange opposite(const PendingRecordZoneChange& change)
{
    return change.isSave() ? PendingRecordZoneChange::deleteRecord(change.id)
                           : PendingRecordZoneChange::saveRecord(change.id);
}

}  // namespace

SyncEngineState::SyncEngineState() = default;

// Returns true only when a new entry was made, which callers use for counting. Versions come from
// one counter for both lists and start at 1, leaving 0 to mean "not pending".
template <class Change>
bool SyncEngineState::addOne(OrderedChanges<Change>& list, const Change& change)
{
    const auto found = list.index.constFind(change);
    if (found != list.index.cend()) {
        // Already pending: it keeps its place, but an outcome of the copy in
        // flight must not remove it.
        list.entries[*found].version = ++nextVersion_;
        return false;
    }
    // The size before the append is the position the new entry will get, so the index must be
    // filled first.
    list.index.insert(change, list.entries.size());
    list.entries.append(Entry<Change>{change, ++nextVersion_, true});
    return true;
}

// Leaves the dead entry in the array, because erasing it would shift the positions that the index
// holds for later entries.
template <class Change>
bool SyncEngineState::removeOne(OrderedChanges<Change>& list, const Change& change)
{
    const auto found = list.index.constFind(change);
    if (found == list.index.cend())
        return false;
    list.entries[*found].live = false;
    list.index.erase(found);
    ++list.dead;
    ++removals_;
    return true;
}

// Rewrites the array once there are at least 64 dead entries and at least as many dead as live.
// With 100 live entries, 80 dead ones are left alone and 100 are cleared out.
template <class Change>
void SyncEngineState::compact(OrderedChanges<Change>& list)
{
    if (list.dead < kCompactAfter || list.dead < list.index.size())
        return;
    QList<Entry<Change>> kept;
    kept.reserve(list.index.size());
    list.index.clear();
    for (auto& entry : list.entries) {
        if (!entry.live)
            continue;
        // The index is filled before the move, while entry.change is still intact, and kept.size()
        // is the entry's new position.
        list.index.insert(entry.change, kept.size());
        kept.append(std::move(entry));
    }
    list.entries.swap(kept);
    list.dead = 0;
}

template <class Change>
QList<Change> SyncEngineState::live(const OrderedChanges<Change>& list)
{
    QList<Change> changes;
    changes.reserve(list.index.size());
    // Walks the array rather than the index, since a hash does not keep the order of adding.
    for (const auto& entry : list.entries) {
        if (entry.live)
            changes.append(entry.change);
    }
    return changes;
}

QList<PendingDatabaseChange> SyncEngineState::pendingDatabaseChanges() const
{
    return live(database_);
}
QList<PendingRecordZoneChange> SyncEngineState::pendingRecordZoneChanges() const
{
    return live(records_);
}

bool SyncEngineState::isPending(const PendingRecordZoneChange& change) const
{
    return records_.index.contains(change);
}

void SyncEngineState::add(const QList<PendingDatabaseChange>& changes)
{
    if (changes.isEmpty())
        return;
    // A change that is already pending still gets a new version, so the observer is told even if
    // the list did not grow.
    for (const auto& change : changes)
        addOne(database_, change);
    changed();
}

void SyncEngineState::remove(const QList<PendingDatabaseChange>& changes)
{
    bool any = false;
    // removeOne stands on the left so that it runs for each change; the other way round, the first
    // success would short-circuit the rest.
    for (const auto& change : changes)
        any = removeOne(database_, change) || any;
    compact(database_);
    if (any)
        changed();
}

void SyncEngineState::add(const QList<PendingRecordZoneChange>& changes)
{
    if (changes.isEmpty())
        return;
    // With save A and save B pending, adding delete A gives save B, delete A. An outcome of the
    // old save then finds version 0 and cannot touch the delete.
    for (const auto& change : changes) {
        // A save and a delete of one record replace each other; the newer
        // goes to the end.
        if (removeOne(records_, opposite(change))) {
            // The engine reads a rising removal count as progress of a send, so a replacement must
            // not raise it.
            --removals_;  // replaced, not sent or dropped
            --liveRecordChanges_;
        }
        if (addOne(records_, change))
            ++liveRecordChanges_;
    }
    compact(records_);
    changed();
}

void SyncEngineState::remove(const QList<PendingRecordZoneChange>& changes)
{
    bool any = false;
    for (const auto& change : changes) {
        if (removeOne(records_, change)) {
            --liveRecordChanges_;
            // The gate goes with its change, so the same change added later is not held back by an
            // old failure.
            retryGates_.remove(change);
            any = true;
        }
    }
    compact(records_);
    if (any)
        changed();
}

void SyncEngineState::resetZoneToken(const ZoneID& zone)
{
    if (zoneTokens_.remove(zone))
        changed();
}

// Returns 0 for a change that is not pending.
quint64 SyncEngineState::versionOf(const PendingRecordZoneChange& change) const
{
    const auto found = records_.index.constFind(change);
    return found == records_.index.cend() ? 0 : records_.entries[*found].version;
}

quint64 SyncEngineState::versionOf(const PendingDatabaseChange& change) const
{
    const auto found = database_.index.constFind(change);
    return found == database_.index.cend() ? 0 : database_.entries[*found].version;
}

// Version 0 is refused outright; otherwise it would equal the version of an absent change and
// report a removal that never happened. A match goes through remove, which also updates the count
// and the gate and tells the observer.
bool SyncEngineState::removeIfVersion(const PendingRecordZoneChange& change, quint64 version)
{
    if (version == 0 || versionOf(change) != version)
        return false;
    remove(QList<PendingRecordZoneChange>{change});
    return true;
}

bool SyncEngineState::removeIfVersion(const PendingDatabaseChange& change, quint64 version)
{
    if (version == 0 || versionOf(change) != version)
        return false;
    remove(QList<PendingDatabaseChange>{change});
    return true;
}

void SyncEngineState::setDatabaseToken(const std::optional<QByteArray>& token)
{
    if (databaseToken_ == token)
        return;
    databaseToken_ = token;
    changed();
}

std::optional<QByteArray> SyncEngineState::zoneToken(const ZoneID& zone) const
{
    const auto found = zoneTokens_.constFind(zone);
    if (found == zoneTokens_.cend())
        return std::nullopt;
    return *found;
}

void SyncEngineState::setZoneToken(const ZoneID& zone, const QByteArray& token)
{
    // An unchanged token returns early and does not wake the observer.
    const auto found = zoneTokens_.constFind(zone);
    if (found != zoneTokens_.cend() && *found == token)
        return;
    zoneTokens_.insert(zone, token);
    changed();
}

void SyncEngineState::clearTokens()
{
    if (!databaseToken_ && zoneTokens_.isEmpty())
        return;
    databaseToken_.reset();
    zoneTokens_.clear();
    changed();
}

void SyncEngineState::setAccount(const QString& accountId, bool signedOut)
{
    if (accountId_ == accountId && signedOut_ == signedOut)
        return;
    accountId_ = accountId;
    signedOut_ = signedOut;
    changed();
}

void SyncEngineState::setRetryAfter(const PendingRecordZoneChange& change, double at)
{
    retryGates_.insert(change, at);
    changed();
}

// A gate that has passed is still returned; the caller compares it with the clock.
std::optional<double> SyncEngineState::retryAfter(const PendingRecordZoneChange& change) const
{
    const auto found = retryGates_.constFind(change);
    if (found == retryGates_.cend())
        return std::nullopt;
    return *found;
}

namespace {

bool zoneLess(const ZoneID& a, const ZoneID& b)
{
    return std::tie(a.zoneName, a.ownerName) < std::tie(b.zoneName, b.ownerName);
}

// Orders by zone first, so records of one zone stay together.
bool recordLess(const RecordID& a, const RecordID& b)
{
    if (a.zone != b.zone)
        return zoneLess(a.zone, b.zone);
    return a.recordName < b.recordName;
}

}  // namespace

// Tokens and gates come from hashes with no dependable order, so they are sorted to give equal
// states equal output. The pending changes keep their own order, which is part of the state.
StateSerialization SyncEngineState::serialization() const
{
    StateSerialization out;
    out.databaseChanges_ = pendingDatabaseChanges();
    out.recordChanges_ = pendingRecordZoneChanges();
    out.databaseToken_ = databaseToken_;
    for (auto it = zoneTokens_.cbegin(); it != zoneTokens_.cend(); ++it)
        out.zoneTokens_.append({it.key(), it.value()});
    std::sort(out.zoneTokens_.begin(), out.zoneTokens_.end(),
              [](const auto& a, const auto& b) { return zoneLess(a.first, b.first); });
    out.accountId_ = accountId_;
    out.signedOut_ = signedOut_;
    out.place_ = place_;
    for (auto it = retryGates_.cbegin(); it != retryGates_.cend(); ++it)
        out.retryGates_.append({it.key(), it.value()});
    std::sort(out.retryGates_.begin(), out.retryGates_.end(), [](const auto& a, const auto& b) {
        if (a.first.id != b.first.id)
            return recordLess(a.first.id, b.first.id);
        return int(a.first.kind) < int(b.first.kind);
    });
    return out;
}

// Replaces the whole state without calling the observer. nextVersion_ is not reset, so a version
// noted before the restore cannot match a restored entry.
void SyncEngineState::restore(const StateSerialization& in)
{
    database_ = {};
    records_ = {};
    liveRecordChanges_ = 0;
    for (const auto& change : in.databaseChanges_)
        addOne(database_, change);
    for (const auto& change : in.recordChanges_) {
        // The stored list follows the same rule as add: of a save and a delete of one record, the
        // later one wins.
        if (removeOne(records_, opposite(change)))
            --liveRecordChanges_;
        if (addOne(records_, change))
            ++liveRecordChanges_;
    }
    // Reset after the loop, because removeOne may have raised it there.
    removals_ = 0;
    databaseToken_ = in.databaseToken_;
    zoneTokens_.clear();
    for (const auto& [zone, token] : in.zoneTokens_)
        zoneTokens_.insert(zone, token);
    accountId_ = in.accountId_;
    signedOut_ = in.signedOut_;
    place_ = in.place_;
    retryGates_.clear();
    for (const auto& [change, at] : in.retryGates_)
        retryGates_.insert(change, at);
}

void SyncEngineState::changed()
{
    if (observer_)
        observer_();
}

}  // namespace tavlo::cloud
