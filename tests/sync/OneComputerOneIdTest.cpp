// Two computers that write under one device id (a data folder copied to
// another computer, neither with a machine id to tell them apart) each find a
// file under that id they did not write, once the file-sync tool settles the
// clash: the one that finds it goes on under a new id and sends what it holds
// again, so each computer ends with the other's sessions and texts.
#include "ConflictingCarry.h"
#include "FolderHomes.h"

#include "platform/cloud/DeviceIdentity.h"
#include "support/TempHome.h"

namespace tavlo::test {
namespace {

void addSharedIdText(FolderHome& home, const QString& name, const QString& word)
{
    home.changeLibrary([&](CustomTextStore& library) {
        library.commitImport(CustomTextStore::prepareTextImport(name, QString(word + u' ').repeated(60).trimmed()));
    });
}

QStringList sharedIdTextNames(const FolderHome& home)
{
    QStringList names = home.liveTexts().values();
    names.sort();
    return names;
}

// The file-sync tool carries both ways and the computers sync, a few times.
void settleTheTwo(FolderHome& a, FolderHome& b)
{
    for (int round = 0; round < 3; ++round) {
        carryWithConflicts(a.folder(), b.folder());
        carryWithConflicts(b.folder(), a.folder());
        a.syncNow();
        b.syncNow();
    }
}

TEST(OneComputerOneId, TwoComputersWritingUnderOneIdEachEndWithTheOthersSessionsAndTexts)
{
    TempHome home;
    ManualClock clock{1'700'000'000.0};
    // A's data folder is copied to B; neither computer has a machine id, so
    // the id A made is the one B reads: only the sync folder can tell them
    // apart.
    const QString noMachineId = home.file("no-machine-id");
    ASSERT_TRUE(QDir().mkpath(home.file("a")));
    const QString idOfA = cloud::DeviceIdentity::load(home.file("a/device.json"), {noMachineId});
    ASSERT_TRUE(QDir().mkpath(home.file("b")));
    ASSERT_TRUE(QFile::copy(home.file("a/device.json"), home.file("b/device.json")));
    const QString idOfB = cloud::DeviceIdentity::load(home.file("b/device.json"), {noMachineId});
    ASSERT_EQ(idOfB, idOfA);

    FolderHome a(clock, idOfA);
    a.join();
    const SessionResult before = a.typeSession();
    addSharedIdText(a, QStringLiteral("Before the copy"), QStringLiteral("harbour"));

    FolderHome b(clock, idOfB);
    const QString ledger = QStringLiteral("/CloudSync/own-files.json");
    ASSERT_TRUE(QDir().mkpath(b.data.path() + QStringLiteral("/CloudSync")));
    ASSERT_TRUE(QFile::copy(a.data.path() + ledger, b.data.path() + ledger));
    carryWithConflicts(a.folder(), b.folder());
    b.join();

    // Apart for a while, each types a session and adds a text.
    const SessionResult fromA = a.typeSession();
    addSharedIdText(a, QStringLiteral("From A"), QStringLiteral("meadow"));
    const SessionResult fromB = b.typeSession();
    addSharedIdText(b, QStringLiteral("From B"), QStringLiteral("lantern"));
    settleTheTwo(a, b);

    const QSet<QUuid> sessions{before.id, fromA.id, fromB.id};
    EXPECT_EQ(a.sessionIds(), sessions);
    EXPECT_EQ(b.sessionIds(), sessions);
    const QStringList texts{QStringLiteral("Before the copy"), QStringLiteral("From A"), QStringLiteral("From B")};
    EXPECT_EQ(sharedIdTextNames(a), texts);
    EXPECT_EQ(sharedIdTextNames(b), texts);
    EXPECT_NE(a.container->privateDatabase()->deviceId(), b.container->privateDatabase()->deviceId());
}

}  // namespace
}  // namespace tavlo::test
