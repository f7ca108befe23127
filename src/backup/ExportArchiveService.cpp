/*
 * Packs the history database, the learn progress files and the custom texts into one package
 * folder with a manifest, and swaps it into place under the destination's name. An export builds
 * everything in a hidden staging folder beside the destination, checks the result against the
 * restore limits, and only then renames the old package aside and the new one in. The operation
 * lock covers an export from its cleanup to its last rename, and guards the set of staging folders
 * in use. What a killed export leaves is found through the record in the data folder or by listing
 * the destination's folder, then judged by age and owner before it is removed.
 */
#include "backup/ExportArchiveService.h"

#include "backup/CustomTextMerge.h"
#include "customtext/CustomTextStore.h"
#include "db/DatabaseError.h"
#include "db/DatabaseManager.h"
#include "model/JsonCoding.h"
#include "model/JsonFields.h"
#include "platform/BundleInfo.h"
#include "platform/Files.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <cerrno>
#include <limits>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

TAVLO_LOGGING_CATEGORY(lcExportArchiveService, "com.tavlo.ExportArchiveService")

namespace tavlo {

namespace {

// kCustomTextsEntry and kIndexEntry name the texts both in the data folder and in the package, so
// changing them moves the source as well as the archived copy.
const QString kDatabaseEntry = QStringLiteral("tavlo.db");
const QString kManifestEntry = QStringLiteral("manifest.json");
const QString kCustomTextsEntry = QStringLiteral("CustomTexts");
const QString kIndexEntry = QStringLiteral("index.json");
// The leading dot hides the folder, which is why removeStaleStaging lists with QDir::Hidden.
// Cleanup recognises its folders by this prefix alone, so a changed prefix would no longer match
// folders already left on disk.
const QString kStagingPrefix = QStringLiteral(".tavlo-export-");
// A staging folder this old was left by an export that never finished.
constexpr qint64 kStaleStagingSeconds = 86'400;
// In a staging folder: the id of the process that exports into it.
const QString kStagingOwner = QStringLiteral(".owner");
// In the data folder: the staging folders of exports not finished yet, one
// path a line, so the next launch finds those a kill left anywhere.
const QString kStagingRecord = QStringLiteral(".export-staging");

// The staging folders this process's exports work in (under the operation
// lock).
QSet<QString>& activeStaging()
{
    static QSet<QString> folders;
    return folders;
}

// Holds a folder in activeStaging() for as long as the object lives, so leaving exportArchive by
// an exception also takes it out. Copying is ruled out because the copy's destructor would drop
// the path while the first object still stands for a running export.
struct ActiveStaging {
    QString path;
    explicit ActiveStaging(QString folder) : path(std::move(folder)) { activeStaging().insert(path); }
    ~ActiveStaging() { activeStaging().remove(path); }
    ActiveStaging(const ActiveStaging&) = delete;
    ActiveStaging& operator=(const ActiveStaging&) = delete;
};

// Both ends are compared with case: "learn_progress.json" and "learn_progress_2.json" match,
// "learn_progress.json.bak" does not.
bool isLearnFileName(const QString& name)
{
    return name.startsWith(QLatin1String("learn_progress")) && name.endsWith(QLatin1String(".json"));
}

// A child path for a name read from a listing or an index: refused names
// become a FileError like any other unusable entry.
QString childOrThrow(const QString& folder, const QString& name)
{
    if (const auto path = Files::childPath(folder, name))
        return *path;
    // In copyLearnFiles this costs the one file, while in copyCustomTexts it ends the export.
    throw FileError(FileError::Operation::read, name, QStringLiteral("Invalid file name"));
}

}  // namespace

// MARK: Manifest

QJsonObject ExportArchiveService::Manifest::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("format"), format);
    object.insert(QStringLiteral("appVersion"), appVersion);
    // A date that cannot be encoded stops the manifest, since fromJson refuses an object without a
    // readable "exportedAt".
    const auto date = json::encodeDate(exportedAt, json::DateForm::iso8601);
    if (!date)
        throw json::EncodeError{QStringLiteral("Invalid date at 'exportedAt'")};
    object.insert(QStringLiteral("exportedAt"), *date);
    object.insert(QStringLiteral("sessionCount"), sessionCount);
    object.insert(QStringLiteral("schemaVersion"), schemaVersion);
    // Optional counts are left out rather than written as null or 0, so a reader can tell "not
    // recorded" from a true zero.
    if (customTextCount)
        object.insert(QStringLiteral("customTextCount"), *customTextCount);
    if (databaseBytes)
        object.insert(QStringLiteral("databaseBytes"), *databaseBytes);
    return object;
}

