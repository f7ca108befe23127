// A computer's own files in the sync folder that can no longer be continued
// where every reader reads them: the zone made again while it was offline,
// its own folder lost (or its newest files), a stray file in it. Whatever
// happened, what it saves afterwards reaches every other computer and one
// that joins later, and so does what it had saved before.
#include "FolderHomes.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kRemakingHome = QStringLiteral("1c1c1c1c-0000-4000-8000-0000000000e1");
const QString kOfflineHome = QStringLiteral("1d1d1d1d-0000-4000-8000-0000000000e2");
const QString kLaterHome = QStringLiteral("1e1e1e1e-0000-4000-8000-0000000000e3");

QString sessionZoneFolder(const FolderHome& home)
{
    return home.folder() + QStringLiteral("/zones/") + home.sessions->zoneID().zoneName;
}

QString ownSessionFolder(const FolderHome& home, const QString& device)
{
    return sessionZoneFolder(home) + QStringLiteral("/devices/") + device;
}

// Sorted record names: a failure names the sessions.
QStringList ownFilesSessionNames(const QSet<QUuid>& ids)
{
    QStringList names;
    for (const QUuid& id : ids)
        names.append(DatabaseUuid::toStored(id));
    names.sort();
    return names;
}

// Two computers on one folder, the files carried between their copies.
struct OwnFilesHomes {
    explicit OwnFilesHomes(ManualClock& clock) : clock(clock), a(clock, kRemakingHome), b(clock, kOfflineHome)
    {
        a.join();
        copyWhole(a.folder(), b.folder());
        b.join();
    }
    // Each has typed a session and taken in the other's.
    void typeOneEach()
    {
        sessions.insert(a.typeSession().id);
        sessions.insert(b.typeSession().id);
        exchange();
    }
    void exchange()
    {
        carryEveryNewFile(a.folder(), b.folder());
        carryEveryNewFile(b.folder(), a.folder());
        a.syncNow();
        b.syncNow();
    }
    // What a computer that joins once every file has arrived holds.
    template <class Held>
    QStringList joinedHolds(Held held)
    {
        FolderHome joined(clock, kLaterHome);
        copyWhole(a.folder(), joined.folder());
        joined.join();
        return held(joined);
    }
    QStringList joinedSessions()
    {
        return joinedHolds([](FolderHome& home) { return ownFilesSessionNames(home.sessionIds()); });
    }

    ManualClock& clock;
    FolderHome a;
    FolderHome b;
    QSet<QUuid> sessions;
};

// What a computer saves, as a test makes and compares it: sessions or texts.
struct SavedKind {
    const char* name;
    std::function<QString(const FolderHome&)> zone;
    // One more saved on `home`; its name among what every computer holds.
    std::function<QString(FolderHome&, int)> save;
    std::function<QStringList(FolderHome&)> held;
};

QList<SavedKind> savedKinds()
{
    const auto sortedTexts = [](FolderHome& home) {
        QStringList names = home.liveTexts().values();
        names.sort();
        return names;
    };
    return {
        {"sessions", [](const FolderHome& home) { return home.sessions->zoneID().zoneName; },
         [](FolderHome& home, int) { return DatabaseUuid::toStored(home.typeSession().id); },
         [](FolderHome& home) { return ownFilesSessionNames(home.sessionIds()); }},
        {"texts", [](const FolderHome& home) { return home.texts->zoneID().zoneName; },
         [](FolderHome& home, int n) {
             static const QStringList words{"harbour", "meadow", "orchard", "lantern", "pebble"};
             const QString name = QStringLiteral("Text %1").arg(n);
             home.changeLibrary([&](CustomTextStore& library) {
                 library.commitImport(CustomTextStore::prepareTextImport(
                     name, QString(words[n % words.size()] + u' ').repeated(60).trimmed()));
             });
             return name;
         },
         sortedTexts},
    };
}

