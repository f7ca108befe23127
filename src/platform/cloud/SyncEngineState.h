#pragma once

#include "platform/cloud/RecordIdentity.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo::cloud {

// A change of the database the engine still has to send.
struct PendingDatabaseChange {
    enum class Kind { saveZone };
    Kind kind = Kind::saveZone;
    ZoneID zone;

    static PendingDatabaseChange saveZone(const ZoneID& zone) { return {Kind::saveZone, zone}; }
    friend bool operator==(const PendingDatabaseChange&, const PendingDatabaseChange&) = default;
};

inline size_t qHash(const PendingDatabaseChange& change, size_t seed = 0)
{
    return qHashMulti(seed, int(change.kind), change.zone);
}

// A record the engine still has to save or delete.
struct PendingRecordZoneChange {
    enum class Kind { saveRecord, deleteRecord };
    Kind kind = Kind::saveRecord;
    RecordID id;

    static PendingRecordZoneChange saveRecord(const RecordID& id) { return {Kind::saveRecord, id}; }
    static PendingRecordZoneChange deleteRecord(const RecordID& id) { return {Kind::deleteRecord, id}; }
    bool isSave() const { return kind == Kind::saveRecord; }
    friend bool operator==(const PendingRecordZoneChange&, const PendingRecordZoneChange&) = default;
};

inline size_t qHash(const PendingRecordZoneChange& change, size_t seed = 0)
{
    return qHashMulti(seed, int(change.kind), change.id);
}

class StateSerialization;

// What a sync engine remembers between runs: the pending changes in the order
// they were added, the change tokens, the account and the retry-after gates. Lives on the GUI thread
// with its engine.
//
// Rules: adding a change that is already pending does nothing (it keeps its
// place); a save and a delete of one record replace each other, the newer
// moving to the end; removing an absent change does nothing. Every call is
// one step, however long its list.
class SyncEngineState {
public:
    SyncEngineState();

    QList<PendingDatabaseChange> pendingDatabaseChanges() const;
    QList<PendingRecordZoneChange> pendingRecordZoneChanges() const;
    int pendingRecordZoneChangeCount() const { return liveRecordChanges_; }
    bool isPending(const PendingRecordZoneChange& change) const;

    void add(const QList<PendingDatabaseChange>& changes);
    void remove(const QList<PendingDatabaseChange>& changes);
    void add(const QList<PendingRecordZoneChange>& changes);
    void remove(const QList<PendingRecordZoneChange>& changes);

    // Forgets the zone's change token, so its next fetch starts from the
    // beginning.
    void resetZoneToken(const ZoneID& zone);

    // --- For the engine.
    // Each add of a change (also of one already pending) gives it a new
    // version; an outcome removes the change only while the version it sent
    // is still the current one.
    quint64 versionOf(const PendingRecordZoneChange& change) const;
    quint64 versionOf(const PendingDatabaseChange& change) const;
    bool removeIfVersion(const PendingRecordZoneChange& change, quint64 version);
    bool removeIfVersion(const PendingDatabaseChange& change, quint64 version);
    // Counts every change that left the pending lists.
    quint64 removalCount() const { return removals_; }

    std::optional<QByteArray> databaseToken() const { return databaseToken_; }
    void setDatabaseToken(const std::optional<QByteArray>& token);
    std::optional<QByteArray> zoneToken(const ZoneID& zone) const;
    void setZoneToken(const ZoneID& zone, const QByteArray& token);
    void clearTokens();

    QString accountId() const { return accountId_; }
    bool signedOut() const { return signedOut_; }
    void setAccount(const QString& accountId, bool signedOut);
    // Where the database this state was saved for keeps its data
    // (CloudDatabase::place); empty when unknown.
    QString place() const { return place_; }
    void setPlace(const QString& place) { place_ = place; }

    // When a change may be offered again (wall seconds since 1970).
    void setRetryAfter(const PendingRecordZoneChange& change, double at);
    std::optional<double> retryAfter(const PendingRecordZoneChange& change) const;

    StateSerialization serialization() const;
    void restore(const StateSerialization& serialization);

    // Called after every change of the state.
    void setChangeObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    template <class Change>
    struct Entry {
        Change change;
        quint64 version = 0;
        bool live = true;
    };
    template <class Change>
    struct OrderedChanges {
        QList<Entry<Change>> entries;
        QHash<Change, qsizetype> index;  // live changes only
        qsizetype dead = 0;
    };

    template <class Change>
    bool addOne(OrderedChanges<Change>& list, const Change& change);
    template <class Change>
    bool removeOne(OrderedChanges<Change>& list, const Change& change);
    template <class Change>
    static void compact(OrderedChanges<Change>& list);
    template <class Change>
    static QList<Change> live(const OrderedChanges<Change>& list);
    void changed();

    OrderedChanges<PendingDatabaseChange> database_;
    OrderedChanges<PendingRecordZoneChange> records_;
    int liveRecordChanges_ = 0;
    quint64 nextVersion_ = 0;
    quint64 removals_ = 0;

    std::optional<QByteArray> databaseToken_;
    QHash<ZoneID, QByteArray> zoneTokens_;
    QString accountId_;
    bool signedOut_ = false;
    QString place_;
    QHash<PendingRecordZoneChange, double> retryGates_;
    std::function<void()> observer_;

    friend class StateSerialization;
};

}  // namespace tavlo::cloud