// Reads the five required fields first and throws at the first one that is missing or has the
// wrong type. Any text passes as "format": it is not compared with kFormat here, so a caller that
// cares has to do that. Keys it does not know are ignored.
ExportArchiveService::Manifest ExportArchiveService::Manifest::fromJson(const QJsonObject& object)
{
    Manifest manifest;
    auto fail = [](const char* key) {
        return json::DecodeError{QStringLiteral("Missing or invalid '%1'").arg(QLatin1String(key))};
    };
    if (!json::readString(object, QStringLiteral("format"), manifest.format))
        throw fail("format");
    if (!json::readString(object, QStringLiteral("appVersion"), manifest.appVersion))
        throw fail("appVersion");
    if (!json::readDate(object, QStringLiteral("exportedAt"), json::DateForm::iso8601, manifest.exportedAt))
        throw fail("exportedAt");
    if (!json::readInteger(object, QStringLiteral("sessionCount"), manifest.sessionCount))
        throw fail("sessionCount");
    if (!json::readInteger(object, QStringLiteral("schemaVersion"), manifest.schemaVersion))
        throw fail("schemaVersion");
    // Absent and null both leave the optional count unset, but a value that is present and not an
    // integer makes the whole manifest invalid.
    const QJsonValue count = object.value(QStringLiteral("customTextCount"));
    if (!count.isUndefined() && !count.isNull()) {
        const auto value = json::integerIf(count);
        if (!value)
            throw fail("customTextCount");
        manifest.customTextCount = *value;
    }
    const QJsonValue bytes = object.value(QStringLiteral("databaseBytes"));
    if (!bytes.isUndefined() && !bytes.isNull()) {
        const auto value = json::integerIf(bytes);
        // A size below zero is refused like a wrong type; 0 is accepted.
        if (!value || *value < 0)
            throw fail("databaseBytes");
        manifest.databaseBytes = *value;
    }
    return manifest;
}

// Parses the bytes and hands the object to the overload above, so both syntax errors and field
// errors reach the caller as json::DecodeError. Valid JSON with another root, such as an array, is
// refused as well.
ExportArchiveService::Manifest ExportArchiveService::Manifest::fromJson(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw json::DecodeError{error.errorString()};
    if (!document.isObject())
        throw json::DecodeError{QStringLiteral("The manifest is not a JSON object")};
    return fromJson(document.object());
}

// MARK: Service

ExportArchiveService::ExportArchiveService(DatabaseProvider dbPoolProvider, FolderProvider workingDirectory,
                                           FileOps& fileOps, const Clock& clock, ArchiveLimits limits)
    : dbPoolProvider_(std::move(dbPoolProvider)),
      workingDirectory_(std::move(workingDirectory)),
      fileOps_(fileOps),
      clock_(clock),
      limits_(limits)
{
}

ExportArchiveService& ExportArchiveService::standard()
{
    // Created on the first call and never deleted, so nothing of it is torn down at exit while
    // other code may still use it. The folder is passed as a function, so it is asked for at each
    // use instead of being fixed here.
    static auto* service =
        new ExportArchiveService(DatabaseManager::provider(), [] { return DatabaseManager::databaseFolder(); });
    return *service;
}

// One mutex for all instances, because two services could work in the same folders. It is not
// recursive: exportArchive takes it itself, so a caller that already holds it must not call that
// method.
std::mutex& ExportArchiveService::operationLock()
{
    static std::mutex lock;
    return lock;
}

QString ExportArchiveService::timestamp() const
{
    return fileTimestamp(clock_);
}

