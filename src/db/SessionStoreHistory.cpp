// The history reads: pages of the filtered history, summary windows, full
// sessions by id, the learn rebuild's rows and the filter values.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/LearnStageRead.h"
#include "db/ParallelRows.h"
#include "db/PayloadJson.h"
#include "db/Row.h"
#include "db/SessionRowLimits.h"
#include "db/SessionStoreLog.h"
#include "db/SharedText.h"
#include "model/PayloadCompression.h"
#include "model/SessionLimits.h"
#include "model/SharedValues.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace tavlo {
namespace {

const QString kSummarySelect =
    QStringLiteral("SELECT id, date, duration, targetDuration, wpm, rawWpm, cpm,\n"
                   "       accuracy, consistency, correctChars, incorrectChars, extraChars, missedChars,\n"
                   "       language, layoutId, wordSetId, punctuation, numbers, capitals,\n"
                   "       learnGroupIndex, errorsByCharacter, errorsByCharacterHistory,\n"
                   "       correctByCharacter, drilledLetters, profileId,\n")
    + learnPhaseColumn()
    + QStringLiteral("\n"
                     "FROM sessions WHERE profileId = ? AND wpm > 0\n"
                     "AND COALESCE(cancelled, 0) = 0")
    + SessionRowLimits::headline();

// The same rows with their headline figures only: the payload columns read
// as NULL, so a row is read from its first page (a learn row's phase id
// aside) and no payload decodes (the per-character maps and the letters
// derived from them are empty).
const QString kSummaryFiguresSelect =
    QStringLiteral("SELECT id, date, duration, targetDuration, wpm, rawWpm, cpm,\n"
                   "       accuracy, consistency, correctChars, incorrectChars, extraChars, missedChars,\n"
                   "       language, layoutId, wordSetId, punctuation, numbers, capitals,\n"
                   "       learnGroupIndex, NULL AS errorsByCharacter, NULL AS errorsByCharacterHistory,\n"
                   "       NULL AS correctByCharacter, NULL AS drilledLetters, profileId,\n")
    + learnPhaseColumn()
    + QStringLiteral("\n"
                     "FROM sessions WHERE profileId = ? AND wpm > 0\n"
                     "AND COALESCE(cancelled, 0) = 0")
    + SessionRowLimits::headline();

const QString kWindowOrder = QStringLiteral("\nAND date >= ? AND date < ?\nORDER BY date DESC\nLIMIT ?");

// A history page: the same rows as kSummarySelect, read through the sort
// column's page index (idx_sessions_page_*) in order, the filters judged in
// that index, so a page reads its own rows and not every completed one.
// Without the index named the planner takes a narrower one and sorts ties;
// the "+x" terms keep the other indexes out of a day's page, which takes the
// day's range of whichever index the planner finds best.
const QString kPageColumns =
    QStringLiteral("SELECT id, date, duration, targetDuration, wpm, rawWpm, cpm,\n"
                   "       accuracy, consistency, correctChars, incorrectChars, extraChars, missedChars,\n"
                   "       language, layoutId, wordSetId, punctuation, numbers, capitals,\n"
                   "       learnGroupIndex, errorsByCharacter, errorsByCharacterHistory,\n"
                   "       correctByCharacter, drilledLetters, profileId,\n")
    + learnPhaseColumn()
    + QStringLiteral("\n"
                     "FROM sessions");
const QString kPageCondition = QStringLiteral(" WHERE profileId = ? AND +wpm > 0\nAND COALESCE(cancelled, 0) = 0");

// The completed rows of the profile through one of the menu indexes (partial
// on this condition): the profile is ?1. The index is named: left to itself,
// the planner answers the first step (no previous value) through a page
// index and reads every completed row of the profile, and it reads the learn
// stages through idx_sessions_learn_best, stepping over every row of each.
QString menuCompleted(QLatin1String index)
{
    return QStringLiteral("FROM sessions INDEXED BY ") + index
           + QStringLiteral("\nWHERE profileId = ?1 AND wpm > 0 AND COALESCE(cancelled, 0) = 0");
}

// The distinct values of `column` among the rows `condition` keeps, in
// binary order, without NULL: each step seeks the next larger value through
// `index`, which starts (profileId, column) or (profileId, <a column the
// condition fixes>, column), so the read costs one seek per value rather
// than a pass over every row.
QString distinctBySkipping(const QString& column, const QString& condition, QLatin1String index)
{
    const QString next =
        QStringLiteral("SELECT MIN(") + column + QStringLiteral(") ") + menuCompleted(index) + condition;
    return QStringLiteral("WITH RECURSIVE seen(value) AS (SELECT (") + next
           + QStringLiteral(")\n"
                            "UNION ALL SELECT (")
           + next + QStringLiteral(" AND ") + column
           + QStringLiteral(" > seen.value) FROM seen WHERE seen.value IS NOT NULL)\n"
                            "SELECT value FROM seen WHERE value IS NOT NULL");
}

const QLatin1String kLanguageMenuIndex("idx_sessions_menu_language");
const QLatin1String kLayoutMenuIndex("idx_sessions_menu_layout");
const QLatin1String kContentMenuIndex("idx_sessions_menu_content");

// Whether the completed rows of one language and layout (?2, ?3) hold a row
// of the mode: seeks in idx_sessions_menu_language, whose entries of a pair
// are ordered by word set. A practice row is a word set before or after
// "learn", two ranges; "!=" would step over every learn row of the pair.
QString pairHoldsModeSql(SessionModeFilter mode)
{
    const QString pair = QStringLiteral("SELECT 1 ") + menuCompleted(kLanguageMenuIndex)
                         + QStringLiteral(" AND language = ?2 AND layoutId = ?3");
    if (mode == SessionModeFilter::learn)
        return QStringLiteral("SELECT EXISTS(") + pair + QStringLiteral(" AND wordSetId = 'learn')");
    return QStringLiteral("SELECT EXISTS(") + pair + QStringLiteral(" AND wordSetId < 'learn') OR EXISTS(") + pair
           + QStringLiteral(" AND wordSetId > 'learn')");
}

// The (language, layout) pairs of the profile's completed rows that hold a
// row of `mode`, languages in byte order, each language's layouts likewise;
// only `language`'s when given. A mode menu cannot skip from value to value
// in an index that starts with the value: the rows of the other mode lie
// between. The pairs are few, and each is a handful of seeks.
QList<std::pair<QString, QString>> menuPairs(Connection& db, const QString& profile, SessionModeFilter mode,
                                             const std::optional<QString>& language)
{
    const QStringList languages =
        language ? QStringList{*language}
                 : db.fetchTexts(distinctBySkipping(QStringLiteral("language"), {}, kLanguageMenuIndex), {profile});
    const QString layoutsOfLanguage =
        distinctBySkipping(QStringLiteral("layoutId"), QStringLiteral(" AND language = ?2"), kLanguageMenuIndex);
    const QString holdsMode = pairHoldsModeSql(mode);
    QList<std::pair<QString, QString>> pairs;
    for (const QString& lang : languages) {
        for (const QString& layout : db.fetchTexts(layoutsOfLanguage, {profile, lang})) {
            const std::optional<SqlValue> holds = db.fetchValue(holdsMode, {profile, lang, layout});
            if (holds && holds->toInteger() != 0)
                pairs.append({lang, layout});
        }
    }
    return pairs;
}

const QString kUnknownLesson = QStringLiteral("unknown");

// The mode for a page, kept off every index.
QString pageModeCondition(std::optional<SessionModeFilter> mode)
{
    if (!mode)
        return {};
    return *mode == SessionModeFilter::learn ? QStringLiteral(" AND +wordSetId = 'learn'")
                                             : QStringLiteral(" AND +wordSetId != 'learn'");
}

// A fixed literal per case: nothing from outside ever reaches the ORDER BY.
QLatin1String sortColumnName(SortColumn column)
{
    switch (column) {
    case SortColumn::date:
        return QLatin1String("date");
    case SortColumn::wpm:
        return QLatin1String("wpm");
    case SortColumn::accuracy:
        return QLatin1String("accuracy");
    case SortColumn::consistency:
        return QLatin1String("consistency");
    case SortColumn::duration:
        return QLatin1String("duration");
    }
    return QLatin1String("date");
}

// Decodes in parallel (chunks on a pool, in the rows' order): a year of rows
// decodes its payloads in tens of microseconds each. A row that does not
// decode throws, as it did read one by one: the first such row's error.
QList<SessionSummary> readSummaries(Connection& db, const QString& sql, const StatementArguments& arguments)
{
    std::vector<Row> rows = db.fetchAll(sql, arguments);
    const Row* const first = rows.data();
    std::mutex failureLock;
    std::optional<std::pair<std::ptrdiff_t, std::exception_ptr>> failure;
    QList<SessionSummary> summaries = ParallelRows::decode<SessionSummary>(rows, [&](const Row& row) {
        try {
            return std::optional<SessionSummary>(SessionSummary::fromRow(row));
        } catch (...) {
            const std::ptrdiff_t at = &row - first;
            std::lock_guard lock(failureLock);
            if (!failure || at < failure->first)
                failure.emplace(at, std::current_exception());
            return std::optional<SessionSummary>();
        }
    });
    if (failure)
        std::rethrow_exception(failure->second);
    return summaries;
}

const QString kSessionById = QStringLiteral("SELECT * FROM sessions WHERE id = ? AND profileId = ?");

std::optional<SessionResult> sessionById(Connection& db, const QUuid& id, const QString& profile)
{
    const auto row = db.fetchOne(kSessionById, {id, profile});
    if (!row)
        return std::nullopt;
    return SessionStore::decodeSessionResult(*row);
}

}  // namespace

