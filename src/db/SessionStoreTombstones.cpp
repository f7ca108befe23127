// Tombstones of deleted sessions and the cloud deletions still to be sent.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/SessionStoreLog.h"

#include <sqlite3.h>
#include <SQLiteCpp/Database.h>
#include <algorithm>

namespace tavlo {
namespace {

// Identifiers per IN list; the connection's own limit may be lower.
constexpr qsizetype kMaximumIdsPerStatement = 500;

QList<QUuid> uuidsOf(const QStringList& texts)
{
    QList<QUuid> ids;
    ids.reserve(texts.size());
    for (const QString& text : texts) {
        if (const auto id = DatabaseUuid::fromText(text))
            ids.append(*id);
    }
    return ids;
}

}  // namespace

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
    if (ids.isEmpty())
        return found;
    const int limit = sqlite3_limit(db.database().getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    const qsizetype chunk = std::max<qsizetype>(1, std::min<qsizetype>(kMaximumIdsPerStatement, limit));
    for (qsizetype start = 0; start < ids.size(); start += chunk) {
        const qsizetype count = std::min(chunk, ids.size() - start);
        StatementArguments arguments;
        arguments.reserve(static_cast<size_t>(count));
        for (qsizetype i = start; i < start + count; ++i)
            arguments.emplace_back(ids.at(i));
        QStringList placeholders(count, QStringLiteral("?"));
        const QString sql = QStringLiteral("SELECT id FROM session_tombstones WHERE id IN (")
                            + placeholders.join(QLatin1Char(',')) + QLatin1Char(')');
        for (const QUuid& id : uuidsOf(db.fetchTexts(sql, arguments)))
            found.insert(id);
    }
    return found;
}

QList<QUuid> SessionStore::pendingCloudDeletionIds() const
{
    return uuidsOf(dbProvider_()->read([](Connection& db) {
        return db.fetchTexts(QStringLiteral("SELECT id FROM pending_cloud_deletions ORDER BY queued_at"));
    }));
}

void SessionStore::clearPendingCloudDeletion(const QUuid& id, Connection& db)
{
    db.execute(QStringLiteral("DELETE FROM pending_cloud_deletions WHERE id = ?"), {id});
}

void SessionStore::pruneTombstones(double age) const
{
    const double cutoff = now() - age;
    try {
        dbProvider_()->write([cutoff](Connection& db) {
            db.execute(QStringLiteral("DELETE FROM session_tombstones WHERE deleted_at < ?"), {cutoff});
            db.execute(QStringLiteral("DELETE FROM pending_cloud_deletions WHERE queued_at < ?"), {cutoff});
        });
    } catch (const std::exception& e) {
        qCWarning(lcSessionStore).noquote() << "pruneTombstones failed:" << privatePayload(errorDescription(e));
    }
}

}  // namespace tavlo
