/*
 * Keeps a single heap-allocated presenter, so its destructor never runs at exit.
 */
#include "onboarding/OnboardingPresenter.h"

namespace tavlo {

OnboardingPresenter& OnboardingPresenter::shared()
{
    static auto* instance = new OnboardingPresenter;
    return *instance;
}

}  // namespace tavlo
