#pragma once

namespace tavlo {

// What a tour page may want to hear from the tour: that it starts moving
// away (a slide out begins, or the tour closes), before it is deleted.
class OnboardingPageHooks {
public:
    virtual ~OnboardingPageHooks() = default;
    virtual void pageWillLeave() = 0;
};

}  // namespace tavlo
