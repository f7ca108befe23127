/*
 * Opens the history database and ends up with a usable one unless even the in-memory open fails.
 * The constructor does it all in order: bring the files into place, open, check, recover if
 * needed, migrate, then queue the vacuum work. Each check reports an optional Failure whose
 * damaged flag decides whether the file is moved aside or left alone. Recovery goes from a fresh
 * file to a temporary one to memory, and the reasons gathered on the way form one incident text in
 * openingIncidentReason_ and the user defaults.
 */
#include "db/DatabaseManager.h"

#include "db/DatabaseError.h"
#include "db/DatabaseLog.h"
#include "db/DatabaseQueue.h"
#include "db/Row.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/PrivateFolder.h"
#include "settings/SettingDeclarations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <sqlite3.h>

TAVLO_LOGGING_CATEGORY(lcDatabaseManager, "com.tavlo.DatabaseManager")

namespace tavlo {

const QString DatabaseManager::kDatabaseFileName = QStringLiteral("tavlo.db");

namespace {

// Only these say the file itself is damaged. Anything else (a full disk, an
// I/O error, a lock, a read-only folder) leaves a healthy history in place.
bool isDamage(const std::exception& error)
{
    const auto* db = dynamic_cast<const DatabaseError*>(&error);
    return db && (db->resultCode() == SQLITE_NOTADB || db->resultCode() == SQLITE_CORRUPT);
}

// The pointer must hold an exception. Anything that is not a std::exception counts as no damage.
bool isDamage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isDamage(e);
    } catch (...) {
        return false;
    }
}

// The write-ahead log can hold committed changes that the main file lacks, so it has to stay with
// its database.
const QString kCompanions[] = {QStringLiteral("-wal"), QStringLiteral("-shm")};

}  // namespace

namespace {
// The shared manager once made, and a stop asked for before that.
std::atomic<DatabaseManager*> gSharedManager{nullptr};
std::atomic<bool> gStopSharedChecks{false};
}  // namespace

DatabaseManager& DatabaseManager::shared()
{
    // Never released: stores may reach the database until the process ends.
    static DatabaseManager* instance = [] {
        // Other threads calling shared() wait here until the constructor is done, migrations
        // included. If it throws, the static stays unset and the next call tries again.
        auto* manager = new DatabaseManager();
        gSharedManager.store(manager);
        if (gStopSharedChecks.load())
            manager->stopIntegrityCheck();
        return manager;
    }();
    return *instance;
}

void DatabaseManager::stopSharedIntegrityCheck()
{
    // Never waits for an opening in progress: the flag reaches a manager
    // still being made (each side stores, then loads, so one sees the other).
    gStopSharedChecks.store(true);
    if (DatabaseManager* manager = gSharedManager.load())
        manager->stopIntegrityCheck();
}

// Making the provider opens nothing; calling it does, if the shared manager does not exist yet.
DatabaseProvider DatabaseManager::provider()
{
    return [] { return shared().dbPool(); };
}

QString DatabaseManager::databaseFolder()
{
    return AppPaths::dataDirOrTemporary();
}

QString DatabaseManager::databaseURL()
{
    return databaseFolder() + QLatin1Char('/') + kDatabaseFileName;
}

