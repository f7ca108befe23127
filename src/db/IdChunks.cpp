/*
 * Splits a long id list into pieces that fit one IN list, and turns stored texts back into ids.
 * The caller's SQL must use the placeholders together with the arguments of the same call, since
 * their counts match only there.
 */
#include "db/IdChunks.h"

#include "db/Connection.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <sqlite3.h>

namespace tavlo {
namespace {

constexpr qsizetype kMaximumIdsPerStatement = 500;

}  // namespace

void forEachIdChunk(const QList<QUuid>& ids, Connection& db,
                    const std::function<void(const QString& placeholders, const StatementArguments& arguments)>& each)
{
    if (ids.isEmpty())
        return;
    // A new value of -1 only queries the limit and leaves it unchanged.
    const int limit = sqlite3_limit(db.database().getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    // At least 1, or the loop below would not advance. With 1,200 ids and a limit above 500, the
    // chunks hold 500, 500 and 200.
    const qsizetype chunk = std::max<qsizetype>(1, std::min<qsizetype>(kMaximumIdsPerStatement, limit));
    for (qsizetype start = 0; start < ids.size(); start += chunk) {
        const qsizetype count = std::min(chunk, ids.size() - start);
        StatementArguments arguments;
        arguments.reserve(static_cast<size_t>(count));
        for (qsizetype i = start; i < start + count; ++i)
            arguments.emplace_back(ids.at(i));
        each(QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')), arguments);
    }
}

QList<QUuid> sessionIdsOf(const QStringList& texts)
{
    QList<QUuid> ids;
    ids.reserve(texts.size());
    for (const QString& text : texts) {
        // Duplicates stay, and skipped texts shift later positions.
        if (const auto id = DatabaseUuid::fromText(text))
            ids.append(*id);
    }
    return ids;
}

}  // namespace tavlo
