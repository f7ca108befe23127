#pragma once

// The screens of other subsystems that the main window shows, each made by
// one replaceable factory.

#include "learn/LearnResultsContext.h"
#include "model/SessionResult.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tavlo {

class SessionCoordinator;

// What a results screen shows beside the results model's own values: the
// result, the learn context (learn mode, not a stored session) and the
// stars of a stored session from its own speed and accuracy.
struct ResultsScreenInputs {
    SessionResult result;
    std::optional<LearnResultsContext> learn;
    std::optional<double> historicalStars;
    bool isHistorical = false;

    static ResultsScreenInputs of(SessionCoordinator& coordinator);
};

// The buttons of an overlay screen, already wired to the router and the
// coordinator; a screen takes those it has.
struct OverlayScreenActions {
    std::function<void()> onBack;
    // The learn introduction's Continue, the practice introduction's Start,
    // the course-complete screen's and the unlock celebration's Continue.
    std::function<void()> onContinue;
    std::function<void()> onKeepLearning;
    std::function<void()> onGoToPractice;
};

// What the toolbar layer is built with beyond the coordinator's models. The
// values are read when asked; they change with the coordinator's chrome and
// session signals.
struct ToolbarInputs {
    // The chrome is hidden.
    std::function<bool()> isSessionActive;
    // A session runs and the results show or typing paused.
    std::function<bool()> showSessionEscHint;
    // An untimed session, which Escape ends instead of cancelling.
    std::function<bool()> escEndsSession;
    std::function<std::optional<int>()> customTextProgressPercent;
    std::function<void()> onCancelSession;
    std::function<void()> onStartFinalTest;
    std::function<void()> onExportStats;
    // Opens a window of the app by its identifier (the custom-text library).
    std::function<void(const QString&)> openWindow;
};

using OverlayScreenFactory = std::function<QWidget*(SessionCoordinator&, const OverlayScreenActions&, QWidget* host)>;
using ResultsScreenFactory = std::function<QWidget*(SessionCoordinator&, const ResultsScreenInputs&, QWidget* parent)>;
using StatisticsScreenFactory = std::function<QWidget*(SessionCoordinator&, QWidget* parent)>;
using ToolbarFactory = std::function<QWidget*(SessionCoordinator&, const ToolbarInputs&, QWidget* parent)>;

// One factory per screen. An overlay screen fills its host (it is the
// host's only child while it shows).
struct ScreenFactories {
    OverlayScreenFactory learnOnboarding;
    OverlayScreenFactory practiceOnboarding;
    OverlayScreenFactory courseComplete;
    OverlayScreenFactory graduationCompletion;
    OverlayScreenFactory unlockCelebration;
    ResultsScreenFactory results;
    StatisticsScreenFactory statistics;
    ToolbarFactory toolbar;

    // What the app shows: the row of dropdowns as the toolbar, the two
    // mode introductions, the learn course's screens, the results screen
    // (ResultsView) and the statistics screen (ProfileView).
    static ScreenFactories standard();
};

}  // namespace tavlo
