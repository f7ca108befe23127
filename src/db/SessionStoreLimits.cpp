// A history from outside judged row by row against the session limits
// before it is installed.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/ParallelRows.h"
#include "db/Row.h"
#include "model/SessionLimits.h"

#include <QSet>
#include <limits>

namespace tavlo {
namespace {

// Rows decoded at a time: a page of full rows, blobs and all.
constexpr qint64 kJudgedRowsPerRead = 2048;

// What is kept of a row past its limits once its page is dropped: the id for the delete, the
// profile and date for recomputing its day, the reason for the report.
struct PastLimit {
    QString id;  // as stored
    QString profileId;
    QDateTime date;
    QString reason;
};

}  // namespace

SessionStore::LeftOutSessions SessionStore::leaveOutSessionsPastLimits(Connection& db)
{
    QList<PastLimit> found;
    std::optional<qint64> after;
    // Pages by rowid rather than by offset: a read starts after the last rowid seen. 5,000 rows
    // come as 2,048, 2,048 and 904, and the short page ends the loop; exactly 4,096 take a third,
    // empty read.
    for (;;) {
        std::vector<Row> rows = db.fetchAll(
            QStringLiteral("SELECT rowid AS judgedRow, * FROM sessions WHERE rowid > ? ORDER BY rowid LIMIT ?"),
            {after.value_or(std::numeric_limits<qint64>::min()), kJudgedRowsPerRead});
        if (rows.empty())
            break;
        after = rows.back().integer(QStringLiteral("judgedRow"));
        const bool last = static_cast<qint64>(rows.size()) < kJudgedRowsPerRead;
        found.append(ParallelRows::decode<PastLimit>(rows, [](const Row& row) -> std::optional<PastLimit> {
            SessionResult result;
            try {
                result = decodeSessionResult(row);
            } catch (const std::exception&) {
                // A row that does not decode cannot be judged, so it is not counted and stays in
                // the table.
                return std::nullopt;
            }
            std::optional<QString> why = SessionLimits::breach(result);
            if (!why)
                return std::nullopt;
            return PastLimit{row.text(QStringLiteral("id")),
                             row.optionalText(QStringLiteral("profileId")).value_or(QString()), result.date,
                             std::move(*why)};
        }));
        if (last)
            break;
    }

    LeftOutSessions leftOut;
    if (found.isEmpty())
        return leftOut;
    leftOut.count = found.size();
    leftOut.firstReason = found.constFirst().reason;
    // The deletes wait until the paging is over and come before the first recompute, so a day that
    // lost several rows is worked out once, with them all gone.
    for (const PastLimit& session : std::as_const(found))
        db.execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {session.id});
    // Each day once; a date the calendar cannot place has no day row.
    QSet<std::pair<QString, QDate>> days;
    for (const PastLimit& session : std::as_const(found)) {
        if (!session.date.isValid())
            continue;
        // Days are local ones: two sessions of one profile at 09:00 and 21:00 of the same local
        // day give one recompute.
        if (!days.contains({session.profileId, session.date.toLocalTime().date()})) {
            days.insert({session.profileId, session.date.toLocalTime().date()});
            recomputeDailyStats(session.date, session.profileId, db);
        }
    }
    return leftOut;
}

}  // namespace tavlo
