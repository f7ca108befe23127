// The disk holding this computer's copy of the sync folder fills while
// sessions and texts change here. Settings says so; once there is room again,
// Sync Now sends everything that waited, and the other computer gets it.
// Meanwhile the app does not keep trying on its own.
#include "FolderHomes.h"
#include "RoomlessIo.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::SyncStatus;

const QString kFullDisk = QStringLiteral("4d4d4d4d-0000-4000-8000-0000000000f1");
const QString kOtherSide = QStringLiteral("4e4e4e4e-0000-4000-8000-0000000000f2");

QString importText(CustomTextStore& library, const QString& name)
{
    return library
        .commitImport(CustomTextStore::prepareTextImport(name, QString(name.toLower() + u' ').repeated(60).trimmed()))
        .id;
}

QString statusOf(const SyncStatus& status)
{
    return status.is(SyncStatus::Case::idle) ? QStringLiteral("synced") : status.errorText();
}

TEST(FullDiskSyncNow, WhatChangedWhileTheDiskWasFullIsSentOnceThereIsRoom)
{
    struct Case {
        const char* name;
        // The disk is full from before sync is switched on (else from after
        // the first changes went out).
        bool fullBeforeSwitchingOn;
        // While it is full: the first session and text deleted (else a new
        // session typed, a new text imported and the first one renamed).
        bool deletes;
    };
    const Case cases[] = {
        {"switched on with the disk full, then a session and a text added", true, false},
        {"a session and a text added, a text renamed, the disk full", false, false},
        {"a session and a text deleted, the disk full", false, true},
    };
    const QString diskFull = QStringLiteral("The disk holding the sync folder is full. Free some space and try again.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1'700'000'000.0};
        auto io = std::make_shared<RoomlessIo>();
        FolderHome a(clock, kFullDisk, io);
        a.chooseFolder();
        QUuid first;
        QString firstText;
        if (!c.fullBeforeSwitchingOn) {
            a.switchOn();
            first = a.typeSession().id;
            a.changeLibrary(
                [&firstText](CustomTextStore& library) { firstText = importText(library, QStringLiteral("First")); });
        }
        FolderHome b(clock, kOtherSide);
        copyWhole(a.folder(), b.folder());
        b.join();

        io->full = true;
        if (c.fullBeforeSwitchingOn)
            a.switchOn();
        QSet<QUuid> sessionsExpected = a.sessionIds();
        QMap<QString, QString> textsExpected = a.liveTexts();
        if (c.deletes) {
            a.deleteSession(first);
            a.changeLibrary([&firstText](CustomTextStore& library) { library.deleteText(firstText); });
            sessionsExpected.remove(first);
            textsExpected.remove(firstText);
        } else {
            sessionsExpected.insert(a.typeSession().id);
            QString added;
            a.changeLibrary(
                [&added](CustomTextStore& library) { added = importText(library, QStringLiteral("Added")); });
            textsExpected.insert(added, QStringLiteral("Added"));
            if (!firstText.isEmpty()) {
                a.changeLibrary(
                    [&firstText](CustomTextStore& library) { library.rename(firstText, QStringLiteral("Renamed")); });
                textsExpected.insert(firstText, QStringLiteral("Renamed"));
            }
        }
        a.syncNow();
        EXPECT_EQ(statusOf(a.sessions->status()), diskFull);
        EXPECT_EQ(statusOf(a.texts->status()), diskFull);

        // Room again: Sync Now sends what waited, twice over makes no odds.
        io->full = false;
        a.syncNow();
        a.syncNow();
        EXPECT_EQ(statusOf(a.sessions->status()), QStringLiteral("synced"));
        EXPECT_EQ(statusOf(a.texts->status()), QStringLiteral("synced"));
        EXPECT_EQ(a.library->pendingContentUploadIds(), QStringList()) << "a text still waits while it says synced";
        EXPECT_EQ(a.sessionIds(), sessionsExpected);
        EXPECT_EQ(a.liveTexts(), textsExpected);
        carryDevice(a.folder(), b.folder(), kFullDisk);
        b.syncNow();
        EXPECT_EQ(b.sessionIds(), sessionsExpected);
        EXPECT_EQ(b.liveTexts(), textsExpected);
    }
}

// The copy's writes and new folders, counted, with no room while `full`.
class CountedRoomlessIo final : public cloud::FolderIo {
public:
    Listing list(const QString& folder) override { return inner_.list(folder); }
    Stat lstat(const QString& path) override { return inner_.lstat(path); }
    Read read(const QString& path, qint64 maxBytes) override { return inner_.read(path, maxBytes); }
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        ++writes;
        return inner_.writeAtomically(root, path, bytes);
    }
    int makeDirectories(const QString& root, const QString& path) override
    {
        ++writes;
        return inner_.makeDirectories(root, path);
    }
    int remove(const QString& root, const QString& path) override { return inner_.remove(root, path); }

    std::atomic<bool>& full = inner_.full;
    std::atomic<int> writes{0};

private:
    RoomlessIo inner_;
};

// A text that cannot go up waits for the next change or Sync Now; it is not
// packed and written again every few seconds while the disk stays full (each
// try leaves compressed copies of the text behind for a day).
TEST(FullDiskSends, ATextThatCannotGoUpWaitsForTheNextChangeInsteadOfBeingTriedEveryFewSeconds)
{
    ManualClock clock{1'700'000'000.0};
    auto io = std::make_shared<CountedRoomlessIo>();
    FolderHome a(clock, kFullDisk, io);
    a.chooseFolder();
    a.switchOn();
    io->full = true;
    QString id;
    a.changeLibrary([&id](CustomTextStore& library) { id = importText(library, QStringLiteral("Waiting")); });
    ASSERT_EQ(a.library->pendingContentUploadIds(), QStringList{id});
    const int tried = io->writes;
    ASSERT_GT(tried, 0) << "the import was never sent";

    // A minute, the background work done between the seconds as in the app.
    for (int second = 0; second < 60; ++second) {
        a.scheduler->advance(1);
        a.settle();
    }
    EXPECT_EQ(io->writes - tried, 0) << "the waiting text was written again by itself";

    // Room again: the next change takes it along.
    io->full = false;
    a.changeLibrary([&id](CustomTextStore& library) { library.rename(id, QStringLiteral("Sent")); });
    EXPECT_EQ(a.library->pendingContentUploadIds(), QStringList());
}

}  // namespace
}  // namespace tavlo::test