TEST(SavesAfterZoneRemade, WhatAComputerOfflineMeanwhileSavesReachesEveryComputer)
{
    for (const SavedKind& kind : savedKinds()) {
        for (const bool relaunched : {false, true}) {
            SCOPED_TRACE(std::string(kind.name)
                         + (relaunched ? ", B relaunched before it syncs again" : ", B running all along"));
            ManualClock clock{1'700'000'000.0};
            OwnFilesHomes homes(clock);
            FolderHome& a = homes.a;
            FolderHome& b = homes.b;
            QStringList expected{kind.save(a, 1), kind.save(b, 2)};
            homes.exchange();
            expected.sort();
            ASSERT_EQ(kind.held(b), expected);
            const QString zone = QStringLiteral("/zones/") + kind.zone(a);

            // B is offline: what it saves stays in its own copy.
            const QSet<QString> beforeOffline = filesOfCopy(b.folder());
            expected.append(kind.save(b, 3));
            QStringList offlineFiles;
            for (const QString& path : filesOfCopy(b.folder())) {
                if (!beforeOffline.contains(path))
                    offlineFiles.append(path);
            }
            ASSERT_FALSE(offlineFiles.isEmpty());
            QTemporaryDir kept;
            carryPaths(b.folder(), kept.path(), offlineFiles);

            // Meanwhile the zone's folder is removed on A, which makes it
            // again and sends what it holds there.
            ASSERT_TRUE(QDir(a.folder() + zone).removeRecursively());
            a.syncNow();
            ASSERT_TRUE(QFileInfo::exists(a.folder() + zone + QStringLiteral("/zone.json")));

            // The file-sync tool: the old zone goes from B's copy but for the
            // files B wrote offline, which reach A's copy as well.
            ASSERT_TRUE(QDir(b.folder() + zone).removeRecursively());
            copyWhole(a.folder(), b.folder());
            carryPaths(kept.path(), b.folder(), offlineFiles);
            carryPaths(kept.path(), a.folder(), offlineFiles);

            if (relaunched)
                b.relaunch();
            b.syncNow();
            expected.append(kind.save(b, 4));
            homes.exchange();
            homes.exchange();

            expected.sort();
            EXPECT_EQ(kind.held(b), expected);
            EXPECT_EQ(kind.held(a), expected) << "B's saves after the zone was made again never reached A";
            EXPECT_EQ(homes.joinedHolds(kind.held), expected) << "a computer that joins misses B's saves";
        }
    }
}

TEST(OwnFolderLost, WhatTheComputerSavedBeforeAndAfterReachesEveryComputer)
{
    struct Case {
        const char* name;
        bool relaunched;
        // Only its newest files go (an older copy of the folder put back),
        // else its whole folder.
        bool newestOnly;
    };
    const Case cases[] = {
        {"its folder removed, B running", false, false},
        {"its folder removed, B relaunched", true, false},
        {"its newest files removed, B running", false, true},
        {"its newest files removed, B relaunched", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1'700'000'000.0};
        OwnFilesHomes homes(clock);
        homes.typeOneEach();
        FolderHome& a = homes.a;
        FolderHome& b = homes.b;
        homes.sessions.insert(b.typeSession().id);
        homes.sessions.insert(b.typeSession().id);
        homes.exchange();
        ASSERT_EQ(ownFilesSessionNames(a.sessionIds()), ownFilesSessionNames(homes.sessions));

        // Lost in every copy: the file-sync tool carried the removal.
        for (const FolderHome* home : {&a, &b}) {
            QDir own(ownSessionFolder(*home, kOfflineHome));
            ASSERT_TRUE(own.exists());
            if (!c.newestOnly) {
                ASSERT_TRUE(own.removeRecursively());
                continue;
            }
            QStringList segments = own.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
            std::sort(segments.begin(), segments.end(), [](const QString& x, const QString& y) {
                return x.section(u'.', 0, 0).toLongLong() < y.section(u'.', 0, 0).toLongLong();
            });
            ASSERT_GE(segments.size(), 3);
            for (const QString& name : segments.mid(1))
                ASSERT_TRUE(own.remove(name));
        }

        if (c.relaunched)
            b.relaunch();
        homes.sessions.insert(b.typeSession().id);
        b.syncNow();
        homes.exchange();
        homes.exchange();

        const QStringList expected = ownFilesSessionNames(homes.sessions);
        EXPECT_EQ(ownFilesSessionNames(b.sessionIds()), expected);
        EXPECT_EQ(ownFilesSessionNames(a.sessionIds()), expected) << "A, which had read B further, skips B's new files";
        EXPECT_EQ(homes.joinedSessions(), expected) << "a computer that joins misses B's sessions";
    }
}

TEST(OwnFolderLost, TheTextsOfAComputerWhoseFolderWentReachEveryComputer)
{
    const SavedKind texts = savedKinds().at(1);
    ManualClock clock{1'700'000'000.0};
    OwnFilesHomes homes(clock);
    FolderHome& a = homes.a;
    FolderHome& b = homes.b;
    QStringList expected{texts.save(b, 1), texts.save(b, 2)};
    homes.exchange();
    ASSERT_EQ(texts.held(a), texts.held(b));

    for (const FolderHome* home : {&a, &b}) {
        QDir own(home->folder() + QStringLiteral("/zones/") + texts.zone(*home) + QStringLiteral("/devices/")
                 + kOfflineHome);
        ASSERT_TRUE(own.removeRecursively());
    }
    b.relaunch();
    expected.append(texts.save(b, 3));
    b.syncNow();
    homes.exchange();
    homes.exchange();

    expected.sort();
    EXPECT_EQ(texts.held(b), expected);
    EXPECT_EQ(texts.held(a), expected);
    EXPECT_EQ(homes.joinedHolds(texts.held), expected) << "a computer that joins misses B's texts";
}

TEST(StrayOwnFile, AComputerWhoseOwnFolderHoldsAStrayFileGoesOnReachingEveryComputer)
{
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a stray file with the highest number readers take", QStringLiteral("999999999999999.jsonl"), "{\"end\":0}\n"},
        {"a stray file far above its own", QStringLiteral("5000.jsonl"), "{\"end\":0}\n"},
        {"its next file half there, never finished", QString(), "{\"op\":\"save\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1'700'000'000.0};
        OwnFilesHomes homes(clock);
        homes.typeOneEach();
        FolderHome& a = homes.a;
        FolderHome& b = homes.b;
        const QDir own(ownSessionFolder(b, kOfflineHome));
        const QStringList segments = own.entryList({QStringLiteral("*.jsonl")}, QDir::Files);
        ASSERT_EQ(segments.size(), 1);
        const QString file = c.file.isEmpty()
                                 ? QStringLiteral("%1.jsonl").arg(segments.first().section(u'.', 0, 0).toLongLong() + 1)
                                 : c.file;
        ASSERT_TRUE(putFolderFile(own.filePath(file), c.bytes));
        carryPaths(b.folder(), a.folder(), {QDir(b.folder()).relativeFilePath(own.filePath(file))});

        homes.sessions.insert(b.typeSession().id);
        b.syncNow();
        EXPECT_TRUE(b.sessions->status().is(cloud::SyncStatus::Case::idle))
            << b.sessions->status().errorText().toStdString();
        homes.exchange();

        const QStringList expected = ownFilesSessionNames(homes.sessions);
        EXPECT_EQ(b.linkedCount(), homes.sessions.size());
        EXPECT_EQ(ownFilesSessionNames(a.sessionIds()), expected) << "B's session never reached A";
        EXPECT_EQ(homes.joinedSessions(), expected) << "a computer that joins misses B's session";
        EXPECT_TRUE(QFileInfo::exists(own.filePath(file))) << "the stray file is left where it was";
    }
}

}  // namespace
}  // namespace tavlo::test
