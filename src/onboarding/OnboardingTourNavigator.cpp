/*
 * Decides what the tour's primary, back and skip actions do from the page index, the hand-guide
 * flag and the chosen mode, all kept in the flow state. The home-keys page counts as two stops,
 * hands hidden and then shown, without a change of page index. Page changes go through goToPage,
 * and the tour ends through the onFinish callback, which may be empty.
 */
#include "onboarding/OnboardingTourNavigator.h"

#include "onboarding/OnboardingFlowState.h"
#include "platform/Localized.h"

#include <algorithm>

namespace tavlo {
namespace {

constexpr int kHomeKeysPage = 2;

}  // namespace

OnboardingTourNavigator::OnboardingTourNavigator(OnboardingFlowState& state, std::function<void(AppMode)> onFinish)
    : state_(state), onFinish_(std::move(onFinish))
{
}

void OnboardingTourNavigator::advance()
{
    const int page = state_.pageIndex();
    if (page == kLastPage) {
        // Without a chosen mode nothing happens, the same condition under which primaryEnabled
        // reports false on this page.
        if (const auto mode = state_.chosenMode(); mode && onFinish_)
            onFinish_(*mode);
        return;
    }
    if (page == kHomeKeysPage && !state_.handGuideRevealed()) {
        state_.setHandGuideRevealed(true);
        return;
    }
    goToPage(page + 1);
}

void OnboardingTourNavigator::goBack()
{
    const int page = state_.pageIndex();
    if (page == kHomeKeysPage && state_.handGuideRevealed()) {
        state_.setHandGuideRevealed(false);
        return;
    }
    // On page 0 this asks for -1, which goToPage clamps back to 0.
    goToPage(page - 1);
}

void OnboardingTourNavigator::goToPage(int target)
{
    target = std::clamp(target, 0, kLastPage);
    // Set before the page index, so that a listener told of the new page already reads the right
    // direction. Going from page 2 to 3 gives true; going to 1, or to 2 again, gives false.
    goingForward_ = state_.pageIndex() < target;
    state_.setPageIndex(target);
}

void OnboardingTourNavigator::skip()
{
    if (onFinish_)
        onFinish_(AppMode::practice);
}

QString OnboardingTourNavigator::primaryTitle() const
{
    const QString continueTitle = localized(QStringLiteral("common.continue"), QStringLiteral("Continue"));
    switch (state_.pageIndex()) {
    case 1:
        return localized(QStringLiteral("onboarding.keyboard.confirm"), QStringLiteral("Looks right"));
    case kHomeKeysPage:
        return state_.handGuideRevealed() ? continueTitle
                                          : localized(QStringLiteral("onboarding.hands.showHandPosition"),
                                                      QStringLiteral("Show Hand Position"));
    case kLastPage: {
        const auto mode = state_.chosenMode();
        if (!mode)
            return localized(QStringLiteral("common.start"), QStringLiteral("Start"));
        return *mode == AppMode::learn
                   ? localized(QStringLiteral("onboarding.path.startLearning"), QStringLiteral("Start Learning"))
                   : localized(QStringLiteral("onboarding.path.startPractice"), QStringLiteral("Start Practice"));
    }
    default:
        return continueTitle;
    }
}

bool OnboardingTourNavigator::primaryEnabled() const
{
    return state_.pageIndex() != kLastPage || state_.chosenMode().has_value();
}

}  // namespace tavlo
