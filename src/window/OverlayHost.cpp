/*
 * Shows one overlay screen at a time and fades the whole layer in or out. setScreen moves the
 * current widget to leaving_, builds the next one through its factory with the actions from
 * actionsFor, then sends presence_ to 1 or 0. Each step of that tween runs applyPresence, which
 * sets the opacity and, once at rest at 0, drops the leaving widget and hides the host. The
 * coordinator is held weakly, so actions do nothing once it is gone.
 */
#include "window/OverlayHost.h"

#include "appmodel/AppViewModel.h"
#include "engine/ReviewPromptService.h"
#include "engine/SessionCoordinator.h"
#include "kit/OverlayScreenHooks.h"
#include "learn/LearnEngine.h"
#include "window/MainWindowRules.h"

#include <QGraphicsOpacityEffect>
#include <algorithm>

namespace tavlo {

OverlayHost::OverlayHost(SessionCoordinator& coordinator, ScreenFactories factories,
                         std::function<void()> requestReview, QWidget* parent)
    : QWidget(parent),
      coordinator_(&coordinator),
      factories_(std::move(factories)),
      requestReview_(std::move(requestReview))
{
    // The graduation choices call requestReview_ without testing it, so an empty one is replaced
    // here. The queued call checks the coordinator again, as it may go before the call runs.
    if (!requestReview_) {
        QPointer<SessionCoordinator> weak = &coordinator;
        requestReview_ = [weak] {
            QMetaObject::invokeMethod(
                weak,
                [weak] {
                    if (weak)
                        weak->reviewPrompt().requestReviewIfEligible();
                },
                Qt::QueuedConnection);
        };
    }
    hide();
}

OverlayScreenActions OverlayHost::actionsFor(ContentScreen screen)
{
    // The actions capture this weak pointer rather than the host, except for the two graduation
    // choices, which need requestReview_ and so must not be called after the host is gone.
    QPointer<SessionCoordinator> weak = coordinator_;
    // Every action reaches the coordinator weakly.
    auto withCoordinator = [weak](auto action) {
        return [weak, action] {
            if (weak)
                action(*weak);
        };
    };
    OverlayScreenActions a;
    const auto back = withCoordinator([](SessionCoordinator& c) { c.router().backFromUnlockCelebration(); });
    switch (screen) {
    case ContentScreen::learnOnboarding:
        a.onContinue = withCoordinator([](SessionCoordinator& c) { c.router().advanceLearnIntro(); });
        a.onBack = withCoordinator([](SessionCoordinator& c) { c.router().retreatLearnIntro(); });
        break;
    case ContentScreen::practiceOnboarding:
        a.onContinue =
            withCoordinator([](SessionCoordinator& c) { c.appViewModel()->setHasSeenPracticeOnboarding(true); });
        break;
    case ContentScreen::courseComplete:
        a.onContinue = withCoordinator([](SessionCoordinator& c) {
            c.appViewModel()->setHasSeenCourseComplete(true);
            c.startFinalTest();
        });
        a.onBack = back;
        break;
    case ContentScreen::graduationCompletion:
        a.onKeepLearning = [this] { keepLearning(); };
        a.onGoToPractice = [this] { goToPractice(); };
        a.onBack = back;
        break;
    case ContentScreen::unlockCelebration:
        a.onContinue = withCoordinator([](SessionCoordinator& c) { c.router().continueFromUnlockCelebration(); });
        a.onBack = back;
        break;
    // These have no overlay, so their actions stay empty.
    case ContentScreen::profile:
    case ContentScreen::results:
    case ContentScreen::typing:
        break;
    }
    return a;
}

void OverlayHost::keepLearning()
{
    SessionCoordinator* c = coordinator_;
    if (!c)
        return;
    c->learnEngine().completeGraduation();
    c->startFinalTest();
    requestReview_();
}

void OverlayHost::goToPractice()
{
    SessionCoordinator* c = coordinator_;
    if (!c)
        return;
    c->learnEngine().completeGraduation();
    // Straight to practice: its introduction is not shown.
    c->appViewModel()->setHasSeenPracticeOnboarding(true);
    // The mode changes after the flag is set, so whatever reacts to it already finds the
    // introduction marked as seen.
    c->appViewModel()->setMode(AppMode::practice);
    requestReview_();
}

void OverlayHost::setScreen(ContentScreen screen, const Motion& motion)
{
    SessionCoordinator* c = coordinator_;
    // An unlock celebration without one pending shows nothing.
    const bool shows =
        c && isOverlayScreen(screen) && (screen != ContentScreen::unlockCelebration || c->pendingUnlock().has_value());
    // Everything that shows nothing is folded into typing, so going from results to typing counts
    // as no change.
    const ContentScreen shown = shows ? screen : ContentScreen::typing;
    // Also compares whether a widget exists: if a factory gave none, the same screen is tried
    // again. With a widget in place, a repeated call neither rebuilds it nor uses the new motion.
    if (shown == screen_ && (current_ != nullptr) == shows)
        return;
    screen_ = shown;
    // Clears a screen still fading from an earlier call, because leaving_ has room for one and the
    // current screen is about to take it.
    dropLeaving();
    if (current_) {
        // The outgoing screen stays visible while it fades, but its buttons must no longer take
        // clicks.
        current_->setAttribute(Qt::WA_TransparentForMouseEvents);
        leaving_ = current_;
        current_ = nullptr;
        // Told before anything new is built: the learn introduction puts
        // its step back to the first one here.
        if (auto* hooks = dynamic_cast<OverlayScreenHooks*>(leaving_))
            hooks->overlayWillLeave();
    }
    actions_ = {};
    if (shows) {
        const OverlayScreenFactory* factory = nullptr;
        switch (screen) {
        case ContentScreen::learnOnboarding:
            factory = &factories_.learnOnboarding;
            break;
        case ContentScreen::practiceOnboarding:
            factory = &factories_.practiceOnboarding;
            break;
        case ContentScreen::courseComplete:
            factory = &factories_.courseComplete;
            break;
        case ContentScreen::graduationCompletion:
            factory = &factories_.graduationCompletion;
            break;
        case ContentScreen::unlockCelebration:
            factory = &factories_.unlockCelebration;
            break;
        default:
            break;
        }
        actions_ = actionsFor(screen);
        // An unset factory or a null result leaves no current widget. The celebration factory
        // returns null when no unlock is pending.
        current_ = factory && *factory ? (*factory)(*c, actions_, this) : nullptr;
        if (current_) {
            // The widget is made to fill the host here whatever parent its factory gave it. A
            // child added to a parent already on screen stays hidden until show().
            current_->setParent(this);
            current_->setGeometry(rect());
            current_->show();
        }
        // A new screen replaces the old one at once.
        dropLeaving();
    }
    // Needed when closing too: the old screen can fade only while the host is visible, and
    // applyPresence hides the host at the end.
    show();
    raise();
    presence_.moveTo(shows ? 1.0 : 0.0, motion, [this] { applyPresence(); });
    applyPresence();
}

void OverlayHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the screens, so the one fading out has to be resized as well.
    for (QWidget* screen : {current_, leaving_})
        if (screen)
            screen->setGeometry(rect());
}

void OverlayHost::dropLeaving()
{
    // Later: the screen may be running one of its own buttons' actions.
    if (leaving_) {
        // Hidden at once, since the deletion waits for the event loop and the widget would be
        // painted until then.
        leaving_->hide();
        leaving_->deleteLater();
        leaving_ = nullptr;
    }
}

void OverlayHost::applyPresence()
{
    // A spring may overshoot; opacity stays within 0 … 1.
    const double opacity = std::clamp(presence_.value(), 0.0, 1.0);
    // A spring may touch 0 before it settles, so nothing is dropped or hidden while the tween
    // still runs.
    if (presence_.isAnimating()) {
        if (!fade_) {
            fade_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade_);
        }
        fade_->setOpacity(opacity);
        return;
    }
    if (fade_) {
        // Qt deletes the installed effect here, so fade_ must be cleared with it.
        setGraphicsEffect(nullptr);
        fade_ = nullptr;
    }
    if (presence_.value() <= 0) {
        dropLeaving();
        if (!current_)
            hide();
    }
}

}  // namespace tavlo
