// The simulation's reduced cases of the folder's own faults, run by its
// step-list runner over the real apps of a few homes: each ends with every
// home holding the same history and library.
#include "SimWorld.h"

#include <gtest/gtest.h>

namespace tavlo::test::sim {
namespace {

void expectFolderStepsPass(const char* steps)
{
    QString printed;
    const QStringList failures = runStepList(QString::fromUtf8(steps), &printed);
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(printed);
}

// A neighbour's line stamped at the calendar's last moment was taken in, and
// every later rename of the text was stamped there too: the newer renames
// lost to older ones on other computers.
TEST(StampsNeverRunOut, RenamesAfterANeighboursLineAtTheCalendarsEndReachEveryComputer)
{
    expectFolderStepsPass(R"(homes 2; compact after 3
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

// The text's asset went with a retired computer's folder in one copy while
// another computer held the text whole: counted as held, it was never sent
// again, and the first copy's computer never got it.
TEST(HeldOnlyWhenWhole, ATextWhoseAssetWentWithARetiredComputerReachesEveryComputer)
{
    expectFolderStepsPass(R"(homes 3; compact after 6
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

// Killed right after the sync folder was chosen again, the saved engine
// state still named the other folder's account: the next launch saw an
// account switch and sync went off with no word.
TEST(SyncNeverOffUnseen, AKillAfterTheFolderIsChosenAgainLeavesSyncOn)
{
    expectFolderStepsPass(R"(homes 2; compact after 2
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

}  // namespace
}  // namespace tavlo::test::sim
