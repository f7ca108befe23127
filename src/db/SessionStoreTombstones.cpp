// Tombstones of deleted sessions and the cloud deletions still to be sent.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/IdChunks.h"
#include "db/SessionStoreLog.h"

namespace tavlo {

// Deleting a session or a profile's data writes both tables through the caller's connection, so
// the marks commit together with the removal of the rows. A later batch insert asks tombstonedIds
// which ids it must leave out. Methods that take a Connection run inside their caller's database
// call, while pendingCloudDeletionIds and pruneTombstones open their own through dbProvider_.
void SessionStore::recordTombstone(const QUuid& id, double deletedAt, Connection& db)
{
    db.execute(QStringLiteral("INSERT OR REPLACE INTO session_tombstones (id, deleted_at) VALUES (?, ?)"),
               {id, deletedAt});
}

void SessionStore::queuePendingCloudDeletion(const QUuid& id, double queuedAt, Connection& db)
{
    db.execute(QStringLiteral("INSERT OR REPLACE INTO pending_cloud_deletions (id, queued_at) VALUES (?, ?)"),
               {id, queuedAt});
}

QSet<QUuid> SessionStore::tombstonedIds(const QList<QUuid>& ids, Connection& db)
{
    QSet<QUuid> found;
    // SQLite limits the parameters one statement can bind, so the ids go in chunks and the answers
    // gather in one set.
    forEachIdChunk(ids, db, [&](const QString& placeholders, const StatementArguments& arguments) {
        const QString sql =
            QStringLiteral("SELECT id FROM session_tombstones WHERE id IN (") + placeholders + QLatin1Char(')');
        for (const QUuid& id : sessionIdsOf(db.fetchTexts(sql, arguments)))
            found.insert(id);
    });
    return found;
}

QList<QUuid> SessionStore::pendingCloudDeletionIds() const
{
    return sessionIdsOf(dbProvider_()->read([](Connection& db) {
        // The longest queued come first.
        return db.fetchTexts(QStringLiteral("SELECT id FROM pending_cloud_deletions ORDER BY queued_at"));
    }));
}

void SessionStore::clearPendingCloudDeletion(const QUuid& id, Connection& db)
{
    db.execute(QStringLiteral("DELETE FROM pending_cloud_deletions WHERE id = ?"), {id});
}

void SessionStore::pruneTombstones(double age) const
{
    // Only marks strictly older than this go: with now() at 1000 and an age of 300, one made at
    // 699 is removed and one at 700 stays.
    const double cutoff = now() - age;
    try {
        const std::shared_ptr<DatabaseWriter> writer = dbProvider_();
        if (!writer)
            return;
        // One write and one cutoff for both tables: a cloud deletion still queued at that age is
        // dropped too.
        writer->write([cutoff](Connection& db) {
            db.execute(QStringLiteral("DELETE FROM session_tombstones WHERE deleted_at < ?"), {cutoff});
            db.execute(QStringLiteral("DELETE FROM pending_cloud_deletions WHERE queued_at < ?"), {cutoff});
        });
    } catch (const std::exception& e) {
        qCWarning(lcSessionStore).noquote() << "pruneTombstones failed:" << privatePayload(errorDescription(e));
    }
}

}  // namespace tavlo
