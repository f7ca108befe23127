// The history reads: pages of the filtered history, summary windows, full
// sessions by id, the learn rebuild's rows and the filter values.
#include "db/SessionStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Row.h"
#include "db/SessionStoreLog.h"
#include "model/SharedValues.h"

namespace tavlo {
namespace {

const QString kSummarySelect = QStringLiteral(
    "SELECT id, date, duration, targetDuration, wpm, rawWpm, cpm,\n"
    "       accuracy, consistency, correctChars, incorrectChars, extraChars, missedChars,\n"
    "       language, layoutId, wordSetId, punctuation, numbers, capitals,\n"
    "       learnGroupIndex, errorsByCharacter, errorsByCharacterHistory,\n"
    "       correctByCharacter, drilledLetters, profileId\n"
    "FROM sessions WHERE profileId = ? AND wpm > 0\n"
    "AND COALESCE(cancelled, 0) = 0");

const QString kCompletedOfProfile =
    QStringLiteral("FROM sessions WHERE profileId = ? AND wpm > 0 AND COALESCE(cancelled, 0) = 0");

const QString kUnknownLesson = QStringLiteral("unknown");

QString modeCondition(std::optional<SessionModeFilter> mode)
{
    if (!mode)
        return {};
    return *mode == SessionModeFilter::learn ? QStringLiteral(" AND wordSetId = 'learn'")
                                             : QStringLiteral(" AND wordSetId != 'learn'");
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

QList<SessionSummary> readSummaries(Connection& db, const QString& sql, const StatementArguments& arguments)
{
    const std::vector<Row> rows = db.fetchAll(sql, arguments);
    QList<SessionSummary> summaries;
    summaries.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows)
        summaries.append(SessionSummary::fromRow(row));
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

QList<SessionSummary> SessionStore::fetchFilteredSessions(Connection& db, std::optional<SessionModeFilter> mode,
                                                          const std::optional<QString>& language,
                                                          const std::optional<QString>& layoutId,
                                                          const std::optional<QString>& lesson,
                                                          std::optional<qint64> duration,
                                                          const std::optional<QDateTime>& day, bool ascending,
                                                          SortColumn sortColumn, qint64 limit, qint64 offset) const
{
    QString sql = kSummarySelect;
    StatementArguments arguments{transactionProfileId()};
    sql += modeCondition(mode);
    if (language) {
        sql += QStringLiteral(" AND language = ?");
        arguments.emplace_back(*language);
    }
    if (layoutId) {
        sql += QStringLiteral(" AND layoutId = ?");
        arguments.emplace_back(*layoutId);
    }
    if (lesson) {
        if (mode && *mode == SessionModeFilter::learn) {
            if (*lesson == kUnknownLesson) {
                sql += QStringLiteral(" AND learnGroupIndex IS NULL");
            } else if (const auto index = parseDecimalInteger(*lesson)) {
                sql += QStringLiteral(" AND learnGroupIndex = ?");
                arguments.emplace_back(*index);
            }
        } else {
            sql += QStringLiteral(" AND wordSetId = ?");
            arguments.emplace_back(*lesson);
        }
    }
    if (duration) {
        sql += QStringLiteral(" AND targetDuration = ?");
        arguments.emplace_back(*duration);
    }
    if (day) {
        const QDate local = day->toLocalTime().date();
        sql += QStringLiteral(" AND date >= ? AND date < ?");
        arguments.emplace_back(local.startOfDay());
        arguments.emplace_back(local.addDays(1).startOfDay());
    }
    // The id breaks ties, so equal values neither repeat nor vanish between
    // pages.
    sql += QStringLiteral(" ORDER BY ") + sortColumnName(sortColumn)
           + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")) + QStringLiteral(", id");
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    arguments.emplace_back(limit);
    arguments.emplace_back(offset);
    return readSummaries(db, sql, arguments);
}

QList<SessionSummary> SessionStore::fetchSummaries(const QDateTime& from, const QDateTime& to) const
{
    const QString profile = transactionProfileId();
    return dbProvider_()->read([&](Connection& db) {
        return readSummaries(db,
                             kSummarySelect
                                 + QStringLiteral("\nAND date >= ? AND date < ?\nORDER BY date DESC\nLIMIT ?"),
                             {profile, from, to, statsRowLimit_});
    });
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

QList<SessionStore::LearnRebuildSession> SessionStore::fetchLearnRebuildSessions(const QString& language,
                                                                                 const QString& layoutId) const
{
    const QString profile = transactionProfileId();
    const std::vector<Row> rows = dbProvider_()->read([&](Connection& db) {
        return db.fetchAll(
            QStringLiteral("SELECT wpm, accuracy, COALESCE(incorrectChars, 0) as incorrectChars, learnGroupIndex,\n"
                           "       curriculumPhaseId,\n"
                           "       errorsByCharacter, correctByCharacter, avgTimeByCharacter,\n"
                           "       bigramCorrect, bigramTotal, bigramAvgMs\n"
                           "FROM sessions WHERE profileId = ? AND wordSetId = 'learn' AND wpm > 0\n"
                           "AND language = ? AND layoutId = ?\n"
                           "AND COALESCE(cancelled, 0) = 0\n"
                           "AND learnGroupIndex IS NOT NULL\n"
                           "ORDER BY date ASC"),
            {profile, language, layoutId});
    });
    QList<LearnRebuildSession> sessions;
    sessions.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        LearnRebuildSession s;
        s.learnGroupIndex = row.optionalInteger(QStringLiteral("learnGroupIndex")).value_or(0);
        s.curriculumPhaseId = row.optionalText(QStringLiteral("curriculumPhaseId"));
        s.wpm = row.optionalInteger(QStringLiteral("wpm")).value_or(0);
        s.accuracy = row.optionalReal(QStringLiteral("accuracy")).value_or(0);
        s.incorrectChars = row.optionalInteger(QStringLiteral("incorrectChars")).value_or(0);
        s.correctByCharacter = decodePayloadColumn(row, QStringLiteral("correctByCharacter"), CharacterCounts{});
        s.errorsByCharacter = decodePayloadColumn(row, QStringLiteral("errorsByCharacter"), CharacterCounts{});
        s.avgTimeByCharacter = decodePayloadColumn(row, QStringLiteral("avgTimeByCharacter"), CharacterTimes{});
        s.bigramCorrect = decodePayloadColumn(row, QStringLiteral("bigramCorrect"), CharacterCounts{});
        s.bigramTotal = decodePayloadColumn(row, QStringLiteral("bigramTotal"), CharacterCounts{});
        s.bigramAvgMs = decodePayloadColumn(row, QStringLiteral("bigramAvgMs"), CharacterTimes{});
        sessions.append(std::move(s));
    }
    return sessions;
}

QStringList SessionStore::distinctLanguages(Connection& db, std::optional<SessionModeFilter> mode) const
{
    QStringList languages;
    for (const Row& row : db.fetchAll(QStringLiteral("SELECT DISTINCT language ") + kCompletedOfProfile
                                          + modeCondition(mode) + QStringLiteral(" ORDER BY language"),
                                      {transactionProfileId()}))
        languages.append(row.text(QStringLiteral("language")));
    return languages;
}

QStringList SessionStore::distinctLayoutIds(Connection& db, std::optional<SessionModeFilter> mode,
                                            const std::optional<QString>& language) const
{
    QString sql = QStringLiteral("SELECT DISTINCT layoutId ") + kCompletedOfProfile + modeCondition(mode);
    StatementArguments arguments{transactionProfileId()};
    if (language) {
        sql += QStringLiteral(" AND language = ?");
        arguments.emplace_back(*language);
    }
    QStringList layouts;
    for (const Row& row : db.fetchAll(sql + QStringLiteral(" ORDER BY layoutId"), arguments))
        layouts.append(row.text(QStringLiteral("layoutId")));
    return layouts;
}

QStringList SessionStore::distinctContentIds(Connection& db, std::optional<SessionModeFilter> mode,
                                             const std::optional<QString>& language) const
{
    const bool learn = mode && *mode == SessionModeFilter::learn;
    const QString column = learn ? QStringLiteral("learnGroupIndex") : QStringLiteral("wordSetId");
    QString sql = QStringLiteral("SELECT DISTINCT ") + column + QLatin1Char(' ') + kCompletedOfProfile
                  + (learn ? QStringLiteral(" AND wordSetId = 'learn'") : QStringLiteral(" AND wordSetId != 'learn'"));
    StatementArguments arguments{transactionProfileId()};
    if (language) {
        sql += QStringLiteral(" AND language = ?");
        arguments.emplace_back(*language);
    }
    const std::vector<Row> rows = db.fetchAll(sql + QStringLiteral(" ORDER BY ") + column, arguments);

    QStringList values;
    if (!learn) {
        for (const Row& row : rows)
            values.append(row.text(column));
        return values;
    }
    // SQLite sorts NULL first; the filter lists it last.
    bool hasUnknown = false;
    for (const Row& row : rows) {
        if (const auto index = row.optionalInteger(column))
            values.append(QString::number(*index));
        else
            hasUnknown = true;
    }
    if (hasUnknown)
        values.append(kUnknownLesson);
    return values;
}

}  // namespace tavlo
