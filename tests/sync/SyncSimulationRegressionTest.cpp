// The faults the sync simulation found, each as the short list of steps it
// was reduced to (the format of SimWorld: a header, then one step a line;
// `make simulate` prints a failing seed's steps in it, and
// DISABLED_SimulateSeeds.Reduce shortens them).
#include "SimWorld.h"

#include <gtest/gtest.h>

namespace tavlo::test::sim {
namespace {

void expectStepsPass(const char* steps)
{
    QString printed;
    const QStringList failures = runStepList(QString::fromUtf8(steps), &printed);
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(printed);
}

// Found by seed 20 and mended on this branch (the library's change stamp):
// B's clock is behind C's, so B's rename of C's text carried an earlier
// stamp than the version it replaced, and A and C kept C's name while B
// kept its own, every computer saying "synced".
TEST(SyncSimulationRegression, ARenameOnAComputerWhoseClockIsBehindReachesEveryComputer)
{
    expectStepsPass(R"(homes 2; compact after 6
C joins
C imports text t2 (v2)
C renames text t2 (v3)
settle
B renames text t2 (v6)
)");
}

// Seed 183: A deletes a session, and restores an archive before
// the deletion is sent; after the relaunch the fetch from the start brings
// the session back to A while the deletion, sent afterwards, reaches B and
// is dropped on A as its own echo: A keeps the session, B does not.
TEST(SyncSimulationRegression, ASessionDeletedBeforeARestoreEndsTheSameEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 5
A exports archive r1
A types session s8
settle
A deletes session s8
A restores archive r1
)");
}

// Seed 12: the sessions zone removed in C's copy and made again;
// B's next session is saved, reported done, and reaches no one while every
// computer says "synced".
TEST(SyncSimulationRegression, ASessionSavedAfterTheZoneIsMadeAgainReachesEveryComputer)
{
    expectStepsPass(R"(homes 2; compact after 4
B types session s10
C joins
settle
D joins
B types session s13
zone sessions removed in C's copy
B syncs now
)");
}

// Seed 156: the sessions zone removed in B's copy
// (C retired before); A and B keep their session, but computers that join
// afterwards never get it, every computer saying "synced": the zone made
// again holds nothing of what came before.
TEST(SyncSimulationRegression, AComputerJoiningAfterTheZoneIsMadeAgainGetsTheHistory)
{
    expectStepsPass(R"(homes 3; compact after 5
B types session s2
settle
C is retired; its folder removed in B's copy
zone sessions removed in B's copy
D joins
E joins
)");
}

// Seed 194: B retired and its device folder removed; A deletes
// B's session after, so its deletion line took in B's entry. E, joining,
// waits on that line for good, and on every later file of A's: A's next
// session never reaches E, every computer saying "synced".
TEST(SyncSimulationRegression, AComputerJoiningAfterAnotherIsRetiredGetsTheHistory)
{
    expectStepsPass(R"(homes 3; compact after 6
D joins
B types session s1
settle
B is retired; its folder removed in A's copy
A deletes session s1
E joins
A types session s4
)");
}

// Further faults the simulation found.

// Seeds 11, 16, 26: a full disk while a change is sent. The engine
// dropped a change whose save failed for want of room, so once there was
// room again Sync Now sent nothing more: the sessions kept showing the full
// disk for good (seeds 11, 16); a text imported meanwhile stayed flagged and
// unsent while its status said "synced" (seed 26), until a relaunch queued
// it again.
TEST(SyncSimulationRegression, ATextImportedWhileTheDiskWasFullIsSentOnceThereIsRoom)
{
    expectStepsPass(R"(homes 3; compact after 6
C's disk is full
C switches sync on
C imports text t2 (v5)
run everything
)");
}
TEST(SyncSimulationRegression, ASessionTypedWhileTheDiskWasFullIsSentOnceThereIsRoom)
{
    expectStepsPass(R"(homes 3; compact after 3
C types session s3
C's disk is full
B is killed
C switches sync on
run everything
)");
}

// Seeds 28, 7: a session deleted here, then another folder chosen
// and, later, the first folder again: the deletion went to the other
// folder, the fetch from the start found the session and this computer
// kept it deleted, so the others kept it for good, all saying "synced".
// A session this computer deleted that a fetch brings live now has its
// deletion sent again.
TEST(SyncSimulationRegression, ASessionDeletedBeforeAChangeOfFolderIsDeletedEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 6
B types session s2
B syncs now
run everything
B deletes session s2
B changes to a new folder f1
)");
}

