// Health checks, quarantine, pruning, incidents, orphan recovery and the
// weekly integrity check of the database manager.
#include "db/DatabaseError.h"
#include "db/DatabaseLog.h"
#include "db/DatabaseManager.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/SettingDeclarations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace tavlo {

namespace {

const char* const kCompanionSuffixes[] = {"", "-wal", "-shm"};

bool isCompanion(const QString& name)
{
    return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
}

// The folder's regular files (hidden ones skipped) whose names start with
// `prefix`, companions left out, in listing order (by name). A folder or a
// link of that name is never a copy: it could not be opened as the
// database, and pruning could not remove it.
QFileInfoList keptCopies(const QString& folder, const QString& prefix)
{
    QFileInfoList result;
    const QDir dir(folder);
    if (!dir.exists())
        return result;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.fileName().startsWith(prefix) && !isCompanion(entry.fileName()))
            result.append(entry);
    return result;
}

// A missing date counts as the distant past.
qint64 modificationKey(const QFileInfo& info)
{
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// The kept copy the orphan recovery promotes: the newest "<db>.before-restore-"
// copy; among equal dates the first in the listing.
std::optional<QFileInfo> newestRestoreCopy(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    const QFileInfoList candidates =
        keptCopies(database.path(), database.fileName() + QStringLiteral(".before-restore-"));
    if (candidates.isEmpty())
        return std::nullopt;
    const QFileInfo* newest = &candidates.first();
    for (const QFileInfo& candidate : candidates)
        if (modificationKey(candidate) > modificationKey(*newest))
            newest = &candidate;
    return *newest;
}

bool hasDatabaseHeader(const QString& path)
{
    static const QByteArray magic("SQLite format 3\0", 16);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(magic.size()) == magic;
}

template <typename Key>
void pruneByKey(QFileInfoList candidates, int keep, Key key)
{
    if (candidates.size() <= keep)
        return;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&key](const QFileInfo& a, const QFileInfo& b) { return key(a) > key(b); });
    for (qsizetype i = std::max(keep, 0); i < candidates.size(); ++i) {
        const QString path = candidates[i].filePath();
        for (const char* suffix : kCompanionSuffixes) {
            const QString target = path + QLatin1String(suffix);
            if (QFileInfo::exists(target))
                QFile::remove(target);
        }
    }
}

// Any finite number is a date (seconds since 1970), however far out: a row
// written in another unit is still the user's history, not damage.
bool isReadableDate(const SqlValue& value)
{
    switch (value.type()) {
    case SqlValue::Type::integer:
        return true;
    case SqlValue::Type::real:
        return std::isfinite(value.realValue());
    default:
        return DatabaseDate::fromValue(value).has_value();
    }
}

const QString kStatementProbe = QStringLiteral("SELECT id, date, wpm, accuracy, consistency, duration,\n       "
                                               "targetDuration, language, layoutId, wordSetId\nFROM sessions LIMIT 1");

}  // namespace

QString DatabaseManager::snapshotTimestamp() const
{
    return fileTimestamp(*clock_);
}

QString DatabaseManager::quickCheck(Connection& connection)
{
    const auto first = connection.fetchValue(QStringLiteral("PRAGMA quick_check"));
    return first ? first->toText() : QStringLiteral("(empty)");
}

