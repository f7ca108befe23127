// The share step of the results screen: the card's inputs are worked out
// here, the drawing and the offer belong to the installed presenter.
#include "engine/SessionCoordinator.h"
#include "engine/ShareResultPresenter.h"
#include "learn/LearnEngine.h"

namespace tavlo {

void SessionCoordinator::setShareResultPresenter(ShareResultPresenter* presenter)
{
    shareResultPresenter_ = presenter;
}

void SessionCoordinator::shareResult()
{
    const SessionResult result = resultsViewModel().result();
    std::optional<LearnResultsContext> context;
    if (ShareCardInputs::wantsLearnContext(appViewModel()->mode(), historicalResult().has_value()))
        context = learnEngine().makeResultsContext();
    const ShareCardInputs inputs = ShareCardInputs::make(context, resultsViewModel().practiceResults().stars);
    if (shareResultPresenter_)
        shareResultPresenter_->present(result, appViewModel()->speedUnit(), inputs);
}

}  // namespace tavlo
