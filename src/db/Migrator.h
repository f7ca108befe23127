#pragma once

#include "db/DatabaseWriter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tavlo {

// Applies named migrations once each, in registration order, and records
// every applied identifier in its own table "tavlo_migrations". Each
// migration runs in its own transaction with foreign-key enforcement off;
// before its commit every foreign key is verified, and a violation fails it.
// The first failure is rolled back, stops the rest and is thrown.
class Migrator {
public:
    using Body = std::function<void(Connection&)>;
    static const QString kTableName;

    void registerMigration(const QString& identifier, Body body);

    void migrate(DatabaseWriter& database) const;
    // Applies the pending migrations up to and including `identifier`.
    void migrate(DatabaseWriter& database, const QString& upToIdentifier) const;

    bool hasPendingMigrations(Connection& connection) const;
    QStringList identifiers() const;
    // Identifiers recorded in the database (none when the table is missing).
    static QStringList appliedIdentifiers(Connection& connection);

private:
    static bool isRecorded(Connection& connection, const QString& identifier);
    void apply(Connection& connection, const QString& upTo) const;

    struct Migration {
        QString identifier;
        Body body;
    };
    std::vector<Migration> migrations_;
};

}  // namespace tavlo
