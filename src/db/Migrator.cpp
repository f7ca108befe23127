/*
 * Brings a database up to date by running the registered bodies that its own table does not list
 * yet. Both migrate overloads hand the writer connection to apply, which opens and commits a
 * transaction for each pending migration. Migrations committed before a failure stay recorded, so
 * the next run resumes at the one that failed.
 */
#include "db/Migrator.h"

#include "db/DatabaseError.h"

#include <QSet>
#include <sqlite3.h>
#include <stdexcept>

namespace tavlo {

const QString Migrator::kTableName = QStringLiteral("tavlo_migrations");

void Migrator::registerMigration(const QString& identifier, Body body)
{
    // The identifier is the only key in the table: a second body under the same name would be
    // taken for applied and skipped.
    for (const auto& m : migrations_)
        if (m.identifier == identifier)
            throw std::logic_error("migration registered twice: " + identifier.toStdString());
    migrations_.push_back({identifier, std::move(body)});
}

QStringList Migrator::identifiers() const
{
    QStringList ids;
    for (const auto& m : migrations_)
        ids.append(m.identifier);
    return ids;
}

QStringList Migrator::appliedIdentifiers(Connection& connection)
{
    // A database that was never migrated has no such table, and the SELECT would fail on it.
    if (!connection.tableExists(kTableName))
        return {};
    return connection.fetchTexts(QStringLiteral("SELECT identifier FROM \"%1\" ORDER BY rowid").arg(kTableName));
}

bool Migrator::isRecorded(Connection& connection, const QString& identifier)
{
    return connection
        .fetchValue(QStringLiteral("SELECT 1 FROM \"%1\" WHERE identifier = ?").arg(kTableName), {identifier})
        .has_value();
}

bool Migrator::hasPendingMigrations(Connection& connection) const
{
    // Only reads, and creates no table. Recorded identifiers that are not registered here do not
    // count as pending.
    const QStringList appliedList = appliedIdentifiers(connection);
    const QSet<QString> applied(appliedList.begin(), appliedList.end());
    for (const auto& m : migrations_)
        if (!applied.contains(m.identifier))
            return true;
    return false;
}

void Migrator::migrate(DatabaseWriter& database) const
{
    // Must run without a surrounding transaction: apply issues its own BEGIN, which SQLite refuses
    // inside an open one.
    database.writeWithoutTransaction([this](Connection& c) { apply(c, {}); });
}

void Migrator::migrate(DatabaseWriter& database, const QString& upToIdentifier) const
{
    // An unknown name would never match the stop test in apply, and every pending migration would
    // run.
    if (!identifiers().contains(upToIdentifier))
        throw std::invalid_argument("unknown migration: " + upToIdentifier.toStdString());
    database.writeWithoutTransaction([&](Connection& c) { apply(c, upToIdentifier); });
}

void Migrator::apply(Connection& c, const QString& upTo) const
{
    // Runs before any BEGIN, so it commits by itself and the table remains even when the first
    // migration fails.
    c.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (identifier TEXT NOT NULL PRIMARY KEY)").arg(kTableName));
    const QStringList appliedList = appliedIdentifiers(c);
    const QSet<QString> applied(appliedList.begin(), appliedList.end());

    for (const auto& m : migrations_) {
        if (!applied.contains(m.identifier)) {
            // The pragma is a no-op inside a transaction, so it goes first.
            c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            try {
                // IMMEDIATE takes the write lock now, so no other process can record this
                // migration between the check below and the COMMIT.
                c.execute(QStringLiteral("BEGIN IMMEDIATE"));
                // Another process (a second launch, the database tool) may
                // have applied it since the list above was read.
                if (!isRecorded(c, m.identifier)) {
                    m.body(c);
                    // With enforcement off, the body may leave rows that point nowhere; this finds
                    // them while a rollback is still possible. One row is enough to fail: column 0
                    // is the child table, column 2 the parent.
                    const auto violation = c.fetchOne(QStringLiteral("PRAGMA foreign_key_check"));
                    if (violation) {
                        const QString table = violation->at(0).toText();
                        const QString parent = violation->columnCount() > 2 ? violation->at(2).toText() : QString();
                        throw DatabaseError(
                            SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_FOREIGNKEY,
                            QStringLiteral("FOREIGN KEY constraint violation - from %1 to %2 in migration %3")
                                .arg(table, parent, m.identifier),
                            QStringLiteral("PRAGMA foreign_key_check"));
                    }
                    // Shares the body's transaction, so the change and its record are committed
                    // together or not at all.
                    c.execute(QStringLiteral("INSERT INTO \"%1\" (identifier) VALUES (?)").arg(kTableName),
                              {m.identifier});
                }
                c.execute(QStringLiteral("COMMIT"));
            } catch (...) {
                // BEGIN itself may have failed, or SQLite may already have ended the transaction.
                // Errors from the cleanup are swallowed so that the original one is rethrown.
                if (c.isInsideTransaction()) {
                    try {
                        c.execute(QStringLiteral("ROLLBACK"));
                    } catch (...) {
                    }
                }
                try {
                    c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
                } catch (...) {
                }
                throw;
            }
            c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        }
        // Tested for applied migrations too: with a, b and c registered and b already applied, a
        // target of b still stops before c.
        if (m.identifier == upTo)
            break;
    }
}

}  // namespace tavlo
