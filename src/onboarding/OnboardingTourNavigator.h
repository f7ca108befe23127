#pragma once

#include "model/AppMode.h"

#include <QString>
#include <functional>

namespace tavlo {

class OnboardingFlowState;

// The tour's page navigation over its flow state, without widgets: which
// page follows which, what the primary button says and whether it is
// enabled, and the ends of the tour. The view animates what the state's
// signals announce and reads goingForward() for the direction. GUI thread.
class OnboardingTourNavigator {
public:
    static constexpr int kLastPage = 4;
    static constexpr int kStepCount = 6;

    OnboardingTourNavigator(OnboardingFlowState& state, std::function<void(AppMode)> onFinish);

    // The primary button (and Return): the last page ends the tour with the
    // chosen mode (nothing without one); the home-keys page first reveals
    // the hand position; every other page moves on.
    void advance();
    // The back button: on the revealed home-keys page hides the hands again;
    // elsewhere the page before.
    void goBack();
    // Clamps to the pages; records the direction even for the same page and
    // changes the page only when it differs.
    void goToPage(int target);
    // The skip button and a close request: ends with practice.
    void skip();

    QString primaryTitle() const;
    bool primaryEnabled() const;
    // The direction of the last goToPage; true at the start.
    bool goingForward() const { return goingForward_; }

private:
    OnboardingFlowState& state_;
    std::function<void(AppMode)> onFinish_;
    bool goingForward_ = true;
};

}  // namespace tavlo