// Seed 24: a text changed, its send packed on the background pool
// while that pool is busy, then the text deleted before the packing runs:
// the packing found the text's files gone and dropped the record from the
// engine's pending changes, the deletion with it. The deletion never left
// this computer, its status saying "synced". A change is now dropped only
// while it is the one the packing read.
TEST(SyncSimulationRegression, ATextDeletedWhileItsChangeIsBeingPackedIsDeletedEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 7
B imports text t2 (v2)
B is killed
B holds its next history write
B types session s3
time passes 5s
B edits text t2 (v4)
run everything
B deletes text t2
)");
}

// Seed 6: a session deleted while its upload is held in flight, then
// sync switched off: the history queues no deletion for a session not yet
// linked to its record, the engine's pending deletion, made during the
// send, was not in the state written when sync went off, and the upload
// then landed, so the others kept the session for good.
TEST(SyncSimulationRegression, ASessionDeletedWhileItsUploadIsInFlightIsDeletedEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 6
C joins
B holds its next folder write
B types session s2
B switches sync on
run everything
B deletes session s2
B switches sync off
)");
}

// Seed 5: the texts zone removed in B's copy just as A deletes a
// text B edited: the zone made again holds B's later rename, A keeps its
// deletion, and the two differ for good, all saying "synced" (near seed 12's
// fault: a change of A's made before the zone came back reaches no one).
TEST(SyncSimulationRegression, ATextDeletedAsTheZoneIsRemovedEndsTheSameEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 7
A imports text t3 (v5)
settle
B edits text t3 (v13)
zone texts removed in B's copy
A deletes text t3
time passes 3600s
B renames text t3 (v17)
C joins
)");
}

// Seed 8: the texts zone removed in C's copy while A's asset is on
// its way: A, B and C showed "Reading or writing the sync folder failed."
// for good, and D, joining, held texts the others lost. Now the record
// whose asset is missing waits alone, and A writes it again.
TEST(SyncSimulationRegression, TheTextsZoneRemovedWhileAnAssetTravelsComesBackEverywhere)
{
    expectStepsPass(R"(homes 3; compact after 3
A imports text t1 (v1)
A edits text t1 (v2)
A imports text t3 (v4)
A is killed
D joins
carry A→C zones/TavloCustomTexts/devices/<A>/assets/4050fbab67184a7084dfc1ccf8fdf6904352863538bf131366636d9c38d15aed
zone texts removed in C's copy
)");
}

// Seed 29, once an asset on its way no longer failed the fetch: D's edit
// of B's text reaches B before its asset, as B deletes the text. B's
// deletion, sent against D's edit that it could not read yet, was given up:
// B kept it deleted while every other computer kept D's edit, all saying
// "synced". It now waits until the edit has arrived whole.
TEST(SyncSimulationRegression, ADeletionCrossingAnEditWhoseAssetIsOnItsWayIsSentOnceItArrives)
{
    expectStepsPass(R"(homes 3; compact after 6
B imports text t5 (v9)
D joins
D imports text t9 (v15)
settle
D edits text t5 (v19)
B deletes text t5
D syncs now
run everything
carry D→B zones/TavloCustomTexts/devices/<D>/2.jsonl
B syncs now
)");
}

// Seed 67: the library kept a text's stamp to the second, the
// folder to the millisecond. A renames its text a quarter of a second after
// importing it and relaunches before the rename is sent; after a change of
// folder and back, the import's copy in the folder carried the later stamp
// and won over the rename, on A too.
TEST(SyncSimulationRegression, ARenameKeptOverARelaunchWinsOverTheVersionItReplaced)
{
    expectStepsPass(R"(homes 3; compact after 5
time passes 60s
time passes 5s
time passes 3s
time passes 5s
A imports text t1 (v1)
A switches sync on
run everything
A renames text t1 (v2)
A quits and relaunches
A changes to a new folder f1
)");
}