QList<SessionSummary>
SessionStore::fetchFilteredSessions(Connection& db, std::optional<SessionModeFilter> mode,
                                    const std::optional<QString>& language, const std::optional<QString>& layoutId,
                                    const std::optional<QString>& lesson, std::optional<qint64> duration,
                                    const std::optional<QDateTime>& day, bool ascending, SortColumn sortColumn,
                                    qint64 limit, qint64 offset, const std::optional<PageKey>& after) const
{
    const PageStatement page = filteredSessionsStatement(transactionProfileId(), mode, language, layoutId, lesson,
                                                         duration, day, ascending, sortColumn, limit, offset, after);
    return readSummaries(db, page.sql, page.arguments);
}

SessionStore::PageKey SessionStore::pageKeyOf(const SessionSummary& row, SortColumn sortColumn)
{
    switch (sortColumn) {
    case SortColumn::date:
        return {SqlValue(row.date), row.id};
    case SortColumn::wpm:
        return {SqlValue(row.wpm), row.id};
    case SortColumn::accuracy:
        return {SqlValue(row.accuracy), row.id};
    case SortColumn::consistency:
        return {SqlValue(row.consistency), row.id};
    case SortColumn::duration:
        return {SqlValue(row.duration), row.id};
    }
    return {SqlValue(row.date), row.id};
}

