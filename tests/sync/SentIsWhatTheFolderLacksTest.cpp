// What a computer sends is what the folder lacks, not what its own marks
// say it sent or was given: once a retired computer's folder is gone, the
// computers holding what it wrote send it again, and a computer that joins
// later gets it.
#include "FolderHomes.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

const QString kLacksRetired = QStringLiteral("4f4f4f4f-0000-4000-8000-0000000000a1");
const QString kLacksB = QStringLiteral("4b4b4b4b-0000-4000-8000-0000000000a2");
const QString kLacksJoiner = QStringLiteral("4c4c4c4c-0000-4000-8000-0000000000a3");

void removeEveryZoneFolderOf(const QString& copy, const QString& device)
{
    for (const QString& zone : {QStringLiteral("TavloSessions"), QStringLiteral("TavloCustomTexts")}) {
        QDir folder(copy + QStringLiteral("/zones/") + zone + QStringLiteral("/devices/") + device);
        ASSERT_TRUE(folder.removeRecursively()) << qPrintable(folder.path());
    }
}

TEST(SentIsWhatTheFolderLacks, WhatARetiredComputerWroteGoesUpAgainFromAComputerThatHoldsIt)
{
    for (const bool relaunchedFirst : {false, true}) {
        SCOPED_TRACE(relaunchedFirst ? "B is launched again before it syncs" : "B syncs as it runs");
        ManualClock clock{1'700'000'000.0};
        FolderHome retired(clock, kLacksRetired);
        retired.join();
        const QUuid first = retired.typeSession().id;
        const QUuid second = retired.typeSession().id;
        QString itsText;
        retired.changeLibrary([&itsText](CustomTextStore& library) {
            itsText =
                library
                    .commitImport(CustomTextStore::prepareTextImport(
                        QStringLiteral("Harbour notes"), QString(QStringLiteral("harbour ")).repeated(60).trimmed()))
                    .id;
        });

        FolderHome b(clock, kLacksB);
        copyWhole(retired.folder(), b.folder());
        b.join();
        ASSERT_TRUE(b.sessionIds().contains(first));
        ASSERT_EQ(b.liveTexts().value(itsText), QStringLiteral("Harbour notes"));
        ASSERT_EQ(b.linkedCount(), 2) << "B holds the retired computer's sessions as the folder's";

        // The computer is retired: its folder goes from B's copy.
        removeEveryZoneFolderOf(b.folder(), kLacksRetired);
        if (relaunchedFirst)
            b.relaunch();
        b.syncNow();
        b.letTheKickSend();

        FolderHome joiner(clock, kLacksJoiner);
        copyWhole(b.folder(), joiner.folder());
        joiner.join();
        EXPECT_TRUE(joiner.sessionIds().contains(first)) << "the folder no longer held it, and B never sent it";
        EXPECT_TRUE(joiner.sessionIds().contains(second));
        EXPECT_EQ(joiner.liveTexts().value(itsText), QStringLiteral("Harbour notes"));
    }
}

// A session deleted here, whose deletion the folder no longer holds (the
// computer that sent it retired) while another computer sends the session
// live again: the deletion goes up again, and the session stays deleted.
TEST(SentIsWhatTheFolderLacks, ADeletionTheFolderLostGoesUpAgainWhenTheSessionComesBack)
{
    ManualClock clock{1'700'000'000.0};
    FolderHome retired(clock, kLacksRetired);
    retired.join();
    const QUuid session = retired.typeSession().id;
    FolderHome b(clock, kLacksB);
    copyWhole(retired.folder(), b.folder());
    b.join();
    ASSERT_TRUE(b.sessionIds().contains(session));

    // B deletes it; its deletion is in B's folder, the session in the
    // retired one's. A joiner built from the retired computer's copy alone
    // holds the session and sends it again once that folder is gone.
    b.deleteSession(session);
    FolderHome joiner(clock, kLacksJoiner);
    copyWhole(retired.folder(), joiner.folder());
    joiner.join();
    ASSERT_TRUE(joiner.sessionIds().contains(session));
    removeEveryZoneFolderOf(joiner.folder(), kLacksRetired);
    joiner.syncNow();
    joiner.letTheKickSend();

    // Each copy gets the other's files.
    carryDevice(joiner.folder(), b.folder(), kLacksJoiner);
    carryDevice(b.folder(), joiner.folder(), kLacksB);
    b.syncNow();
    b.letTheKickSend();
    carryDevice(b.folder(), joiner.folder(), kLacksB);
    joiner.syncNow();
    EXPECT_FALSE(b.sessionIds().contains(session));
    EXPECT_FALSE(joiner.sessionIds().contains(session)) << "a deletion wins, whatever the folder lost";
}

}  // namespace
}  // namespace tavlo::test