// Seed 18: A's first texts file reaches B with a line break in the middle
// of its first line, all of its size. The file still ends with its end
// line, yet B took it for one still on its way and waited at it for good:
// no later file of A's reached B (t2 here), both saying "synced". Now its
// other lines and A's later files are taken in, the torn line's record once
// the file arrives whole.
TEST(SyncSimulationRegression, AFileWithATornLineHoldsBackNoLaterFileOfItsComputer)
{
    expectStepsPass(R"(homes 2; compact after 6
A imports text t1 (v1)
time passes 5s
run everything
A imports text t2 (v2)
time passes 5s
run everything
carry A→B zones/TavloCustomTexts/devices/<A>/1.jsonl torn
)");
}

// Seed 97: B's renamed copy of C's text reaches C with a damaged asset,
// so C leaves that record out, then C deletes the text. C's folder holds
// its save back until that copy arrives whole, which it never does: the
// deletion is never sent (the text stays deleted and flagged to send on
// C), A and B keep B's later edit, every computer saying "synced".
TEST(SyncSimulationRegression, ATextDeletedWhereItsNewerCopyArrivedDamagedIsDeletedEverywhere)
{
    expectStepsPass(R"(homes 3; compact after 2
C imports text t12 (v31)
settle
B renames text t12 (v32) between a fetch's read and its write
run everything
carry B→C zones/TavloCustomTexts/devices/<B>/assets/3e5a0bfcca26636dd28b4f61794c2e8bcd967159efa309bd13fa54bdb5ebbf9c damaged
B edits text t12 (v34)
C deletes text t12
)");
}

// Seed 22: C edits its text's words; D, whose clock is half a year behind,
// renames the text on the version before the edit, before C sent it. D's
// line reaches C's copy of the folder, then its asset arrives damaged: C's
// save of the edit is refused as meeting a version not whole here, every
// send, for good. A, B and D end with D's name over C's older words, C
// with its edit flagged to send, every computer saying "synced".
TEST(SyncSimulationRegression, AnEditCrossingARenameWhoseCopyArrivedDamagedReachesEveryComputer)
{
    expectStepsPass(R"(homes 3; compact after 3
time passes 60s
time passes 3600s
every clock jumps 15638400s
C imports text t3 (v8)
C deletes text t3
time passes 1s
time passes 5s
time passes 3s
C imports text t7 (v14)
time passes 3s
run everything
C edits text t7 (v16)
D joins
D renames text t7 (v26) between a fetch's read and its write
run everything
carry D→C zones/TavloCustomTexts/devices/<D>/assets/b775f4cc5b91949667f522bb883cf61f8e900566bb696cef5ba2ee1cbaa3e9b8 damaged
)");
}

// Seed 61, 9 steps: A imports a text and loses the texts zone in its copy,
// then B loses it in its own and relaunches. B and C end with the text
// gone, A with it live, every computer saying "synced".
TEST(SyncSimulationRegression, ATextImportedAsTheZoneIsRemovedTwiceReachesEveryComputer)
{
    expectStepsPass(R"(homes 2; compact after 2
C joins
A imports text t2 (v5)
settle
A imports text t3 (v8)
zone texts removed in A's copy
A renames text t1 (v12) between a fetch's read and its write
run everything
zone texts removed in B's copy
B quits and relaunches
)");
}

// Seed 180, near seed 67: C edits its text, renames it a quarter of a
// second later and is killed before the rename is sent. Relaunched, C
// holds the rename stamped with the edit's second and sends it so: B and
// D, which hold the edit at that stamp, keep it; A, which held nothing,
// takes the rename. The computers differed for good, all saying "synced".
TEST(SyncSimulationRegression, ARenameSentAfterAKillReachesEveryComputer)
{
    expectStepsPass(R"(homes 3; compact after 2
C imports text t1 (v1)
C edits text t1 (v2)
C is killed
C renames text t1 (v3) between a fetch's read and its write
carry everything to B
C is killed
C goes offline
D joins
B switches sync off
)");
}