// Names a new file for this run, tavlo_fallback_ plus a random UUID, so it cannot meet the file of
// another run. An empty argument means the application's private temporary folder. When no private
// folder can be had the result is nullopt, and the caller goes on to memory.
std::optional<QString> DatabaseManager::fallbackDatabasePath(const QString& temporaryFolder)
{
    std::optional<QString> folder = temporaryFolder;
    if (temporaryFolder.isEmpty()) {
        folder = AppPaths::privateTempDir();
    } else if (const std::optional<QString> why = PrivateFolder::make(temporaryFolder)) {
        qCWarning(lcDatabaseManager).noquote() << "Not using" << privatePayload(temporaryFolder) << ":" << *why;
        folder.reset();
    }
    if (!folder)
        return std::nullopt;
    return *folder + QStringLiteral("/tavlo_fallback_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".db");
}

// WAL lets readers go on while a writer is at work. An in-memory database keeps its own journal
// mode and ignores the request.
ConnectionConfiguration DatabaseManager::configuration()
{
    ConnectionConfiguration configuration;
    configuration.prepare = [](Connection& c) { c.execute(QStringLiteral("PRAGMA journal_mode = WAL")); };
    return configuration;
}

DatabaseManager::DatabaseManager() : DatabaseManager(Dependencies{}) {}

// Each dependency left empty gets its real counterpart, so a caller can replace a single one and
// keep the rest.
DatabaseManager::DatabaseManager(Dependencies d)
    : folder_(d.folder.isEmpty() ? databaseFolder() : d.folder),
      databasePath_(folder_ + QLatin1Char('/') + kDatabaseFileName),
      temporaryFolder_(d.temporaryFolder),
      defaults_(d.defaults ? d.defaults : &Setting::standardStore()),
      clock_(d.clock ? d.clock : &Clock::system()),
      executor_(std::move(d.executor)),
      opener_(std::move(d.opener)),
      moveFile_(std::move(d.moveFile)),
      health_(d.health)
{
    // Maintenance waits behind every other queued database job.
    if (!executor_)
        executor_ = onPool(DatabaseQueue::pool(), QueueOrder::back);
    if (!opener_.openPool)
        opener_.openPool = [](const QString& path) -> std::shared_ptr<DatabaseWriter> {
            return std::make_shared<DatabasePool>(path, configuration());
        };
    if (!opener_.openInMemory)
        opener_.openInMemory = []() -> std::shared_ptr<DatabaseWriter> {
            return std::make_shared<InMemoryDatabase>(configuration());
        };
    if (!moveFile_)
        moveFile_ = [](const QString& from, const QString& to, QString* error) {
            QFile file(from);
            // QFile::rename refuses to replace an existing target, so a move cannot overwrite a
            // file already there.
            if (file.rename(to))
                return true;
            if (error)
                *error = file.errorString();
            return false;
        };

    // A real problem with the folder shows up as an open failure below.
    QDir().mkpath(folder_);

    // Both steps come before the size is read and the first open, so what they leave at the
    // canonical path is what gets measured and opened.
    reuniteSeparatedCompanions(databasePath_);
    recoverOrphanedDatabase(databasePath_);

    // Stays empty for a database that does not exist yet. It is the size of the main file alone;
    // the log beside it is not counted.
    std::optional<qint64> size;
    const QFileInfo file(databasePath_);
    if (file.exists())
        size = file.size();

    std::optional<Failure> failure;
    std::shared_ptr<DatabaseWriter> pool;
    try {
        pool = openCanonicalPool();
    } catch (const std::exception& e) {
        failure = Failure{localizedFormat(QStringLiteral("alert.dbIncident.reason.openFailed"),
                                          QStringLiteral("open failed: %@"), {errorDescription(e)}),
                          isDamage(e)};
    }

    if (pool) {
        // Skips the column-type probe along with quick_check. A file of exactly the limit is still
        // checked, and so is a newly created one.
        if (size && *size > kColdCheckSizeLimit) {
            qCInfo(lcDatabaseManager,
                   "Skipping cold-launch quick_check for large DB (%lld bytes); weekly integrity_check still active",
                   static_cast<long long>(*size));
        } else {
            failure = coldLaunchFailure(*pool);
            if (failure)
                pool.reset();  // closed before its files are moved aside
        }
    }

    // Either returns a database or throws, so dbPool_ is set from here on.
    if (failure)
        pool = recoverFromFailure(*failure);

    dbPool_ = std::move(pool);
    if (dbPool_->isFileBacked())
        qCDebug(lcDatabaseManager).noquote() << "Database opened at" << privatePayload(databasePath_);

    // After a failed migration the file is not rewritten by a vacuum. The job holds its own
    // reference to the database and calls a static method, so it does not depend on this object
    // staying alive.
    if (runMigrations() && dbPool_->isFileBacked()) {
        std::shared_ptr<DatabaseWriter> database = dbPool_;
        executor_([database] { applyIncrementalAutoVacuum(*database); });
    }
}

DatabaseManager::~DatabaseManager()
{
    // The check under way ends at its next poll: the jobs' end waits for it.
    stopIntegrityCheck();
}

// Turns a null result from the opener into an exception, so callers have one kind of failure to
// handle. isDamage does not count this code as damage.
std::shared_ptr<DatabaseWriter> DatabaseManager::openPool(const QString& path)
{
    auto pool = opener_.openPool(path);
    if (!pool)
        throw DatabaseError(14, 14, QStringLiteral("unable to open database file"));
    return pool;
}

// Opens the database at its usual path, creating it only when no log or shared-memory file lies
// there alone. That refusal carries SQLITE_CANTOPEN, which is not damage, so at launch the
// leftover files stay in place and the run uses a fallback.
std::shared_ptr<DatabaseWriter> DatabaseManager::openCanonicalPool()
{
    if (QFileInfo::exists(databasePath_))
        return openPool(databasePath_);
    // SQLite would delete a WAL it finds beside the database it creates.
    for (const QString& suffix : kCompanions) {
        if (QFileInfo::exists(databasePath_ + suffix))
            throw DatabaseError(SQLITE_CANTOPEN, SQLITE_CANTOPEN,
                                QStringLiteral("%1 is present without its database").arg(kDatabaseFileName + suffix));
    }
    try {
        return openPool(databasePath_);
    } catch (...) {
        // What the failed open created holds nothing; an empty file left
        // behind would only be taken for an empty history next time.
        for (const QString& suffix : {QString(), kCompanions[0], kCompanions[1]})
            QFile::remove(databasePath_ + suffix);
        throw;
    }
}

// The structure is checked first; the column-type probe then reads a file already known to hold
// together.
std::optional<DatabaseManager::Failure> DatabaseManager::coldLaunchFailure(DatabaseWriter& pool)
{
    const ReadRunner read = [&pool](const DatabaseWriter::Body& body) { pool.read(body); };
    if (auto failure = quickCheckFailure(read))
        return failure;
    return columnTypeFailure(read);
}

// Tells a check that could not run from one that found something. If the read throws, the error
// code decides: a lock timeout leaves the file where it is, a SQLITE_CORRUPT condemns it. If the
// check runs and answers anything but "ok", the file counts as damaged.
std::optional<DatabaseManager::Failure> DatabaseManager::quickCheckFailure(const ReadRunner& read)
{
    QString quick;
    try {
        read([&quick](Connection& c) { quick = quickCheck(c); });
    } catch (const std::exception& e) {
        return Failure{localizedFormat(QStringLiteral("alert.dbIncident.reason.integrityProbeError"),
                                       QStringLiteral("integrity probe error: %@"), {errorDescription(e)}),
                       isDamage(e)};
    }
    if (quick != QLatin1String("ok"))
        return Failure{localizedFormat(QStringLiteral("alert.dbIncident.reason.integrityCheckFailed"),
                                       QStringLiteral("integrity check failed: %@"), {quick}),
                       true};
    return std::nullopt;
}

std::optional<DatabaseManager::Failure> DatabaseManager::columnTypeFailure(const ReadRunner& read)
{
    QuickCheckResult probe;
    try {
        read([&probe](Connection& c) { probe = probeColumnTypes(c); });
    } catch (...) {
        // A thrown error is put in the same form as one the probe reports itself, so the switch
        // below handles both.
        probe = QuickCheckResult::checkError(std::current_exception());
    }
    switch (probe.kind) {
    case QuickCheckResult::Kind::ok:
        return std::nullopt;
    case QuickCheckResult::Kind::checkError:
        return Failure{localizedFormat(QStringLiteral("alert.dbIncident.reason.columnTypeProbeError"),
                                       QStringLiteral("column-type probe error: %@"), {errorDescription(probe.error)}),
                       isDamage(probe.error)};
    case QuickCheckResult::Kind::failed:
        return Failure{localizedFormat(QStringLiteral("alert.dbIncident.reason.columnTypeProbeFailed"),
                                       QStringLiteral("column-type probe failed: %@"), {probe.message}),
                       true};
    }
    return std::nullopt;
}

// Finds a replacement database after a failed open or check. Only damage leads to quarantine and a
// fresh file at the usual path; every other failure goes straight to the temporary file. If that
// cannot be opened either, memory is the last step.
std::shared_ptr<DatabaseWriter> DatabaseManager::recoverFromFailure(const Failure& failure)
{
    if (!failure.damaged) {
        // The file may well be healthy: moving it aside would hide the whole
        // history behind a passing fault. It stays for the next launch.
        qCWarning(lcDatabaseManager).noquote()
            << "Database open failed; keeping the file in place:" << privatePayload(failure.reason);
        persistIncident(failure.reason, QString());
        openingIncidentReason_ = failure.reason;
    } else {
        qCWarning(lcDatabaseManager).noquote() << "Database health check failed:" << privatePayload(failure.reason);
        const QString quarantined = quarantine(databasePath_);
        persistIncident(failure.reason, quarantined);
        openingIncidentReason_ = failure.reason;
        reuniteSeparatedCompanions(databasePath_);

        // Reopening while the damaged file is still in place would carry on
        // with the damage.
        if (QFileInfo::exists(databasePath_)) {
            qCCritical(lcDatabaseManager).noquote()
                << "Quarantine left the database at the canonical path; not reopening it. Falling back to temp.";
        } else {
            try {
                auto fresh = openCanonicalPool();
                qCInfo(lcDatabaseManager).noquote() << "Reopened fresh database at canonical path after quarantine";
                // Not marked as a fallback: this file is at the usual path, so its sessions are
                // kept and the incident gets no note to the contrary.
                return fresh;
            } catch (const std::exception& e) {
                qCCritical(lcDatabaseManager).noquote()
                    << QStringLiteral("Fresh open failed after quarantine: %1. Falling back to temp.")
                           .arg(privatePayload(errorDescription(e)));
            }
        }
    }

    const QString notKept =
        localized(QStringLiteral("alert.dbIncident.notKept"), QStringLiteral("Sessions of this run will not be kept."));
    try {
        const std::optional<QString> path = fallbackDatabasePath(temporaryFolder_);
        // Thrown so that a missing folder takes the same way to memory as a failed open.
        if (!path)
            throw std::runtime_error("no private temporary folder");
        auto temporary = openPool(*path);
        // The mark tells this database from the real history, since a temporary file is
        // file-backed too.
        temporary->markAsFallback();
        amendOpeningIncident(notKept);
        return temporary;
    } catch (const std::exception& e) {
        qCCritical(lcDatabaseManager).noquote()
            << "Temporary database open failed:" << privatePayload(errorDescription(e));
    }

    qCCritical(lcDatabaseManager).noquote() << "All on-disk database opens failed — falling back to an in-memory "
                                               "database; data this session will not persist";
    // There is no fallback beyond memory: if even that fails, the error
    // reaches whoever first touched the manager.
    auto memory = opener_.openInMemory();
    memory->markAsFallback();
    amendOpeningIncident(notKept);
    return memory;
}

// The snapshot comes first because migrating changes the file in place; if it cannot be written,
// the migration still runs. A failed migration keeps the database in use, and the false result
// just holds back the vacuum job.
bool DatabaseManager::runMigrations()
{
    writePreMigrationSnapshot(makeMigrator(*clock_));
    const std::optional<Failure> failure = migrationFailure(*dbPool_, *clock_);
    if (!failure)
        return true;
    qCWarning(lcDatabaseManager).noquote() << "Database migration failed:" << privatePayload(failure->reason);
    // Every later save would fail against a partial schema: tell the user.
    amendOpeningIncident(failure->reason);
    return false;
}

// Static, with database and clock passed in, so openingFailure can try the migrations on a
// database that is not the manager's own.
std::optional<DatabaseManager::Failure> DatabaseManager::migrationFailure(DatabaseWriter& database, const Clock& clock)
{
    try {
        makeMigrator(clock).migrate(database);
        return std::nullopt;
    } catch (const std::exception& e) {
        return Failure{localizedFormat(QStringLiteral("alert.dbIncident.reason.migrationFailed"),
                                       QStringLiteral("migration failed: %@"), {errorDescription(e)}),
                       isDamage(e)};
    }
}

// Puts a database through what a launch would ask of it, whatever its size, and returns the first
// failure. It writes, since the migrations run on the database given. The schema is compared last
// because an older history may lack tables until it has been migrated.
std::optional<DatabaseManager::Failure> DatabaseManager::openingFailure(DatabaseWriter& database, const Clock& clock)
{
    const ReadRunner read = [&database](const DatabaseWriter::Body& body) { database.read(body); };
    if (auto failure = quickCheckFailure(read))
        return failure;
    if (auto failure = columnTypeFailure(read))
        return failure;
    if (auto failure = migrationFailure(database, clock))
        return failure;
    return schemaFailure(read);
}

namespace {

// Every table (with its columns) and index of a database, as "table t",
// "column t.c" and "index i"; SQLite's own are left out.
QSet<QString> schemaOf(Connection& c)
{
    QSet<QString> items;
    // The underscore is escaped because LIKE takes it for any character: unescaped, a table named
    // sqliteXnotes would be left out along with sqlite_sequence.
    const std::vector<Row> entries =
        c.fetchAll(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT "
                                  "LIKE 'sqlite\\_%' ESCAPE '\\'"));
    for (const Row& entry : entries) {
        const QString type = entry.text(QStringLiteral("type"));
        const QString name = entry.text(QStringLiteral("name"));
        items.insert(type + QLatin1Char(' ') + name);
        if (type != QLatin1String("table"))
            continue;
        // The table-valued form takes the name as a bound argument, so names with quotes or spaces
        // need no escaping.
        const std::vector<Row> columns = c.fetchAll(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name});
        for (const Row& column : columns)
            items.insert(QStringLiteral("column ") + name + QLatin1Char('.') + column.text(QStringLiteral("name")));
    }
    return items;
}

}  // namespace

