#pragma once

#include "engine/OverlayRouter.h"
#include "kit/Tween.h"
#include "window/ScreenFactories.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;

namespace tavlo {

class SessionCoordinator;

// The front layer of the main window: at most one full-window screen (the
// two introductions, course complete, graduation, the unlock celebration),
// made by its factory with its buttons wired to the router and the
// coordinator. It fades in and out on the motion it is given; the opacity
// effect exists only while it moves. Hidden (clicks go through) while no
// screen shows. GUI thread.
class OverlayHost final : public QWidget {
    Q_OBJECT
public:
    // The review request after a graduation choice; none: the coordinator's
    // review prompt, one turn later.
    OverlayHost(SessionCoordinator& coordinator, ScreenFactories factories, std::function<void()> requestReview = {},
                QWidget* parent = nullptr);

    // Shows the screen of `screen` (nothing for typing, results, statistics
    // and an unlock celebration without a pending one), moving on `motion`.
    void setScreen(ContentScreen screen, const Motion& motion);

    ContentScreen screen() const { return screen_; }
    // The screen's widget; none while nothing shows.
    QWidget* screenWidget() const { return current_; }
    // The actions the current screen was built with.
    const OverlayScreenActions& actions() const { return actions_; }
    double presence() const { return presence_.value(); }

    // The graduation screen's two choices.
    void keepLearning();
    void goToPractice();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    OverlayScreenActions actionsFor(ContentScreen screen);
    void applyPresence();
    void dropLeaving();

    QPointer<SessionCoordinator> coordinator_;
    ScreenFactories factories_;
    std::function<void()> requestReview_;
    ContentScreen screen_ = ContentScreen::typing;
    OverlayScreenActions actions_;
    QWidget* current_ = nullptr;
    QWidget* leaving_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    Tween presence_{0};
};

}  // namespace tavlo