// Seed 260: C's clock runs a day or more ahead (600 s is fine). B and C
// rename the same text before either sees the other's rename: B and C end
// with C's later rename, A keeps B's for good, all saying "synced".
TEST(SyncSimulationRegression, CrossingRenamesEndTheSameWhenOneClockIsADayAhead)
{
    expectStepsPass(R"(homes 3; compact after 2
C's clock jumps 15638400s
B imports text t4 (v10)
settle
B renames text t4 (v15)
C renames text t4 (v16)
)");
}

// Seed 6 (after the deletion races were mended): A deletes a session right
// after switching sync on again, before the link of its upload is written,
// with a clock jump and B's history write held before; B and C, joining,
// kept the session, every computer saying "synced".
TEST(SyncSimulationRegression, ASessionDeletedAsSyncIsSwitchedOnAgainIsDeletedEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 6
A syncs now
A types session s2
run everything
B holds its next history write
carry A→B zones/TavloSessions/devices/<A>/1.jsonl
B syncs now
A types session s3
B renames text t2 (v3) between a fetch's read and its write
every clock jumps 15638400s
time passes 1s
run everything
A switches sync on
A deletes session s3
C joins
settle
)");
}

// Seed 188: B deletes a session whose deletion is still on its way when the
// session zone goes from B's copy; the deletion, refused by the zone that is
// gone, never reached the zone made again, and A and C kept the session.
TEST(SyncSimulationRegression, ASessionDeletedAsItsZoneIsRemovedIsDeletedEverywhere)
{
    expectStepsPass(R"(homes 3; compact after 3
A types session s1
settle
B deletes session s1
time passes 3600s
zone sessions removed in B's copy
settle
)");
}

// Seed 67: B's deletion of C's session reached A's copy only; the session
// zone went from C's copy, and C sent the session to the zone made again,
// which never got B's deletion: C kept it, every computer saying "synced".
TEST(SyncSimulationRegression, ASessionDeletedBeforeAnotherCopyLosesItsZoneIsDeletedEverywhere)
{
    expectStepsPass(R"(homes 3; compact after 5
C types session s1
settle
B deletes session s1
B quits and relaunches
carry B→A zones/TavloSessions/devices/<B>/1.jsonl
zone sessions removed in C's copy
A switches sync on
settle
)");
}

// Seed 105: the session zone went from B's copy, and the file-sync tool
// passed on the removal of A's own file: A's sessions had to go up again a
// second time with the same engine, which took only its first loss in, so B
// and C never got them.
TEST(SyncSimulationRegression, SessionsGoUpAgainAtEachLossOfTheirZone)
{
    expectStepsPass(R"(homes 2; compact after 7
A types session s2
run everything
time passes 3600s
A types session s11
run everything
carry everything to B
A syncs now
run everything
zone sessions removed in B's copy
A syncs now
carry B→A removal of zones/TavloSessions/devices/<A>/2.jsonl
C joins
settle
)");
}

// Found once the simulation drew reading positions (seed 27 of 100 steps):
// B reads its text to word 38, the others take it; then A, whose clock is
// 101 s behind B's, reads it to word 31. A keeps 31 and B and C keep 38 for
// good, all saying "synced": a position is ordered by this computer's
// clock, and the one that loses keeps its own.
TEST(SyncSimulationRegression, AReadingPositionSetWhereTheClockIsBehindReachesEveryComputer)
{
    expectStepsPass(R"(homes 2; compact after 6
C joins
B imports text t1 (v1)
B reads t1 to word 38
settle
A reads t1 to word 31
)");
}

