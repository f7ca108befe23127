// The daily aggregates: one row per profile and local day.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Row.h"
#include "db/SessionRowLimits.h"
#include "model/SessionLimits.h"
#include "platform/Clock.h"

namespace tavlo {
namespace {

// Sessions of this word set count as learning, those of any other as practice. The SQL in
// rebuildDailyStats spells the same id out, so the two must change together.
const QString kLearnWordSet = QStringLiteral("learn");

// Values are bound by position. This is a plain insert, so both users first make sure the day has
// no row: updateDailyStats counts, rebuildDailyStats deletes.
const QString kInsertDay = QStringLiteral(
    "INSERT INTO dailyStats (id, profileId, date, sessionCount, learnCount, practiceCount, totalDuration, "
    "bestWpm, avgWpm, avgAccuracy)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Adding, recomputing and rebuilding must all form the key this way, because a day's row is found,
// replaced and deleted by it alone.
QString dayKey(const QString& profileId, const QString& dayText)
{
    return profileId + QLatin1Char(':') + dayText;
}

}  // namespace

// Adds one session to its day without reading the day's other sessions, by carrying the means
// forward: two sessions averaging 50 wpm and a new one at 80 give (50 * 2 + 80) / 3 = 60. Nothing
// here remembers which sessions were counted, so a second call for the same session counts it
// twice; a replaced or deleted one needs recomputeDailyStats.
void SessionStore::updateDailyStats(const SessionResult& result, Connection& db,
                                    const std::optional<QString>& profileId) const
{
    // A day counts what its recomputation would: a session whose figures
    // pass the session limits (taken in by an older version) stays out.
    if (result.cancelled || !SessionLimits::isSpeed(result.wpm) || !SessionLimits::isPercent(result.accuracy)
        || !SessionLimits::isPercent(result.consistency) || !SessionLimits::isDuration(result.duration))
        return;
    const QString profile = profileOrCurrent(profileId);
    const QDate day = result.date.toLocalTime().date();
    const QString key = dayKey(profile, dayFormatter().string(day));
    const qint64 learn = result.wordSetId == kLearnWordSet ? 1 : 0;

    const auto count = db.fetchValue(QStringLiteral("SELECT COUNT(*) FROM dailyStats WHERE id = ?"), {key});
    if (!count || count->toInteger() < 1) {
        // The first session of a day is its own best and its own mean. Practice is 1 - learn, so
        // the two counts add up to sessionCount.
        db.execute(kInsertDay, {key, profile, day.startOfDay(), 1, learn, 1 - learn, result.duration, result.wpm,
                                static_cast<double>(result.wpm), result.accuracy});
        return;
    }
    // Every right-hand side sees the old row, so the means use the old count.
    db.execute(QStringLiteral("UPDATE dailyStats SET\n"
                              "    sessionCount = sessionCount + ?,\n"
                              "    learnCount = learnCount + ?,\n"
                              "    practiceCount = practiceCount + ?,\n"
                              "    totalDuration = totalDuration + ?,\n"
                              "    bestWpm = MAX(bestWpm, ?),\n"
                              "    avgWpm = (avgWpm * sessionCount + ?) / MAX(sessionCount + ?, 1),\n"
                              "    avgAccuracy = (avgAccuracy * sessionCount + ?) / MAX(sessionCount + ?, 1)\n"
                              "WHERE id = ?"),
               {1, learn, 1 - learn, result.duration, result.wpm, static_cast<double>(result.wpm), 1, result.accuracy,
                1, key});
}

// Derives the day afresh from the stored sessions, so it can be repeated without counting anything
// twice. Call it once the session rows are in their final state, inside the same write.
void SessionStore::recomputeDailyStats(const QDateTime& date, const QString& profileId, Connection& db)
{
    const QDate day = date.toLocalTime().date();
    const QDateTime start = day.startOfDay();
    // The start of the next local day, not 24 hours later: a day on which the clocks change lasts
    // 23 or 25 hours. The end is exclusive, so a session at midnight belongs to one day only.
    const QDateTime end = day.addDays(1).startOfDay();
    const QString key = dayKey(profileId, dayFormatter().string(day));

    // These conditions must stay the same as in rebuildDailyStats, or a day's figures would depend
    // on which of the two ran last.
    const auto rows = db.fetchAll(QStringLiteral("SELECT wpm, accuracy, duration, wordSetId FROM sessions "
                                                 "WHERE profileId = ? AND date >= ? AND date < ? AND wpm > 0 "
                                                 "AND COALESCE(cancelled, 0) = 0")
                                      + SessionRowLimits::headline(),
                                  {profileId, start, end});
    // A day with nothing left to count loses its row instead of keeping zeros, and the divisions
    // by count below never meet zero.
    if (rows.empty()) {
        db.execute(QStringLiteral("DELETE FROM dailyStats WHERE id = ?"), {key});
        return;
    }
    const auto count = static_cast<qint64>(rows.size());
    qint64 learn = 0;
    qint64 best = 0;
    double duration = 0;
    // Summed as a double so that the mean keeps its fraction: 50 and 51 wpm give 50.5.
    double wpmSum = 0;
    double accuracySum = 0;
    for (const Row& row : rows) {
        const qint64 wpm = row.integer(QStringLiteral("wpm"));
        learn += row.text(QStringLiteral("wordSetId")) == kLearnWordSet ? 1 : 0;
        best = std::max(best, wpm);
        duration += row.real(QStringLiteral("duration"));
        wpmSum += static_cast<double>(wpm);
        accuracySum += row.real(QStringLiteral("accuracy"));
    }
    // Replaces the day's row if there is one, so no earlier delete is needed.
    db.execute(QStringLiteral("INSERT OR REPLACE INTO dailyStats (id, profileId, date, sessionCount, learnCount, "
                              "practiceCount, totalDuration, bestWpm, avgWpm, avgAccuracy)\n"
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {key, profileId, start, count, learn, count - learn, duration, best, wpmSum / static_cast<double>(count),
                accuracySum / static_cast<double>(count)});
}

// Recreates every day of one profile from its sessions, grouped in SQL. The delete and the inserts
// belong in one transaction of the caller, or a failure between them leaves days missing.
void SessionStore::rebuildDailyStats(Connection& db, const std::optional<QString>& profileId) const
{
    const QString profile = profileOrCurrent(profileId);
    db.execute(QStringLiteral("DELETE FROM dailyStats WHERE profileId = ?"), {profile});
    // date(date, 'localtime') follows the process's TZ, as Qt's local time does.
    const auto days =
        db.fetchAll(QStringLiteral("SELECT date(date, 'localtime') AS day, COUNT(*) AS cnt,\n"
                                   "       SUM(CASE WHEN wordSetId = 'learn' THEN 1 ELSE 0 END) AS learnCnt,\n"
                                   "       SUM(CASE WHEN wordSetId != 'learn' THEN 1 ELSE 0 END) AS practiceCnt,\n"
                                   "       SUM(duration) AS totalDur, MAX(wpm) AS maxWpm,\n"
                                   "       AVG(wpm) AS avgWpm, AVG(accuracy) AS avgAcc\n"
                                   "FROM sessions WHERE profileId = ? AND wpm > 0 AND COALESCE(cancelled, 0) = 0")
                        + SessionRowLimits::headline() + QStringLiteral("\nGROUP BY date(date, 'localtime')"),
                    {profile});
    for (const Row& row : days) {
        StatementArguments figures;
        QString dayText;
        // All figures are read before anything is inserted, so one unreadable value skips the
        // whole day and the remaining days are still rebuilt.
        try {
            dayText = row.text(QStringLiteral("day"));
            figures = {row.integer(QStringLiteral("cnt")),         row.integer(QStringLiteral("learnCnt")),
                       row.integer(QStringLiteral("practiceCnt")), row.real(QStringLiteral("totalDur")),
                       row.integer(QStringLiteral("maxWpm")),      row.real(QStringLiteral("avgWpm")),
                       row.real(QStringLiteral("avgAcc"))};
        } catch (const RowDecodingError&) {
            continue;
        }
        const QDateTime start = dayFormatter().date(dayText).value_or(clock_->nowDate());
        StatementArguments arguments = {dayKey(profile, dayText), profile, start};
        // The figures follow key, profile and start in the column order of kInsertDay; a change to
        // either list must be made in both.
        arguments.insert(arguments.end(), figures.begin(), figures.end());
        db.execute(kInsertDay, arguments);
    }
}

}  // namespace tavlo