DatabaseManager::QuickCheckResult DatabaseManager::probeColumnTypes(Connection& connection)
{
    if (!connection.tableExists(QStringLiteral("sessions")))
        return QuickCheckResult::ok();
    const auto row = connection.fetchOne(kStatementProbe);
    if (!row)
        return QuickCheckResult::ok();

    // Looser than reading a session back: only a missing or NULL value fails,
    // and a date that is not a date; the rest converts as SQLite converts.
    static const char* const columns[] = {"id",       "date",           "wpm",      "accuracy", "consistency",
                                          "duration", "targetDuration", "language", "layoutId", "wordSetId"};
    try {
        for (const char* column : columns) {
            const QString name = QString::fromLatin1(column);
            const SqlValue* value = row->value(name);
            if (!value)
                throw RowDecodingError(name, QStringLiteral("no such column"));
            if (value->isNull())
                throw RowDecodingError(name, QStringLiteral("NULL value"));
            if (name == QLatin1String("date") && !isReadableDate(*value)) {
                throw RowDecodingError(
                    name, value->type() == SqlValue::Type::text
                              ? QStringLiteral("not a date: %1").arg(value->textValue())
                              : QStringLiteral("cannot read %1 as date").arg(SqlValue::typeName(value->type())));
            }
        }
    } catch (const RowDecodingError& e) {
        return QuickCheckResult::failed(QStringLiteral("column type mismatch: ") + e.description());
    }
    return QuickCheckResult::ok();
}

QString DatabaseManager::quarantine(const QString& databasePath)
{
    const QString stamp = snapshotTimestamp();
    const QFileInfo info(databasePath);
    const QString target =
        info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".db.corrupt-") + stamp;
    moveDatabaseFiles(databasePath, target, QStringLiteral("Quarantined %1 -> %2"),
                      QStringLiteral("Failed to quarantine %1:"));
    pruneQuarantinedCopies(info.path(), 2, QFileInfo(target).fileName());
    return target;
}

bool DatabaseManager::moveFile(const QString& from, const QString& to, QString* error) const
{
    return moveFile_(from, to, error);
}

bool DatabaseManager::moveDatabaseFiles(const QString& from, const QString& to, const QString& movedLog,
                                        const QString& failedLog)
{
    if (!QFileInfo::exists(from))
        return false;
    const auto move = [&](const QString& suffix) {
        const QString source = from + suffix;
        const QString destination = to + suffix;
        QString error;
        if (moveFile(source, destination, &error)) {
            if (!movedLog.isEmpty())
                qCInfo(lcDatabaseManager).noquote()
                    << movedLog.arg(QFileInfo(source).fileName(), QFileInfo(destination).fileName());
            return true;
        }
        qCWarning(lcDatabaseManager).noquote() << failedLog.arg(QFileInfo(source).fileName()) << privatePayload(error);
        return false;
    };
    // Companions first, the main file last: a stop between two moves then
    // leaves the database beside its WAL, or whole at its new place. A WAL
    // without its database is deleted by the next SQLite that creates one.
    QStringList moved;
    bool ok = true;
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(from + suffix))
            continue;
        if (!move(suffix)) {
            ok = false;
            break;
        }
        moved.prepend(suffix);
    }
    if (ok && move(QString()))
        return true;
    for (const QString& suffix : moved) {
        QString error;
        if (!moveFile(to + suffix, from + suffix, &error))
            qCCritical(lcDatabaseManager).noquote()
                << QStringLiteral("Could not put %1 back:").arg(QFileInfo(to + suffix).fileName())
                << privatePayload(error);
    }
    return false;
}

void DatabaseManager::pruneQuarantinedCopies(const QString& folder, int keep, const QString& justMade)
{
    QFileInfoList candidates = keptCopies(folder, kDatabaseFileName + QStringLiteral(".corrupt-"));
    candidates.removeIf([&justMade](const QFileInfo& info) { return info.fileName() == justMade; });
    // A size that cannot be read counts as 0 (QFileInfo reports 0).
    pruneByKey(candidates, keep, [](const QFileInfo& info) { return info.size(); });
}

void DatabaseManager::prunePreMigrationSnapshots(const QString& folder, int keep)
{
    // A copy that is not a database (a snapshot cut short) never outranks
    // one that is, however new it is.
    pruneByKey(
        keptCopies(folder, kDatabaseFileName + QStringLiteral(".pre-migration-")), keep,
        [](const QFileInfo& info) { return std::pair(hasDatabaseHeader(info.filePath()), modificationKey(info)); });
}

