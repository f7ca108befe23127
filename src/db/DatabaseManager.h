#pragma once

#include "db/DatabaseHealth.h"
#include "db/DatabasePool.h"
#include "db/Migrator.h"
#include "platform/Background.h"
#include "platform/Jobs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class Clock;
class UserDefaults;

// The process's one handle on the history database. Creating it opens the
// database and runs the whole opening sequence: recovery of an interrupted
// restore, the cold-launch checks with quarantine and the fallbacks (fresh
// file, temporary file, memory), the pre-migration snapshot, the migrations
// and, in the background, the one-time compaction. `dbPool` never changes
// afterwards.
class DatabaseManager {
public:
    // Result of the column-type probe.
    struct QuickCheckResult {
        enum class Kind { ok, failed, checkError };
        Kind kind = Kind::ok;
        QString message;           // failed
        std::exception_ptr error;  // checkError

        static QuickCheckResult ok() { return {}; }
        static QuickCheckResult failed(const QString& message) { return {Kind::failed, message, {}}; }
        static QuickCheckResult checkError(std::exception_ptr error) { return {Kind::checkError, {}, error}; }
    };

    using Executor = WorkRunner;
    struct Opener {
        std::function<std::shared_ptr<DatabaseWriter>(const QString& path)> openPool;
        std::function<std::shared_ptr<DatabaseWriter>()> openInMemory;
    };
    // Renames a file; false (and `error` filled) when it could not.
    using MoveFile = std::function<bool(const QString& from, const QString& to, QString* error)>;

    // What the shared instance takes from the process; tests replace parts.
    struct Dependencies {
        QString folder;                    // empty: databaseFolder()
        QString temporaryFolder;           // empty: AppPaths::privateTempDir()
        UserDefaults* defaults = nullptr;  // empty: Setting::standardStore()
        const Clock* clock = nullptr;      // empty: Clock::system()
        Executor executor;                 // background work; empty: the database queue
        Opener opener;                     // empty members: DatabasePool / InMemoryDatabase
        MoveFile moveFile;                 // empty: QFile::rename
        DatabaseHealth* health = nullptr;  // empty: DatabaseHealth::shared()
    };

    static constexpr qint64 kColdCheckSizeLimit = 50'000'000;
    static constexpr double kWeeklyCheckInterval = 604'800;
    static const QString kDatabaseFileName;  // "tavlo.db"

    // Created on first use (a concurrent first use waits), never released.
    static DatabaseManager& shared();
    // What the stores hold as `dbProvider`: the shared manager's dbPool.
    static DatabaseProvider provider();

    DatabaseManager();
    explicit DatabaseManager(Dependencies dependencies);
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    const std::shared_ptr<DatabaseWriter>& dbPool() const { return dbPool_; }
    // This manager's database file (databaseURL() for the shared one).
    const QString& databasePath() const { return databasePath_; }

    // The standard database folder and file: Application Support's "Tavlo",
    // or the private temporary folder when that cannot be resolved
    // (AppPaths::dataDirOrTemporary).
    static QString databaseFolder();
    static QString databaseURL();
    // A new temporary database path on every call, in `temporaryFolder` (none:
    // AppPaths::privateTempDir()) once it is made a folder of this user
    // alone; none when it cannot be.
    static std::optional<QString> fallbackDatabasePath(const QString& temporaryFolder = {});
    // Every connection: foreign keys, busy timeout, "PRAGMA journal_mode = WAL".
    static ConnectionConfiguration configuration();

    // Schema and migrations.
    static Migrator makeMigrator(const Clock& clock);
    // "yyyy-MM-dd-HHmmss", local time.
    QString snapshotTimestamp() const;
    void writePreMigrationSnapshot(const Migrator& migrator);
    static void applyIncrementalAutoVacuum(DatabaseWriter& database);

