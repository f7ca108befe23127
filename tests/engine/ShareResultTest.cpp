/*
 * Drives the coordinator's share action with a recording presenter in place of the real one and
 * checks which result, unit and inputs arrive there. One coordinator goes through practice mode,
 * learn mode and a historical result in turn, so each step builds on the state the step before
 * left behind.
 */
#include "CoordinatorFixture.h"
#include "engine/ResultsViewModel.h"
#include "engine/ShareResultPresenter.h"
#include "learn/LearnEngine.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using ShareCardCoordinator = CoordinatorFixture;

class RecordingPresenter final : public ShareResultPresenter {
public:
    struct Call {
        SessionResult result;
        SpeedUnit unit;
        ShareCardInputs inputs;
    };
    QList<Call> calls;
    void present(const SessionResult& result, SpeedUnit unit, const ShareCardInputs& inputs) override
    {
        // Kept by value, so the calls can be compared after shareResult() has returned.
        calls.append({result, unit, inputs});
    }
};

SessionResult shownResult()
{
    SessionResult result;
    result.id = QUuid::createUuid();
    result.wpm = 41;
    result.accuracy = 93;
    return result;
}

}  // namespace

TEST_F(ShareCardCoordinator, HandsTheShownResultUnitAndInputsToThePresenter)
{
    SessionCoordinator& coordinator = make();
    // Nothing without a presenter.
    coordinator.shareResult();

    RecordingPresenter presenter;
    coordinator.setShareResultPresenter(&presenter);
    const SessionResult result = shownResult();
    coordinator.resultsViewModel().setResult(result, 3.5, std::nullopt);
    app().setMode(AppMode::practice);
    app().setSpeedUnit(SpeedUnit::cpm);
    coordinator.shareResult();
    ASSERT_EQ(presenter.calls.size(), 1);
    EXPECT_EQ(presenter.calls[0].result, result);
    EXPECT_EQ(presenter.calls[0].unit, SpeedUnit::cpm);
    // The 3.5 is the value setResult() took along with the result.
    EXPECT_EQ(presenter.calls[0].inputs, (ShareCardInputs{3.5, false, std::nullopt}));

    // Learn mode, the session just finished: a learn card.
    app().setMode(AppMode::learn);
    coordinator.shareResult();
    ASSERT_EQ(presenter.calls.size(), 2);
    EXPECT_TRUE(presenter.calls[1].inputs.isLearnMode);
    EXPECT_EQ(presenter.calls[1].inputs.effectiveAccuracy,
              coordinator.learnEngine().makeResultsContext().effectiveAccuracy);

    // A history session in learn mode: no learn context.
    coordinator.setHistoricalResult(result);
    coordinator.shareResult();
    ASSERT_EQ(presenter.calls.size(), 3);
    // The mode is still learn, yet the inputs equal those of the practice share: the historical
    // result decides, not the mode.
    EXPECT_EQ(presenter.calls[2].inputs, (ShareCardInputs{3.5, false, std::nullopt}));
    // The fixture's coordinator outlives this local presenter, so the pointer is taken back before
    // the presenter goes.
    coordinator.setShareResultPresenter(nullptr);
}
