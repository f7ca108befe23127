/*
 * Stores a restore's planned renames as JSON in the data folder, reads them back, and carries them
 * forward or backward. Paths are absolute in memory and relative in the file; writing and reading
 * both refuse one that leads outside the data folder. How far an interrupted run got is not
 * recorded: doneCount works it out from which sources still exist, and canFinish, finish and undo
 * rely on that. The finished list and the rollBack flag are only stored and returned here; acting
 * on them is left to the caller.
 */
#include "backup/RestoreJournal.h"

#include "backup/ArchiveError.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TAVLO_DECLARE_LOGGING_CATEGORY(lcExportArchiveService)

namespace tavlo {

namespace {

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

// Joins one checked component at a time, so a name in the journal that childPath rejects makes the
// whole path invalid.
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
        // The name check sees only the text of the path; staysInside also catches a folder inside
        // the data folder that is a link to somewhere else.
        if (!name || !RestoreJournal::staysInside(dataFolder, path))
            throw FileError(FileError::Operation::write, QString::fromLatin1(RestoreJournal::kFileName),
                            QStringLiteral("a path outside the data folder"));
        names.append(*name);
    }
    return names;
}

// Every name of the list as a path inside the data folder; none when the
// list is no list of such names, `refusal` saying why.
std::optional<QStringList> absoluteNames(const QString& dataFolder, const QJsonValue& value, QString& refusal)
{
    // A missing key gives an undefined value and is refused here too; an empty array is valid and
    // yields an empty list.
    if (!value.isArray()) {
        refusal = QStringLiteral("unreadable");
        return std::nullopt;
    }
    QStringList paths;
    for (const QJsonValue& name : value.toArray()) {
        const auto path = name.isString() ? absoluteName(dataFolder, name.toString()) : std::nullopt;
        if (!path) {
            refusal = QStringLiteral("unreadable");
            return std::nullopt;
        }
        if (!RestoreJournal::staysInside(dataFolder, *path)) {
            refusal = QStringLiteral("a path leads outside the data folder");
            return std::nullopt;
        }
        paths.append(*path);
    }
    return paths;
}

// The path with the links of the folders on its way resolved and its last
// component as written; none when a folder on the way cannot be resolved (a
// dangling link).
std::optional<QString> resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    QString folder = info.absolutePath();
    // The last component stays unresolved because a rename acts on a link itself, not on its
    // target.
    QString rest = QLatin1Char('/') + info.fileName();
    // Folders not made yet hold no link.
    while (!FileOps::exists(folder)) {
        const QFileInfo missing(folder);
        const QString parent = missing.absolutePath();
        if (parent == folder)
            return std::nullopt;
        // Climbs to the nearest existing folder while keeping the names passed: for "/d/New/a.txt"
        // without "New", rest becomes "/New/a.txt" and folder "/d". A dangling link counts as
        // existing, so it ends the climb and fails to resolve below.
        rest.prepend(QLatin1Char('/') + missing.fileName());
        folder = parent;
    }
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    return (resolved == QLatin1String("/") ? QString() : resolved) + rest;
}

}  // namespace

// Compares resolved paths, so with "CustomTexts" linked to "/mnt/x", the file "CustomTexts/a.txt"
// resolves to "/mnt/x/a.txt" and is refused. The slash after root keeps "/home/data2/a" from
// matching "/home/data". A data folder that does not exist has no canonical path, and the answer
// is false.
bool RestoreJournal::staysInside(const QString& dataFolder, const QString& path)
{
    const QString root = QFileInfo(dataFolder).canonicalFilePath();
    const auto resolved = resolvedPath(QDir::cleanPath(path));
    return !root.isEmpty() && resolved && resolved->startsWith(root + QLatin1Char('/'));
}

QString RestoreJournal::path(const QString& dataFolder)
{
    return dataFolder + QLatin1Char('/') + QLatin1String(kFileName);
}

void RestoreJournal::write(FileOps& ops, const QString& dataFolder) const
{
    QJsonArray moveNames;
    // Each move becomes its own array of two names, source first; read relies on that shape and
    // order.
    for (const Move& move : moves)
        moveNames.append(relativeNames(dataFolder, {move.first, move.second}));
    QJsonObject object;
    object.insert(QStringLiteral("stamp"), stamp);
    object.insert(QStringLiteral("moves"), moveNames);
    object.insert(QStringLiteral("staged"), relativeNames(dataFolder, staged));
    object.insert(QStringLiteral("finished"), relativeNames(dataFolder, finished));
    object.insert(QStringLiteral("rollBack"), rollBack);
    const QByteArray bytes = QJsonDocument(object).toJson();
    // A journal the next launch could not read would leave a killed
    // restore neither finished nor rolled back.
    if (bytes.size() > kMaxBytes)
        throw FileError(FileError::Operation::write, QString::fromLatin1(kFileName),
                        QStringLiteral("%1 bytes, more than a journal is read with").arg(bytes.size()));
    ops.writeFile(path(dataFolder), bytes);
}

