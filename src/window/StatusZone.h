#pragma once

#include "engine/OverlayRouter.h"
#include "kit/Tween.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

namespace tavlo {

class AppViewModel;
class ResultsStatusBarView;
class SoundPackChooser;
class StatsStatusBarView;
class StatusBarView;

// What the zone's chips run that belongs to others; a missing one leaves
// its chip without action.
struct StatusZoneActions {
    std::function<void()> openStatisticsFromResults;
    // Deletes the shown result at once / after asking.
    std::function<void()> deleteShownResult;
    std::function<void()> confirmDeleteShownResult;
    // The results bar's Share chip.
    std::function<void()> shareResult;
    std::function<void()> openFeatureRequestMail;
    std::function<void()> showContactSupportAlert;
};

// Which bars show, by the results and statistics flags and whether typing
// is active.
struct StatusZoneVisibility {
    bool typing = false;
    bool stats = false;
    bool results = false;
    bool hairline = false;
    bool band = false;

    bool operator==(const StatusZoneVisibility&) const = default;
};
StatusZoneVisibility statusZoneVisibility(bool showResults, bool showProfile, bool typingActive);

// The bottom band of the main window: a hairline over exactly one of the
// typing, statistics and results bars, on the window colour at 0.92. While
// typing is active the zone empties (the results screen keeps its bar). A
// bar that becomes shown fades in over 0.1 s; a hidden one goes at once,
// keeping its state but closing its popovers. GUI thread.
class StatusZone final : public QWidget {
    Q_OBJECT
public:
    StatusZone(AppViewModel* settings, SoundPackChooser* sounds, StatusZoneActions actions, QWidget* parent = nullptr);

    // Transitions only (never per keystroke).
    void setTypingActive(bool active);
    // courseComplete dims the typing bar's controls.
    void setCurrentScreen(ContentScreen screen);

    StatusBarView* typingBar() const { return typing_; }
    StatsStatusBarView* statsBar() const { return stats_; }
    ResultsStatusBarView* resultsBar() const { return results_; }
    StatusZoneVisibility visibility() const { return visibility_; }
    // A bar's opacity now (its fade).
    qreal barOpacity(const QWidget* bar) const;
    // The results bar's Delete Session: nothing unless the results show;
    // "skipDeleteResultConfirmation" (application-wide, read at the click)
    // deletes at once, else asks.
    void deleteSession();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<AppViewModel> settings_;
    StatusZoneActions actions_;
    StatusBarView* typing_;
    StatsStatusBarView* stats_;
    ResultsStatusBarView* results_;
    bool typingActive_ = false;
    StatusZoneVisibility visibility_;
    std::array<Tween, 3> fades_;
};

}  // namespace tavlo
