// The statistics reads: figures per day, streaks, totals, diagnostic counts
// and the two compact row lists of the charts.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseWriter.h"
#include "db/IdChunks.h"
#include "db/LearnStageRead.h"
#include "db/ParallelRows.h"
#include "db/Row.h"
#include "db/SessionRowLimits.h"
#include "db/SharedText.h"
#include "model/SessionLimits.h"
#include "model/UuidText.h"
#include "platform/Background.h"

#include <QSet>
#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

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
                                              "AND wpm > 0")
                             + SessionRowLimits::headline(),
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

// Whether a statistics row stays: its figures and texts within the session
// limits (the read judged the headline figures), or an older version took
// it in with one past its limit and it stays out of the lists. A letter map
// or list with an entry past its limits is emptied, as one that does not
// decode reads: the row's other figures still count, as in the totals.
bool keepWithinLimits(SessionStore::StatsSession& s)
{
    using namespace SessionLimits;
    if (!(isSpeed(s.wpm) && isPercent(s.accuracy) && isPercent(s.consistency) && isDuration(s.duration)
          && s.targetDuration >= 0 && s.targetDuration <= kSessionSeconds && isCount(s.incorrectChars)
          && isLanguage(s.language) && isId(s.layoutId) && isId(s.wordSetId)
          && (!s.learnGroupIndex || isStageIndex(*s.learnGroupIndex))))
        return false;
    SessionRowLimits::keepCountsWithin(s.errorsByCharacter, kLetterKeyLength);
    SessionRowLimits::keepCountsWithin(s.correctByCharacter, kLetterKeyLength);
    const auto isLetter = [](const QString& letter) { return isKey(letter, kLetterKeyLength); };
    SessionRowLimits::emptyUnless(s.drilledLetters.size() <= kLetterEntries
                                      && std::all_of(s.drilledLetters.cbegin(), s.drilledLetters.cend(), isLetter),
                                  s.drilledLetters);
    return true;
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
    if (!idValue || idValue->type() != SqlValue::Type::text || !date || !wpm || !accuracy || !consistency || !duration
        || !targetDuration || !wordSetId || !language || !layoutId || !incorrectChars)
        return std::nullopt;

    SessionStore::StatsSession s;
    s.id = DatabaseUuid::fromText(idValue->textValue()).value_or(QUuid::createUuid());
    s.date = *date;
    s.wpm = *wpm;
    s.accuracy = *accuracy;
    s.consistency = *consistency;
    s.duration = *duration;
    s.targetDuration = *targetDuration;
    // A few values repeat across the 50,000 rows: shared, not one copy a row.
    s.wordSetId = SharedText::shared(*wordSetId);
    s.language = SharedText::shared(*language);
    s.layoutId = SharedText::shared(*layoutId);
    s.learnGroupIndex = row.optionalInteger(QStringLiteral("learnGroupIndex"));
    s.incorrectChars = *incorrectChars;
    // The entries come in the map's key order, and a payload the direct
    // reader refuses goes through the map: the same counts as the map's.
    s.errorsByCharacter = FlatCharacterCounts::fromSortedEntries(
        SessionStore::decodeCountEntries(row, QStringLiteral("errorsByCharacter")));
    s.correctByCharacter = FlatCharacterCounts::fromSortedEntries(
        SessionStore::decodeCountEntries(row, QStringLiteral("correctByCharacter")));
    s.drilledLetters = SessionStore::decodePayloadColumn(row, QStringLiteral("drilledLetters"), QStringList{});
    if (!keepWithinLimits(s))
        return std::nullopt;
    s.learnGroupIndex = learnStageOfRow(s.wordSetId, s.learnGroupIndex, row);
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

namespace {

// The one streak rule, for the statistics window and the results alike:
// runs of consecutive calendar days. A day after `today` (a clock ahead on
// another computer, an archive) neither extends nor breaks a run; the
// current run counts while its last day is today or the day before.
SessionStore::Streaks streaksUpTo(QList<QDate> days, const QDate& today)
{
    if (today.isValid())
        days.removeIf([&](const QDate& day) { return day.isValid() && day > today; });
    if (days.isEmpty())
        return {};
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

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

}  // namespace

qint64 SessionStore::currentStreakDays(const QDateTime& referenceDate) const
{
    const QString profile = transactionProfileId();
    // SQLite's 'localtime' follows the same TZ as Qt's local time.
    const QStringList dayTexts = dbProvider_()->read([&](Connection& db) {
        QStringList texts;
        for (const Row& row : db.fetchAll(QStringLiteral("SELECT DISTINCT date(date, 'localtime') as day\n"
                                                         "FROM sessions WHERE profileId = ?\n"
                                                         "AND COALESCE(cancelled, 0) = 0\n"
                                                         "AND wpm > 0")
                                              + SessionRowLimits::headline() + QStringLiteral("\nORDER BY day DESC"),
                                          {profile})) {
            if (auto text = row.optionalText(QStringLiteral("day")))
                texts.append(std::move(*text));
        }
        return texts;
    });
    QList<QDate> days;
    for (const QString& text : dayTexts) {
        if (const auto start = dayFormatter().date(text))
            days.append(start->date());
    }
    return streaksUpTo(std::move(days), referenceDate.toLocalTime().date()).current;
}

SessionStore::Streaks SessionStore::computeStreaks(const DailyCounts& dailyCounts, const QDate& today)
{
    // Calendar days, not 24-hour spans: a day of 23 or 25 hours is one day.
    QList<QDate> days;
    days.reserve(dailyCounts.size());
    for (auto it = dailyCounts.keyBegin(); it != dailyCounts.keyEnd(); ++it)
        days.append(it->toLocalTime().date());
    return streaksUpTo(std::move(days), today);
}

SessionStore::SummaryStats SessionStore::fetchSummaryStats(Connection& db) const
{
    const auto row =
        db.fetchOne(QStringLiteral("SELECT COUNT(*) as cnt,\n"
                                   "       SUM(CASE WHEN wordSetId = 'learn' THEN 1 ELSE 0 END) as learnCnt,\n"
                                   "       SUM(duration) as totalDur, MAX(wpm) as maxWpm,\n"
                                   "       AVG(wpm) as avgWpm, AVG(accuracy) as avgAcc, AVG(consistency) as avgCons\n"
                                   "FROM sessions WHERE profileId = ? AND +wpm > 0\n"
                                   "AND COALESCE(cancelled, 0) = 0")
                        + SessionRowLimits::headline(),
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
    const auto row = db.fetchOne(
        QStringLiteral("SELECT COUNT(*) as sessions, SUM(duration) as totalTime,\n"
                       "       SUM(correctChars) as totalChars, MAX(wpm) as bestWpm\n"
                       "FROM sessions WHERE profileId = ? AND wordSetId = 'learn' AND wpm > 0\n"
                       "AND COALESCE(cancelled, 0) = 0")
            + SessionRowLimits::headline() + SessionRowLimits::within({SessionRowLimits::Column::correctChars}),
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
    // One walk over the profile's index entries gives both of its counts.
    const auto row = db.fetchOne(QStringLiteral("SELECT (SELECT COUNT(*) FROM sessions) as allRows,\n"
                                                "       COUNT(*) as profileRows,\n"
                                                "       COALESCE(SUM(wpm > 0), 0) as withWpm\n"
                                                "FROM sessions WHERE profileId = ?"),
                                 {counts.profileId});
    if (row) {
        counts.rowsAllProfiles = integerOrZero(*row, "allRows");
        counts.rowsForProfile = integerOrZero(*row, "profileRows");
        counts.rowsForProfileWithWpm = integerOrZero(*row, "withWpm");
    }
    return counts;
}

QList<SessionStore::SessionPoint> SessionStore::fetchSessionPoints() const
{
    const QString profile = transactionProfileId();
    return dbProvider_()->read([&](Connection& db) {
        const std::vector<Row> rows =
            db.fetchAll(QStringLiteral("SELECT date, wpm, accuracy, duration\n"
                                       "FROM sessions WHERE profileId = ? AND +wpm > 0\n"
                                       "AND COALESCE(cancelled, 0) = 0")
                            + SessionRowLimits::headline() + QStringLiteral("\nORDER BY date DESC\nLIMIT ?"),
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

// The columns and the row filter every statistics row list shares. "+wpm"
// keeps the planner off a range on wpm, which would read every completed
// row of the profile (payloads and all) and sort them; the date indexes
// judge the filter before a row is read.
const QString kStatsSessionFilter = QStringLiteral("FROM sessions WHERE profileId = ? AND +wpm > 0\n"
                                                   "AND COALESCE(cancelled, 0) = 0")
                                    + SessionRowLimits::headline() + QStringLiteral("\n");
const QString kStatsSessionSelect =
    QStringLiteral("SELECT id, date, wpm, accuracy, consistency, duration, targetDuration,\n"
                   "       wordSetId, language, layoutId, learnGroupIndex, incorrectChars,\n"
                   "       errorsByCharacter, correctByCharacter, drilledLetters,\n")
    + learnPhaseColumn() + QStringLiteral("\n") + kStatsSessionFilter;

// One run of the newest rows: dates below `before` (none: from the newest)
// down to `from` (none: on until `limit` rows).
struct StatsChunk {
    std::optional<SqlValue> before;
    std::optional<SqlValue> from;
    qint64 limit = 0;
};

// Splits `dates` (newest first) into at most `count` runs of about equal
// length. A run ends only where the date changes, so rows of one date never
// fall into two runs, and the runs' bounds meet: a row written between the
// reads of two runs lands in exactly one of them.
QList<StatsChunk> statsChunks(const std::vector<SqlValue>& dates, qsizetype count, qint64 limit)
{
    QList<StatsChunk> chunks;
    const auto n = static_cast<qsizetype>(dates.size());
    qsizetype start = 0;
    std::optional<SqlValue> before;
    for (qsizetype k = 1; k <= count && start < n; ++k) {
        qsizetype end = k == count ? n : std::max(start + 1, n * k / count);
        while (end < n && dates[static_cast<size_t>(end)] == dates[static_cast<size_t>(end - 1)])
            ++end;
        StatsChunk chunk{before, std::nullopt, 0};
        if (end < n)
            chunk.from = dates[static_cast<size_t>(end - 1)];
        else
            chunk.limit = limit - start;
        before = chunk.from;
        chunks.append(std::move(chunk));
        start = end;
    }
    return chunks;
}

}  // namespace

void SessionStore::runReadChunks(QList<std::function<void()>> jobs) const
{
    // Each job holds an error of its own.
    std::vector<std::exception_ptr> errors(static_cast<size_t>(jobs.size()));
    QList<std::function<void()>> guarded;
    guarded.reserve(jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        guarded.append([job = std::move(jobs[i]), error = &errors[static_cast<size_t>(i)]] {
            try {
                job();
            } catch (...) {
                *error = std::current_exception();
            }
        });
    }
    if (readChunkRunner_)
        readChunkRunner_(guarded);
    else
        forEachInParallel(guarded, [](const std::function<void()>& job) { job(); });
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

QList<SessionStore::StatsSession> SessionStore::fetchStatsSessions() const
{
    const QString profile = transactionProfileId();
    const std::shared_ptr<DatabaseWriter> db = dbProvider_();
    // The dates come from the index alone; they only place the chunks' bounds.
    const std::vector<SqlValue> dates = db->read([&](Connection& c) {
        std::vector<SqlValue> values;
        for (Row& row : c.fetchAll(QStringLiteral("SELECT date ") + kStatsSessionFilter
                                       + QStringLiteral("ORDER BY date DESC\nLIMIT ?"),
                                   {profile, statsRowLimit_}))
            values.push_back(row.at(0));
        return values;
    });
    const auto chunkCount =
        std::min<qsizetype>(kReadChunks, static_cast<qsizetype>(dates.size()) / statsReadChunkRows_);
    if (chunkCount < 2) {
        std::vector<Row> rows = db->read([&](Connection& c) {
            return c.fetchAll(kStatsSessionSelect + QStringLiteral("ORDER BY date DESC\nLIMIT ?"),
                              {profile, statsRowLimit_});
        });
        return ParallelRows::decode<StatsSession>(rows, [](const Row& row) { return statsSession(row); });
    }

    // Each chunk is a read of its own, so chunks may see different states of
    // the file: a write between two is one the store's journal names after
    // the generation the caller took before this read, and its next refresh
    // reads that session again.
    const QList<StatsChunk> chunks = statsChunks(dates, chunkCount, statsRowLimit_);
    std::vector<QList<StatsSession>> decoded(static_cast<size_t>(chunks.size()));
    QList<std::function<void()>> jobs;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        jobs.append([&, i] {
            const StatsChunk& chunk = chunks[i];
            QString sql = kStatsSessionSelect;
            StatementArguments arguments{profile};
            if (chunk.before) {
                sql += QStringLiteral("AND date < ?\n");
                arguments.push_back(*chunk.before);
            }
            if (chunk.from) {
                sql += QStringLiteral("AND date >= ?\n");
                arguments.push_back(*chunk.from);
            }
            sql += QStringLiteral("ORDER BY date DESC");
            if (!chunk.from) {
                sql += QStringLiteral("\nLIMIT ?");
                arguments.emplace_back(chunk.limit);
            }
            // The reader is free again before the decoding starts.
            std::vector<Row> rows = db->read([&](Connection& c) { return c.fetchAll(sql, arguments); });
            QList<StatsSession>& out = decoded[static_cast<size_t>(i)];
            out.reserve(static_cast<qsizetype>(rows.size()));
            for (Row& row : rows) {
                if (auto session = statsSession(row))
                    out.append(std::move(*session));
                // Its blobs go as soon as it is decoded, not with the chunk.
                row = Row(nullptr, {}, {});
            }
        });
    }
    runReadChunks(std::move(jobs));

    QList<StatsSession> sessions;
    qsizetype total = 0;
    for (const QList<StatsSession>& chunk : decoded)
        total += chunk.size();
    sessions.reserve(std::min<qsizetype>(total, statsRowLimit_));
    for (QList<StatsSession>& chunk : decoded) {
        for (StatsSession& session : chunk) {
            if (sessions.size() >= statsRowLimit_)
                break;
            sessions.append(std::move(session));
        }
        chunk = {};
    }
    return sessions;
}

QList<SessionStore::StatsSession> SessionStore::fetchStatsSessions(const QList<QUuid>& ids) const
{
    const QString profile = transactionProfileId();
    std::vector<Row> rows = dbProvider_()->read([&](Connection& db) {
        std::vector<Row> found;
        forEachIdChunk(ids, db, [&](const QString& placeholders, const StatementArguments& arguments) {
            StatementArguments all{profile};
            all.insert(all.end(), arguments.begin(), arguments.end());
            for (Row& row : db.fetchAll(
                     kStatsSessionSelect + QStringLiteral("AND id IN (") + placeholders + QStringLiteral(")"), all))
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