// Found once the simulation drew a data folder copied to a new computer
// (seed 30 of 100 steps): B lost its files when the texts zone was removed
// and took a new device id, kept in its data folder (own-files.json); C
// starts from a copy of that folder and writes under the same id. B's
// later text and C's files share a name, the tool keeps one of them as a
// conflict copy, and B's text reaches no other computer, all saying
// "synced".
TEST(SyncSimulationRegression, AComputerStartedFromACopiedDataFolderWritesUnderAnIdOfItsOwn)
{
    expectStepsPass(R"(homes 2; compact after 5
B imports text t2 (v2)
time passes 60s
run everything
carry B→A zones/TavloCustomTexts/devices/<B>/1.jsonl
A switches sync on
zone texts removed in A's copy
settle
C joins with a copy of B's data folder
D joins
C changes to a new folder f1
B's sync folder is moved
B imports text t5 (v14)
)");
}

// Seed 42 (of 200 at 150 steps): A types a session and its file reaches
// B and C; A is retired and its folder removed in C's copy before C reads
// the file. B and D hold the session, C never gets it, all saying
// "synced": nothing in the folder holds it any more, and the computers
// holding it never write it again.
TEST(SyncSimulationRegression, ASessionOfARetiredComputerReachesEveryComputerThatHoldsItsHistory)
{
    expectStepsPass(R"(homes 3; compact after 2
A types session s2
run everything
time passes 3600s
run everything
carry A→B zones/TavloSessions/devices/<A>/1.jsonl
carry A→C zones/TavloSessions/devices/<A>/1.jsonl
B switches sync off
D joins
A is retired; its folder removed in C's copy
)");
}

// Seed 84 (of 200 at 150 steps): the sessions zone removed in B's copy,
// and C starts from a copy of A's data folder; B types a session while A,
// its sync off, takes in the folder's files. B and C hold the session, A
// never gets it once sync is on again, all saying "synced".
TEST(SyncSimulationRegression, ASessionTypedAfterTheZoneIsMadeAgainReachesAComputerWhoseSyncWasOff)
{
    expectStepsPass(R"(homes 2; compact after 2
B types session s3
settle
zone sessions removed in B's copy
C joins with a copy of A's data folder
carry everything to B
B types session s5
A switches sync off
B goes offline
carry everything to A
settle
)");
}

// Seeds 91 and 135 (of 300 at 150 steps), the class of seed 21: a
// session typed while C's disk is full, then deleted. Once there is room
// again every computer held the same, but C kept showing "The disk
// holding the sync folder is full." for good: the deleted session never
// left the upload the error belongs to.
TEST(SyncSimulationRegression, ASessionDeletedAfterAFullDiskLeavesNoErrorBehind)
{
    expectStepsPass(R"(homes 3; compact after 3
C's disk is full
C types session s6
run everything
C switches sync on
run everything
C deletes session s6
)");
}

// Seed 167 (of 300 at 150 steps): the texts zone removed in C's copy and
// made again, then D, whose clock is ahead of the others', reads a text to
// word 53. D kept 53 and the others 45 for good, all saying "synced": each
// computer made the zone again under a generation of its own, so D's line,
// naming A's files of another generation, was waited on for good, and once
// a copy older than D's position won in the folder, D never sent its own
// again.
TEST(SyncSimulationRegression, AReadingPositionSetAfterTheZoneIsMadeAgainReachesEveryComputer)
{
    expectStepsPass(R"(homes 3; compact after 6
A imports text t1 (v1)
D joins
C imports text t3 (v6)
settle
A reads t3 to word 45
settle
A imports text t6 (v13)
zone texts removed in C's copy
D reads t3 to word 53
B changes to a new folder f3
)");
}

// Seed 248 (of 300 at 150 steps): C starts from a copy of B's data folder,
// with B's library and sync state; B renames a text and C edits its words
// before either sees the other's change. A, B and C end with C's words
// under the old name, D, joining later, with B's rename and the old words,
// all saying "synced". With C joining afresh instead, the crossing ends
// the same everywhere.
TEST(SyncSimulationRegression, ACrossingChangeFromACopiedDataFolderEndsTheSameEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 4
time passes 3600s
B imports text t4 (v8)
B edits text t4 (v10)
B renames text t4 (v11)
time passes 60s
C joins with a copy of B's data folder
B renames text t4 (v20)
every clock jumps 15638400s
D joins
C edits text t4 (v30)
)");
}