// Looks for names that are absent and nothing else: extra tables, columns or indexes pass, and
// column types are not compared. A gap counts as damage.
std::optional<DatabaseManager::Failure> DatabaseManager::schemaFailure(const ReadRunner& read)
{
    // What the migrations build on an empty database, made once.
    static const QSet<QString> built = [] {
        // A fixed time will do, since only names are taken from this database.
        const ManualClock clock(0);
        InMemoryDatabase database{ConnectionConfiguration{}};
        makeMigrator(clock).migrate(database);
        return database.read([](Connection& c) { return schemaOf(c); });
    }();
    QStringList missing;
    try {
        read([&missing](Connection& c) {
            const QSet<QString> held = schemaOf(c);
            for (const QString& item : built) {
                if (!held.contains(item))
                    missing.append(item);
            }
        });
    } catch (const std::exception& e) {
        return Failure{QStringLiteral("schema probe error: ") + errorDescription(e), isDamage(e)};
    }
    if (missing.isEmpty())
        return std::nullopt;
    // A QSet has no stable order; sorting gives the same gap the same text each time, such as
    // "schema incomplete, no column t.c, index i".
    missing.sort();
    return Failure{QStringLiteral("schema incomplete, no ") + missing.join(QStringLiteral(", ")), true};
}

// Adds a line to the incident of this opening, or starts one if there is none yet. After "open
// failed: X" the fallback note makes the text "open failed: X", a newline, and "Sessions of this
// run will not be kept."
void DatabaseManager::amendOpeningIncident(const QString& note)
{
    if (!openingIncidentReason_) {
        persistIncident(note, QString());
        openingIncidentReason_ = note;
        return;
    }
    openingIncidentReason_ = *openingIncidentReason_ + QLatin1Char('\n') + note;
    // Rewrites the reason alone; persistIncident is not run again, so the quarantine path given to
    // it earlier is not replaced by an empty one.
    Setting::set(Setting::lastIncidentReason, *openingIncidentReason_, *defaults_);
}

