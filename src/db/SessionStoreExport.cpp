/*
 * Reads a profile's sessions for export in two steps. Pages of short list entries come first,
 * newest first, each page handing back the cursor that the next call takes. Full sessions are then
 * read by id in parts and passed to a callback, which can stop the run. The list leaves out
 * cancelled rows and those without a positive wpm, while the read by id filters on profile and id
 * alone.
 */
#include "db/Connection.h"
#include "db/IdChunks.h"
#include "db/LearnStageRead.h"
#include "db/Row.h"
#include "db/SessionRowLimits.h"
#include "db/SessionStore.h"
#include "model/UuidText.h"

#include <QHash>
#include <algorithm>

namespace tavlo {

namespace {

// Bounds how many full sessions are held at once: 1,201 ids are read as parts of 500, 500 and 201.
constexpr qsizetype kExportIdsPerRead = 500;

// Gives nothing when one of the five required columns does not read; a missing learnGroupIndex
// does not drop the row.
std::optional<SessionStore::StatsSession> exportListSession(const Row& row)
{
    const auto id = row.optionalText(QStringLiteral("id"));
    const auto date = row.optionalDate(QStringLiteral("date"));
    const auto wordSetId = row.optionalText(QStringLiteral("wordSetId"));
    const auto language = row.optionalText(QStringLiteral("language"));
    const auto layoutId = row.optionalText(QStringLiteral("layoutId"));
    if (!id || !date || !wordSetId || !language || !layoutId)
        return std::nullopt;
    SessionStore::StatsSession s;
    // An id that is no UUID gets a fresh one, as in the statistics lists: the
    // export then finds no row for it and skips it.
    s.id = DatabaseUuid::fromText(*id).value_or(QUuid::createUuid());
    s.date = *date;
    s.wordSetId = *wordSetId;
    s.language = *language;
    s.layoutId = *layoutId;
    s.learnGroupIndex = learnStageOfRow(s.wordSetId, row.optionalInteger(QStringLiteral("learnGroupIndex")), row);
    return s;
}

}  // namespace

SessionStore::ExportSessionPage SessionStore::fetchExportSessionPage(const std::optional<ExportPageCursor>& after,
                                                                     qint64 limit,
                                                                     const std::optional<QString>& profileId) const
{
    const QString profile = profileId ? *profileId : transactionProfileId();
    // At least one row is asked for: with a page size of 0, an empty result would count as a full
    // page and rows.back() would have no row to give.
    const qint64 pageSize = std::max<qint64>(1, limit);
    const std::vector<Row> rows = dbProvider_()->read([&](Connection& db) {
        const QString select = QStringLiteral("SELECT id, date, wordSetId, language, layoutId, learnGroupIndex,\n")
                               + learnPhaseColumn()
                               + QStringLiteral("\n"
                                                "FROM sessions WHERE profileId = ? AND wpm > 0\n"
                                                "AND COALESCE(cancelled, 0) = 0")
                               + SessionRowLimits::headline() + QStringLiteral("\n");
        // The id makes the order total, which the cursor condition below relies on to neither
        // repeat nor lose rows that share a date.
        const QString order = QStringLiteral("ORDER BY date DESC, id DESC\nLIMIT ?");
        if (!after)
            return db.fetchAll(select + order, {profile, pageSize});
        return db.fetchAll(select + QStringLiteral("AND (date < ? OR (date = ? AND id < ?))\n") + order,
                           {profile, after->date, after->date, after->id, pageSize});
    });
    ExportSessionPage page;
    page.sessions.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        if (auto session = exportListSession(row))
            page.sessions.append(std::move(*session));
    }
    // Counts the rows read, not the entries kept, so a row that was skipped above neither ends the
    // paging nor holds back the cursor. With a limit of 100 and exactly 200 rows, the second page
    // still sets a cursor and a third, empty page ends the list.
    if (static_cast<qint64>(rows.size()) == pageSize) {
        const Row& last = rows.back();
        // The cursor takes the date as stored, not as decoded, so the next page compares like with
        // like.
        const SqlValue* date = last.value(QStringLiteral("date"));
        const SqlValue* id = last.value(QStringLiteral("id"));
        // A row without a text id cannot be stepped past; it ends the read
        // rather than looping on it.
        if (date && id && id->type() == SqlValue::Type::text)
            page.next = ExportPageCursor{*date, id->textValue()};
    }
    return page;
}

// Sessions arrive in the order of ids within each part, and ids without a row are left out. The
// callback runs after the part's read has returned, and may get an empty list.
void SessionStore::forEachSession(const QList<QUuid>& ids, const std::function<bool(QList<SessionResult>&&)>& chunk,
                                  const std::optional<QString>& profileId) const
{
    const QString profile = profileId ? *profileId : transactionProfileId();
    for (qsizetype start = 0; start < ids.size(); start += kExportIdsPerRead) {
        const QList<QUuid> part = ids.mid(start, kExportIdsPerRead);
        QHash<QUuid, SessionResult> found = dbProvider_()->read([&](Connection& db) {
            QHash<QUuid, SessionResult> byId;
            forEachIdChunk(part, db, [&](const QString& placeholders, const StatementArguments& idArguments) {
                StatementArguments arguments;
                arguments.reserve(idArguments.size() + 1);
                // The profile goes first because its placeholder precedes those of the ids.
                arguments.emplace_back(profile);
                arguments.insert(arguments.end(), idArguments.begin(), idArguments.end());
                const std::vector<Row> rows =
                    db.fetchAll(QStringLiteral("SELECT * FROM sessions WHERE profileId = ? AND id IN (") + placeholders
                                    + QLatin1Char(')'),
                                arguments);
                for (const Row& row : rows) {
                    SessionResult result = decodeSessionResult(row);
                    byId.insert(result.id, std::move(result));
                }
            });
            return byId;
        });
        QList<SessionResult> results;
        results.reserve(found.size());
        // IN promises no order, so the part's own order is restored through the hash.
        for (const QUuid& id : part) {
            auto it = found.find(id);
            if (it != found.end()) {
                results.append(std::move(*it));
                found.erase(it);  // an id listed twice is written once
            }
        }
        if (!chunk(std::move(results)))
            return;
    }
}

}  // namespace tavlo