// Seed 1005 (a run drawing no clock jumps, zone removals, full disks or
// damage): A, D and C rename the same text before any sees another's
// rename, the clocks only their usual minutes apart. A and B end with A's
// name, D with D's, C with C's, all saying "synced": the class of the
// crossing renames above, without a clock far ahead.
TEST(SyncSimulationRegression, ThreeCrossingRenamesEndTheSameEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 4
C joins
time passes 3600s
B imports text t6 (v12)
time passes 3600s
B renames text t6 (v13)
D joins
settle
A renames text t6 (v22) between a fetch's read and its write
D renames text t6 (v23)
C renames text t6 (v24)
)");
}

// Seed 1030 (the same run): B imports a text and is killed, C takes it in
// with its asset late, then reads it to word 13; D, joining later with its
// clock ahead, reads it to word 16. D keeps 16 and the others 13 for good,
// all saying "synced". (Without the kill and the late asset D's position
// reaches every computer.)
TEST(SyncSimulationRegression, AReadingPositionSetOnAComputerThatJoinedLaterReachesEveryComputer)
{
    expectStepsPass(R"(homes 2; compact after 6
C joins
B imports text t1 (v1)
B is killed
carry B→C zones/TavloCustomTexts/devices/<B>/1.jsonl
C switches sync on
time passes 3600s
carry B→C zones/TavloCustomTexts/devices/<B>/assets/b98f5a6f70cefaf63183288902428333951c65ac9e0ac73e3d8a32a4568e84e4
run everything
C reads t1 to word 13
D joins
settle
D reads t1 to word 16
)");
}

// Seed 2017 (a run of 300 steps drawing none of the known faults' steps),
// the class of seed 51, "sent" read from a mark that is not the folder's:
// B types a session, another folder is chosen and the session goes there,
// the sync folder is chosen again and B is killed. The key the links were
// written under was lost with the state's last writes while the folder
// choice stood: the session never reached A, both saying "synced".
TEST(SyncSimulationRegression, ASessionSentToAnotherFolderReachesTheSyncFolderAfterAKill)
{
    expectStepsPass(R"(homes 2; compact after 7
B types session s15
B changes to a new folder f2
run everything
B changes back to the sync folder
B is killed
)");
}

// Seed 2080 (the same run), the class of seeds 97 and 244, a deletion whose
// base is no longer current: A deletes a text while B edits its words. A
// keeps the deletion and B its edit for good, both saying "synced".
TEST(SyncSimulationRegression, ADeletionCrossingAnEditEndsTheSameEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 7
B imports text t1 (v1)
B quits and relaunches
B imports text t4 (v10)
settle
A deletes text t4
B edits text t4 (v12)
time passes 3s
run everything
time passes 1s
carry B→A zones/TavloCustomTexts/devices/<B>/3.jsonl
)");
}

// Seed 9005: B's second file of sessions reaches C, B is retired, and C's
// copy gets that file back from a backup with the first one gone. A's
// index had read the first file and kept the session; C's, built afresh,
// stopped at the gap: "session s3 is on A but not on C", all "synced".
TEST(SyncSimulationRegression, ASessionWhoseFileCameBackWithoutTheOneBeforeReachesEveryComputer)
{
    expectStepsPass(R"(homes 3; compact after 5
B types session s1
settle
A goes offline
C switches sync off
B switches sync off
B types session s3
B switches sync on
run everything
carry B→C zones/TavloSessions/devices/<B>/2.jsonl
B is retired; its folder removed in C's copy
C's copy of zones/TavloSessions/devices/<B>/2.jsonl is put back to an older copy
C quits and relaunches
settle
)");
}

