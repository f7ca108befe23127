// The session store's side of the cloud mirror: links between rows and
// cloud records, and batches of sessions received from the cloud.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/IdChunks.h"
#include "db/Row.h"
#include "db/SessionStoreLog.h"
#include "model/ProfileId.h"
#include "model/UuidText.h"
#include "platform/Clock.h"

#include <vector>

namespace tavlo {
namespace {

// An upsert that passed the checks, with its payload encoded outside the
// transaction.
struct PreparedSessionUpsert {
    SessionResult result;
    SessionStore::SessionPayload payload;
    QString recordName;
    QString profileId;
};

// A day a batch took a session away from: the day must be counted again.
struct DeletedSessionFacts {
    QDateTime date;
    QString wordSetId;
    QString profileId;
};

std::optional<DeletedSessionFacts> factsOf(const Row& row)
{
    auto date = row.optionalDate(QStringLiteral("date"));
    auto wordSetId = row.optionalText(QStringLiteral("wordSetId"));
    auto profileId = row.optionalText(QStringLiteral("profileId"));
    if (!date || !wordSetId || !profileId)
        return std::nullopt;
    return DeletedSessionFacts{*date, *wordSetId, *profileId};
}

// The ids once each, in first-seen order: an IN list means the same with or
// without repeats, and repeats split over two chunks would be read twice.
QList<QUuid> distinct(const QList<QUuid>& ids)
{
    QList<QUuid> out;
    QSet<QUuid> seen;
    for (const QUuid& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Whether a stored row is the fetched version itself: the same values in
// the same profile. A row that cannot be read is not.
bool isHeldVersion(const Row& row, const PreparedSessionUpsert& fetched)
{
    try {
        return row.optionalText(QStringLiteral("profileId")).value_or(QStringLiteral("default")) == fetched.profileId
               && SessionStore::decodeSessionResult(row) == fetched.result;
    } catch (const std::exception&) {
        return false;
    }
}

const QString kLinkSession = QStringLiteral("UPDATE sessions SET cloudkit_record_id = ?, synced_at = ? WHERE id = ?");

std::optional<QString> linkOwner(Connection& db)
{
    const auto owner = db.fetchValue(QStringLiteral("SELECT key FROM cloud_link_owner"));
    if (!owner || owner->type() != SqlValue::Type::text)
        return std::nullopt;
    return owner->toText();
}

bool anySessionLinked(Connection& db)
{
    return db.fetchValue(QStringLiteral("SELECT 1 FROM sessions WHERE cloudkit_record_id IS NOT NULL LIMIT 1"))
        .has_value();
}

void setLinkOwner(const QString& key, Connection& db)
{
    db.execute(QStringLiteral("DELETE FROM cloud_link_owner"));
    db.execute(QStringLiteral("INSERT INTO cloud_link_owner (key) VALUES (?)"), {key});
}

// The owner a key stands for before its folder's account is known: a key
// made for another folder has no account yet, and the first boot adds it.
bool ownedWithoutAccount(const std::optional<QString>& owner, const QString& key, Connection& db)
{
    return owner && key.startsWith(*owner + u' ') && !anySessionLinked(db);
}

// Inside the caller's write: whether links may be written for `key` (none:
// whoever owns them). A history no key owns yet, with no link in it, is
// claimed by the first key that links, and so is one its key owns while the
// account was not known.
bool linksBelongTo(const std::optional<QString>& key, Connection& db)
{
    if (!key)
        return true;
    const std::optional<QString> owner = linkOwner(db);
    if (owner && *owner == *key)
        return true;
    if (owner ? !ownedWithoutAccount(owner, *key, db) : anySessionLinked(db))
        return false;
    setLinkOwner(*key, db);
    return true;
}

}  // namespace

bool SessionStore::adoptCloudLinks(const QString& key, bool trustUnowned)
{
    // Most boots find the links theirs: a read, no write.
    const auto settled = [&](Connection& db) {
        const std::optional<QString> owner = linkOwner(db);
        return owner ? *owner == key || ownedWithoutAccount(owner, key, db) : !anySessionLinked(db);
    };
    if (dbProvider_()->read(settled))
        return false;
    bool dropped = false;
    dbProvider_()->write([&](Connection& db) {
        dropped = false;
        if (settled(db))
            return;
        const std::optional<QString> owner = linkOwner(db);
        dropped = owner || !trustUnowned;
        if (dropped)
            db.execute(QStringLiteral("UPDATE sessions SET cloudkit_record_id = NULL, synced_at = NULL"));
        setLinkOwner(key, db);
    });
    if (dropped)
        qCInfo(lcSessionStore).noquote() << "Cloud links belonged to another folder: every session unlinked";
    return dropped;
}

void SessionStore::claimCloudLinks(const QString& key)
{
    dbProvider_()->write([&](Connection& db) {
        if (linkOwner(db) == key)
            return;
        db.execute(QStringLiteral("UPDATE sessions SET cloudkit_record_id = NULL, synced_at = NULL"));
        setLinkOwner(key, db);
        db.execute(QStringLiteral("INSERT OR IGNORE INTO pending_cloud_deletions (id, queued_at)\n"
                                  "SELECT id, deleted_at FROM session_tombstones"));
    });
}

CloudBatchCounts SessionStore::applyCloudBatch(const QList<FetchedSessionUpsert>& upserts,
                                               const QList<FetchedSessionDeletion>& deletions,
                                               const std::optional<QString>& linkKey)
{
    if (upserts.isEmpty() && deletions.isEmpty())
        return {};

    std::vector<PreparedSessionUpsert> prepared;
    prepared.reserve(static_cast<size_t>(upserts.size()));
    for (const FetchedSessionUpsert& upsert : upserts) {
        if (!isValidProfileId(upsert.profileId)) {
            qCWarning(lcSessionStore).noquote() << "applyCloudBatch: skipping row with invalid profileId";
            continue;
        }
        try {
            prepared.push_back({upsert.result, encodePayload(upsert.result), upsert.recordName, upsert.profileId});
        } catch (const EncodingError& e) {
            qCWarning(lcSessionStore).noquote()
                << QStringLiteral("applyCloudBatch: payload encode failed for %1: %2")
                       .arg(DatabaseUuid::toStored(upsert.result.id), privatePayload(errorDescription(e)));
        }
    }
    const double syncedAt = clock_->now();
    const QDateTime batchTime = clock_->nowDate();

    int applied = 0;
    QList<QUuid> deletionsQueued;
    dbProvider_()->write([&](Connection& db) {
        deletionsQueued.clear();
        // Inside the transaction: a batch of a folder left meanwhile stays
        // unlinked, so its sessions go up to the next one.
        const bool link = linksBelongTo(linkKey, db);
        // Days that lost a session: deleted here, or replaced by a received
        // version that may belong to another day, word set or profile.
        std::vector<DeletedSessionFacts> facts;

        if (!deletions.isEmpty()) {
            QList<QUuid> ids;
            ids.reserve(deletions.size());
            for (const FetchedSessionDeletion& deletion : deletions)
                ids.append(deletion.id);
            const QList<QUuid> distinctIds = distinct(ids);
            forEachIdChunk(distinctIds, db, [&](const QString& placeholders, const StatementArguments& arguments) {
                const auto rows =
                    db.fetchAll(QStringLiteral("SELECT date, wordSetId, profileId FROM sessions WHERE id IN (")
                                    + placeholders + QLatin1Char(')'),
                                arguments);
                for (const Row& row : rows) {
                    if (auto f = factsOf(row))
                        facts.push_back(std::move(*f));
                }
            });
            forEachIdChunk(distinctIds, db, [&](const QString& placeholders, const StatementArguments& arguments) {
                db.execute(QStringLiteral("DELETE FROM sessions WHERE id IN (") + placeholders + QLatin1Char(')'),
                           arguments);
            });
            for (const QUuid& id : std::as_const(ids))
                recordTombstone(id, now(), db);
        }

        QSet<QUuid> tombstoned;
        if (!prepared.empty()) {
            QList<QUuid> ids;
            ids.reserve(static_cast<qsizetype>(prepared.size()));
            for (const PreparedSessionUpsert& p : prepared)
                ids.append(p.result.id);
            tombstoned = tombstonedIds(ids, db);
            if (!tombstoned.isEmpty()) {
                qCInfo(lcSessionStore).noquote()
                    << QStringLiteral("applyCloudBatch: skipped %1 tombstoned upsert(s)").arg(tombstoned.size());
            }
            // A deletion wins: the folder learns it again, or every other
            // computer keeps what this one deleted. Sending it once more is
            // harmless; not for a batch that carries the deletion itself.
            QSet<QUuid> deletedHere;
            for (const FetchedSessionDeletion& deletion : deletions)
                deletedHere.insert(deletion.id);
            for (const QUuid& id : distinct(ids)) {
                if (tombstoned.contains(id) && !deletedHere.contains(id)) {
                    queuePendingCloudDeletion(id, now(), db);
                    deletionsQueued.append(id);
                }
            }
        }

        QSet<QString> handledProfiles;
        for (const PreparedSessionUpsert& p : prepared) {
            if (tombstoned.contains(p.result.id))
                continue;
            ensureFetchedProfileRow(p.profileId, handledProfiles, batchTime, db);
            const auto previous = db.fetchOne(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {p.result.id});
            if (previous && isHeldVersion(*previous, p)) {
                // Exactly the version held here (this computer's own save
                // come back, most often): nothing to write or recount.
                if (link)
                    db.execute(kLinkSession, {p.recordName, syncedAt, p.result.id});
                continue;
            }
            if (previous) {
                if (auto f = factsOf(*previous))
                    facts.push_back(std::move(*f));
            }
            insertSessionRow(p.result, p.payload, p.profileId, db);
            // After the insert, which leaves the row unlinked.
            if (link)
                db.execute(kLinkSession, {p.recordName, syncedAt, p.result.id});
            ++applied;
        }

        // Each (profile, day, word set) once, after every row is in place.
        QSet<QString> recomputed;
        const auto recompute = [&](const QString& profileId, const QDateTime& date, const QString& wordSetId) {
            const QString key = profileId + QLatin1Char('|') + dayFormatter().string(date.toLocalTime().date())
                                + QLatin1Char('|') + wordSetId;
            if (recomputed.contains(key))
                return;
            recomputed.insert(key);
            recomputeDailyStats(date, profileId, db);
        };
        for (const PreparedSessionUpsert& p : prepared)
            recompute(p.profileId, p.result.date, p.result.wordSetId);
        for (const DeletedSessionFacts& f : facts)
            recompute(f.profileId, f.date, f.wordSetId);
    });

    if (applied > 0 || !deletions.isEmpty())
        setStatsDirty(true);
    return {applied, static_cast<int>(deletions.size()), deletionsQueued};
}

std::optional<OutboundSession> SessionStore::fetchFullForOutbound(const QUuid& id) const
{
    return dbProvider_()->read([&](Connection& db) -> std::optional<OutboundSession> {
        const auto row = db.fetchOne(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {id});
        if (!row)
            return std::nullopt;
        return OutboundSession{decodeSessionResult(*row),
                               row->optionalText(QStringLiteral("profileId")).value_or(QStringLiteral("default"))};
    });
}

FolderComparison SessionStore::compareWithFolder(const QSet<QString>& live, const QSet<QString>& deleted,
                                                 const std::optional<QString>& linkKey)
{
    FolderComparison comparison;
    const double syncedAt = clock_->now();
    // Read first: most comparisons change nothing and take no write.
    bool changes = false;
    const auto compare = [&](Connection& db, bool apply) {
        comparison = {};
        const bool link = linksBelongTo(linkKey, db);
        QList<QUuid> unlink;
        QList<std::pair<QUuid, QString>> adopt;
        for (const Row& row : db.fetchAll(QStringLiteral("SELECT id, cloudkit_record_id FROM sessions"))) {
            const std::optional<QUuid> id =
                DatabaseUuid::fromText(row.optionalText(QStringLiteral("id")).value_or(QString()));
            if (!id)
                continue;
            const QString name = DatabaseUuid::toStored(*id);
            const bool linked = row.optionalText(QStringLiteral("cloudkit_record_id")).has_value();
            if (deleted.contains(name)) {
                comparison.deletedThere.append(*id);
            } else if (!live.contains(name)) {
                if (linked)
                    unlink.append(*id);
                comparison.toSend.append(*id);
            } else if (!linked && link) {
                adopt.append({*id, name});
            }
        }
        for (const QUuid& id : sessionIdsOf(db.fetchTexts(QStringLiteral("SELECT id FROM session_tombstones")))) {
            const QString name = DatabaseUuid::toStored(id);
            if (live.contains(name) && !deleted.contains(name))
                comparison.toDelete.append(id);
        }
        changes = !unlink.isEmpty() || !adopt.isEmpty() || !comparison.toDelete.isEmpty();
        if (!apply)
            return;
        for (const QUuid& id : std::as_const(unlink))
            db.execute(QStringLiteral("UPDATE sessions SET cloudkit_record_id = NULL, synced_at = NULL WHERE id = ?"),
                       {id});
        for (const auto& [id, name] : std::as_const(adopt))
            db.execute(kLinkSession, {name, syncedAt, id});
        for (const QUuid& id : std::as_const(comparison.toDelete))
            queuePendingCloudDeletion(id, now(), db);
    };
    dbProvider_()->read([&](Connection& db) { compare(db, false); });
    if (changes)
        dbProvider_()->write([&](Connection& db) { compare(db, true); });
    if (!comparison.toSend.isEmpty() || !comparison.toDelete.isEmpty()) {
        qCInfo(lcSessionStore).noquote()
            << QStringLiteral("The sync folder lacks %1 session(s) and %2 deletion(s) of this history")
                   .arg(comparison.toSend.size())
                   .arg(comparison.toDelete.size());
    }
    return comparison;
}

QList<QUuid> SessionStore::unsyncedSessionIds() const
{
    const qint64 limit = unsyncedIdsLimit_;
    return sessionIdsOf(dbProvider_()->read([limit](Connection& db) {
        return db.fetchTexts(QStringLiteral("SELECT id FROM sessions\n"
                                            "WHERE cloudkit_record_id IS NULL\n"
                                            "ORDER BY date DESC\n"
                                            "LIMIT ?"),
                             {limit});
    }));
}

qint64 SessionStore::unsyncedCount() const
{
    return dbProvider_()->read([](Connection& db) -> qint64 {
        const auto count =
            db.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE cloudkit_record_id IS NULL"));
        return count ? count->toInteger() : 0;
    });
}

void SessionStore::markSynced(const QList<SessionLinkPair>& pairs, double syncedAt,
                              const std::optional<QString>& linkKey)
{
    dbProvider_()->write([&](Connection& db) {
        if (!linksBelongTo(linkKey, db))
            return;
        for (const SessionLinkPair& pair : pairs)
            db.execute(kLinkSession, {pair.recordName, syncedAt, pair.id});
    });
}

void SessionStore::clearCloudLinks()
{
    dbProvider_()->write([](Connection& db) {
        db.execute(QStringLiteral("UPDATE sessions SET cloudkit_record_id = NULL, synced_at = NULL"));
    });
}

void SessionStore::ensureFetchedProfileRow(const QString& profileId, QSet<QString>& handled, const QDateTime& batchTime,
                                           Connection& db)
{
    if (handled.contains(profileId))
        return;
    handled.insert(profileId);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO profiles (id, displayName, sortOrder, createdAt)\n"
                              "VALUES (?, ?, 0, ?)"),
               {profileId, profileId, batchTime});
}

}  // namespace tavlo
