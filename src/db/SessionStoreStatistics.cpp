// The statistics reads: figures per day, streaks, totals, diagnostic counts
// and the two compact row lists of the charts.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/IdChunks.h"
#include "db/ParallelRows.h"
#include "db/Row.h"
#include "model/UuidText.h"

#include <QSet>
#include <algorithm>

namespace tavlo {
namespace {

struct DayBounds {
    QDateTime start;
    QDateTime end;
};

// The local calendar day of `moment`: a day of 23 or 25 hours ends at the
// next local midnight.
DayBounds localDay(const QDateTime& moment)
{
    const QDate day = moment.toLocalTime().date();
    return {day.startOfDay(), day.addDays(1).startOfDay()};
}

// One aggregate (`figure`, a literal of the caller) over the profile's
// completed sessions of the local day of `day`.
std::optional<SqlValue> completedOnDay(Connection& db, const QString& figure, const QString& profile,
                                       const QDateTime& day)
{
    const DayBounds bounds = localDay(day);
    return db.fetchValue(QStringLiteral("SELECT ") + figure
                             + QStringLiteral(" FROM sessions\n"
                                              "WHERE profileId = ? AND date >= ? AND date < ?\n"
                                              "AND COALESCE(cancelled, 0) = 0\n"
                                              "AND wpm > 0"),
                         {profile, bounds.start, bounds.end});
}

qint64 integerOrZero(const Row& row, const char* column)
{
    return row.optionalInteger(QString::fromLatin1(column)).value_or(0);
}

double realOrZero(const Row& row, const char* column)
{
    return row.optionalReal(QString::fromLatin1(column)).value_or(0);
}

qint64 countOf(Connection& db, const QString& sql, const StatementArguments& arguments)
{
    const auto row = db.fetchOne(sql, arguments);
    return row ? integerOrZero(*row, "c") : 0;
}

std::optional<SessionStore::StatsSession> statsSession(const Row& row)
{
    const SqlValue* idValue = row.value(QStringLiteral("id"));
    const auto date = row.optionalDate(QStringLiteral("date"));
    const auto wpm = row.optionalInteger(QStringLiteral("wpm"));
    const auto accuracy = row.optionalReal(QStringLiteral("accuracy"));
    const auto consistency = row.optionalReal(QStringLiteral("consistency"));
    const auto duration = row.optionalReal(QStringLiteral("duration"));
    const auto targetDuration = row.optionalInteger(QStringLiteral("targetDuration"));
    const auto wordSetId = row.optionalText(QStringLiteral("wordSetId"));
    const auto language = row.optionalText(QStringLiteral("language"));
    const auto layoutId = row.optionalText(QStringLiteral("layoutId"));
    const auto incorrectChars = row.optionalInteger(QStringLiteral("incorrectChars"));
    if (!idValue || idValue->type() != SqlValue::Type::text || !date || !wpm || !accuracy || !consistency
        || !duration || !targetDuration || !wordSetId || !language || !layoutId || !incorrectChars)
        return std::nullopt;

    SessionStore::StatsSession s;
    s.id = DatabaseUuid::fromText(idValue->textValue()).value_or(QUuid::createUuid());
    s.date = *date;
    s.wpm = *wpm;
    s.accuracy = *accuracy;
    s.consistency = *consistency;
    s.duration = *duration;
    s.targetDuration = *targetDuration;
    s.wordSetId = *wordSetId;
    s.language = *language;
    s.layoutId = *layoutId;
    s.learnGroupIndex = row.optionalInteger(QStringLiteral("learnGroupIndex"));
    s.incorrectChars = *incorrectChars;
    s.errorsByCharacter = SessionStore::decodePayloadColumn(row, QStringLiteral("errorsByCharacter"), CharacterCounts{});
    s.correctByCharacter =
        SessionStore::decodePayloadColumn(row, QStringLiteral("correctByCharacter"), CharacterCounts{});
    s.drilledLetters = SessionStore::decodePayloadColumn(row, QStringLiteral("drilledLetters"), QStringList{});
    return s;
}

}  // namespace

SessionStore::DailyCounts SessionStore::fetchDailyCounts(Connection& db, std::optional<int> year) const
{
    QString sql = QStringLiteral("SELECT date, sessionCount FROM dailyStats\nWHERE profileId = ?");
    StatementArguments arguments{transactionProfileId()};
    if (year) {
        sql += QStringLiteral(" AND date >= ? AND date < ?");
        arguments.emplace_back(QDate(*year, 1, 1).startOfDay());
        arguments.emplace_back(QDate(*year + 1, 1, 1).startOfDay());
    }
    DailyCounts counts;
    for (const Row& row : db.fetchAll(sql, arguments)) {
        const auto date = row.optionalDate(QStringLiteral("date"));
        const auto count = row.optionalInteger(QStringLiteral("sessionCount"));
        if (date && count)
            counts.insert(*date, *count);
    }
    return counts;
}

double SessionStore::totalTimeOnDay(Connection& db, const QDateTime& day) const
{
    const auto value = completedOnDay(db, QStringLiteral("COALESCE(SUM(duration), 0)"), transactionProfileId(), day);
    return value ? value->toReal() : 0;
}

qint64 SessionStore::sessionCountOnDay(Connection& db, const QDateTime& day) const
{
    const auto value = completedOnDay(db, QStringLiteral("COUNT(*)"), transactionProfileId(), day);
    return value ? value->toInteger() : 0;
}

bool SessionStore::hasAnyCompletedSession(Connection& db) const
{
    const auto value = db.fetchValue(QStringLiteral("SELECT EXISTS(\n"
                                                    "    SELECT 1 FROM sessions\n"
                                                    "    WHERE profileId = ?\n"
                                                    "    AND COALESCE(cancelled, 0) = 0\n"
                                                    "    AND wpm > 0\n"
                                                    ")"),
                                     {transactionProfileId()});
    return value && value->type() == SqlValue::Type::integer && value->integerValue() == 1;
}

qint64 SessionStore::currentStreakDays(const QDateTime& referenceDate) const
{
    const QString profile = transactionProfileId();
    // SQLite's 'localtime' follows the same TZ as Qt's local time.
    const QStringList dayTexts = dbProvider_()->read([&](Connection& db) {
        QStringList texts;
        for (const Row& row : db.fetchAll(QStringLiteral("SELECT DISTINCT date(date, 'localtime') as day\n"
                                                         "FROM sessions WHERE profileId = ?\n"
                                                         "AND COALESCE(cancelled, 0) = 0\n"
                                                         "AND wpm > 0\n"
                                                         "ORDER BY day DESC"),
                                          {profile})) {
            if (auto text = row.optionalText(QStringLiteral("day")))
                texts.append(std::move(*text));
        }
        return texts;
    });
    QSet<QDate> days;
    for (const QString& text : dayTexts) {
        if (const auto start = dayFormatter().date(text))
            days.insert(start->date());
    }
    qint64 count = 0;
    for (QDate day = referenceDate.toLocalTime().date(); day.isValid() && days.contains(day); day = day.addDays(-1))
        ++count;
    return count;
}

SessionStore::Streaks SessionStore::computeStreaks(const DailyCounts& dailyCounts, const QDate& today)
{
    if (dailyCounts.isEmpty())
        return {};
    // Calendar days, not 24-hour spans: a day of 23 or 25 hours is one day.
    QList<QDate> days;
    days.reserve(dailyCounts.size());
    for (auto it = dailyCounts.keyBegin(); it != dailyCounts.keyEnd(); ++it)
        days.append(it->toLocalTime().date());
    std::sort(days.begin(), days.end());

    qint64 run = 1;
    qint64 longest = 0;
    for (qsizetype i = 1; i < days.size(); ++i) {
        if (days.at(i - 1).daysTo(days.at(i)) == 1) {
            ++run;
        } else {
            longest = std::max(longest, run);
            run = 1;
        }
    }
    longest = std::max(longest, run);

    // A latest day that the calendar cannot place keeps the run.
    const QDate last = days.constLast();
    const bool current = !last.isValid() || !today.isValid() || last.daysTo(today) < 2;
    return {current ? run : 0, longest};
}

SessionStore::SummaryStats SessionStore::fetchSummaryStats(Connection& db) const
{
    const auto row = db.fetchOne(
        QStringLiteral("SELECT COUNT(*) as cnt,\n"
                       "       SUM(CASE WHEN wordSetId = 'learn' THEN 1 ELSE 0 END) as learnCnt,\n"
                       "       SUM(duration) as totalDur, MAX(wpm) as maxWpm,\n"
                       "       AVG(wpm) as avgWpm, AVG(accuracy) as avgAcc, AVG(consistency) as avgCons\n"
                       "FROM sessions WHERE profileId = ? AND wpm > 0\n"
                       "AND COALESCE(cancelled, 0) = 0"),
        {transactionProfileId()});
    if (!row)
        return {};
    SummaryStats stats;
    stats.totalSessions = integerOrZero(*row, "cnt");
    stats.learnSessions = integerOrZero(*row, "learnCnt");
    stats.practiceSessions = stats.totalSessions - stats.learnSessions;
    stats.totalTime = realOrZero(*row, "totalDur");
    stats.bestWpm = integerOrZero(*row, "maxWpm");
    stats.avgWpm = realOrZero(*row, "avgWpm");
    stats.avgAccuracy = realOrZero(*row, "avgAcc");
    stats.avgConsistency = realOrZero(*row, "avgCons");
    return stats;
}

SessionStore::LearnJourneyStats SessionStore::fetchLearnJourneyStats(Connection& db) const
{
    const auto row = db.fetchOne(QStringLiteral("SELECT COUNT(*) as sessions, SUM(duration) as totalTime,\n"
                                                "       SUM(correctChars) as totalChars, MAX(wpm) as bestWpm\n"
                                                "FROM sessions WHERE profileId = ? AND wordSetId = 'learn' AND wpm > 0\n"
                                                "AND COALESCE(cancelled, 0) = 0"),
                                 {transactionProfileId()});
    if (!row)
        return {};
    return {integerOrZero(*row, "sessions"), realOrZero(*row, "totalTime"), integerOrZero(*row, "totalChars"),
            integerOrZero(*row, "bestWpm")};
}

SessionStore::DiagnosticDBCount SessionStore::fetchDiagnosticCounts(Connection& db) const
{
    DiagnosticDBCount counts;
    counts.profileId = transactionProfileId();
    counts.rowsAllProfiles = countOf(db, QStringLiteral("SELECT COUNT(*) as c FROM sessions"), {});
    counts.rowsForProfile =
        countOf(db, QStringLiteral("SELECT COUNT(*) as c FROM sessions WHERE profileId = ?"), {counts.profileId});
    counts.rowsForProfileWithWpm = countOf(
        db, QStringLiteral("SELECT COUNT(*) as c FROM sessions WHERE profileId = ? AND wpm > 0"), {counts.profileId});
    return counts;
}

QList<SessionStore::SessionPoint> SessionStore::fetchSessionPoints() const
{
    const QString profile = transactionProfileId();
    return dbProvider_()->read([&](Connection& db) {
        const std::vector<Row> rows = db.fetchAll(QStringLiteral("SELECT date, wpm, accuracy, duration\n"
                                                                 "FROM sessions WHERE profileId = ? AND wpm > 0\n"
                                                                 "AND COALESCE(cancelled, 0) = 0\n"
                                                                 "ORDER BY date DESC\n"
                                                                 "LIMIT ?"),
                                                  {profile, statsRowLimit_});
        QList<SessionPoint> points;
        points.reserve(static_cast<qsizetype>(rows.size()));
        for (const Row& row : rows) {
            const auto date = row.optionalDate(QStringLiteral("date"));
            const auto wpm = row.optionalInteger(QStringLiteral("wpm"));
            const auto accuracy = row.optionalReal(QStringLiteral("accuracy"));
            const auto duration = row.optionalReal(QStringLiteral("duration"));
            if (date && wpm && accuracy && duration)
                points.append({*date, *wpm, *accuracy, *duration});
        }
        return points;
    });
}

namespace {

// The columns and the row filter every statistics row list shares.
const QString kStatsSessionSelect = QStringLiteral(
    "SELECT id, date, wpm, accuracy, consistency, duration, targetDuration,\n"
    "       wordSetId, language, layoutId, learnGroupIndex, incorrectChars,\n"
    "       errorsByCharacter, correctByCharacter, drilledLetters\n"
    "FROM sessions WHERE profileId = ? AND wpm > 0\n"
    "AND COALESCE(cancelled, 0) = 0\n");

}  // namespace

QList<SessionStore::StatsSession> SessionStore::fetchStatsSessions() const
{
    const QString profile = transactionProfileId();
    std::vector<Row> rows = dbProvider_()->read([&](Connection& db) {
        return db.fetchAll(kStatsSessionSelect + QStringLiteral("ORDER BY date DESC\nLIMIT ?"),
                           {profile, statsRowLimit_});
    });
    return ParallelRows::decode<StatsSession>(rows, [](const Row& row) { return statsSession(row); });
}

QList<SessionStore::StatsSession> SessionStore::fetchStatsSessions(const QList<QUuid>& ids) const
{
    const QString profile = transactionProfileId();
    std::vector<Row> rows = dbProvider_()->read([&](Connection& db) {
        std::vector<Row> found;
        forEachIdChunk(ids, db, [&](const QString& placeholders, const StatementArguments& arguments) {
            StatementArguments all{profile};
            all.insert(all.end(), arguments.begin(), arguments.end());
            for (Row& row : db.fetchAll(kStatsSessionSelect + QStringLiteral("AND id IN (") + placeholders
                                            + QStringLiteral(")"),
                                        all))
                found.push_back(std::move(row));
        });
        return found;
    });
    QList<StatsSession> sessions =
        ParallelRows::decode<StatsSession>(rows, [](const Row& row) { return statsSession(row); });
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const StatsSession& a, const StatsSession& b) { return a.date > b.date; });
    return sessions;
}

QList<SessionStore::StatsSession> SessionStore::fetchStatsSessionsUpTo(const QDateTime& upTo, qint64 limit) const
{
    const QString profile = transactionProfileId();
    std::vector<Row> rows = dbProvider_()->read([&](Connection& db) {
        return db.fetchAll(kStatsSessionSelect + QStringLiteral("AND date <= ?\nORDER BY date DESC\nLIMIT ?"),
                           {profile, upTo, limit});
    });
    return ParallelRows::decode<StatsSession>(rows, [](const Row& row) { return statsSession(row); });
}

}  // namespace tavlo
