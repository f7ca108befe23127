// The personal-best reads: a practice configuration's bests and previous
// session, a learn stage's bests, and every result of one stage.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/Row.h"
#include "db/SessionRowLimits.h"
#include "model/LearnCourse.h"

#include <limits>

namespace tavlo {
namespace {

// Stored in place of a missing typo count by the queries below.
constexpr qint64 kNoTypos = 999;

const QString kBestsSelect = QStringLiteral("SELECT MAX(wpm) as bestWpm, MAX(accuracy) as bestAcc,\n"
                                            "       MIN(COALESCE(incorrectChars, 999)) as bestTypos\n"
                                            "FROM sessions WHERE ");

// The figures the bests take, each within the session limits: a row an
// older version took in with one past its limit is no best.
using SessionRowLimits::Column;
const QString kLearnFiguresWithin = SessionRowLimits::within({Column::wpm, Column::accuracy, Column::incorrectChars});

// The fewest typos, or none when no session had a count.
std::optional<qint64> bestTypos(const Row& row)
{
    const auto typos = row.optionalInteger(QStringLiteral("bestTypos"));
    if (!typos || *typos == kNoTypos)
        return std::nullopt;
    return typos;
}

}  // namespace

SessionStore::PracticeBest
SessionStore::fetchPracticeBest(Connection& db, const QString& language, qint64 targetDuration, const QString& layoutId,
                                const QString& wordSetId, const std::optional<QString>& excluding,
                                const std::optional<QDateTime>& upTo, const std::optional<QString>& profileId) const
{
    QString condition =
        QStringLiteral("profileId = ? AND wordSetId != 'learn' AND wpm > 0\n"
                       "AND COALESCE(cancelled, 0) = 0\n"
                       "AND language = ? AND targetDuration = ? AND layoutId = ? AND wordSetId = ?")
        + SessionRowLimits::within({Column::wpm, Column::accuracy, Column::incorrectChars, Column::correctChars});
    StatementArguments arguments{profileOrCurrent(profileId), language, targetDuration, layoutId, wordSetId};
    if (excluding) {
        condition += QStringLiteral(" AND id != ?");
        arguments.emplace_back(*excluding);
    }
    if (upTo) {
        condition += QStringLiteral(" AND date <= ?");
        arguments.emplace_back(*upTo);
    }

    PracticeBest best;
    if (const auto row = db.fetchOne(kBestsSelect + condition, arguments)) {
        best.wpm = row->optionalInteger(QStringLiteral("bestWpm")).value_or(0);
        best.accuracy = row->optionalReal(QStringLiteral("bestAcc")).value_or(0);
        best.typos = bestTypos(*row).value_or(std::numeric_limits<qint64>::max());
    }

    // Without an exclusion the newest session is the one the figures are
    // for, so the previous one is the next.
    const auto previous = db.fetchOne(QStringLiteral("SELECT wpm, accuracy,\n"
                                                     "       COALESCE(incorrectChars, 0) as typos,\n"
                                                     "       COALESCE(correctChars, 0) as correct\n"
                                                     "FROM sessions WHERE ")
                                          + condition
                                          + (excluding ? QStringLiteral(" ORDER BY date DESC LIMIT 1")
                                                       : QStringLiteral(" ORDER BY date DESC LIMIT 1 OFFSET 1")),
                                      arguments);
    if (previous) {
        best.previousWpm = previous->optionalInteger(QStringLiteral("wpm"));
        best.previousAccuracy = previous->optionalReal(QStringLiteral("accuracy"));
        best.previousTypos = previous->optionalInteger(QStringLiteral("typos")).value_or(0);
        best.previousCorrect = previous->optionalInteger(QStringLiteral("correct")).value_or(0);
        best.previousTyped = *best.previousTypos + *best.previousCorrect;
    }
    return best;
}

std::optional<SessionStore::LearnStageBest>
SessionStore::fetchLearnStageBest(Connection& db, const QString& language, const QString& layoutId,
                                  qint64 learnGroupIndex, const std::optional<QDateTime>& upTo) const
{
    QString sql = kBestsSelect
                  + QStringLiteral("profileId = ? AND wordSetId = 'learn' AND wpm > 0\n"
                                   "AND COALESCE(cancelled, 0) = 0\n"
                                   "AND language = ? AND layoutId = ?\n"
                                   "AND tavlo_learn_stage(learnGroupIndex, curriculumPhaseId) = ?")
                  + kLearnFiguresWithin;
    StatementArguments arguments{transactionProfileId(), language, layoutId, learnGroupIndex};
    if (upTo) {
        sql += QStringLiteral(" AND date <= ?");
        arguments.emplace_back(*upTo);
    }
    const auto row = db.fetchOne(sql, arguments);
    if (!row)
        return std::nullopt;
    const qint64 wpm = row->optionalInteger(QStringLiteral("bestWpm")).value_or(0);
    if (wpm <= 0)
        return std::nullopt;
    return LearnStageBest{wpm, row->optionalReal(QStringLiteral("bestAcc")).value_or(0), bestTypos(*row).value_or(0)};
}

QList<SessionStore::StageResult> SessionStore::fetchStageResults(Connection& db, qint64 stageIndex,
                                                                 const QString& language, const QString& layoutId) const
{
    const std::vector<Row> rows =
        db.fetchAll(QStringLiteral("SELECT wpm, accuracy, COALESCE(incorrectChars, 0) as typos\n"
                                   "FROM sessions WHERE profileId = ? AND wordSetId = 'learn' AND wpm > 0\n"
                                   "AND COALESCE(cancelled, 0) = 0\n"
                                   "AND language = ? AND layoutId = ?\n"
                                   "AND tavlo_learn_stage(learnGroupIndex, curriculumPhaseId) = ?")
                        + kLearnFiguresWithin,
                    {transactionProfileId(), language, layoutId, stageIndex});
    QList<StageResult> results;
    results.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        results.append({row.integer(QStringLiteral("wpm")), row.real(QStringLiteral("accuracy")),
                        row.integer(QStringLiteral("typos"))});
    }
    return results;
}