SessionStore::PageStatement
SessionStore::filteredSessionsStatement(const QString& profile, std::optional<SessionModeFilter> mode,
                                        const std::optional<QString>& language, const std::optional<QString>& layoutId,
                                        const std::optional<QString>& lesson, std::optional<qint64> duration,
                                        const std::optional<QDateTime>& day, bool ascending, SortColumn sortColumn,
                                        qint64 limit, qint64 offset, const std::optional<PageKey>& after)
{
    // A fixed literal per column, as in the ORDER BY below.
    QString sql = kPageColumns;
    if (!day || sortColumn == SortColumn::date)
        sql += QStringLiteral(" INDEXED BY idx_sessions_page_") + sortColumnName(sortColumn);
    sql += kPageCondition;
    StatementArguments arguments{profile};
    sql += pageModeCondition(mode);
    if (language) {
        sql += QStringLiteral(" AND +language = ?");
        arguments.emplace_back(*language);
    }
    if (layoutId) {
        sql += QStringLiteral(" AND +layoutId = ?");
        arguments.emplace_back(*layoutId);
    }
    if (lesson) {
        if (mode && *mode == SessionModeFilter::learn) {
            if (*lesson == kUnknownLesson) {
                sql += QStringLiteral(" AND +learnGroupIndex IS NULL");
            } else if (const auto index = parseDecimalInteger(*lesson)) {
                // The stage's rows as the course reads them, picked in the
                // learn track's index: its entries hold the phase id, which
                // the row holds behind its payloads.
                sql += QStringLiteral(" AND rowid IN (SELECT rowid FROM sessions INDEXED BY idx_sessions_learn_track"
                                      " WHERE profileId = ? AND wordSetId = 'learn'"
                                      " AND tavlo_learn_stage(learnGroupIndex, curriculumPhaseId) = ?)");
                arguments.emplace_back(profile);
                arguments.emplace_back(*index);
            }
        } else {
            sql += QStringLiteral(" AND +wordSetId = ?");
            arguments.emplace_back(*lesson);
        }
    }
    if (duration) {
        sql += QStringLiteral(" AND +targetDuration = ?");
        arguments.emplace_back(*duration);
    }
    if (day) {
        const QDate local = day->toLocalTime().date();
        sql += QStringLiteral(" AND date >= ? AND date < ?");
        arguments.emplace_back(local.startOfDay());
        arguments.emplace_back(local.addDays(1).startOfDay());
    }
    if (after) {
        // The rows after the key in the order below; the first bound is a
        // range on the page index, which the page then starts from.
        const QString column = sortColumnName(sortColumn);
        sql += QStringLiteral(" AND ") + column + (ascending ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"))
               + QStringLiteral(" AND (") + column + (ascending ? QStringLiteral(" > ?") : QStringLiteral(" < ?"))
               + (ascending ? QStringLiteral(" OR id < ?)") : QStringLiteral(" OR id > ?)"));
        arguments.emplace_back(after->value);
        arguments.emplace_back(after->value);
        arguments.emplace_back(after->id);
    }
    // The id breaks ties, so equal values neither repeat nor vanish between
    // pages. It follows the direction: the page index (column descending,
    // id ascending) read backwards gives an ascending page in order, where
    // ascending ids would sort every run of equal values (every 60-second
    // session, on a duration sort).
    sql += QStringLiteral(" ORDER BY ") + sortColumnName(sortColumn)
           + (ascending ? QStringLiteral(" ASC, id DESC") : QStringLiteral(" DESC, id"));
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    arguments.emplace_back(limit);
    arguments.emplace_back(offset);
    return {sql, std::move(arguments)};
}

QList<SessionSummary> SessionStore::fetchSummaries(const QDateTime& from, const QDateTime& to) const
{
    const QString profile = transactionProfileId();
    return dbProvider_()->read([&](Connection& db) {
        return readSummaries(db, kSummarySelect + kWindowOrder, {profile, from, to, statsRowLimit_});
    });
}

QList<SessionSummary> SessionStore::fetchSummaryFigures(const QDateTime& from, const QDateTime& to) const
{
    const QString profile = transactionProfileId();
    const std::shared_ptr<DatabaseWriter> db = dbProvider_();
    const QString sql = kSummaryFiguresSelect + kWindowOrder;
    // A long window (a year's) is read in spans of about a month side by
    // side, each on a reader of its own: the rows' reads, not their decoding,
    // take the time. Neighbouring spans share a bound, so each row falls in
    // exactly one, and each keeps the whole read's order and limit.
    const qsizetype spans = std::clamp<qsizetype>(from.daysTo(to) / 30, 1, kReadChunks);
    if (spans < 2) {
        return db->read([&](Connection& c) { return readSummaries(c, sql, {profile, from, to, statsRowLimit_}); });
    }
    const qint64 length = from.msecsTo(to);
    // Newest first.
    std::vector<QList<SessionSummary>> parts(static_cast<size_t>(spans));
    QList<std::function<void()>> jobs;
    for (qsizetype i = 0; i < spans; ++i) {
        const QDateTime end = i == 0 ? to : from.addMSecs(length / spans * (spans - i));
        const QDateTime start = i == spans - 1 ? from : from.addMSecs(length / spans * (spans - i - 1));
        jobs.append([&, i, start, end] {
            parts[static_cast<size_t>(i)] = db->read([&](Connection& c) {
                return readSummaries(c, sql, {profile, start, end, statsRowLimit_});
            });
        });
    }
    runReadChunks(std::move(jobs));
    QList<SessionSummary> rows;
    for (QList<SessionSummary>& part : parts) {
        const qsizetype room = statsRowLimit_ - rows.size();
        if (room <= 0)
            break;
        rows.append(part.size() > room ? part.first(room) : std::move(part));
    }
    return rows;
}

std::optional<SessionResult> SessionStore::fetchSession(const QUuid& id) const
{
    const QString profile = transactionProfileId();
    return dbProvider_()->read([&](Connection& db) { return sessionById(db, id, profile); });
}

QList<SessionResult> SessionStore::fetchSessions(const QList<QUuid>& ids) const
{
    const QString profile = transactionProfileId();
    try {
        return dbProvider_()->read([&](Connection& db) {
            QList<SessionResult> results;
            results.reserve(ids.size());
            for (const QUuid& id : ids) {
                if (auto result = sessionById(db, id, profile))
                    results.append(std::move(*result));
            }
            return results;
        });
    } catch (const std::exception& e) {
        // An empty list would pass for sessions that do not exist.
        qCWarning(lcSessionStore).noquote() << "fetchSessions failed:" << privatePayload(errorDescription(e));
        throw;
    }
}

namespace {

// The track's learn rows with a stage index, their figures within the
// session limits (all three lie in the track's index).
const QString kLearnRebuildRows =
    QStringLiteral("FROM sessions INDEXED BY idx_sessions_learn_track\n"
                   "WHERE profileId = ? AND wordSetId = 'learn' AND wpm > 0\n"
                   "AND language = ? AND layoutId = ?\n"
                   "AND COALESCE(cancelled, 0) = 0\n"
                   "AND learnGroupIndex IS NOT NULL")
    + SessionRowLimits::within(
        {SessionRowLimits::Column::wpm, SessionRowLimits::Column::accuracy, SessionRowLimits::Column::incorrectChars})
    + QStringLiteral("\n");
const QString kLearnRebuildFigures =
    QStringLiteral("SELECT wpm, accuracy, COALESCE(incorrectChars, 0) as incorrectChars, learnGroupIndex,\n"
                   "       curriculumPhaseId");
// Those rows with their maps, oldest first.
const QString kLearnRebuildSelect =
    kLearnRebuildFigures
    + QStringLiteral(",\n"
                     "       errorsByCharacter, correctByCharacter, avgTimeByCharacter,\n"
                     "       bigramCorrect, bigramTotal, bigramAvgMs\n")
    + kLearnRebuildRows + QStringLiteral("ORDER BY date ASC");

// Those rows, all read before any decodes.
std::vector<Row> learnRebuildRows(const DatabaseProvider& provider, const QString& profile, const QString& language,
                                  const QString& layoutId)
{
    return provider()->read([&](Connection& db) {
        return db.fetchAll(kLearnRebuildSelect, {profile, language, layoutId});
    });
}

// The figures both forms of a rebuild row share.
template <typename Session>
void readLearnRebuildFigures(const Row& row, Session& s)
{
    s.learnGroupIndex = row.optionalInteger(QStringLiteral("learnGroupIndex")).value_or(0);
    if (auto phase = row.optionalText(QStringLiteral("curriculumPhaseId")))
        s.curriculumPhaseId = SharedText::shared(*phase);
    s.wpm = row.optionalInteger(QStringLiteral("wpm")).value_or(0);
    s.accuracy = row.optionalReal(QStringLiteral("accuracy")).value_or(0);
    s.incorrectChars = row.optionalInteger(QStringLiteral("incorrectChars")).value_or(0);
}

// A rebuild row's stage within the session limits (its figures the read
// judged): a row an older version took in with one past its limit stays
// out of the rebuild.
template <typename Session>
bool learnRebuildStageWithin(const Session& s)
{
    return SessionLimits::isStageIndex(s.learnGroupIndex)
           && (!s.curriculumPhaseId || SessionLimits::isId(*s.curriculumPhaseId));
}

// Its maps with an entry past its limits read as empty: the rebuild would
// sum such an entry into the track and its file (a key of millions of
// characters); the row's stage figures still count, as the stage lists'.
template <typename Session>
void keepMapsWithinLimits(Session& s)
{
    using namespace SessionLimits;
    using SessionRowLimits::keepCountsWithin;
    using SessionRowLimits::keepTimesWithin;
    keepCountsWithin(s.correctByCharacter, kLetterKeyLength);
    keepCountsWithin(s.errorsByCharacter, kLetterKeyLength);
    keepTimesWithin(s.avgTimeByCharacter, kLetterKeyLength);
    keepCountsWithin(s.bigramCorrect, kPairKeyLength);
    keepCountsWithin(s.bigramTotal, kPairKeyLength);
    keepTimesWithin(s.bigramAvgMs, kPairKeyLength);
}

}  // namespace

QList<SessionStore::LearnRebuildSession> SessionStore::fetchLearnRebuildSessions(const QString& language,
                                                                                 const QString& layoutId) const
{
    std::vector<Row> rows = learnRebuildRows(dbProvider_, transactionProfileId(), language, layoutId);
    return ParallelRows::decode<LearnRebuildSession>(rows, [](const Row& row) {
        LearnRebuildSession s;
        readLearnRebuildFigures(row, s);
        s.correctByCharacter = decodePayloadColumn(row, QStringLiteral("correctByCharacter"), CharacterCounts{});
        s.errorsByCharacter = decodePayloadColumn(row, QStringLiteral("errorsByCharacter"), CharacterCounts{});
        s.avgTimeByCharacter = decodePayloadColumn(row, QStringLiteral("avgTimeByCharacter"), CharacterTimes{});
        s.bigramCorrect = decodePayloadColumn(row, QStringLiteral("bigramCorrect"), CharacterCounts{});
        s.bigramTotal = decodePayloadColumn(row, QStringLiteral("bigramTotal"), CharacterCounts{});
        s.bigramAvgMs = decodePayloadColumn(row, QStringLiteral("bigramAvgMs"), CharacterTimes{});
        if (!learnRebuildStageWithin(s))
            return std::optional<LearnRebuildSession>();
        keepMapsWithinLimits(s);
        return std::optional<LearnRebuildSession>(std::move(s));
    });
}

SessionStore::LearnRebuildRow SessionStore::decodeLearnRebuildRow(const Row& row)
{
    LearnRebuildRow s;
    readLearnRebuildFigures(row, s);
    s.correctByCharacter = decodeCountEntries(row, QStringLiteral("correctByCharacter"));
    s.errorsByCharacter = decodeCountEntries(row, QStringLiteral("errorsByCharacter"));
    s.avgTimeByCharacter = decodeTimeEntries(row, QStringLiteral("avgTimeByCharacter"));
    s.bigramCorrect = decodeCountEntries(row, QStringLiteral("bigramCorrect"));
    s.bigramTotal = decodeCountEntries(row, QStringLiteral("bigramTotal"));
    s.bigramAvgMs = decodeTimeEntries(row, QStringLiteral("bigramAvgMs"));
    return s;
}

namespace {

// The largest inflated payload a thread keeps its buffer for.
constexpr qsizetype kLargestKeptRebuildBuffer = 256 * 1024;

// One map column into `into`: the payload's bytes when the direct reader
// takes them, else the entries decodeCountEntries or decodeTimeEntries give,
// which read through the map (both empty where those are).
template <typename Value, typename ReadBytes, typename DecodeEntries>
void readRebuildEntries(const Row& row, const QString& column, QByteArray& buffer,
                        SessionStore::RebuildEntries<Value>& into, ReadBytes readBytes, DecodeEntries decodeEntries)
{
    into.utf8.clear();
    into.text.clear();
    // Only a blob is a payload, as for decodeCountEntries.
    const SqlValue* value = row.value(column);
    if (!value || value->type() != SqlValue::Type::blob)
        return;
    if (buffer.size() > kLargestKeptRebuildBuffer)
        buffer = QByteArray();
    const QByteArray& blob = value->blobValue();
    if (readBytes(tavloDecompressedInto(blob, buffer, SessionLimits::decodedBound(blob.size())), into.utf8))
        return;
    into.utf8.clear();
    into.text = decodeEntries(row, column);
}

}  // namespace

void SessionStore::decodeLearnRebuildRow(const Row& row, LearnRebuildRowView& view)
{
    // The views of a row point into these until the next row.
    thread_local QByteArray buffers[6];
    view.curriculumPhaseId.reset();
    readLearnRebuildFigures(row, view);
    readRebuildEntries(row, QStringLiteral("correctByCharacter"), buffers[0], view.correctByCharacter,
                       PayloadJson::readCountEntryBytes, decodeCountEntries);
    readRebuildEntries(row, QStringLiteral("errorsByCharacter"), buffers[1], view.errorsByCharacter,
                       PayloadJson::readCountEntryBytes, decodeCountEntries);
    readRebuildEntries(row, QStringLiteral("avgTimeByCharacter"), buffers[2], view.avgTimeByCharacter,
                       PayloadJson::readTimeEntryBytes, decodeTimeEntries);
    readRebuildEntries(row, QStringLiteral("bigramCorrect"), buffers[3], view.bigramCorrect,
                       PayloadJson::readCountEntryBytes, decodeCountEntries);
    readRebuildEntries(row, QStringLiteral("bigramTotal"), buffers[4], view.bigramTotal,
                       PayloadJson::readCountEntryBytes, decodeCountEntries);
    readRebuildEntries(row, QStringLiteral("bigramAvgMs"), buffers[5], view.bigramAvgMs,
                       PayloadJson::readTimeEntryBytes, decodeTimeEntries);
}

QList<SessionStore::LearnRebuildRow> SessionStore::fetchLearnRebuildRows(const QString& language,
                                                                         const QString& layoutId) const
{
    std::vector<Row> rows = learnRebuildRows(dbProvider_, transactionProfileId(), language, layoutId);
    return ParallelRows::decode<LearnRebuildRow>(rows, [](const Row& row) -> std::optional<LearnRebuildRow> {
        LearnRebuildRow s = decodeLearnRebuildRow(row);
        if (!learnRebuildStageWithin(s))
            return std::nullopt;
        keepMapsWithinLimits(s);
        return s;
    });
}

QList<SessionStore::StageFigures> SessionStore::fetchLearnStageFigures(const QString& language, const QString& layoutId,
                                                                       qint64 stage) const
{
    // The figures lie in the track's index: no payload page is read.
    const QString profile = transactionProfileId();
    const std::vector<Row> rows = dbProvider_()->read([&](Connection& db) {
        return db.fetchAll(kLearnRebuildFigures + QStringLiteral("\n") + kLearnRebuildRows,
                           {profile, language, layoutId});
    });
    QList<StageFigures> figures;
    for (const Row& row : rows) {
        // Read as the rebuild's rows are, so a stage index stored in another
        // form, or a phase id naming another stage, falls where it falls
        // there.
        LearnRebuildFields<std::monostate, std::monostate> s;
        readLearnRebuildFigures(row, s);
        if (learnRebuildStageWithin(s) && LearnCourse::sessionStage(s.learnGroupIndex, s.curriculumPhaseId) == stage)
            figures.append({s.wpm, s.accuracy, s.incorrectChars});
    }
    return figures;
}

void SessionStore::forEachLearnRebuildRow(const QString& language, const QString& layoutId,
                                          const std::function<LearnRebuildSink(qsizetype)>& chunkSink,
                                          qsizetype chunkRows) const
{
    const QString profile = transactionProfileId();
    dbProvider_()->read([&](Connection& db) {
        ParallelRows::decodeWhileReading(
            chunkRows,
            [&](const auto& add) {
                db.forEachRow(kLearnRebuildSelect, {profile, language, layoutId},
                              [&](Row&& row) { add(std::move(row)); });
            },
            [&](qsizetype chunk) {
                return [sink = chunkSink(chunk)](std::vector<Row>& rows) {
                    LearnRebuildRowView view;
                    for (Row& row : rows) {
                        decodeLearnRebuildRow(row, view);
                        if (learnRebuildStageWithin(view)) {
                            keepMapsWithinLimits(view);
                            sink(view);
                        }
                        row = Row(nullptr, {}, {});  // its blobs go now
                    }
                };
            });
    });
}

QStringList SessionStore::distinctLanguages(Connection& db, std::optional<SessionModeFilter> mode) const
{
    const QString profile = transactionProfileId();
    if (!mode)
        return db.fetchTexts(distinctBySkipping(QStringLiteral("language"), {}, kLanguageMenuIndex), {profile});
    QStringList languages;
    for (const auto& [language, layout] : menuPairs(db, profile, *mode, std::nullopt)) {
        if (languages.isEmpty() || languages.constLast() != language)
            languages.append(language);
    }
    return languages;
}

QStringList SessionStore::distinctLayoutIds(Connection& db, std::optional<SessionModeFilter> mode,
                                            const std::optional<QString>& language) const
{
    const QString profile = transactionProfileId();
    if (mode) {
        // In byte order, as SQLite compares text.
        std::vector<QByteArray> layouts;
        for (const auto& pair : menuPairs(db, profile, *mode, language))
            layouts.push_back(pair.second.toUtf8());
        std::sort(layouts.begin(), layouts.end());
        layouts.erase(std::unique(layouts.begin(), layouts.end()), layouts.end());
        QStringList ids;
        ids.reserve(static_cast<qsizetype>(layouts.size()));
        for (const QByteArray& layout : layouts)
            ids.append(QString::fromUtf8(layout));
        return ids;
    }
    // With a language, its run of the language index holds its layouts in order.
    if (language) {
        return db.fetchTexts(
            distinctBySkipping(QStringLiteral("layoutId"), QStringLiteral(" AND language = ?2"), kLanguageMenuIndex),
            {profile, *language});
    }
    return db.fetchTexts(distinctBySkipping(QStringLiteral("layoutId"), {}, kLayoutMenuIndex), {profile});
}

QStringList SessionStore::distinctContentIds(Connection& db, std::optional<SessionModeFilter> mode,
                                             const std::optional<QString>& language) const
{
    // The word sets, or the learn rows' stages.
    const bool learn = mode && *mode == SessionModeFilter::learn;
    const QString column = learn ? QStringLiteral("learnGroupIndex") : QStringLiteral("wordSetId");
    StatementArguments arguments{transactionProfileId()};
    QString condition =
        learn ? QStringLiteral(" AND wordSetId = 'learn'") : QStringLiteral(" AND wordSetId != 'learn'");
    if (language) {
        condition += QStringLiteral(" AND language = ?2");
        arguments.emplace_back(*language);
    }
    if (!learn)
        return db.fetchTexts(distinctBySkipping(column, condition, kContentMenuIndex), arguments);
    // The stages the course reads the rows as: the stored index and phase id
    // pairs, few, from the learn track's index; a row of a stage the course
    // lacks is listed under none.
    QString pairs = QStringLiteral(
        "SELECT DISTINCT learnGroupIndex, curriculumPhaseId FROM sessions INDEXED BY idx_sessions_learn_track\n"
        "WHERE profileId = ?1 AND wordSetId = 'learn' AND wpm > 0 AND COALESCE(cancelled, 0) = 0\n"
        "AND learnGroupIndex IS NOT NULL");
    if (language)
        pairs += QStringLiteral(" AND language = ?2");
    std::set<qint64> stageSet;
    for (const Row& row : db.fetchAll(pairs, arguments)) {
        if (const auto stage = LearnCourse::sessionStage(row.optionalInteger(QStringLiteral("learnGroupIndex")),
                                                         row.optionalText(QStringLiteral("curriculumPhaseId"))))
            stageSet.insert(*stage);
    }
    QStringList stages;
    for (const qint64 stage : stageSet)
        stages.append(QString::number(stage));
    // A learn row without a stage is listed last.
    const std::optional<SqlValue> unknown =
        db.fetchValue(QStringLiteral("SELECT EXISTS(SELECT 1 ") + menuCompleted(kContentMenuIndex) + condition
                          + QStringLiteral(" AND learnGroupIndex IS NULL)"),
                      arguments);
    if (unknown && unknown->toText() == QLatin1String("1"))
        stages.append(kUnknownLesson);
    return stages;
}

}  // namespace tavlo
