#pragma once

#include "backup/ArchiveError.h"
#include "backup/ArchiveLimits.h"
#include "backup/FileOps.h"
#include "db/DatabaseWriter.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

namespace tavlo {

struct RestoreJournal;

// Writes and reads archive packages: a plain folder "<name>.tavloarchive"
// holding "tavlo.db" (journal mode DELETE, no companions), "manifest.json",
// the learn-progress files and "CustomTexts" (index and text files). Keeps
// no state of its own; every operation asks its providers anew. Operations
// run on the calling thread (never the GUI thread: they copy whole files)
// and one at a time in the process: each holds one lock for its whole run.
class ExportArchiveService final {
public:
    using ExportError = tavlo::ExportError;
    using FolderProvider = std::function<QString()>;

    static constexpr const char* kFormat = "tavloarchive/1";
    static constexpr const char* kExtension = "tavloarchive";
    static constexpr qint64 kSchemaVersion = 10;

    struct Manifest {
        QString format;
        QString appVersion;
        QDateTime exportedAt;
        qint64 sessionCount = 0;
        qint64 schemaVersion = 0;
        std::optional<qint64> customTextCount;
        // The size of "tavlo.db" as written; a package with a copy of
        // another size is incomplete. Older packages leave it out.
        std::optional<qint64> databaseBytes;

        // Throws json::EncodeError for an invalid date.
        QJsonObject toJson() const;
        // Requires the five keys with their kinds (a date with a zone),
        // takes customTextCount when present, ignores other keys. Throws
        // json::DecodeError.
        static Manifest fromJson(const QJsonObject& object);
        static Manifest fromJson(const QByteArray& bytes);
    };

    // What a restore could not bring back, for the user to read.
    struct RestoreOutcome {
        // The live files' new name in the data folder.
        QString safetyCopy;
        // Sessions in the installed database; none when it could not be read.
        std::optional<qint64> installedSessionCount;
        // Learn-progress file names, "CustomTexts" when the library was not
        // merged, and the ids and file names of texts that did not land.
        QStringList notRestored;
    };

    ExportArchiveService(DatabaseProvider dbPoolProvider, FolderProvider workingDirectory,
                         FileOps& fileOps = FileOps::real(), const Clock& clock = Clock::system(),
                         ArchiveLimits limits = {});

    // The app's one service: the shared database and its data folder.
    static ExportArchiveService& standard();

    const ArchiveLimits& limits() const { return limits_; }

    // Writes a package to `destination`, replacing one there only once the
    // new one is complete. Throws ExportError (a wrong extension; a package
    // the restore would refuse), FileError or DatabaseError; the
    // destination is then as it was.
    void exportArchive(const QString& destination) const;

    // Makes a package's contents the user's data: checks the package, stages
    // its database (checked), learn-progress files and merged custom texts,
    // marks the session sync to fetch its zone anew, then installs them all
    // by renames written down first in a `RestoreJournal` (the live database
    // goes aside as "tavlo.db.before-restore-<stamp>"), rolling back when one
    // fails. From the staging on, writes to the live database and
    // learn-progress saves stay suspended until the process ends: the
    // restored data takes effect at the next launch. Throws ExportError, FileError or DatabaseError with the data
    // folder as it was; nothing after the install fails it.
    RestoreOutcome restore(const QString& package) const;

    // The launch's first look at the data folder, before anything opens its
    // files: finishes or rolls back a restore a kill interrupted, and removes
    // what interrupted restores and exports of this data folder left behind.
    // Never throws.
    void cleanUpAtLaunch() const;

    // Opens the file read-only and immutable and requires PRAGMA quick_check
    // to answer "ok". Throws ExportError damagedArchive when the file is no
    // sound database, with the check's answer or SQLite's error in the log
    // only; DatabaseError when it cannot be opened for another reason.
    static void quickCheck(const QString& path);