    // Health checks and recovery.
    static QString quickCheck(Connection& connection);
    static QuickCheckResult probeColumnTypes(Connection& connection);
    QString quarantine(const QString& databasePath);
    // Puts back companions that an interrupted move left apart from their
    // database, so nothing opens a database without its WAL (see the .cpp).
    void reuniteSeparatedCompanions(const QString& databasePath);
    // `justMade` (a file name) is never pruned: it holds the newest data.
    static void pruneQuarantinedCopies(const QString& folder, int keep, const QString& justMade = {});
    static void prunePreMigrationSnapshots(const QString& folder, int keep);
    // Keeps the `keep` newest "tavlo.db.before-restore-" copies (by
    // modification date, an unreadable one the distant past) and removes
    // the others with their companions.
    static void pruneRestoreSafetyCopies(const QString& folder, int keep);
    void persistIncident(const QString& reason, const QString& path);
    std::optional<DatabaseHealth::Incident> loadUnacknowledgedIncident() const;
    void recoverOrphanedDatabase(const QString& databasePath);
    // Runs on the executor; issues reach health() on its thread while this
    // manager lives.
    void scheduleWeeklyIntegrityCheck();
    // GUI-thread step of the weekly check: publishes its incident.
    void reportIntegrityIssues(const QDateTime& date, const QStringList& rows);
    // Any thread: a running check ends at its next progress poll, a queued
    // one ends before it reads, and none starts after. A stopped check
    // records no pass, so a later launch runs it again. Quitting calls it.
    void stopIntegrityCheck();
    // The same on the shared manager when it exists (it never waits for
    // the opening); one made afterwards starts stopped.
    static void stopSharedIntegrityCheck();

    // Why an opening failed, and whether the file itself is damaged (only
    // damage moves it aside; a full disk or an I/O error does not).
    struct Failure {
        QString reason;
        bool damaged = false;
    };
    // Runs one read on the database being judged.
    using ReadRunner = std::function<void(const DatabaseWriter::Body&)>;
    // The cold launch's two checks, each in one read: PRAGMA quick_check,
    // then the column-type probe. None when the launch would go on with the
    // file; a failure keeps the launch off it (damage sets it aside). A
    // restore judges a package's database by them too.
    static std::optional<Failure> quickCheckFailure(const ReadRunner& read);
    static std::optional<Failure> columnTypeFailure(const ReadRunner& read);
    // The launch's migrations on `database`; none when every one is applied
    // (or was already), else why the launch would run on a partial schema.
    static std::optional<Failure> migrationFailure(DatabaseWriter& database, const Clock& clock);
    // What the migrations build (each table, column and index) that the
    // database lacks, though its record says they ran: none when it holds
    // all. The launch trusts the record; a restore checks it and logs the
    // reason, which is not shown (so not localized).
    static std::optional<Failure> schemaFailure(const ReadRunner& read);
    // Opens `database` as a launch would and more strictly: the two checks,
    // the migrations, then the schema they promise. None when the next
    // launch can open it and write to it (a restore installs only such).
    static std::optional<Failure> openingFailure(DatabaseWriter& database, const Clock& clock);

private:
    std::shared_ptr<DatabaseWriter> openPool(const QString& path);
    std::shared_ptr<DatabaseWriter> openCanonicalPool();
    static std::optional<Failure> coldLaunchFailure(DatabaseWriter& pool);
    std::shared_ptr<DatabaseWriter> recoverFromFailure(const Failure& failure);
    // Moves a database and its companions from one base path to another,
    // companions first and the main file last; a failed move puts back what
    // already moved. True when the main file moved.
    bool moveDatabaseFiles(const QString& from, const QString& to, const QString& movedLog, const QString& failedLog);
    bool moveFile(const QString& from, const QString& to, QString* error) const;
    bool runMigrations();
    // Adds a note to the incident persisted during this opening, or persists
    // one when there is none yet.
    void amendOpeningIncident(const QString& note);
    DatabaseHealth& health() const;

    QString folder_;
    QString databasePath_;
    QString temporaryFolder_;
    UserDefaults* defaults_;
    const Clock* clock_;
    Executor executor_;
    Opener opener_;
    MoveFile moveFile_;
    DatabaseHealth* health_;
    std::optional<QString> openingIncidentReason_;
    std::shared_ptr<DatabaseWriter> dbPool_;
    // Set once for the rest of the process (any thread, also while the
    // manager is still being opened): a check polls it and stops.
    std::shared_ptr<std::atomic<bool>> stopChecks_ = std::make_shared<std::atomic<bool>>(false);
    // Last, so it goes first: the weekly check.
    Jobs jobs_;
};

}  // namespace tavlo
