/*
 * Checks the per-session files a StatisticsStore keeps in its sessions folder: their names, their
 * sealed or plain form, and the move of older files out of the QV7 folder. Constructing a store
 * with a support folder starts that move on its executor, and saveSession hands over its write the
 * same way. A test must therefore drain the work, with finishBackgroundWork() or
 * DeferredExecutor::runAll(), before it looks at the disk. Every test, and every case of the table
 * test, builds its own Folders, so no file carries over.
 */
#include "SessionFileSupport.h"

#include "db/StatisticsStore.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kSessionFilesCategory = QStringLiteral("com.tavlo.StatisticsStore");

// A support folder ".../data/Tavlo" with the earlier product's folder
// ".../data/QV7/sessions" beside it.
struct Folders {
    // Stays first: the paths below are initialised from it in declaration order. Its destructor
    // removes the whole tree.
    QTemporaryDir root;
    QString support = root.filePath(QStringLiteral("data/Tavlo"));
    QString temporary = root.filePath(QStringLiteral("tmp"));
    QString qv7 = root.filePath(QStringLiteral("data/QV7/sessions"));
    QString qv7Parent = root.filePath(QStringLiteral("data/QV7"));
    QString sessions = support + QStringLiteral("/sessions");
};

}  // namespace

TEST(SessionFiles, ASessionIsOneSealedFileNamedByItsUpperCaseIdThatASecondSaveReplaces)
{
    Folders f;
    StatisticsStore store(f.support, f.temporary);
    EXPECT_EQ(store.sessionsURL(), f.sessions);
    SessionResult result = resultAt(QDateTime(QDate(2024, 3, 2), QTime(1, 0, 5, 250), Qt::UTC));
    // QUuid prints its hex digits in lower case, so the upper-case file name has to come from the
    // store.
    result.id = QUuid::fromString(QStringLiteral("0e0c1f4a-59b2-4c3d-8e7f-1a2b3c4d5e6f"));
    const QString name = QStringLiteral("0E0C1F4A-59B2-4C3D-8E7F-1A2B3C4D5E6F.tvl");

    // Keeps the id, and with it the file name, so the second save meets the first one's file.
    SessionResult changed = result;
    changed.wpm = 99;
    changed.accuracy = 12.5;
    // The second save replaces the first.
    for (const SessionResult& version : {result, changed}) {
        store.saveSession(version);
        finishBackgroundWork();
        ASSERT_EQ(entries(f.sessions), QStringList{name});
        EXPECT_EQ(SessionResult::fromJson(BundleCrypto::open(readAll(f.sessions + QLatin1Char('/') + name)),
                                          json::DateForm::referenceSeconds),
                  version);
    }
}

TEST(SessionFiles, ASessionSealingRefusesIsKeptAsJsonUntilASealableSaveReplacesIt)
{
    Folders f;
    StatisticsStore store(f.support, f.temporary);
    SessionResult result = unsealableSession();
    // Proves the fixture first: if seal() accepted it, the store would write a .tvl and the
    // fallback below would go untested.
    try {
        BundleCrypto::seal(sessionJson(result));
        FAIL() << "the fixture seals";
    } catch (const BundleCrypto::CryptoError& e) {
        ASSERT_EQ(e.errorCase(), BundleCrypto::CryptoError::compressionFailed);
    }
    const QString stem = DatabaseUuid::toStored(result.id);
    LogCapture log;

    store.saveSession(result);
    finishBackgroundWork();
    ASSERT_EQ(entries(f.sessions), QStringList{stem + QStringLiteral(".json")});
    EXPECT_EQ(SessionResult::fromJson(readAll(f.sessions + QLatin1Char('/') + stem + QStringLiteral(".json")),
                                      json::DateForm::referenceSeconds),
              result);
    // The log line carries the literal text <private> where the session's id would stand.
    EXPECT_TRUE(log.contains(kSessionFilesCategory, QStringLiteral("Saved session <private> unsealed")));

    // Two samples can be sealed. The id is unchanged, so the .json must go, or one session would
    // have two files.
    result.wpmHistory = {50, 60};
    store.saveSession(result);
    finishBackgroundWork();
    EXPECT_EQ(entries(f.sessions), QStringList{stem + QStringLiteral(".tvl")});
}