// Throws on failure, and then tries to leave the destination as it was. Order matters: the old
// package is not touched until the new one is fully written and checked, and the staging folder is
// removed only when it no longer holds the old one.
void ExportArchiveService::exportArchive(const QString& destination) const
{
    const QFileInfo target(destination);
    // The whole last suffix, case included: "Backup.TAVLOARCHIVE" is not one.
    if (target.suffix() != QLatin1String(kExtension))
        throw ExportError::invalidArchiveExtension();

    std::lock_guard lock(operationLock());
    const QString finalPath = target.absoluteFilePath();
    const QString parent = target.absolutePath();
    // Comes before the new package is written, so the room that leftovers take is free again when
    // writePackage asks for the available space.
    removeStaleStaging(parent);

    // Staged beside the destination, so each move below is a rename on one
    // file system and the old package goes only once the new one is whole.
    const QString staging =
        parent + QLatin1Char('/') + kStagingPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Declared after the lock and therefore destroyed before it is released, so the set changes
    // only while the lock is held.
    const ActiveStaging active(staging);
    // Recorded before the folder exists: a kill right after this leaves at worst a line without a
    // folder, which removeRecordedStaging drops, and not a folder without a line.
    recordStaging(staging, true);
    fileOps_.makeFolder(staging);
    try {
        fileOps_.writeFile(staging + QLatin1Char('/') + kStagingOwner, QByteArray::number(qint64(::getpid())));
    } catch (const FileError& error) {
        // Not worth failing the export for: without the owner file isStaleStaging falls back to
        // the folder's age.
        qCWarning(lcExportArchiveService).noquote()
            << "The staging folder's owner could not be written:" << privatePayload(archiveErrorDescription(error));
    }
    const QString package = staging + QLatin1Char('/') + target.fileName();
    const QString previous = staging + QStringLiteral("/previous");
    qint64 sessionCount = 0;
    try {
        fileOps_.makeFolder(package);
        // Includes the check of the restore limits, so a package that is too large throws here,
        // with the old one still under its name.
        sessionCount = writePackage(package, workingDirectory_());
        // Remembered now because after the move nothing exists under finalPath, and the handler
        // below must know whether there is something to put back.
        const bool hadPrevious = FileOps::exists(finalPath);
        if (hadPrevious)
            fileOps_.move(finalPath, previous);
        try {
            fileOps_.move(package, finalPath);
        } catch (...) {
            if (hadPrevious) {
                try {
                    // When this succeeds "previous" is gone from the staging folder, which lets
                    // the outer handler remove the folder together with the new package that could
                    // not be installed.
                    fileOps_.move(previous, finalPath);
                } catch (const std::exception& error) {
                    qCCritical(lcExportArchiveService).noquote()
                        << "The previous package could not be put back; it is kept in" << privatePayload(staging)
                        << privatePayload(archiveErrorDescription(error));
                    // Rethrows the failure to put the package back, the graver of the two; the
                    // throw after this block passes on the failed install instead.
                    throw;
                }
            }
            throw;
        }
    } catch (...) {
        // Never remove a staging folder that still holds the only copy of
        // the previous package.
        if (!FileOps::exists(previous)) {
            // Errors of the cleanup are swallowed so that the caller gets the one that ended the
            // export. The folder's line then stays in the record for a later attempt.
            try {
                fileOps_.removeTree(staging);
                recordStaging(staging, false);
            } catch (...) {
            }
        }
        throw;
    }
    qCInfo(lcExportArchiveService).noquote()
        << QStringLiteral("Exported archive (%1 sessions) to %2").arg(sessionCount).arg(target.fileName());
    // The new package is already in place, so a failed cleanup must not report a failed export. If
    // removeTree throws, the record keeps its line and a later cleanup can find the folder.
    try {
        fileOps_.removeTree(staging);
        recordStaging(staging, false);
    } catch (...) {
    }
}

