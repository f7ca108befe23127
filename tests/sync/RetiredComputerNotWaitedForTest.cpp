// A computer is retired: its folder in the sync folder is removed, in every
// copy. Another computer had taken in its texts and sessions and changed
// them (renamed a text, deleted a session), so its lines name what the
// retired computer wrote. A computer launched again, and one that joins,
// still get every change: nothing waits for files that can never come.
#include "FolderHomes.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kRetired = QStringLiteral("3f3f3f3f-0000-4000-8000-0000000000f1");
const QString kRetireA = QStringLiteral("3a3a3a3a-0000-4000-8000-0000000000f2");
const QString kRetireB = QStringLiteral("3b3b3b3b-0000-4000-8000-0000000000f3");
const QString kRetireJoiner = QStringLiteral("3c3c3c3c-0000-4000-8000-0000000000f4");

QStringList retiredSessionNames(FolderHome& home)
{
    QStringList names;
    for (const QUuid& id : home.sessionIds())
        names.append(DatabaseUuid::toStored(id));
    names.sort();
    return names;
}

// The device's folder goes from every zone of the copy.
void removeDeviceFolder(const QString& copy, const QString& device)
{
    for (const QString& zone : {QStringLiteral("TavloSessions"), QStringLiteral("TavloCustomTexts")}) {
        QDir folder(copy + QStringLiteral("/zones/") + zone + QStringLiteral("/devices/") + device);
        ASSERT_TRUE(folder.exists()) << qPrintable(folder.path());
        ASSERT_TRUE(folder.removeRecursively());
    }
}

TEST(RetiredComputerNotWaitedFor, AComputerLaunchedAgainAndOneThatJoinsGetEveryChangeMadeOverTheRetiredOnesRecords)
{
    for (const bool retiredFirst : {false, true}) {
        SCOPED_TRACE(retiredFirst ? "its folder goes before A changes its records"
                                  : "its folder goes after A's changes reached B");
        ManualClock clock{1'700'000'000.0};
        FolderHome retired(clock, kRetired);
        retired.join();
        const QUuid itsSession = retired.typeSession().id;
        QString itsText;
        retired.changeLibrary([&itsText](CustomTextStore& library) {
            itsText =
                library
                    .commitImport(CustomTextStore::prepareTextImport(
                        QStringLiteral("Retired's text"), QString(QStringLiteral("harbour ")).repeated(60).trimmed()))
                    .id;
        });
        FolderHome a(clock, kRetireA);
        copyWhole(retired.folder(), a.folder());
        a.join();
        FolderHome b(clock, kRetireB);
        copyWhole(a.folder(), b.folder());
        b.join();
        ASSERT_TRUE(b.sessionIds().contains(itsSession));
        ASSERT_EQ(b.liveTexts().value(itsText), QStringLiteral("Retired's text"));

        if (retiredFirst) {
            removeDeviceFolder(a.folder(), kRetired);
            removeDeviceFolder(b.folder(), kRetired);
        }
        a.changeLibrary([&itsText](CustomTextStore& library) { library.rename(itsText, QStringLiteral("Kept by A")); });
        a.deleteSession(itsSession);
        carryDevice(a.folder(), b.folder(), kRetireA);
        b.syncNow();
        ASSERT_FALSE(b.sessionIds().contains(itsSession));
        ASSERT_EQ(b.liveTexts().value(itsText), QStringLiteral("Kept by A"));
        if (!retiredFirst) {
            removeDeviceFolder(a.folder(), kRetired);
            removeDeviceFolder(b.folder(), kRetired);
        }

        // A goes on; B is launched again and syncs.
        const QUuid later = a.typeSession().id;
        a.changeLibrary([](CustomTextStore& library) {
            library.commitImport(CustomTextStore::prepareTextImport(
                QStringLiteral("Later text"), QString(QStringLiteral("meadow ")).repeated(60).trimmed()));
        });
        carryDevice(a.folder(), b.folder(), kRetireA);
        b.relaunch();
        b.syncNow();
        EXPECT_TRUE(b.sessionIds().contains(later)) << "A's later session never reached B, launched again";
        EXPECT_EQ(b.liveTexts(), a.liveTexts());
        EXPECT_EQ(retiredSessionNames(b), retiredSessionNames(a));

        FolderHome joiner(clock, kRetireJoiner);
        copyWhole(a.folder(), joiner.folder());
        joiner.join();
        EXPECT_EQ(joiner.liveTexts(), a.liveTexts()) << "the computer that joined";
        EXPECT_EQ(retiredSessionNames(joiner), retiredSessionNames(a)) << "the computer that joined";
        EXPECT_FALSE(joiner.sessionIds().contains(itsSession));
    }
}

}  // namespace
}  // namespace tavlo::test
