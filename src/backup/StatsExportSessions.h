#pragma once

#include "backup/StatsExportTypes.h"
#include "db/SessionStore.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavlo {

// The statistics export's own reads and its file writing. Both run off the
// GUI thread; the caller keeps the store alive until they return.
namespace StatsExportSessions {

struct Lists {
    QList<SessionStore::StatsSession> practice;
    QList<SessionStore::StatsSession> learn;
};

constexpr qint64 kPageSize = 5'000;

// Every completed session of the profile, newest first, split by mode
// (word set "learn" is learn), read a page at a time. Unlike the statistics
// lists it has no row limit; the per-key maps stay empty. `profileId`
// none: the store's current one. Throws the database error.
Lists read(SessionStore& store, qint64 pageSize = kPageSize, const std::optional<QString>& profileId = std::nullopt);

// One export to write.
struct Job {
    StatsExportScope scope;
    StatsExportFormat format = StatsExportFormat::json;
    qint64 build = 0;
    LayoutModifierMaps maps;
    QString path;
    QDateTime now;
    // The profile the window was opened for; none: the store's current one.
    std::optional<QString> profileId;
};

// Writes the file atomically: the sessions are read and written a chunk at
// a time, and the file replaces `path` only when every step succeeded, so a
// failure leaves whatever was there. Never throws; true on success.
bool write(SessionStore& store, const Job& job);

}  // namespace StatsExportSessions

}  // namespace tavlo
