// A change made on a computer whose clock is behind the one that made the
// version it builds on is still the later change: every computer takes it,
// not only the one that made it (found by the sync simulation, seed 20).
#include "TextSyncHomes.h"

#include "support/TempHome.h"

namespace tavlo::test {
namespace {

TEST(TextChangeAfterClockBehind, AChangeOnTopOfANewerStampedVersionReachesEveryComputer)
{
    TempHome home;
    ManualClock clockA{1'700'000'200.0};
    // B's clock is a hundred seconds behind A's.
    ManualClock clockB{1'700'000'100.0};
    TextHome a(clockA, home.path(), QStringLiteral("5a5a5a5a-0000-4000-8000-0000000000a5"));
    TextHome b(clockB, home.path(), QStringLiteral("5b5b5b5b-0000-4000-8000-0000000000b5"));
    a.joinFolder();
    const CustomText text = a.add(QStringLiteral("Draft"), QStringLiteral("harbour"));
    a.letTheKickSend();
    deliver(a, b);
    b.joinFolder();
    ASSERT_EQ(b.state(text.id), QStringLiteral("Draft | harbour"));

    // B renames the text it took in from A, a few seconds later.
    b.store->rename(text.id, QStringLiteral("Renamed on B"));
    b.letTheKickSend();
    syncBoth(a, b);
    syncBoth(a, b);

    EXPECT_EQ(b.state(text.id), QStringLiteral("Renamed on B | harbour"));
    EXPECT_EQ(a.state(text.id), QStringLiteral("Renamed on B | harbour")) << "B's rename never reaches A";
}

}  // namespace
}  // namespace tavlo::test