// Copies the database beside itself before its schema changes. A new database has no sessions
// table and one that is up to date has nothing pending, so neither gets a copy. Errors end here
// with a warning and do not stop the launch.
void DatabaseManager::writePreMigrationSnapshot(const Migrator& migrator)
{
    if (!dbPool_->isFileBacked())
        return;
    const QString folder = QFileInfo(databasePath_).absolutePath();
    const QString name = kDatabaseFileName + QStringLiteral(".pre-migration-") + snapshotTimestamp();
    const QString path = folder + QLatin1Char('/') + name;
    bool started = false;
    try {
        const bool due = dbPool_->read([&migrator](Connection& c) {
            return c.tableExists(QStringLiteral("sessions")) && migrator.hasPendingMigrations(c);
        });
        if (!due)
            return;
        // Set only if no file has this name yet, so the cleanup after a failure cannot delete an
        // older snapshot.
        started = !QFileInfo::exists(path);
        {
            // The inner scope closes the copy before the snapshots are pruned.
            Connection snapshot(path, Connection::Mode::readWrite, ConnectionConfiguration{});
            dbPool_->backup(snapshot);
        }
        qCInfo(lcDatabaseManager).noquote() << "Pre-migration snapshot written:" << name;
        prunePreMigrationSnapshots(folder, 2);
    } catch (const std::exception& e) {
        qCWarning(lcDatabaseManager).noquote()
            << "Pre-migration snapshot skipped:" << privatePayload(errorDescription(e));
        // A half-written copy would count as the newest snapshot and push a
        // good one out at the next pruning.
        if (started) {
            for (const QString& suffix : {QString(), QStringLiteral("-journal"), kCompanions[0], kCompanions[1]})
                QFile::remove(path + suffix);
        }
    }
}

