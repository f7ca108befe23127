// The operations that change the history: save, batch insert, delete one
// session, delete a profile's data.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/DatabaseHealth.h"
#include "db/DatabaseWriter.h"
#include "db/Row.h"
#include "db/SessionStoreLog.h"
#include "db/SessionSyncHooks.h"
#include "model/Profile.h"
#include "platform/Clock.h"
#include "platform/LocalizedFormat.h"

#include <QMetaObject>
#include <algorithm>

namespace tavlo {

bool SessionStore::saveSession(const SessionResult& result, const std::optional<QString>& profileId)
{
    SessionPayload payload;
    try {
        payload = encodePayload(result);
    } catch (const EncodingError& e) {
        const QString description = errorDescription(e);
        qCWarning(lcSessionStoreWrite).noquote() << "Failed to encode session:" << privatePayload(description);
        reportSaveFailure(description);
        return false;
    }

    try {
        dbProvider_()->write([&](Connection& db) {
            const QString profile = profileOrCurrent(profileId);
            // A replaced row must leave its old day, which the incremental
            // update cannot do: both days are counted again from the table.
            const auto previous =
                db.fetchOne(QStringLiteral("SELECT profileId, date FROM sessions WHERE id = ?"), {result.id});
            insertSessionRow(result, payload, profile, db);
            if (!previous) {
                updateDailyStats(result, db, profile);
                return;
            }
            const auto previousProfile = previous->optionalText(QStringLiteral("profileId"));
            const auto previousDate = previous->optionalDate(QStringLiteral("date"));
            if (previousProfile && previousDate)
                recomputeDailyStats(*previousDate, *previousProfile, db);
            recomputeDailyStats(result.date, profile, db);
        });
    } catch (const std::exception& e) {
        const QString description = errorDescription(e);
        if (writesSuspended()) {
            // A restore replaced the file and waits for the relaunch, as its
            // alert told the user: nothing is damaged, no incident.
            qCInfo(lcSessionStoreWrite).noquote() << "Session not kept: a restored history waits for the relaunch";
            return false;
        }
        qCWarning(lcSessionStoreWrite).noquote() << "Failed to save session:" << privatePayload(description);
        reportSaveFailure(description);
        return false;
    }

    raiseStatsDirty(StatsChangeKind::saved, result.id);
    queueCloudSave(result.id);
    return true;
}

void SessionStore::batchInsertSessions(const QList<SessionResult>& results, int chunkSize)
{
    if (chunkSize < 1) {
        qCWarning(lcSessionStoreWrite).noquote() << "batchInsertSessions: chunk size" << chunkSize << "taken as 1";
        chunkSize = 1;
    }
    dbProvider_()->write([this](Connection& db) { ensureProfileRow(db, transactionProfileId()); });

    for (qsizetype start = 0; start < results.size(); start += chunkSize) {
        const QList<SessionResult> chunk = results.mid(start, chunkSize);
        std::vector<SessionPayload> payloads;
        payloads.reserve(static_cast<size_t>(chunk.size()));
        QList<QUuid> ids;
        ids.reserve(chunk.size());
        for (const SessionResult& result : chunk) {
            payloads.push_back(encodePayload(result));
            ids.append(result.id);
        }
        dbProvider_()->write([&](Connection& db) {
            const QString profile = transactionProfileId();
            // A retried import must not bring back what the user deleted since.
            const QSet<QUuid> deleted = tombstonedIds(ids, db);
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                if (!deleted.contains(chunk.at(i).id))
                    insertSessionRow(chunk.at(i), payloads[static_cast<size_t>(i)], profile, db);
            }
        });
    }

    dbProvider_()->write([this](Connection& db) { rebuildDailyStats(db, transactionProfileId()); });
    setStatsDirty(true);
}

