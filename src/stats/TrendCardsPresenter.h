#pragma once

#include "model/SessionSummary.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The theme colours the trend cards draw in; the view reads them from the
// theme in force at paint.
enum class TrendColorRole { dashboardPrimary, learnAccent, accentActive, textError, successGreen };

// One piece of a card's value or footer, drawn side by side with the others.
struct TrendRun {
    enum class Kind {
        text,    // a word or a fixed text
        number,  // an integer, in monospaced digits
        unit,    // a unit text ("h", "m", "day")
    };
    Kind kind = Kind::text;
    QString text;
    TrendColorRole role = TrendColorRole::dashboardPrimary;
    double opacity = 1;
    double leadingPadding = 0;
    // Letter spacing in pixels (footer labels).
    double tracking = 0;

    friend bool operator==(const TrendRun&, const TrendRun&) = default;
};
using TrendRuns = QList<TrendRun>;

// A change shown after a footer label: an arrow, 1 px, then the runs, all
// in one colour.
struct TrendIndicator {
    bool up = false;
    TrendRuns runs;
    TrendColorRole role = TrendColorRole::successGreen;

    friend bool operator==(const TrendIndicator&, const TrendIndicator&) = default;
};

struct TrendFooter {
    // The label (STABILITY: its prefix and range, side by side).
    TrendRuns label;
    std::optional<TrendIndicator> indicator;

    friend bool operator==(const TrendFooter&, const TrendFooter&) = default;
};

enum class TrendCardKind { skillScore, progress, stability, timeLogged, dailyAverage };

struct TrendCard {
    TrendCardKind kind = TrendCardKind::skillScore;
    TrendRuns value;
    // TIME LOGGED and DAILY AVERAGE shrink to 0.7 before they elide; the
    // others keep full size.
    bool shrinks = false;
    TrendFooter footer;

    friend bool operator==(const TrendCard&, const TrendCard&) = default;
};

// What the trends section reads of the trends store, each once.
struct TrendCardInputs {
    QList<SessionSummary> sessions;
    QList<SessionSummary> prevSessions;
    std::optional<QString> rankLetter;
    std::optional<qint64> scoreDelta;
    double totalTime = 0;
    double prevTotalTime = 0;
    double avgTimePerDay = 0;
    std::optional<double> avgTimePerDayDelta;
};

// Derives everything the five trend cards show: values, footers, change
// indicators and their colour roles. Pure (texts look up the interface
// language); any thread.
namespace TrendCardsPresenter {

inline constexpr double kRestPadding = 4;

// SKILL SCORE, PROGRESS, STABILITY, TIME LOGGED, DAILY AVERAGE.
QList<TrendCard> present(const TrendCardInputs& inputs);

// A whole number of seconds: "1 h", "1 h 5 m" (the rest 4 px in) or "0 m".
TrendRuns durationLabel(qint64 seconds, double unitGap);
// Seconds per day: like a duration, "<1 m" under a minute (but "0 m" for
// nothing), then "/" and "day", each `tailGap` in.
TrendRuns dailyAverageLabel(double seconds, double unitGap, double tailGap);

// The change of the skill score; none when absent or 0.
std::optional<TrendIndicator> scoreDeltaBadge(std::optional<qint64> change);
// A change of seconds shown as a duration; none when absent or under half a
// minute either way.
std::optional<TrendIndicator> timeDeltaBadge(std::optional<double> change);
// A change of seconds per day in whole minutes ("<1" under half of one);
// none when absent or under a second either way.
std::optional<TrendIndicator> dailyDeltaBadge(std::optional<double> change);

}  // namespace TrendCardsPresenter

}  // namespace tavlo
