#pragma once

// What the statistics export tests share: a session store over a migrated
// in-memory database (written through the store's own save), a save dialog
// whose answer the test gives, and small session builders.

#include "support/HeldTasks.h"

#include "db/DatabaseError.h"
#include "db/DatabaseHealth.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/Migrator.h"
#include "db/SessionStore.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/UserDefaults.h"
#include "stats/models/StatsExportInputs.h"
#include "sync/CloudSyncService.h"

#include <QDateTime>
#include <QTimeZone>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {

// A Tokyo wall time (the backup suite runs with TZ=Asia/Tokyo).
inline QDateTime tokyoTime(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("Asia/Tokyo")))
        .toLocalTime();
}

// A statistics row as the export window's inputs hold them.
inline SessionStore::StatsSession exportRow(const QDateTime& date, const QString& language, const QString& layoutId,
                                            const QString& wordSetId,
                                            std::optional<qint64> learnGroupIndex = std::nullopt)
{
    SessionStore::StatsSession s;
    s.id = QUuid::createUuid();
    s.date = date;
    s.wpm = 50;
    s.language = language;
    s.layoutId = layoutId;
    s.wordSetId = wordSetId;
    s.learnGroupIndex = learnGroupIndex;
    return s;
}

// Cloud requests go nowhere.
class SilentCloudSync final : public CloudSyncService {
public:
    void queueSessionSave(const QUuid&) override {}
    void queueSessionDelete(const QUuid&) override {}
};

// A store for "default" over a migrated in-memory database, shared as the
// coordinator shares its store. `failReads` makes every database handle
// asked for afterwards throw a disk error.
struct ExportStore {
    ManualClock clock{1'700'000'000.0};
    UserDefaults healthDefaults;
    DatabaseHealth health{healthDefaults};
    SilentCloudSync cloud;
    std::shared_ptr<InMemoryDatabase> db;
    std::atomic<bool> failReads{false};
    std::shared_ptr<SessionStore> store;

    explicit ExportStore(qint64 statsRowLimit = 0)
        : db(std::make_shared<InMemoryDatabase>(DatabaseManager::configuration()))
    {
        DatabaseManager::makeMigrator(clock).migrate(*db);
        SessionStore::Dependencies d;
        d.dbProvider = [this]() -> std::shared_ptr<DatabaseWriter> {
            if (failReads.load())
                throw DatabaseError(10, 10, QStringLiteral("disk I/O error"));
            return db;
        };
        d.clock = &clock;
        d.health = &health;
        d.cloudSync = &cloud;
        d.statsRowLimit = statsRowLimit;
        store = std::make_shared<SessionStore>(std::move(d));
    }

    // Saved through the store's write path; returns the result as stored.
    SessionResult save(const QDateTime& date, const QString& wordSetId, const QString& language = QStringLiteral("en"),
                       const QString& layoutId = QStringLiteral("qwerty_en"),
                       std::optional<qint64> learnGroupIndex = std::nullopt, qint64 wpm = 60)
    {
        SessionResult r = SessionResult::sample();
        r.id = QUuid::createUuid();
        r.date = date;
        r.wpm = wpm;
        r.wordSetId = wordSetId;
        r.language = language;
        r.layoutId = layoutId;
        r.learnGroupIndex = learnGroupIndex;
        EXPECT_TRUE(store->saveSession(r));
        return r;
    }
};

// A save dialog that keeps its request until the test answers it.
class HeldSaveDialog final : public FileDialogs {
public:
    struct Request {
        QObject* parent = nullptr;
        FileDialogTexts texts;
        QString suggestedPath;
        QStringList nameFilters;
        Completion done;
    };

    void chooseFolder(QObject*, const FileDialogTexts&, const QString&, Completion done) override
    {
        ADD_FAILURE() << "the export asks for no folder";
        done(std::nullopt);
    }
    void chooseFileOrFolder(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        ADD_FAILURE() << "the export opens nothing";
        done(std::nullopt);
    }
    void chooseSaveLocation(QObject* parent, const FileDialogTexts& texts, const QString& suggestedPath,
                            const QStringList& nameFilters, Completion done) override
    {
        requests.push_back({parent, texts, suggestedPath, nameFilters, std::move(done)});
    }

    // Answers the newest request.
    void answer(const std::optional<QString>& path)
    {
        ASSERT_FALSE(requests.empty());
        Completion done = std::move(requests.back().done);
        done(path);
    }

    std::vector<Request> requests;
};

}  // namespace tavlo::test
