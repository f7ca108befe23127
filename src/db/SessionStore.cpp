// The session store's own state: profile, reload token, dirty flag and the
// services it reaches.
#include "db/SessionStore.h"

#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/SessionStoreLog.h"
#include "db/SessionSyncHooks.h"
#include "platform/Clock.h"
#include "platform/Observable.h"

TAVLO_LOGGING_CATEGORY(lcSessionStore, "com.tavlo.SessionStore")
TAVLO_LOGGING_CATEGORY(lcSessionStoreWrite, "com.tavlo.SessionStore.Write")

namespace tavlo {

SessionStore::SessionStore() : SessionStore(Dependencies{}) {}

// A row limit or chunk size of zero or less takes the default. Health and cloud sync may stay null
// here, as their accessors choose the fallback at each call.
SessionStore::SessionStore(Dependencies d, QObject* parent)
    : QObject(parent),
      dbProvider_(d.dbProvider ? std::move(d.dbProvider) : DatabaseManager::provider()),
      clock_(d.clock ? d.clock : &Clock::system()),
      health_(d.health),
      cloudSync_(d.cloudSync),
      statsRowLimit_(d.statsRowLimit > 0 ? d.statsRowLimit : kStatsRowLimit),
      statsReadChunkRows_(d.statsReadChunkRows > 0 ? d.statsReadChunkRows : kStatsReadChunkRows),
      readChunkRunner_(std::move(d.readChunkRunner))
{
}

SessionStore::~SessionStore() = default;

void SessionStore::setStatsDirty(bool dirty)
{
    if (dirty)
        raiseStatsDirty(StatsChangeKind::other);
    else
        statsDirtyState_.fetch_and(~quint64(1));
}

// The state packs the dirty flag in bit 0 and a generation above it: from 4 (generation 2, clean)
// a raise goes to 7 (generation 3, dirty). The mutex keeps journal entries in generation order,
// but clears do not take it, hence the exchange loop.
void SessionStore::raiseStatsDirty(StatsChangeKind kind, const QUuid& id)
{
    std::lock_guard lock(statsJournalMutex_);
    quint64 state = statsDirtyState_.load();
    while (!statsDirtyState_.compare_exchange_weak(state, (((state >> 1) + 1) << 1) | 1)) {
    }
    // After a successful exchange `state` still holds the old value, so the new generation is
    // worked out again.
    statsJournal_.push_back({(state >> 1) + 1, kind, id});
    while (static_cast<qsizetype>(statsJournal_.size()) > kStatsJournalLength)
        statsJournal_.pop_front();
}

// An empty result means nothing was raised since; none means the changes cannot be listed. With
// `generation` 5 the journal must still reach back to entry 6: if its front is 7, one raise has
// been dropped and the answer is none.
std::optional<SessionStore::StatsChanges> SessionStore::statsChangesSince(quint64 generation) const
{
    std::lock_guard lock(statsJournalMutex_);
    const quint64 current = statsDirtyGeneration();
    StatsChanges changes;
    if (current <= generation)
        return changes;
    // Every raise after `generation` must still be journaled.
    if (statsJournal_.empty() || statsJournal_.front().generation > generation + 1)
        return std::nullopt;
    for (const StatsJournalEntry& entry : statsJournal_) {
        if (entry.generation <= generation)
            continue;
        switch (entry.kind) {
        case StatsChangeKind::saved:
            changes.saved.append(entry.id);
            break;
        case StatsChangeKind::deleted:
            changes.deleted.append(entry.id);
            break;
        // Such a raise names no session, so one in the span makes the whole list unusable.
        case StatsChangeKind::other:
            return std::nullopt;
        }
    }
    return changes;
}

// Clears the flag only if nothing was raised after the caller's generation. For generation 3 it
// swaps 7 for 6; if a raise has meanwhile made the state 9, the swap fails, the flag stays up and
// the result is false.
bool SessionStore::clearStatsDirty(quint64 generation)
{
    quint64 expected = (generation << 1) | 1;
    if (statsDirtyState_.compare_exchange_strong(expected, generation << 1))
        return true;
    // A failed exchange loads the actual state into `expected`, so a flag that is already down
    // counts as success.
    return (expected & 1) == 0;
}

const SessionStore::DayFormatter& SessionStore::dayFormatter()
{
    static const DayFormatter formatter;
    return formatter;
}

QString SessionStore::DayFormatter::string(const QDate& day) const
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDateTime> SessionStore::DayFormatter::date(const QString& text) const
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    // The first valid moment of the day in local time, which need not be midnight where a clock
    // change skips it.
    return day.startOfDay();
}

void SessionStore::setProfileId(const QString& profileId)
{
    if (profileId_ == profileId)
        return;
    {
        // Updated before the signal, so a slot that writes already uses it.
        std::lock_guard lock(profileMutex_);
        // The inner scope frees the mutex before the signal, so a slot can call
        // `transactionProfileId` without deadlock.
        transactionProfileId_ = profileId;
    }
    // Another profile's history: whatever was read of this one is outdated.
    history_.changed();
    setIfChanged(this, profileId_, profileId, &SessionStore::profileIdChanged);
}

void SessionStore::setReloadToken(qint64 token)
{
    setIfChanged(this, reloadToken_, token, &SessionStore::reloadTokenChanged);
}

void SessionStore::bumpReloadToken()
{
    setReloadToken(reloadToken_ + 1);
    // Raised as a change of kind other, so `statsChangesSince` gives none across a bump.
    setStatsDirty(true);
}

QString SessionStore::transactionProfileId() const
{
    std::lock_guard lock(profileMutex_);
    return transactionProfileId_;
}

// Makes a separate store on the same dependencies but with its own profile, dirty state and
// journal, so later profile changes here do not reach it. The clock is passed on as a plain
// pointer and must outlive the reader.
std::shared_ptr<const SessionStore> SessionStore::readerFor(const QString& profileId) const
{
    Dependencies d;
    d.dbProvider = dbProvider_;
    d.clock = clock_;
    d.health = health_;
    d.cloudSync = cloudSync_;
    d.statsRowLimit = statsRowLimit_;
    d.statsReadChunkRows = statsReadChunkRows_;
    d.readChunkRunner = readChunkRunner_;
    auto reader = std::make_shared<SessionStore>(std::move(d));
    reader->setProfileId(profileId);
    return reader;
}

QString SessionStore::profileOrCurrent(const std::optional<QString>& profileId) const
{
    // A given but empty id is used as it is; only an absent one falls back to the current profile.
    return profileId ? *profileId : transactionProfileId();
}

double SessionStore::now() const
{
    return clock_->now();
}

SessionSyncHooks& SessionStore::cloudSync() const
{
    return cloudSync_ ? *cloudSync_ : NoSessionSync::instance();
}

DatabaseHealth& SessionStore::health() const
{
    return health_ ? *health_ : DatabaseHealth::shared();
}

}  // namespace tavlo