void DatabaseManager::pruneRestoreSafetyCopies(const QString& folder, int keep)
{
    pruneByKey(keptCopies(folder, kDatabaseFileName + QStringLiteral(".before-restore-")), keep, modificationKey);
}

void DatabaseManager::persistIncident(const QString& reason, const QString& path)
{
    Setting::set(Setting::lastIncidentDate, clock_->nowDate(), *defaults_);
    Setting::set(Setting::lastIncidentReason, reason, *defaults_);
    Setting::set(Setting::lastIncidentPath, path, *defaults_);
    Setting::set(Setting::lastIncidentAcknowledged, false, *defaults_);
    DiagnosticRecorder::record(QStringLiteral("db"), QStringLiteral("incident"), {{QStringLiteral("reason"), reason}});
}

std::optional<DatabaseHealth::Incident> DatabaseManager::loadUnacknowledgedIncident() const
{
    if (Setting::value(Setting::lastIncidentAcknowledged, *defaults_))
        return std::nullopt;
    const auto date = Setting::value(Setting::lastIncidentDate, *defaults_, *clock_);
    const auto reason = Setting::stored(Setting::lastIncidentReason, *defaults_);
    const auto path = Setting::stored(Setting::lastIncidentPath, *defaults_);
    if (!date || !reason || !path)
        return std::nullopt;
    return DatabaseHealth::Incident{*date, *reason, *path};
}

void DatabaseManager::recoverOrphanedDatabase(const QString& databasePath)
{
    if (QFileInfo::exists(databasePath))
        return;
    const auto newest = newestRestoreCopy(databasePath);
    if (!newest)
        return;

    const bool promoted = moveDatabaseFiles(newest->filePath(), databasePath, QString(),
                                            QStringLiteral("Orphan recovery: failed to promote %1:"));
    if (!promoted)
        return;
    qCCritical(lcDatabaseManager).noquote()
        << QStringLiteral("Recovered orphaned database from %1 — a restore was likely interrupted before completing")
               .arg(newest->fileName());
    persistIncident(
        localized(QStringLiteral("alert.dbIncident.restoreInterrupted"),
                  QStringLiteral("A backup restore didn't finish — your previous data was recovered automatically.")),
        QFileInfo(databasePath).absolutePath());
}

void DatabaseManager::reuniteSeparatedCompanions(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    const QDir folder = database.dir();
    const auto reunite = [this](const QString& from, const QString& to) {
        QString error;
        if (moveFile(from, to, &error))
            qCWarning(lcDatabaseManager).noquote()
                << "Reunited" << QFileInfo(from).fileName() << "->" << QFileInfo(to).fileName();
        else
            qCCritical(lcDatabaseManager).noquote()
                << QStringLiteral("Could not move %1:").arg(QFileInfo(from).fileName()) << privatePayload(error);
    };

    if (database.exists()) {
        // A quarantine that stopped before its last move: the companions sit
        // under the quarantine name, the database is still here.
        for (const char* suffix : {"-wal", "-shm"}) {
            if (QFileInfo::exists(databasePath + QLatin1String(suffix)))
                continue;
            const QStringList names = folder.entryList(
                {database.fileName() + QStringLiteral(".corrupt-*") + QLatin1String(suffix)}, QDir::Files);
            for (const QString& name : names) {
                const QString path = folder.filePath(name);
                if (!QFileInfo::exists(path.chopped(4))) {
                    reunite(path, databasePath + QLatin1String(suffix));
                    break;
                }
            }
        }
        return;
    }

    // An orphan recovery that stopped before its last move: the companions
    // are here and their database is the copy it was promoting.
    const auto copy = newestRestoreCopy(databasePath);
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString stray = databasePath + QLatin1String(suffix);
        if (!QFileInfo::exists(stray))
            continue;
        if (copy && !QFileInfo::exists(copy->filePath() + QLatin1String(suffix))) {
            reunite(stray, copy->filePath() + QLatin1String(suffix));
        } else {
            // Nothing it belongs to for sure: kept aside, never deleted.
            const QString base = copy ? copy->filePath() : databasePath;
            reunite(stray, base + QStringLiteral(".stray-") + snapshotTimestamp() + QLatin1String(suffix));
        }
    }
}