void SessionStore::deleteSession(const QUuid& id, const std::optional<QString>& profileId)
{
    bool ownedByAnotherProfile = false;
    try {
        dbProvider_()->write([&](Connection& db) {
            const QString profile = profileOrCurrent(profileId);
            const auto row = db.fetchOne(
                QStringLiteral("SELECT date, wordSetId FROM sessions WHERE id = ? AND profileId = ?"), {id, profile});
            if (!row) {
                // Its cloud record is that profile's; only an id known nowhere
                // here may still be deleted from the cloud.
                ownedByAnotherProfile =
                    db.fetchValue(QStringLiteral("SELECT 1 FROM sessions WHERE id = ?"), {id}).has_value();
                return;
            }
            const auto date = row->optionalDate(QStringLiteral("date"));
            db.execute(QStringLiteral("DELETE FROM sessions WHERE id = ? AND profileId = ?"), {id, profile});
            if (date)
                recomputeDailyStats(*date, profile, db);
            recordTombstone(id, now(), db);
            // Whatever the link says: its write may have been lost while the
            // folder took the session in. A deletion the folder never needed
            // is one line more.
            queuePendingCloudDeletion(id, now(), db);
        });
    } catch (const std::exception& e) {
        qCWarning(lcSessionStoreWrite).noquote() << "Failed to delete session:" << privatePayload(errorDescription(e));
        return;
    }
    raiseStatsDirty(StatsChangeKind::deleted, id);
    if (!ownedByAnotherProfile)
        queueCloudDelete(id);
}

QList<QUuid> SessionStore::deleteProfileData(const QString& profileId)
{
    QList<QUuid> ids;
    try {
        dbProvider_()->write([&](Connection& db) {
            const auto rows = db.fetchAll(QStringLiteral("SELECT id FROM sessions WHERE profileId = ?"), {profileId});
            for (const Row& row : rows) {
                const auto id = DatabaseUuid::fromText(row.optionalText(QStringLiteral("id")).value_or(QString()));
                if (id)
                    ids.append(*id);
            }
            for (const QUuid& id : std::as_const(ids)) {
                recordTombstone(id, now(), db);
                queuePendingCloudDeletion(id, now(), db);
            }
            db.execute(QStringLiteral("DELETE FROM sessions WHERE profileId = ?"), {profileId});
            db.execute(QStringLiteral("DELETE FROM dailyStats WHERE profileId = ?"), {profileId});
            // With its history, never without: the profile is listed with all
            // of it or gone, whenever the process ends.
            db.execute(QStringLiteral("DELETE FROM profiles WHERE id = ?"), {profileId});
        });
    } catch (const std::exception& e) {
        qCWarning(lcSessionStoreWrite).noquote() << "deleteProfileData failed:" << privatePayload(errorDescription(e));
        // The rows are still here: the caller must keep the profile, which
        // would otherwise take them along without tombstones.
        throw;
    }
    setStatsDirty(true);
    return ids;
}

void SessionStore::ensureProfileRow(Connection& db, const std::optional<QString>& profileId) const
{
    const QString profile = profileOrCurrent(profileId);
    const QString displayName = profile == QLatin1String("default") ? Profile::defaultDisplayName() : profile;
    db.execute(
        QStringLiteral("INSERT OR IGNORE INTO profiles (id, displayName, sortOrder, createdAt) VALUES (?, ?, 0, ?)"),
        {profile, displayName, clock_->nowDate()});
}

// The requests go to the GUI thread after the commit, from whichever thread
// wrote; a store gone by then takes them along.
void SessionStore::queueCloudSave(const QUuid& id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { cloudSync().queueSessionSave(id); }, Qt::QueuedConnection);
}

void SessionStore::queueCloudDelete(const QUuid& id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { cloudSync().queueSessionDelete(id); }, Qt::QueuedConnection);
}

bool SessionStore::writesSuspended() const
{
    try {
        const std::shared_ptr<DatabaseWriter> pool = dbProvider_ ? dbProvider_() : nullptr;
        return pool && pool->writesSuspended();
    } catch (const std::exception&) {
        return false;
    }
}

void SessionStore::reportSaveFailure(const QString& description)
{
    const QString line = localizedFormat(QStringLiteral("alert.dbIncident.reason.saveFailed"),
                                         QStringLiteral("A session could not be saved: %@"), {description});
    const QDateTime occurredAt = clock_->nowDate();
    QMetaObject::invokeMethod(
        this,
        [this, line, occurredAt] {
            if (saveFailureReported_)
                return;
            saveFailureReported_ = true;
            DatabaseHealth& health = this->health();
            if (auto incident = health.pendingIncident()) {
                incident->reason += QLatin1Char('\n') + line;
                health.setPendingIncident(incident);
            } else {
                health.setPendingIncident(DatabaseHealth::Incident{occurredAt, line, QString()});
            }
        },
        Qt::QueuedConnection);
}

}  // namespace tavlo
