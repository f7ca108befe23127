#pragma once

#include "engine/OverlayRouter.h"
#include "kit/KitAccessibility.h"
#include "window/MainWindowRules.h"
#include "window/ScreenFactories.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlo {

class KeyboardHintButton;
class SessionCoordinator;

// The session clock or the session's title: 15 px (14 on the results) in
// amber, pink in the last 10 s of a timed session, the theme's
// dashboardPrimary on the results. Tells assistive technologies "Time
// remaining" with the text as value, and nothing while no session runs.
class TimerLabel final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit TimerLabel(QWidget* parent = nullptr);

    void setClock(const QString& text, bool onResults, int totalDuration, int timeRemaining);
    void setAccessibilityHidden(bool hidden);

    QString text() const { return text_; }
    QColor color() const;
    int fontPixelSize() const { return timerFontPixelSize(onResults_); }

    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    QString accessibleValue() const override { return text_; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool onResults_ = false;
    int totalDuration_ = 0;
    int timeRemaining_ = 0;
    bool accessibilityHidden_ = true;
};

// The first row of the main column, 61 px high: the toolbar layer under the
// timer row (the clock or the session's title, and the Return or Escape
// hint). Which shows and which takes clicks follows the coordinator's
// chrome, the screen and the session flags, at once (never animated). Reads
// its state on transitions only; the clock on its own ticks. GUI thread.
class TopBarZone final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 61;

    TopBarZone(SessionCoordinator& coordinator, const ToolbarFactory& toolbar, QWidget* parent = nullptr,
               std::function<void(const QString&)> openWindow = {});

    // Reads the coordinator again; the root view calls it on every change of
    // the screen or the chrome.
    void refresh();

    QWidget* toolbar() const { return toolbar_; }
    QWidget* timerRow() const { return timerRow_; }
    TimerLabel* timerLabel() const { return timerLabel_; }
    KeyboardHintButton* hintButton() const { return hint_; }
    TopBarState state() const { return state_; }
    // The hint names Escape (a stored session is shown).
    bool hintIsEscape() const { return hintEscape_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshClock();
    void layOut();
    KeyboardHintButton* makeHint(bool escape);

    QPointer<SessionCoordinator> coordinator_;
    QWidget* toolbar_ = nullptr;
    QWidget* shield_ = nullptr;
    QWidget* timerRow_ = nullptr;
    TimerLabel* timerLabel_ = nullptr;
    KeyboardHintButton* hint_ = nullptr;
    TopBarState state_;
    ContentScreen screen_ = ContentScreen::typing;
    bool hintEscape_ = false;
};

}  // namespace tavlo
