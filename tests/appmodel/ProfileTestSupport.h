#pragma once

#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "model/Profile.h"
#include "platform/Clock.h"

#include <memory>

namespace tavlo::test {

// An in-memory history database at the current schema. Its migrations add
// the row "default", created at the clock's time.
inline std::shared_ptr<InMemoryDatabase> migratedDatabase(const Clock& clock)
{
    auto database = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
    DatabaseManager::makeMigrator(clock).migrate(*database);
    return database;
}

inline Profile makeProfile(const QString& id, qint64 sortOrder, const QDateTime& createdAt,
                           const QString& name = QStringLiteral("Someone"))
{
    Profile p;
    p.id = id;
    p.displayName = name;
    p.sortOrder = sortOrder;
    p.createdAt = createdAt;
    return p;
}

}  // namespace tavlo::test
