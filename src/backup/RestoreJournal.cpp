#include "backup/RestoreJournal.h"

#include "backup/ArchiveError.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TAVLO_DECLARE_LOGGING_CATEGORY(lcExportArchiveService)

namespace tavlo {

namespace {

constexpr qint64 kMaxJournalBytes = 4 * 1024 * 1024;

// "name" or "folder/name" inside the data folder; none for anything else.
std::optional<QString> relativeName(const QString& dataFolder, const QString& path)
{
    const QString relative = QDir(dataFolder).relativeFilePath(path);
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() > 2)
        return std::nullopt;
    for (const QString& part : parts) {
        if (!Files::isSafeComponent(part))
            return std::nullopt;
    }
    return relative;
}

std::optional<QString> absoluteName(const QString& dataFolder, const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    std::optional<QString> path = dataFolder;
    for (const QString& part : parts) {
        path = Files::childPath(*path, part);
        if (!path)
            return std::nullopt;
    }
    return path;
}

QJsonArray relativeNames(const QString& dataFolder, const QStringList& paths)
{
    QJsonArray names;
    for (const QString& path : paths) {
        const auto name = relativeName(dataFolder, path);
        if (!name)
            throw FileError(FileError::Operation::write, QString::fromLatin1(RestoreJournal::kFileName),
                            QStringLiteral("a path outside the data folder"));
        names.append(*name);
    }
    return names;
}

std::optional<QStringList> absoluteNames(const QString& dataFolder, const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList paths;
    for (const QJsonValue& name : value.toArray()) {
        const auto path = name.isString() ? absoluteName(dataFolder, name.toString()) : std::nullopt;
        if (!path)
            return std::nullopt;
        paths.append(*path);
    }
    return paths;
}

}  // namespace

QString RestoreJournal::path(const QString& dataFolder)
{
    return dataFolder + QLatin1Char('/') + QLatin1String(kFileName);
}

void RestoreJournal::write(FileOps& ops, const QString& dataFolder) const
{
    QJsonArray moveNames;
    for (const Move& move : moves)
        moveNames.append(relativeNames(dataFolder, {move.first, move.second}));
    QJsonObject object;
    object.insert(QStringLiteral("stamp"), stamp);
    object.insert(QStringLiteral("moves"), moveNames);
    object.insert(QStringLiteral("staged"), relativeNames(dataFolder, staged));
    object.insert(QStringLiteral("finished"), relativeNames(dataFolder, finished));
    object.insert(QStringLiteral("rollBack"), rollBack);
    ops.writeFile(path(dataFolder), QJsonDocument(object).toJson());
}

std::optional<RestoreJournal> RestoreJournal::read(const QString& dataFolder)
{
    const auto bytes = Files::readCapped(path(dataFolder), kMaxJournalBytes);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RestoreJournal journal;
    journal.stamp = object.value(QStringLiteral("stamp")).toString();
    journal.rollBack = object.value(QStringLiteral("rollBack")).toBool();
    const QJsonValue moves = object.value(QStringLiteral("moves"));
    if (!moves.isArray())
        return std::nullopt;
    for (const QJsonValue& move : moves.toArray()) {
        const auto pair = absoluteNames(dataFolder, move);
        if (!pair || pair->size() != 2)
            return std::nullopt;
        journal.moves.append({pair->at(0), pair->at(1)});
    }
    const auto staged = absoluteNames(dataFolder, object.value(QStringLiteral("staged")));
    const auto finished = absoluteNames(dataFolder, object.value(QStringLiteral("finished")));
    if (!staged || !finished)
        return std::nullopt;
    journal.staged = *staged;
    journal.finished = *finished;
    return journal;
}

qsizetype RestoreJournal::doneCount() const
{
    // The moves run in order and a source stays until its own move (a name
    // freed by one move is taken by the next, so a target alone says
    // nothing): the last move whose source is gone ends the done part.
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        if (!FileOps::exists(moves[i].first))
            return i + 1;
    }
    return 0;
}

bool RestoreJournal::canFinish() const
{
    for (qsizetype i = doneCount(); i < moves.size(); ++i) {
        if (FileOps::exists(moves[i].second))
            return false;
    }
    return true;
}

void RestoreJournal::install(FileOps& ops, const QList<Move>& moves, bool* undone)
{
    qsizetype made = 0;
    try {
        for (; made < moves.size(); ++made)
            ops.move(moves[made].first, moves[made].second);
    } catch (const FileError&) {
        bool all = true;
        for (qsizetype i = made - 1; i >= 0; --i) {
            try {
                ops.move(moves[i].second, moves[i].first);
            } catch (const FileError& error) {
                all = false;
                qCCritical(lcExportArchiveService).noquote()
                    << "A restore's rename could not be undone:" << privatePayload(archiveErrorDescription(error));
            }
        }
        if (undone)
            *undone = all;
        throw;
    }
}

void RestoreJournal::finish(FileOps& ops) const
{
    for (qsizetype i = doneCount(); i < moves.size(); ++i)
        ops.move(moves[i].first, moves[i].second);
}

void RestoreJournal::undo(FileOps& ops) const
{
    for (qsizetype i = doneCount() - 1; i >= 0; --i) {
        try {
            ops.move(moves[i].second, moves[i].first);
        } catch (const FileError& error) {
            qCCritical(lcExportArchiveService).noquote()
                << "A restore's rename could not be undone:" << privatePayload(archiveErrorDescription(error));
        }
    }
    for (const QString& path : staged) {
        try {
            ops.removeTree(path);
        } catch (const FileError&) {
        }
    }
}

}  // namespace tavlo