TEST(SessionFiles, TheQv7MoveNeverReplacesAFileAndKeepsAFolderThatIsNotEmpty)
{
    Folders f;
    putFile(f.qv7, QStringLiteral("a.json"), "A");
    putFile(f.qv7, QStringLiteral("b.tvl"), "B from QV7");
    putFile(f.sessions, QStringLiteral("b.tvl"), "B already here");

    // The constructor starts the move, so the files above must be in place before it runs.
    StatisticsStore store(f.support, f.temporary);
    finishBackgroundWork();

    EXPECT_EQ(entries(f.sessions), (QStringList{"a.json", "b.tvl"}));
    EXPECT_EQ(readAll(f.sessions + QStringLiteral("/a.json")), "A");
    EXPECT_EQ(readAll(f.sessions + QStringLiteral("/b.tvl")), "B already here");
    // The file that lost the name clash stays where it was, so its content is not lost and its
    // folder is kept.
    EXPECT_EQ(entries(f.qv7), QStringList{"b.tvl"});
}

TEST(SessionFiles, TheQv7FolderAndItsParentGoOnlyWhenNothingHiddenOrElseIsLeft)
{
    struct Case {
        const char* name;
        const char* hiddenInFolder;
        const char* besideFolder;
        bool folderRemoved;
        bool parentRemoved;
    };
    // A hidden file keeps its folder, and that folder in turn keeps the parent. With prefs.plist
    // beside it, the emptied folder goes and just the parent stays.
    const Case cases[] = {
        {"all moved", nullptr, nullptr, true, true},
        {"a hidden file stays", ".DS_Store", nullptr, false, false},
        {"the parent holds more", nullptr, "prefs.plist", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        putFile(f.qv7, QStringLiteral("x.tvl"), "X");
        putFile(f.qv7, QStringLiteral("y.qv7"), "Y");
        if (c.hiddenInFolder)
            putFile(f.qv7, QString::fromLatin1(c.hiddenInFolder), "H");
        if (c.besideFolder)
            putFile(f.qv7Parent, QString::fromLatin1(c.besideFolder), "P");
        QDir().mkpath(f.sessions);

        // Called directly, without a store or an executor, so the result can be checked at once.
        StatisticsStore::migrateLegacyFolder(f.qv7, f.sessions);

        EXPECT_EQ(entries(f.sessions), (QStringList{"x.tvl", "y.qv7"}));
        EXPECT_EQ(QFileInfo::exists(f.qv7), !c.folderRemoved);
        EXPECT_EQ(QFileInfo::exists(f.qv7Parent), !c.parentRemoved);
    }
}

TEST(SessionFiles, WithoutASupportFolderFilesGoUnderTheTemporaryFolderAndNothingIsMigrated)
{
    Folders f;
    putFile(f.qv7, QStringLiteral("a.json"), "A");
    DeferredExecutor jobs;
    LogCapture log;

    StatisticsStore store(QString(), f.temporary, jobs.executor());
    // With a deferred executor a started migration would show up as a waiting task.
    EXPECT_TRUE(jobs.tasks.empty()) << "a migration was started";
    EXPECT_TRUE(log.contains(kSessionFilesCategory, QStringLiteral("Failed to locate Application Support directory")));
    const QString fallback = f.temporary + QStringLiteral("/Tavlo/sessions");
    EXPECT_EQ(store.sessionsURL(), fallback);

    const SessionResult result = resultAt(QDateTime(QDate(2024, 3, 2), QTime(1, 0), Qt::UTC));
    store.saveSession(result);
    jobs.runAll();
    EXPECT_EQ(entries(fallback), QStringList{DatabaseUuid::toStored(result.id) + QStringLiteral(".tvl")});
    EXPECT_EQ(entries(f.qv7), QStringList{"a.json"});
}

TEST(SessionFiles, AMigrationWhoseStoreIsGoneSkipsItsWork)
{
    Folders f;
    putFile(f.qv7, QStringLiteral("a.json"), "A");
    DeferredExecutor jobs;
    {
        StatisticsStore store(f.support, f.temporary, jobs.executor());
        ASSERT_EQ(jobs.tasks.size(), 1u);
    }
    // The task outlives its store here and must notice that before it touches the folders.
    jobs.runAll();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(entries(f.qv7), QStringList{"a.json"});
    EXPECT_TRUE(entries(f.sessions).isEmpty());
}