std::optional<RestoreJournal> RestoreJournal::read(const QString& dataFolder, QString* refusal)
{
    QString why;
    auto refuse = [&](const QString& reason) -> std::optional<RestoreJournal> {
        if (refusal)
            *refusal = reason;
        return std::nullopt;
    };
    // The empty reason tells the caller that there is no journal, as opposed to one that cannot be
    // used.
    if (!FileOps::exists(path(dataFolder)))
        return refuse({});
    const auto bytes = Files::readCapped(path(dataFolder), kMaxBytes);
    if (!bytes)
        return refuse(QStringLiteral("unreadable"));
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return refuse(QStringLiteral("unreadable"));
    const QJsonObject object = document.object();
    RestoreJournal journal;
    // A missing or mistyped stamp reads as empty and a missing rollBack as false; neither refuses
    // the journal, unlike the three lists.
    journal.stamp = object.value(QStringLiteral("stamp")).toString();
    journal.rollBack = object.value(QStringLiteral("rollBack")).toBool();
    const QJsonValue moves = object.value(QStringLiteral("moves"));
    if (!moves.isArray())
        return refuse(QStringLiteral("unreadable"));
    for (const QJsonValue& move : moves.toArray()) {
        const auto pair = absoluteNames(dataFolder, move, why);
        if (!pair)
            return refuse(why);
        if (pair->size() != 2)
            return refuse(QStringLiteral("unreadable"));
        journal.moves.append({pair->at(0), pair->at(1)});
    }
    const auto staged = absoluteNames(dataFolder, object.value(QStringLiteral("staged")), why);
    if (!staged)
        return refuse(why);
    const auto finished = absoluteNames(dataFolder, object.value(QStringLiteral("finished")), why);
    if (!finished)
        return refuse(why);
    journal.staged = *staged;
    journal.finished = *finished;
    return journal;
}

// Example with moves live to aside, then staged to live: after the first, live is gone and staged
// remains, giving 1; after both, staged is gone, giving 2, although live exists again.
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

// A target still held by the source of an earlier pending move counts as taken. With live to aside
// and staged to live, the answer is false before any move is made and true once live has been
// moved aside.
bool RestoreJournal::canFinish() const
{
    for (qsizetype i = doneCount(); i < moves.size(); ++i) {
        if (FileOps::exists(moves[i].second))
            return false;
    }
    return true;
}

// Makes the moves in order or, when one fails, reverses those made and rethrows the first error.
// undone is written only on failure, and is false when a reversal failed too.
void RestoreJournal::install(FileOps& ops, const QList<Move>& moves, bool* undone)
{
    qsizetype made = 0;
    try {
        for (; made < moves.size(); ++made)
            ops.move(moves[made].first, moves[made].second);
    } catch (const FileError&) {
        bool all = true;
        // The failed move changed nothing, so the reversal starts one before it. It runs backward
        // because a later move may occupy the name an earlier one must return to; a failed step
        // does not stop the others.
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
    // Does not roll back: a failure leaves the moves made so far, and another call resumes after
    // them because doneCount looks at the disk again.
    for (qsizetype i = doneCount(); i < moves.size(); ++i)
        ops.move(moves[i].first, moves[i].second);
}

void RestoreJournal::undo(FileOps& ops) const
{
    // The start is computed once, before the reversals change what doneCount would see. Going from
    // last to first also means that a second interruption leaves a state doneCount can still read.
    for (qsizetype i = doneCount() - 1; i >= 0; --i) {
        try {
            ops.move(moves[i].second, moves[i].first);
        } catch (const FileError& error) {
            qCCritical(lcExportArchiveService).noquote()
                << "A restore's rename could not be undone:" << privatePayload(archiveErrorDescription(error));
        }
    }
    // Has to follow the reversals, which put staged files back under their staged names; removed
    // earlier, those files would be left behind. Failures are ignored, so undo lets no FileError
    // out.
    for (const QString& path : staged) {
        try {
            ops.removeTree(path);
        } catch (const FileError&) {
        }
    }
}

}  // namespace tavlo
