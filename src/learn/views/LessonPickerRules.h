#pragma once

#include "model/LearnProgress.h"
#include "settings/SpeedUnit.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tavlo {

class LearnEngine;

// The best figures of one stage; 0 where the track has none.
struct StageBests {
    double stars = 0;
    qint64 wpm = 0;
    double accuracy = 0;

    bool operator==(const StageBests&) const = default;
};

// Everything the lesson selector shows of the learn course, read from the
// engine in one go (readLessonPickerSnapshot). The views draw from it and
// never ask the engine while painting.
struct LessonPickerSnapshot {
    qint64 current = 0;  // currentGroupIndex of the current track
    qint64 highest = 0;  // highestUnlockedGroup
    std::array<StageBests, 16> bests{};
    bool graduating = false;          // isGraduationTestActive
    bool finalTestReachable = false;  // highest > 14 and 95 % or more at the numbers phase
    GraduationMission mission;        // the track's final test, or an empty one
    bool canTakeFinalTest = false;
    bool userSelectedRegularStage = false;
    QString language;
    QString currentStageTitle;
    QStringList groupLetters;  // currentGroupLetters
    QStringList frozenDrill;   // sessionDrillLetters
    QStringList liveDrill;     // currentWeakLetters

    bool operator==(const LessonPickerSnapshot&) const = default;
};

LessonPickerSnapshot readLessonPickerSnapshot(const LearnEngine& engine);

// The view state of the picker that the rows read.
struct LessonPickerViewState {
    std::optional<int> highlightedIndex;
    std::optional<int> shakingIndex;
    int shakeCounter = 0;
};

// What one stage row shows; `tappable` says whether a click picks it.
struct StageRowValues {
    QString detail;
    std::optional<QStringList> letters;
    int index = 0;
    double stars = 0;
    qint64 bestWpm = 0;
    double bestAcc = 0;
    bool isCurrent = false;
    bool isCompleted = false;
    bool isFuture = false;
    bool isHighlighted = false;
    bool wpmBelowThreshold = false;
    bool accBelowThreshold = false;
    double starShakeAmount = 0;
    bool tappable = false;

    bool operator==(const StageRowValues&) const = default;
};

// What the Final Test row shows; `stars` is derived from the mission.
struct FinalTestRowValues {
    GraduationMission mission;
    double stars = 0;
    bool isActive = false;
    bool isLocked = false;
    bool isHighlighted = false;
    double starShakeAmount = 0;
    bool tappable = false;

    bool operator==(const FinalTestRowValues&) const = default;
};

// What the lesson card at the top of the picker shows.
struct LessonCardValues {
    qint64 stageIndex = 0;
    qint64 totalStages = 17;
    double stars = 0;
    qint64 wpm = 0;
    double accuracy = 0;
    QStringList groupLetters;
    QStringList drillLetters;
    std::optional<QString> advancedLabel;
    bool wpmBelowThreshold = false;
    bool accBelowThreshold = false;
    SpeedUnit speedUnit = SpeedUnit::wpm;
    // None: the card's own caption, "NEW".
    std::optional<QString> leftColumnLabel;

    bool operator==(const LessonCardValues&) const = default;
};

// The icon a row of the picker draws at its left.
enum class PickerRowIcon {
    currentDot,       // filled accent dot
    checkmark,        // completed (or a passed Final Test)
    completedNumber,  // a completed stage under the highlight
    futureNumber,     // a locked stage's number
    ring,             // opened, neither current nor rated
    crown,            // Final Test perfect
    honorsStar,       // Final Test honors
    seal,             // Final Test without a tier
};

// A row's background: the highlight, the current (or active) row, or none.
enum class PickerRowBackground { highlighted, current, clear };

// The rules of the toolbar's lesson selector and its stage picker, free of
// widgets. Texts are looked up in the interface language at each call.
namespace LessonPicker {

inline constexpr int kStageCount = 16;
inline constexpr int kFinalTestIndex = 16;
inline constexpr int kMinimumFrameWidth = 380;

// Graduating, or the Final Test open and not set aside for a regular stage.
bool showsFinalTest(const LessonPickerSnapshot& s);
// "Graduate" while showsFinalTest, else the current stage's title.
QString selectorTitle(const LessonPickerSnapshot& s);

// The drill letters on the button: during a session the frozen ones (the
// live ones when none), outside it the live ones (the frozen ones when
// none), without the group's letters, order kept. `logLine` is the
// "[DRILL/toolbar]" line when one list is empty or the result is.
struct ToolbarDrill {
    QStringList letters;
    std::optional<QString> logLine;

    bool operator==(const ToolbarDrill&) const = default;
};
ToolbarDrill toolbarDrillLetters(const LessonPickerSnapshot& s, bool isSessionActive);
// The line written at every change of the session flag.
QString sessionFlipLine(const LessonPickerSnapshot& s, bool isSessionActive);

// Whether a flat row (0-15 a stage, 16 the Final Test) may be picked.
bool isReachable(const LessonPickerSnapshot& s, int index);
// The next reachable row from the highlight (row 0 when none) by `delta`
// (+1 or -1); the highlight unchanged when none lies that way. No wrap.
std::optional<int> moveHighlight(const LessonPickerSnapshot& s, std::optional<int> highlighted, int delta);

// What Return does on the highlighted row.
struct Activation {
    enum class Kind { none, jumpToStage, startFinalTest };
    Kind kind = Kind::none;
    int stage = 0;

    bool operator==(const Activation&) const = default;
};
Activation activateHighlighted(const LessonPickerSnapshot& s, std::optional<int> highlighted);

// The row the picker highlights when it opens.
int openingHighlight(const LessonPickerSnapshot& s);

StageRowValues stageRow(const LessonPickerSnapshot& s, int index, const LessonPickerViewState& view);
FinalTestRowValues finalTestRow(const LessonPickerSnapshot& s, const LessonPickerViewState& view);
LessonCardValues lessonCard(const LessonPickerSnapshot& s, SpeedUnit unit);
// LearnEngine::stars of the mission's best, 0 when it was never taken.
double finalTestStars(const GraduationMission& mission);

// The popover's width for the largest letter group of the language.
int popoverWidth(int maxGroupSize);

// The button: the drill letters are toolbarDrillLetters' for the session
// state in force.
QString pickerAccessibilityLabel(const LessonPickerSnapshot& s, const QStringList& drillLetters);
QString pickerAccessibilityHint(bool isSessionActive);

// A percentage to speak: rounded, halves away from zero; 0 when not finite.
qint64 spokenPercent(double percent);
// "100" from 100 up, else one decimal.
QString accuracyText(double accuracy);

// Stage rows.
PickerRowIcon stageRowIcon(const StageRowValues& v);
PickerRowBackground rowBackground(bool isHighlighted, bool isCurrent);
QString stageRowLabel(const StageRowValues& v);
QString stageRowValue(const StageRowValues& v);

// The Final Test row.
PickerRowIcon finalTestRowIcon(const FinalTestRowValues& v);
QString finalTestTitle();
QString finalTestRowValue(const FinalTestRowValues& v);

// The lesson card.
qint64 cardDisplayedSpeed(const LessonCardValues& v);
QString cardLeftCaption(const LessonCardValues& v);
QString cardHeader(const LessonCardValues& v);
// "Goal: 25 WPM · 95%".
QString cardGoalText(SpeedUnit unit);
inline constexpr int kCardMaxDrillChips = 6;
QString cardAccessibilityLabel(const LessonCardValues& v);
QString cardAccessibilityValue(const LessonCardValues& v);

}  // namespace LessonPicker

}  // namespace tavlo