    // Keeps the `keep` newest safety copies of earlier restores (database
    // copies with their companions, learn-progress folders); never throws.
    static void pruneSafetyCopies(const QString& folder, int keep);

    // "yyyy-MM-dd-HHmmss", local time, from the service's clock.
    QString timestamp() const;

    // Accepts `item` only when it is a regular file itself (a link is not
    // followed), lies inside `package` once links are resolved, and is at
    // most `limit` bytes. Throws FileError when it cannot be examined, else
    // ExportError incompatibleArchive with the reason.
    static void validateArchiveItem(const QString& item, const QString& package, qint64 limit);

private:
    // Held for the whole of every export and restore in the process.
    static std::mutex& operationLock();

    // Throws notEnoughSpace unless `bytes` and the spare fit in `folder`.
    void requireSpace(const QString& folder, qint64 bytes) const;
    // Returns the manifest's session count.
    qint64 writePackage(const QString& package, const QString& dataFolder) const;
    void copyDatabase(const QString& path) const;
    void copyLearnFiles(const QString& dataFolder, const QString& package, QStringList& copied) const;
    // The count of live texts exported one by one; fills the text file
    // names it copied.
    qint64 copyCustomTexts(const QString& dataFolder, const QString& package, bool& entryByEntry,
                           QStringList& textFiles) const;
    void checkRestoreLimits(const QString& package, const QStringList& learnFiles, bool entryByEntry,
                            const QStringList& textFiles) const;
    void removeStaleStaging(const QString& parent) const;
    // A staging folder no export works in any more: this process's exports
    // are not in it and the process named in it is gone, or it is a day old.
    bool isStaleStaging(const QString& staging) const;
    // Adds or drops a staging folder in the data folder's record.
    void recordStaging(const QString& staging, bool add) const;
    // The launch's part: every recorded staging folder no export works in.
    void removeRecordedStaging() const;
    void putBackInterruptedPackage(const QString& staging, const QString& parent) const;
    Manifest checkPackage(const QString& package) const;
    QString freeRestoreStamp(const QString& dataFolder) const;
    // Copies the package's history beside the live one and opens it as the
    // next launch would (opensAsTheLaunchDoes), then leaves out the
    // sessions past the limits; returns how many.
    qsizetype stageDatabase(const QString& source, const QString& staged) const;
    // The launch's opening on the staged history: its checks, its
    // migrations (an older history is brought up to this version here),
    // then every table, column and index they promise. Throws
    // ExportError::incompatibleArchive when the launch would fail on it.
    void opensAsTheLaunchDoes(const QString& staged) const;
    // Deletes from the staged history the sessions with a value past
    // SessionLimits, with one log line; returns how many. Throws the
    // database error.
    qsizetype leaveOutSessionsPastLimits(const QString& staged) const;
    // The package's learn files staged as "<name>.restore-tmp"; their moves
    // (the live ones into the safety folder first) go into the journal.
    void stageLearnFiles(const QString& package, const QString& dataFolder, const QString& stamp,
                         RestoreJournal& journal, QStringList& notRestored) const;
    // Every move of the journal made: the journal removed, the replaced
    // texts removed.
    void completeRestore(const RestoreJournal& journal, const QString& dataFolder) const;
    void removeQuietly(const QString& path) const;
    // The session sync's state file that makes its next boot fetch the whole
    // zone.
    static QString historyMarkerPath(const QString& dataFolder);
    // Leaves that mark; throws FileError (also when its folder leads out of
    // the data folder).
    void markHistoryRestored(const QString& dataFolder, const QString& stamp) const;
    // Moves a journal that cannot be used out of the launch's way, with a
    // log line saying why.
    void setAsideJournal(const QString& dataFolder, const QString& refusal) const;

    DatabaseProvider dbPoolProvider_;
    FolderProvider workingDirectory_;
    FileOps& fileOps_;
    const Clock& clock_;
    ArchiveLimits limits_;
};

}  // namespace tavlo