QList<QList<SessionStore::StageResult>> SessionStore::fetchTrackStageResults(Connection& db, const QString& language,
                                                                             const QString& layoutId) const
{
    // Seventeen reads of the track took a second at 100,000 sessions; one
    // sorts its rows by the same rule. It reads idx_sessions_learn_track
    // alone: the phase id and `cancelled` lie behind the payloads, so a read
    // of the rows steps through their overflow pages. The bests take the
    // first of equal results, so the order is the one the rows always came
    // in (slowest first, then as stored), not the index's.
    const std::vector<Row> rows =
        db.fetchAll(QStringLiteral("SELECT wpm, accuracy, COALESCE(incorrectChars, 0) as typos, curriculumPhaseId,\n"
                                   "       learnGroupIndex\n"
                                   "FROM sessions INDEXED BY idx_sessions_learn_track\n"
                                   "WHERE profileId = ? AND wordSetId = 'learn' AND wpm > 0\n"
                                   "AND COALESCE(cancelled, 0) = 0\n"
                                   "AND language = ? AND layoutId = ?")
                        + kLearnFiguresWithin + QStringLiteral("\nORDER BY wpm, rowid"),
                    {transactionProfileId(), language, layoutId});
    QList<QList<StageResult>> results(LearnCourse::kStageCount);
    for (const Row& row : rows) {
        const auto stage = LearnCourse::sessionStage(row.optionalInteger(QStringLiteral("learnGroupIndex")),
                                                     row.optionalText(QStringLiteral("curriculumPhaseId")));
        if (stage)
            results[*stage].append({row.integer(QStringLiteral("wpm")), row.real(QStringLiteral("accuracy")),
                                    row.integer(QStringLiteral("typos"))});
    }
    return results;
}

}  // namespace tavlo
