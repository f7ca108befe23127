// Developer aid for archive packages, on the data of the current TAVLO_HOME.
//
//   tavlo-archive export <package>   writes a package, prints its manifest
//   tavlo-archive check <package>    checks manifest and database items,
//                                    prints the manifest
//   tavlo-archive restore <package>  restores a package, prints the outcome
//   tavlo-archive backup <folder> [--now <ISO date>]
//                                    selects the rolling backup folder, runs
//                                    "Back Up Now" (at that time), prints the
//                                    folder, the date and any error
#include "backup/BackupService.h"
#include "backup/ExportArchiveService.h"
#include "db/DatabaseManager.h"
#include "db/DatabaseQueue.h"
#include "model/JsonFields.h"
#include "platform/AppActivation.h"
#include "platform/Files.h"
#include "platform/LocalizedFormat.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTextStream>

using namespace tavlo;

namespace {

void printManifest(QTextStream& out, const ExportArchiveService::Manifest& manifest)
{
    // Encodes the decoded manifest again, so the output shows the fields as the decoder understood
    // them, not the raw bytes of the file.
    out << QJsonDocument(manifest.toJson()).toJson(QJsonDocument::Indented);
}

// Validates the item before opening it, then reads with the same limit, so the size bound also
// holds at the read itself. An empty read becomes a FileError; that and the decoder's errors
// travel up to main, which turns them into exit status 1.
ExportArchiveService::Manifest readManifest(const QString& package, const ArchiveLimits& limits)
{
    const QString path = package + QStringLiteral("/manifest.json");
    ExportArchiveService::validateArchiveItem(path, package, limits.manifest);
    const auto bytes = Files::readCapped(path, limits.manifest);
    if (!bytes)
        throw FileError(FileError::Operation::read, QStringLiteral("manifest.json"), QStringLiteral("unreadable"));
    return ExportArchiveService::Manifest::fromJson(*bytes);
}

int exportPackage(const QString& destination)
{
    QTextStream out(stdout);
    // Reaching the shared manager first and then draining the database pool lets work already
    // queued there finish before the export starts. Restore and backup begin the same way.
    DatabaseManager::shared();
    DatabaseQueue::pool().waitForDone();
    ExportArchiveService& service = ExportArchiveService::standard();
    service.exportArchive(destination);
    // Reads the manifest back from the written package instead of keeping one in memory, so the
    // printout also shows that the package's manifest can be read under the service's own limits.
    printManifest(out, readManifest(destination, service.limits()));
    return 0;
}

// Works on the package alone, with default limits and without opening the shared database. Each
// failing step throws, so the manifest and "ok" are printed only after the database item has
// passed too.
int checkPackage(const QString& package)
{
    QTextStream out(stdout);
    const ArchiveLimits limits;
    const auto manifest = readManifest(package, limits);
    ExportArchiveService::validateArchiveItem(package + QStringLiteral("/tavlo.db"), package, limits.database);
    ExportArchiveService::quickCheck(package + QStringLiteral("/tavlo.db"));
    printManifest(out, manifest);
    out << "ok\n";
    return 0;
}

// Items that could not be restored are listed in the output but do not change the exit status,
// which is 0 unless an exception is thrown. An absent session count prints as "unknown", which
// differs from a count of 0.
int restorePackage(const QString& package)
{
    QTextStream out(stdout);
    DatabaseManager::shared();
    DatabaseQueue::pool().waitForDone();
    const auto outcome = ExportArchiveService::standard().restore(package);
    out << "safety copy: " << outcome.safetyCopy << '\n';
    out << "installed sessions: "
        << (outcome.installedSessionCount ? QString::number(*outcome.installedSessionCount) : QStringLiteral("unknown"))
        << '\n';
    out << "not restored: "
        << (outcome.notRestored.isEmpty() ? QStringLiteral("nothing") : outcome.notRestored.join(", ")) << '\n';
    return 0;
}

int backup(const QString& folder, const std::optional<QDateTime>& now)
{
    QTextStream out(stdout);
    DatabaseManager::shared();
    DatabaseQueue::pool().waitForDone();
    // The clock takes seconds, so milliseconds are divided by 1000: 2024-01-01T00:00:00Z is
    // 1704067200000 ms and becomes 1704067200.0. Without a given time the 0.0 is never used, since
    // the system clock is chosen below.
    ManualClock manualClock(now ? static_cast<double>(now->toMSecsSinceEpoch()) / 1000.0 : 0.0);
    // The cast gives both arms one type, so the reference binds to an existing clock. It is
    // declared before the exporter and the service, and therefore outlives them.
    const Clock& clock = now ? static_cast<const Clock&>(manualClock) : Clock::system();
    // A separate exporter is built here instead of using the standard one, so that the exporter
    // and the backup service share the same clock, including a time set with --now.
    ExportArchiveService exporter(
        DatabaseManager::provider(), [] { return DatabaseManager::databaseFolder(); }, FileOps::real(), clock);
    AppActivation activation;
    BackupService service(UserDefaults::standard(), clock, DatabaseManager::databaseFolder(), exporter, FileOps::real(),
                          nullptr, activation);
    // If the folder cannot be remembered, the command ends with status 1 before any backup is
    // started.
    try {
        service.selectBackupFolder(folder);
    } catch (const BackupService::BackupError& error) {
        QTextStream(stderr) << "error: "
                            << localizedFormat(QStringLiteral("backup.error.bookmarkFailed"),
                                               QStringLiteral("Couldn't remember the chosen folder: %@"),
                                               {error.errorDescription()})
                            << '\n';
        return 1;
    }
    QEventLoop loop;
    // The callback may run before backUpNow returns. Quitting a loop that is not yet running has
    // no effect, so without this flag exec would then wait forever. The callback captures locals
    // by reference, which stay alive because this function blocks until it has run.
    bool finished = false;
    service.backUpNow([&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    // The check the folder choice queued finds the run done.
    QCoreApplication::processEvents();
    out << "folder: " << service.backupFolder().value_or(QStringLiteral("none")) << '\n';
    out << "packages: " << service.backupTargetFolder() << '\n';
    const auto stored = AppSettings::lastLocalBackupAt();
    out << "lastLocalBackupAt: " << (stored ? stored->toString(Qt::ISODate) : QStringLiteral("none")) << '\n';
    out << "error: " << service.lastBackupError().value_or(QStringLiteral("none")) << '\n';
    // A failed backup is reported through the service's last error, not by an exception, so the
    // exit status is derived from it.
    return service.lastBackupError() ? 1 : 0;
}

// Sizes include the program name: "export <package>" makes 3 arguments and "backup <folder> --now
// <date>" makes 5. Status 2 means wrong usage, 1 a failed command and 0 success.
int run(const QStringList& args)
{
    if (args.size() == 3 && args[1] == QLatin1String("export"))
        return exportPackage(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("check"))
        return checkPackage(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("restore"))
        return restorePackage(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("backup"))
        return backup(args[2], std::nullopt);
    if (args.size() == 5 && args[1] == QLatin1String("backup") && args[3] == QLatin1String("--now")) {
        // Parsed and checked before any database is touched. A date with a trailing Z is read as
        // UTC; one without an offset is taken as local time.
        const QDateTime now = QDateTime::fromString(args[4], Qt::ISODate);
        if (!now.isValid()) {
            QTextStream(stderr) << "error: --now takes an ISO 8601 date\n";
            return 2;
        }
        return backup(args[2], now);
    }
    QTextStream(stderr) << "usage: tavlo-archive export <package> | check <package> | restore <package> | backup "
                           "<folder> [--now <ISO date>]\n";
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavlo"));
    // Starts as failure, so a command that throws leaves 1 in place; only a normal return from run
    // replaces it.
    int status = 1;
    try {
        status = run(QCoreApplication::arguments());
    } catch (const json::DecodeError& error) {
        QTextStream(stderr) << "error: the manifest does not decode: " << error.message << '\n';
    } catch (const std::exception& error) {
        QTextStream(stderr) << "error: " << archiveErrorDescription(error) << '\n';
    }
    // Reached after a normal return and after either handler, so settings changed by a command,
    // such as the chosen backup folder, are written out before the process ends.
    UserDefaults::standard().flush();
    return status;
}