namespace {

// How many virtual-machine instructions the check runs between two looks at
// its stop flag: a fraction of a millisecond.
constexpr int kStopPollInstructions = 1000;

int stopRequested(void* flag)
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

void publishIntegrityIssues(DatabaseHealth& health, const QDateTime& date, const QStringList& rows)
{
    const QString reason =
        localizedFormat(QStringLiteral("alert.dbIncident.reason.integrityCheck"), QStringLiteral("integrity_check: %@"),
                        {rows.mid(0, 3).join(QStringLiteral("; "))});
    health.setPendingIncident(DatabaseHealth::Incident{date, reason, QString()});
}

}  // namespace

void DatabaseManager::scheduleWeeklyIntegrityCheck()
{
    if (stopChecks_->load())
        return;
    const QDateTime now = clock_->nowDate();
    if (const auto last = Setting::value(Setting::lastFullIntegrityCheckAt, *defaults_, *clock_)) {
        // A date a little in the future (the clock set back) postpones the
        // check too; one far ahead reads as none.
        if (last->msecsTo(now) < static_cast<qint64>(kWeeklyCheckInterval * 1000))
            return;
    }
    std::shared_ptr<DatabaseWriter> database = dbPool_;
    UserDefaults* defaults = defaults_;
    DatabaseHealth* health = &this->health();
    std::shared_ptr<std::atomic<bool>> stop = stopChecks_;
    // The issues found, none when the check passed, could not run or was
    // stopped.
    auto check = [database, defaults, now, stop]() -> std::optional<QStringList> {
        if (stop->load())
            return std::nullopt;
        QStringList rows;
        try {
            rows = database->read([&stop](Connection& c) {
                // A big database takes seconds: a quit stops it at the next
                // poll instead of waiting for it.
                sqlite3* handle = c.database().getHandle();
                sqlite3_progress_handler(handle, kStopPollInstructions, &stopRequested, stop.get());
                const struct Unhook {
                    sqlite3* handle;
                    ~Unhook() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
                } unhook{handle};
                return c.fetchTexts(QStringLiteral("PRAGMA integrity_check"));
            });
        } catch (const std::exception& e) {
            if (stop->load()) {
                qCInfo(lcDatabaseManager).noquote() << "integrity_check stopped; it runs at a later launch";
                return std::nullopt;
            }
            qCWarning(lcDatabaseManager).noquote() << "integrity_check threw:" << privatePayload(errorDescription(e));
            return std::nullopt;
        }
        if (rows == QStringList{QStringLiteral("ok")}) {
            Setting::set(Setting::lastFullIntegrityCheckAt, now, *defaults);
            qCInfo(lcDatabaseManager).noquote() << "Full integrity_check passed";
            DiagnosticRecorder::record(QStringLiteral("db"), QStringLiteral("integrity"),
                                       {{QStringLiteral("result"), QStringLiteral("passed")}});
            return std::nullopt;
        }
        qCWarning(lcDatabaseManager).noquote()
            << "Full integrity_check reported issues:" << privatePayload(rows.join(QStringLiteral("; ")));
        DiagnosticRecorder::record(QStringLiteral("db"), QStringLiteral("integrity"),
                                   {{QStringLiteral("result"), QStringLiteral("issues")}});
        return rows;
    };
    jobs_.start(QStringLiteral("integrity check"), {.runner = JobRunner::of(executor_)}, std::move(check),
                [health, now](const std::optional<QStringList>& issues) {
                    if (issues)
                        publishIntegrityIssues(*health, now, *issues);
                });
}

void DatabaseManager::stopIntegrityCheck()
{
    stopChecks_->store(true);
}

void DatabaseManager::reportIntegrityIssues(const QDateTime& date, const QStringList& rows)
{
    publishIntegrityIssues(health(), date, rows);
}

}  // namespace tavlo
