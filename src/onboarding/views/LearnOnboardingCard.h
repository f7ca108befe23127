#pragma once

#include "engine/LearnIntroStep.h"
#include "engine/SessionCoordinator.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "kit/OverlayScreenHooks.h"
#include "kit/Tween.h"
#include "platform/Scheduler.h"
#include "settings/SpeedUnit.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

namespace tavlo {

class AccessibilityPrefs;
class Announcer;
class CelebrationActionRow;
class CelebrationScaffold;
class LearnIntroFoot;
class LearnIntroStepPane;
class LearnIntroStepStack;
class OnboardingPageIndicator;
class UnlockKeyboardView;

// What the Learn introduction is built with beyond its inputs; each missing
// one is the app's own.
struct LearnOnboardingServices {
    Scheduler* scheduler = nullptr;  // Scheduler::gui(): the hands' delay
    Announcer* announcer = nullptr;  // a WidgetAnnouncer on the card
    KeyboardViewServices keyboard;   // prefs (reduce motion), glyphs, themes
};

// The introduction to Learn mode, shown in the main window in place of the
// typing screen: a celebration card 640 wide whose three steps (what the
// course is, how a lesson runs, the first keys on a keyboard picture) are
// drawn in one place and slide and fade between one another. The step is
// the coordinator's `learnIntroStep`; the card reads and follows it, and
// its Continue and Back are the caller's. Every step is announced when it
// arrives (the first when the card comes on screen). On the letters step
// the hands come onto the picture 0.8 s after a change of step brought it
// there. When the card is taken away (its host says so) or destroyed, the
// pending hands are cancelled and the coordinator's step goes back to
// brief, so the card always comes back on its first step; a minimise or a
// hide is no such leave. Installs no key handling (the router owns Return
// and Escape). GUI thread.
class LearnOnboardingCard final : public QWidget, public OverlayScreenHooks {
    Q_OBJECT
public:
    static constexpr double kHandsDelay = 0.8;
    // How far a step lies to the side per step away from the current one.
    static constexpr double kSlideDistance = 40;
    static constexpr double kReduceMotionSeconds = 0.22;
    static constexpr int kStepCount = 3;
    static Spring stepSpring() { return {0.42, 0.86}; }

    LearnOnboardingCard(SessionCoordinator& coordinator, SessionCoordinator::LearnIntroContent content,
                        SpeedUnit speedUnit, std::function<void()> onContinue, std::function<void()> onBack,
                        LearnOnboardingServices services = {}, QWidget* parent = nullptr);
    ~LearnOnboardingCard() override;

    // The step shown (the coordinator's, as last heard).
    LearnIntroStep step() const { return step_; }
    // The title of a step, in the interface's language: what is announced.
    static QString stepTitle(LearnIntroStep step);

    bool handsShown() const { return handsShown_; }
    bool handsPending() const { return handsTask_.isPending(); }
    bool hasLeft() const { return left_; }

    // A step's view, and where it is drawn now: its horizontal offset from
    // the shared place and its opacity.
    QWidget* stepView(LearnIntroStep step) const;
    double stepOffset(LearnIntroStep step) const;
    double stepOpacity(LearnIntroStep step) const;
    bool isMoving() const { return motion_.isAnimating(); }

    CelebrationScaffold* scaffold() const { return scaffold_; }
    // The block of the three steps.
    QWidget* content() const;
    // The button row of the step shown.
    CelebrationActionRow* actionRow() const;
    OnboardingPageIndicator* indicator() const;
    UnlockKeyboardView* keyboard() const { return keyboard_; }
    // The first lesson's letters; none for an empty list.
    QWidget* chipRow() const { return chipRow_; }

    void overlayWillLeave() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    LearnIntroStepPane* buildLetters(const SessionCoordinator::LearnIntroContent& content, SpeedUnit speedUnit);
    void followStep();
    // Sets where each step ends up for the step shown.
    void aimSteps();
    void placeSteps();
    void setHands(bool shown);

    QPointer<SessionCoordinator> coordinator_;
    LearnOnboardingServices services_;
    AccessibilityPrefs* prefs_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    LearnIntroStep step_;
    std::array<LearnIntroStepPane*, kStepCount> panes_{};
    LearnIntroStepStack* stack_ = nullptr;
    LearnIntroFoot* foot_ = nullptr;
    CelebrationScaffold* scaffold_ = nullptr;
    UnlockKeyboardView* keyboard_ = nullptr;
    QWidget* chipRow_ = nullptr;
    // Each step's offset and opacity before and after the current move; the
    // tween runs from 0 to 1 between them (past 1 on the spring's swing).
    std::array<double, kStepCount> fromOffset_{}, toOffset_{}, fromOpacity_{}, toOpacity_{};
    Tween motion_{1};
    bool appeared_ = false;
    bool left_ = false;
    bool handsShown_ = false;
    ScheduledItem handsTask_;
    QMetaObject::Connection stepConnection_;
};

}  // namespace tavlo