// A rename and an edit of one text while B's texts zone is lost in its
// copy and a fourth computer joins from the files carried so far: D ended
// with "t1 v6 | wb" while A, B and C held "t1 v6 | wh".
TEST(SyncSimulationRegression, ARenameAndAnEditAfterTheZoneIsLostReachAComputerThatJoinedMeanwhile)
{
    expectStepsPass(R"(homes 3; compact after 6
C exports archive r1
B imports text t1 (v1)
time passes 3s
run everything
B is killed before its settings are written
B syncs now
B renames text t1 (v6)
A restores archive r1
D joins
B edits text t1 (v7)
time passes 60s
zone texts removed in B's copy
run everything
carry B→D zones/TavloCustomTexts/zone.json
D quits and relaunches
)");
}

// A neighbour's line stamped at the calendar's last moment (9999-12-31)
// reaches A's copy; every later change of the text is stamped no later than
// that, so A's later renames lose to an older one: B, C and D end with
// "t2 v12 | wl", A with "t2 v16 | wl".
TEST(SyncSimulationRegression, DISABLED_RenamesAfterALineAtTheCalendarsLastMomentEndTheSameEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 3
C joins
A syncs now
A imports text t2 (v3)
run everything
time passes 3s
time passes 5s
time passes 3s
neighbour N1 writes t2 (v7) without seen at the calendar's last moment in A's copy
A reads t2 to word 33
time passes 1s
time passes 5s
time passes 3s
A edits text t2 (v11)
A renames text t2 (v12)
D joins
A renames text t2 (v16)
)");
}

// C's copy has A's text's asset but lost A's folder with A's retirement;
// B holds the text whole but counts it as in the folder, so never sends it
// again: C ends without t3, B with "t3 v3 | wd".
TEST(SyncSimulationRegression, DISABLED_ATextWhoseAssetWentWithARetiredComputersFolderReachesEveryComputer)
{
    expectStepsPass(R"(homes 3; compact after 6
A imports text t1 (v1)
time passes 60s
A imports text t3 (v3)
C is killed before its settings are written
carry A→C zones/TavloCustomTexts/devices/<A>/assets/753ad06373f84c60590bf229d32c024c02b52a402d500d39127ac18c512a64c8
carry everything to B
B switches sync off
A is retired; its folder removed in C's copy
)");
}

// B is killed just after choosing the sync folder again: the next launch
// took the engine state saved for the other folder as an account switch and
// switched sync off unseen, and A kept the session B had deleted.
TEST(SyncSimulationRegression, DISABLED_SyncStaysOnAfterAKillJustAfterTheSyncFolderIsChosenAgain)
{
    expectStepsPass(R"(homes 2; compact after 2
B types session s3
B switches sync on
run everything
B changes to a new folder f1
run everything
B deletes session s3
time passes 1s
run everything
B changes back to the sync folder
B is killed
)");
}

// C's last segment reaches B only, then C's copy loses the sessions zone
// and C is retired before its removals reach anyone: B kept the segment, A
// never got it, and s5 stayed on B alone.
TEST(SyncSimulationRegression, ASessionOfARetiredComputerThatReachedOneCopyReachesEveryComputer)
{
    expectStepsPass(R"(homes 3; compact after 6
C types session s2
settle
C types session s3
run everything
C types session s5
time passes 3600s
A quits and relaunches
carry C→B zones/TavloSessions/devices/<C>/3.jsonl
zone sessions removed in C's copy
C is retired; its folder removed in A's copy
)");
}

// A deletes a text while its disk is full, B edits it and exports an
// archive, A restores that archive and renames the text as a fetch runs:
// the restore's choice between the archive's text and A's went by two
// computers' dates, and every home ended holding the text though it was
// deleted.
TEST(SyncSimulationRegression, DISABLED_ATextDeletedThenRestoredFromAnotherComputersArchiveEndsTheSameEverywhere)
{
    expectStepsPass(R"(homes 2; compact after 3
B imports text t1 (v1)
settle
A's disk is full
A deletes text t1
B edits text t1 (v10)
B exports archive r3
A restores archive r3
A renames text t1 (v24) between a fetch's read and its write
)");
}

}  // namespace
}  // namespace tavlo::test::sim
