#pragma once

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/SessionStore.h"
#include "platform/Background.h"
#include "platform/Log.h"

#include <QLoggingCategory>
#include <QPointer>

namespace tavlo::test {

// Plays the calls the session sync service makes into the store, in its
// order, until that service exists: a delivery of fetched changes, records
// reported sent, the backfill at its start and a sign-out.
class CloudSyncDriver {
public:
    explicit CloudSyncDriver(SessionStore& store) : store_(&store) {}

    // One delivery. Raises the reload token on the GUI thread when it
    // changed something; a failure is logged and changes nothing.
    bool deliver(const QList<FetchedSessionUpsert>& upserts, const QList<FetchedSessionDeletion>& deletions)
    {
        CloudBatchCounts counts;
        try {
            counts = store_->applyCloudBatch(upserts, deletions);
        } catch (const std::exception& e) {
            qCWarning(category).noquote() << QStringLiteral("applyCloudBatch failed (%1 upserts, %2 deletes): %3")
                                                 .arg(upserts.size())
                                                 .arg(deletions.size())
                                                 .arg(privatePayload(errorDescription(e)));
            return false;
        }
        if (counts.applied <= 0 && counts.deleted <= 0)
            return false;
        runOnGuiThread([store = store_] {
            if (store)
                store->bumpReloadToken();
        });
        return true;
    }

    // The cloud took these saves and deletions: link the saved sessions,
    // forget the sent deletions, and return what is still unsynced.
    qint64 recordsSent(const QList<SessionLinkPair>& saved, const QList<QUuid>& deleted, double now)
    {
        store_->markSynced(saved, now);
        store_->dbProvider()()->write([&](Connection& db) {
            for (const QUuid& id : deleted)
                SessionStore::clearPendingCloudDeletion(id, db);
        });
        return store_->unsyncedCount();
    }

    // The service's start: deletions to send again, then sessions to save.
    struct Backfill {
        QList<QUuid> deletions;
        QList<QUuid> saves;
    };
    Backfill backfill() { return {store_->pendingCloudDeletionIds(), store_->unsyncedSessionIds()}; }

    void signOut() { store_->clearCloudLinks(); }

private:
    static const QLoggingCategory& category()
    {
        static const QLoggingCategory c("com.tavlo.CloudSyncService");
        return c;
    }

    QPointer<SessionStore> store_;
};

}  // namespace tavlo::test
