// Developer aid: opens the history database through DatabaseManager (so the
// whole opening sequence runs), waits for the compaction and prints what the
// file holds.
//
//   tavlo-dbtool check
//   tavlo-dbtool sessions   every row of sessions, one line each, oldest first
#include "db/DatabaseManager.h"
#include "db/DatabaseQueue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavlo;

namespace {

int check()
{
    // Leaving the scope would flush this stream too; the explicit flush at the end puts the report
    // out before the settings are written.
    QTextStream out(stdout);
    DatabaseManager& manager = DatabaseManager::shared();
    // Blocks until the work that opening left on the queue's pool has run. Reading earlier could
    // describe a file that is still being compacted.
    DatabaseQueue::pool().waitForDone();

    const auto& db = manager.dbPool();
    out << "database: " << (db->isFileBacked() ? db->path() : QStringLiteral("memory")) << '\n';

    // Carries the results out of the read closure, so that the connection is used only inside it
    // and the printing happens after the read has ended.
    struct Listing {
        QStringList migrations, tables, indexes;
        qint64 autoVacuum = 0;
    };
    const Listing listing = db->read([](Connection& c) {
        Listing l;
        l.migrations = Migrator::appliedIdentifiers(c);
        // The migrator's own table is left out because its content is already printed as the list
        // of migrations. Its name is bound as a parameter, not pasted into the SQL.
        l.tables = c.fetchTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                               "'sqlite_%' AND name <> ? ORDER BY name"),
                                {Migrator::kTableName});
        // SQLite creates the sqlite_autoindex_ entries itself for UNIQUE and PRIMARY KEY
        // constraints, so what remains are the indexes made by explicit statements.
        l.indexes = c.fetchTexts(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                                                "'sqlite_autoindex_%' ORDER BY name"));
        const auto mode = c.fetchValue(QStringLiteral("PRAGMA auto_vacuum"));
        l.autoVacuum = mode ? mode->toInteger() : 0;
        return l;
    });

    out << "migrations (" << listing.migrations.size() << "):\n";
    for (const QString& id : listing.migrations)
        out << "  " << id << '\n';
    out << "tables (" << listing.tables.size() << "):\n";
    for (const QString& name : listing.tables)
        out << "  " << name << '\n';
    out << "indexes (" << listing.indexes.size() << "):\n";
    for (const QString& name : listing.indexes)
        out << "  " << name << '\n';
    out << "auto_vacuum " << listing.autoVacuum << '\n';

    // An incident is only reported: the exit code stays 0 with or without one, so a script has to
    // look at the text.
    if (const auto incident = manager.loadUnacknowledgedIncident()) {
        out << "incident: " << incident->occurredAt.toString(Qt::ISODateWithMs) << '\n'
            << "  reason: " << incident->reason << '\n'
            << "  path: " << incident->quarantinedPath << '\n';
    } else {
        out << "incident: none\n";
    }
    out.flush();
    UserDefaults::standard().flush();
    return 0;
}

// Tab-separated, under a header line; accuracy with one decimal.
int sessions()
{
    QTextStream out(stdout);
    DatabaseManager& manager = DatabaseManager::shared();
    DatabaseQueue::pool().waitForDone();
    // Sorting by id after date gives sessions with the same date a fixed order, so two runs over
    // the same data can be compared line by line.
    const std::vector<Row> rows = manager.dbPool()->read([](Connection& c) {
        return c.fetchAll(QStringLiteral("SELECT id, date, profileId, wordSetId, targetDuration, cancelled, wpm, "
                                         "accuracy, correctChars FROM sessions ORDER BY date, id"));
    });
    out << "id\tdate\tprofileId\twordSetId\ttargetDuration\tcancelled\twpm\taccuracy\tcorrectChars\n";
    for (const Row& row : rows) {
        // Qt::ISODate drops the milliseconds, so sessions that differ only there show the same
        // time although they are sorted apart. An accuracy of 96.48 prints as 96.5.
        out << row.text(QStringLiteral("id")) << '\t' << row.date(QStringLiteral("date")).toString(Qt::ISODate) << '\t'
            << row.text(QStringLiteral("profileId")) << '\t' << row.text(QStringLiteral("wordSetId")) << '\t'
            << row.integer(QStringLiteral("targetDuration")) << '\t'
            << (row.boolean(QStringLiteral("cancelled")) ? "1" : "0") << '\t' << row.integer(QStringLiteral("wpm"))
            << '\t' << QString::number(row.real(QStringLiteral("accuracy")), 'f', 1) << '\t'
            << row.integer(QStringLiteral("correctChars")) << '\n';
    }
    out.flush();
    UserDefaults::standard().flush();
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Qt derives per-application folders from this name, so it is set before either command
    // touches the shared manager.
    QCoreApplication::setApplicationName(QStringLiteral("Tavlo"));
    const QStringList args = QCoreApplication::arguments();
    // The program's own path is args[0], so a size of 2 means exactly one argument. Anything extra
    // ends in the usage message and exit code 2.
    if (args.size() == 2 && args[1] == QLatin1String("check"))
        return check();
    if (args.size() == 2 && args[1] == QLatin1String("sessions"))
        return sessions();
    QTextStream(stderr) << "usage: tavlo-dbtool check|sessions\n";
    return 2;
}