// Rewrites the whole record with the path added or removed. Failing to write it is only logged,
// since the record serves cleanup and not the export itself.
void ExportArchiveService::recordStaging(const QString& staging, bool add) const
{
    const QString record = workingDirectory_() + QLatin1Char('/') + kStagingRecord;
    QStringList paths;
    if (const auto bytes = Files::readCapped(record, 1024 * 1024))
        paths = QString::fromUtf8(*bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Removed in both cases, so adding a path that is already listed does not leave it there
    // twice.
    paths.removeAll(staging);
    if (add)
        paths.append(staging);
    try {
        // An empty list removes the file, so the record exists only while there is something to
        // look after.
        if (paths.isEmpty())
            fileOps_.removeTree(record);
        else
            fileOps_.writeFile(record, paths.join(QLatin1Char('\n')).toUtf8() + '\n');
    } catch (const FileError& error) {
        qCWarning(lcExportArchiveService).noquote()
            << "The record of staging folders could not be written:" << privatePayload(archiveErrorDescription(error));
    }
}

// Decides in a fixed order: a folder this process works in is kept, one past the age limit goes
// whatever its owner, and a younger one goes only when its owner is known to be gone. It reads
// activeStaging(), so the caller has to hold the operation lock.
bool ExportArchiveService::isStaleStaging(const QString& staging) const
{
    if (activeStaging().contains(staging))
        return false;
    const QDateTime modified = QFileInfo(staging).lastModified();
    // The limit itself is not yet stale: 86,401 seconds since the last change is enough, while at
    // exactly 86,400 the owner decides.
    if (modified.isValid() && modified.secsTo(clock_.nowDate()) > kStaleStagingSeconds)
        return true;
    // Without an owner only its age tells.
    const auto owner = Files::readCapped(staging + QLatin1Char('/') + kStagingOwner, 64);
    // Stays false when there is no owner file. Text that is not a number and ids of 0 or less are
    // refused too, since kill() takes those for process groups and not for one process.
    bool ok = false;
    const qint64 pid = owner ? owner->trimmed().toLongLong(&ok) : 0;
    if (!ok || pid <= 0)
        return false;
    // This process has no export working in it; another process's is kept
    // while that process lives.
    if (pid == qint64(::getpid()))
        return true;
    // Signal 0 delivers nothing and only tests for the process. ESRCH alone means it is gone;
    // EPERM means it lives under another user, so its folder is kept.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Goes through the recorded folders wherever they are and removes the stale ones. A line leaves
// the record once its folder is gone or turns out not to be a staging folder; it stays while the
// folder is in use or cannot be removed. It takes no lock itself.
void ExportArchiveService::removeRecordedStaging() const
{
    const QString record = workingDirectory_() + QLatin1Char('/') + kStagingRecord;
    const auto bytes = Files::readCapped(record, 1024 * 1024);
    if (!bytes)
        return;
    // The list is split from bytes already in memory, so recordStaging can rewrite the file inside
    // the loop.
    for (const QString& staging : QString::fromUtf8(*bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QFileInfo info(staging);
        // Only a staging folder of ours, whatever the record says.
        if (!info.isAbsolute() || !info.fileName().startsWith(kStagingPrefix)
            || !Files::isSafeComponent(info.fileName())) {
            // Only the line is dropped; nothing at that path is touched.
            recordStaging(staging, false);
            continue;
        }
        if (FileOps::exists(staging)) {
            if (!isStaleStaging(staging))
                continue;
            // Must come before removeTree, which would delete the packages still lying in the
            // folder.
            putBackInterruptedPackage(staging, info.absolutePath());
            try {
                fileOps_.removeTree(staging);
            } catch (const FileError& error) {
                qCWarning(lcExportArchiveService).noquote() << "A leftover staging folder could not be removed:"
                                                            << privatePayload(archiveErrorDescription(error));
                continue;
            }
            qCWarning(lcExportArchiveService).noquote()
                << "Removed the staging folder of an export that was interrupted";
        }
        recordStaging(staging, false);
    }
}

// Finds leftovers by name in the destination's folder, and so also those the record does not list.
// A folder that cannot be removed is logged and the loop goes on, so it does not stop the export
// that called this.
void ExportArchiveService::removeStaleStaging(const QString& parent) const
{
    const QDir dir(parent);
    // Links are left out, so a link that merely bears the prefix is not treated as a staging
    // folder.
    const QStringList names = dir.entryList({kStagingPrefix + QLatin1Char('*')},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isStaleStaging(dir.filePath(name)))
            continue;
        putBackInterruptedPackage(dir.filePath(name), parent);
        try {
            fileOps_.removeTree(dir.filePath(name));
            recordStaging(dir.filePath(name), false);
        } catch (const std::exception& error) {
            qCWarning(lcExportArchiveService).noquote()
                << "A leftover staging folder could not be removed:" << privatePayload(archiveErrorDescription(error));
        }
    }
}

void ExportArchiveService::putBackInterruptedPackage(const QString& staging, const QString& parent) const
{
    // An export killed between its two renames left the old package as
    // "previous" and the new, complete one beside it, and no package under
    // its name: the new one takes the name before the folder goes.
    const QString previous = staging + QStringLiteral("/previous");
    // exportArchive makes "previous" only after writePackage has returned, so its presence shows
    // that the new package beside it is complete. Without it no old package was set aside and
    // there is nothing to put back.
    if (!FileOps::exists(previous))
        return;
    QStringList names;
    try {
        names = fileOps_.list(staging);
    } catch (const FileError&) {
        return;
    }
    for (const QString& name : std::as_const(names)) {
        // Skips the owner file and the old package; what carries the extension is the new package,
        // which still has the name the user chose.
        if (name == QLatin1String("previous") || QFileInfo(name).suffix() != QLatin1String(kExtension))
            continue;
        const auto target = Files::childPath(parent, name);
        // With a package under that name the second rename had been done, or another one has been
        // put there since; it is not overwritten.
        if (!target || FileOps::exists(*target))
            return;
        try {
            fileOps_.move(staging + QLatin1Char('/') + name, *target);
        } catch (const FileError&) {
            try {
                // Falls back to the old package, so that the name is not left empty when the new
                // one cannot be moved.
                fileOps_.move(previous, *target);
            } catch (const FileError&) {
            }
        }
        qCWarning(lcExportArchiveService).noquote()
            << "Put back a package an interrupted export had set aside:" << name;
        return;
    }
}

// Throws unless the folder's volume has room for the given bytes plus the spare amount from the
// limits.
void ExportArchiveService::requireSpace(const QString& folder, qint64 bytes) const
{
    // Keeps the sum from overflowing: with spareBytes at 100, any size above the maximum less 100
    // asks for the maximum itself, which then fails as too little space instead of wrapping to a
    // negative number that would pass.
    const qint64 needed = bytes > std::numeric_limits<qint64>::max() - limits_.spareBytes
                              ? std::numeric_limits<qint64>::max()
                              : bytes + limits_.spareBytes;
    const qint64 available = fileOps_.availableBytes(folder);
    if (available < needed)
        throw ExportError::notEnoughSpace(needed, available);
}

// Fills the package folder, which exportArchive has already made, and returns the session count
// for its log line. The manifest is written after the copies because it states the number of texts
// and the size of the database copy. The provider is asked again at each step, so a database
// closed in between ends the export with an error.
qint64 ExportArchiveService::writePackage(const QString& package, const QString& dataFolder) const
{
    {
        const auto database = dbPoolProvider_();
        if (!database)
            throw DatabaseError(SQLITE_CANTOPEN, SQLITE_CANTOPEN, QStringLiteral("The history database is not open"));
        // The copy is as large as the live database; known before a byte
        // is written, so a full disk refuses at once.
        const qint64 bytes = database->read([](Connection& c) {
            const auto pages = c.fetchValue(QStringLiteral("PRAGMA page_count"));
            const auto size = c.fetchValue(QStringLiteral("PRAGMA page_size"));
            // For example, 2,000 pages of 4,096 bytes make 8,192,000 bytes. A value that cannot be
            // read counts as 0, and then only the spare amount is required.
            return (pages ? pages->toInteger() : 0) * (size ? size->toInteger() : 0);
        });
        requireSpace(package, bytes);
    }
    const QString databaseCopy = package + QLatin1Char('/') + kDatabaseEntry;
    copyDatabase(databaseCopy);
    QStringList learnFiles;
    copyLearnFiles(dataFolder, package, learnFiles);
    bool entryByEntry = false;
    QStringList textFiles;
    const qint64 customTextCount = copyCustomTexts(dataFolder, package, entryByEntry, textFiles);

    const auto database = dbPoolProvider_();
    if (!database)
        throw DatabaseError(SQLITE_CANTOPEN, SQLITE_CANTOPEN, QStringLiteral("The history database is not open"));
    Manifest manifest;
    manifest.format = QLatin1String(kFormat);
    manifest.appVersion =
        BundleInfo::text(BundleInfo::main(), "CFBundleShortVersionString").value_or(QStringLiteral("?"));
    manifest.exportedAt = clock_.nowDate();
    manifest.sessionCount = database->read([](Connection& c) {
        const auto value = c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions"));
        return value ? value->toInteger() : qint64{0};
    });
    manifest.schemaVersion = kSchemaVersion;
    manifest.customTextCount = customTextCount;
    // Measured once copyDatabase has returned and its connection is closed, so the size is that of
    // the finished file.
    manifest.databaseBytes = fileOps_.entryInfo(databaseCopy).size;
    fileOps_.writeFile(package + QLatin1Char('/') + kManifestEntry,
                       QJsonDocument(manifest.toJson()).toJson(QJsonDocument::Indented));

    // Last, because it needs the manifest and the lists the copy steps filled.
    checkRestoreLimits(package, learnFiles, entryByEntry, textFiles);
    return manifest.sessionCount;
}

// Copies through the database's own backup and not as a file, so the result is consistent and
// holds what is still in the write-ahead log.
void ExportArchiveService::copyDatabase(const QString& path) const
{
    const auto database = dbPoolProvider_();
    if (!database)
        throw DatabaseError(SQLITE_CANTOPEN, SQLITE_CANTOPEN, QStringLiteral("The history database is not open"));
    ConnectionConfiguration configuration;
    configuration.prepare = [](Connection& c) { c.execute(QStringLiteral("PRAGMA journal_mode = DELETE")); };
    Connection destination(path, Connection::Mode::readWrite, configuration);
    database->backup(destination);
    // The copy took the source's header, which marks WAL: without this the
    // package's database would grow companions when it is next opened.
    const auto mode = destination.fetchValue(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!mode || mode->toText().toLower() != QLatin1String("delete"))
        throw DatabaseError(SQLITE_ERROR, SQLITE_ERROR,
                            QStringLiteral("The archive's database copy stayed in journal mode %1")
                                .arg(mode ? mode->toText() : QStringLiteral("(none)")));
}

// Best effort: a folder that cannot be listed yields no files, and a file that fails is logged and
// passed over. Only names whose copy succeeded go into `copied`, so checkRestoreLimits does not
// look for a file that is not there.
void ExportArchiveService::copyLearnFiles(const QString& dataFolder, const QString& package, QStringList& copied) const
{
    QStringList names;
    try {
        names = fileOps_.list(dataFolder);
    } catch (const FileError&) {
        return;
    }
    for (const QString& name : std::as_const(names)) {
        if (!isLearnFileName(name))
            continue;
        try {
            const QString source = childOrThrow(dataFolder, name);
            if (fileOps_.entryInfo(source).type != FileOps::EntryInfo::Type::regular)
                continue;
            fileOps_.copyFile(source, childOrThrow(package, name));
            copied.append(name);
        } catch (const std::exception& error) {
            // A missing learn file costs less than no backup at all.
            qCWarning(lcExportArchiveService).noquote() << "Learn progress file left out of the archive:" << name
                                                        << privatePayload(archiveErrorDescription(error));
        }
    }
}

// Returns the number of live texts copied. No readable index means 0 and no folder in the package;
// an index that does not decode means a copy of the whole folder, also with 0. Otherwise entries
// are taken one by one: of five, with one invalid id, one deleted and one without its text file,
// three minus the deleted one are counted, so the new index holds three and the result is 2.
qint64 ExportArchiveService::copyCustomTexts(const QString& dataFolder, const QString& package, bool& entryByEntry,
                                             QStringList& textFiles) const
{
    const QString library = dataFolder + QLatin1Char('/') + kCustomTextsEntry;
    const QString target = package + QLatin1Char('/') + kCustomTextsEntry;
    const auto bytes = Files::readCapped(library + QLatin1Char('/') + kIndexEntry, CustomTextStore::indexCap.bytes());
    if (!bytes)
        return 0;

    // Strict: one record that does not decode means the whole folder goes,
    // so a backup never silently drops a text.
    const auto decoded = CustomTextMerge::decodeArchivedIndex(*bytes, clock_);
    if (!decoded) {
        // Leaves `entryByEntry` false, so checkRestoreLimits does not hold the copied folder to
        // the limits for texts.
        fileOps_.copyTree(library, target);
        return 0;
    }

    entryByEntry = true;
    fileOps_.makeFolder(target);
    QList<CustomText> kept;
    qint64 count = 0;
    for (const CustomText& entry : *decoded) {
        // The id becomes part of file names below, so it has to be valid before any path is built
        // from it.
        if (!CustomTextStore::isValidTextId(entry.id))
            continue;
        if (entry.isDeleted()) {
            // A deletion has no text to copy, but its entry stays in the index so that the archive
            // still carries it; it does not count as a text.
            kept.append(entry);
            continue;
        }
        const QString cleaned = entry.id + QStringLiteral(".txt");
        const QString cleanedSource = childOrThrow(library, cleaned);
        // Without its text the entry is left out of the new index too, so the index names no text
        // the package lacks. The raw file below is optional and its absence drops nothing.
        if (!FileOps::exists(cleanedSource))
            continue;
        fileOps_.copyFile(cleanedSource, childOrThrow(target, cleaned));
        textFiles.append(cleaned);
        const QString raw = entry.id + QStringLiteral(".raw.txt");
        const QString rawSource = childOrThrow(library, raw);
        if (FileOps::exists(rawSource)) {
            fileOps_.copyFile(rawSource, childOrThrow(target, raw));
            textFiles.append(raw);
        }
        kept.append(entry);
        ++count;
    }
    QByteArray index;
    try {
        index = CustomTextStore::encodeIndex(kept);
    } catch (const json::EncodeError& error) {
        // Turned into a FileError that names the index, so an index that cannot be encoded ends
        // the export the way a failed write does.
        throw FileError(FileError::Operation::write, kIndexEntry, error.message);
    }
    fileOps_.writeFile(target + QLatin1Char('/') + kIndexEntry, index);
    return count;
}

// Holds the finished package to the limits a restore applies, so an archive that could not be
// restored is refused now, while the old package is still in place.
void ExportArchiveService::checkRestoreLimits(const QString& package, const QStringList& learnFiles, bool entryByEntry,
                                              const QStringList& textFiles) const
{
    auto check = [&package](const QString& item, qint64 limit) {
        try {
            validateArchiveItem(item, package, limit);
        } catch (const ExportError& error) {
            // Keeps the reason but changes the kind of error: the user is exporting, and
            // "incompatible archive" would speak of a package being opened.
            throw ExportError::exceedsRestoreLimit(error.reason());
        }
    };
    check(package + QLatin1Char('/') + kManifestEntry, limits_.manifest);
    check(package + QLatin1Char('/') + kDatabaseEntry, limits_.database);
    for (const QString& name : learnFiles)
        check(package + QLatin1Char('/') + name, limits_.learnFile);
    if (!entryByEntry)
        return;
    const QString texts = package + QLatin1Char('/') + kCustomTextsEntry;
    check(texts + QLatin1Char('/') + kIndexEntry, limits_.customTextIndex);
    for (const QString& name : textFiles)
        check(texts + QLatin1Char('/') + name, limits_.customTextFile);
}

// Accepts an item only if it is a regular file, lies inside the package once links are resolved,
// and is no larger than the limit; a size equal to the limit passes.
void ExportArchiveService::validateArchiveItem(const QString& item, const QString& package, qint64 limit)
{
    const FileOps::EntryInfo info = FileOps::real().entryInfo(item);
    const QString name = QFileInfo(item).fileName();
    if (info.type != FileOps::EntryInfo::Type::regular) {
        throw ExportError::incompatibleArchive(localizedFormat(QStringLiteral("backup.error.reason.notRegularFile"),
                                                               QStringLiteral("%@ is not a regular file"), {name}));
    }
    const QString resolvedItem = QFileInfo(item).canonicalFilePath();
    const QString resolvedPackage = QFileInfo(package).canonicalFilePath();
    QString prefix = resolvedPackage;
    // The slash makes the comparison end at a whole folder name: without it "/a/pack-2/x" would
    // count as inside "/a/pack".
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    // canonicalFilePath gives an empty string for a path that does not exist, so an item that
    // cannot be resolved is refused here as well.
    if (resolvedItem.isEmpty() || resolvedPackage.isEmpty() || !resolvedItem.startsWith(prefix)) {
        throw ExportError::incompatibleArchive(localizedFormat(QStringLiteral("backup.error.reason.escapesPackage"),
                                                               QStringLiteral("%@ escapes the archive package"),
                                                               {name}));
    }
    if (info.size > limit) {
        throw ExportError::incompatibleArchive(localizedFormat(QStringLiteral("backup.error.reason.exceedsByteLimit"),
                                                               QStringLiteral("%@ exceeds %lld byte limit"),
                                                               {name, limit}));
    }
}

}  // namespace tavlo
