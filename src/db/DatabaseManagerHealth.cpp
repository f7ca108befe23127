// Health checks, quarantine, pruning, incidents, orphan recovery and the
// weekly integrity check of the database manager.
#include "app/DiagnosticRecorder.h"
#include "db/DatabaseError.h"
#include "db/DatabaseLog.h"
#include "db/DatabaseManager.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <limits>

namespace tavlo {

const QString DatabaseManager::kIncidentDateKey = QStringLiteral("tavlo.db.lastIncidentDate");
const QString DatabaseManager::kIncidentReasonKey = QStringLiteral("tavlo.db.lastIncidentReason");
const QString DatabaseManager::kIncidentPathKey = QStringLiteral("tavlo.db.lastIncidentPath");
const QString DatabaseManager::kIncidentAcknowledgedKey = QStringLiteral("tavlo.db.lastIncidentAcknowledged");
const QString DatabaseManager::kLastFullCheckKey = QStringLiteral("tavlo.db.lastFullCheckAt");

namespace {

const char* const kCompanionSuffixes[] = {"", "-wal", "-shm"};

bool isCompanion(const QString& name)
{
    return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
}

// The folder's entries (hidden ones skipped) whose names start with
// `prefix`, companions left out, in listing order (by name).
QFileInfoList keptCopies(const QString& folder, const QString& prefix)
{
    QFileInfoList result;
    const QDir dir(folder);
    if (!dir.exists())
        return result;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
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

const QString kStatementProbe = QStringLiteral(
    "SELECT id, date, wpm, accuracy, consistency, duration,\n       targetDuration, language, layoutId, wordSetId\nFROM sessions LIMIT 1");

}  // namespace

QString DatabaseManager::snapshotTimestamp() const
{
    return QLocale::c().toString(clock_->nowDate().toLocalTime(), QStringLiteral("yyyy-MM-dd-HHmmss"));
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
    static const char* const columns[] = {"id", "date", "wpm", "accuracy", "consistency",
                                          "duration", "targetDuration", "language", "layoutId", "wordSetId"};
    try {
        for (const char* column : columns) {
            const QString name = QString::fromLatin1(column);
            const SqlValue* value = row->value(name);
            if (!value)
                throw RowDecodingError(name, QStringLiteral("no such column"));
            if (value->isNull())
                throw RowDecodingError(name, QStringLiteral("NULL value"));
            if (name == QLatin1String("date") && !DatabaseDate::fromValue(*value)) {
                throw RowDecodingError(name, value->type() == SqlValue::Type::text
                                                 ? QStringLiteral("not a date: %1").arg(value->textValue())
                                                 : QStringLiteral("cannot read BLOB as date"));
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
    const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".db.corrupt-") + stamp;

    for (const char* suffix : kCompanionSuffixes) {
        const QString from = databasePath + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        const QString to = target + QLatin1String(suffix);
        QFile file(from);
        if (file.rename(to)) {
            qCInfo(lcDatabaseManager).noquote() << "Quarantined" << QFileInfo(from).fileName() << "->"
                                                << QFileInfo(to).fileName();
        } else {
            qCWarning(lcDatabaseManager).noquote() << QStringLiteral("Failed to quarantine %1:").arg(QFileInfo(from).fileName())
                                                   << privatePayload(file.errorString());
        }
    }
    pruneQuarantinedCopies(info.path(), 2, QFileInfo(target).fileName());
    return target;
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
    pruneByKey(keptCopies(folder, kDatabaseFileName + QStringLiteral(".pre-migration-")), keep, modificationKey);
}

void DatabaseManager::persistIncident(const QString& reason, const QString& path)
{
    defaults_->setDate(kIncidentDateKey, clock_->nowDate());
    defaults_->setString(kIncidentReasonKey, reason);
    defaults_->setString(kIncidentPathKey, path);
    defaults_->setBool(kIncidentAcknowledgedKey, false);
    DiagnosticRecorder::record(QStringLiteral("db"), QStringLiteral("incident"), {{QStringLiteral("reason"), reason}});
}

std::optional<DatabaseHealth::Incident> DatabaseManager::loadUnacknowledgedIncident() const
{
    if (defaults_->boolean(kIncidentAcknowledgedKey))
        return std::nullopt;
    const auto date = defaults_->date(kIncidentDateKey);
    const auto reason = defaults_->object(kIncidentReasonKey);
    const auto path = defaults_->object(kIncidentPathKey);
    if (!date || !reason || !path || reason->typeId() != QMetaType::QString
        || path->typeId() != QMetaType::QString)
        return std::nullopt;
    return DatabaseHealth::Incident{*date, reason->toString(), path->toString()};
}

void DatabaseManager::recoverOrphanedDatabase(const QString& databasePath)
{
    if (QFileInfo::exists(databasePath))
        return;
    const QFileInfo database(databasePath);
    const QFileInfoList candidates =
        keptCopies(database.path(), database.fileName() + QStringLiteral(".before-restore-"));
    if (candidates.isEmpty())
        return;

    // Newest wins; among equal dates the first in the listing.
    const QFileInfo* newest = &candidates.first();
    for (const QFileInfo& candidate : candidates)
        if (modificationKey(candidate) > modificationKey(*newest))
            newest = &candidate;

    bool promoted = false;
    for (const char* suffix : kCompanionSuffixes) {
        const QString from = newest->filePath() + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        QFile file(from);
        if (file.rename(databasePath + QLatin1String(suffix))) {
            promoted = promoted || *suffix == '\0';
        } else {
            qCWarning(lcDatabaseManager).noquote()
                << QStringLiteral("Orphan recovery: failed to promote %1:").arg(QFileInfo(from).fileName())
                << privatePayload(file.errorString());
        }
    }
    if (!promoted)
        return;
    qCCritical(lcDatabaseManager).noquote()
        << QStringLiteral("Recovered orphaned database from %1 — a restore was likely interrupted before completing")
               .arg(newest->fileName());
    persistIncident(localized(QStringLiteral("alert.dbIncident.restoreInterrupted"),
                              QStringLiteral("A backup restore didn't finish — your previous data was recovered automatically.")),
                    database.absolutePath());
}

namespace {

void publishIntegrityIssues(DatabaseHealth& health, const QDateTime& date, const QStringList& rows)
{
    const QString reason = localizedFormat(QStringLiteral("alert.dbIncident.reason.integrityCheck"),
                                           QStringLiteral("integrity_check: %@"),
                                           {rows.mid(0, 3).join(QStringLiteral("; "))});
    health.setPendingIncident(DatabaseHealth::Incident{date, reason, QString()});
}

}  // namespace

void DatabaseManager::scheduleWeeklyIntegrityCheck()
{
    const QDateTime now = clock_->nowDate();
    if (const auto last = defaults_->date(kLastFullCheckKey)) {
        // A date in the future postpones the check too.
        if (last->msecsTo(now) < static_cast<qint64>(kWeeklyCheckInterval * 1000))
            return;
    }
    std::shared_ptr<DatabaseWriter> database = dbPool_;
    UserDefaults* defaults = defaults_;
    DatabaseHealth* health = &this->health();
    // The issues found, none when the check passed or could not run.
    auto check = [database, defaults, now]() -> std::optional<QStringList> {
        QStringList rows;
        try {
            rows = database->read([](Connection& c) { return c.fetchTexts(QStringLiteral("PRAGMA integrity_check")); });
        } catch (const std::exception& e) {
            qCWarning(lcDatabaseManager).noquote() << "integrity_check threw:" << privatePayload(errorDescription(e));
            return std::nullopt;
        }
        if (rows == QStringList{QStringLiteral("ok")}) {
            defaults->setDate(kLastFullCheckKey, now);
            qCInfo(lcDatabaseManager).noquote() << "Full integrity_check passed";
            DiagnosticRecorder::record(QStringLiteral("db"), QStringLiteral("integrity"),
                                       {{QStringLiteral("result"), QStringLiteral("passed")}});
            return std::nullopt;
        }
        qCWarning(lcDatabaseManager).noquote() << "Full integrity_check reported issues:"
                                               << privatePayload(rows.join(QStringLiteral("; ")));
        DiagnosticRecorder::record(QStringLiteral("db"), QStringLiteral("integrity"),
                                   {{QStringLiteral("result"), QStringLiteral("issues")}});
        return rows;
    };
    integrityCheck_ = startBackgroundTask(executor_, health, std::move(check),
                                          [health, now](const std::optional<QStringList>& issues) {
                                              if (issues)
                                                  publishIntegrityIssues(*health, now, *issues);
                                          });
}

void DatabaseManager::reportIntegrityIssues(const QDateTime& date, const QStringList& rows)
{
    publishIntegrityIssues(health(), date, rows);
}

}  // namespace tavlo