// Brings an older file to incremental auto-vacuum, once: a file reading 0 is rewritten, reads 2 at
// the next launch and is then left alone. A failure is just logged, and the next successful launch
// tries again.
void DatabaseManager::applyIncrementalAutoVacuum(DatabaseWriter& database)
{
    try {
        const auto mode = database.read([](Connection& c) {
            // The pragma answers from what the connection last read of the
            // file header; reading the schema first makes that current.
            c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            const auto value = c.fetchValue(QStringLiteral("PRAGMA auto_vacuum"));
            return value ? value->toInteger() : 0;
        });
        if (mode == 2)
            return;
        database.writeWithoutTransaction([](Connection& c) {
            c.execute(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
            c.execute(QStringLiteral("VACUUM"));
        });
        qCInfo(lcDatabaseManager).noquote() << "auto_vacuum=INCREMENTAL applied + VACUUM completed";
    } catch (const std::exception& e) {
        qCWarning(lcDatabaseManager).noquote() << "auto_vacuum/VACUUM failed:" << privatePayload(errorDescription(e));
    }
}

// Looked up at the call and not in the constructor, which may run on the database queue: the
// shared DatabaseHealth must first be used on the GUI thread.
DatabaseHealth& DatabaseManager::health() const
{
    return health_ ? *health_ : DatabaseHealth::shared();
}

}  // namespace tavlo
