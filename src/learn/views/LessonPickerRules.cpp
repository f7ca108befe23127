/*
 * Copies the learning engine's state into one plain snapshot, then works out from that copy what
 * the lesson selector, its rows and its card show. The row and card builders turn a snapshot into
 * value structs, and the icon, caption and accessibility functions take those structs rather than
 * the engine. No state is kept between calls, so a snapshot has to be read again once progress
 * changes. Indexes count from 0, with the Final Test as the entry after the regular stages;
 * displayed and spoken stage numbers add 1.
 */
#include "learn/views/LessonPickerRules.h"

#include "learn/LearnEngine.h"
#include "learn/LearnGoals.h"
#include "model/Curriculum.h"
#include "model/LearnCourse.h"
#include "model/PercentFormat.h"
#include "platform/LocalizedFormat.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

// Gathers everything the rules below need in one pass, so a row, the card and the selector built
// from the same snapshot agree with each other.
LessonPickerSnapshot readLessonPickerSnapshot(const LearnEngine& engine)
{
    const LanguageLearnProgress track = engine.currentLanguageProgress();
    LessonPickerSnapshot s;
    const LearnCourse::Stages stages = LearnCourse::stagesOf(track);
    s.current = stages.current;
    s.highest = stages.highest;
    for (int i = 0; i < LessonPicker::kStageCount; ++i) {
        const QString key = Curriculum::phaseId(i);
        // A stage without a record gets zeros, which the rules below read as "no best yet".
        s.bests[i] = {track.bestStars.value(key, 0), track.bestWpm.value(key, 0), track.bestAccuracy.value(key, 0)};
    }
    s.graduating = engine.isGraduationTestActive();
    const auto numbers = track.bestAccuracy.constFind(Curriculum::phaseId(Curriculum::numbersStage));
    // Needs the last regular stage unlocked and a recorded accuracy of at least 95 on the numbers
    // stage: highest 15 with 94.9 stays locked, and so does highest 15 with no record. The end
    // check must come before the dereference.
    s.finalTestReachable = stages.highest > 14 && numbers != track.bestAccuracy.cend() && *numbers >= 95;
    // Without a graduation record the mission is a default one, so later code needs no null check.
    s.mission = track.graduation ? track.graduation->finalTest : GraduationMission{};
    s.canTakeFinalTest = engine.canTakeFinalTest();
    s.userSelectedRegularStage = engine.userSelectedRegularStage();
    s.language = engine.currentLanguage();
    s.currentStageTitle = engine.currentStageTitle();
    s.groupLetters = engine.currentGroupLetters();
    s.frozenDrill = engine.sessionDrillLetters();
    s.liveDrill = engine.currentWeakLetters();
    return s;
}

namespace LessonPicker {
namespace {

// Keeps the order and any duplicates of `letters`.
QStringList without(const QStringList& letters, const QStringList& removed)
{
    QStringList kept;
    for (const QString& letter : letters)
        if (!removed.contains(letter))
            kept << letter;
    return kept;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An index outside the regular stages, such as the Final Test's, yields default bests instead of
// reading past the array.
StageBests bestsOf(const LessonPickerSnapshot& s, qint64 stage)
{
    return stage >= 0 && stage < kStageCount ? s.bests[static_cast<size_t>(stage)] : StageBests{};
}

// A whole number because the goal texts format it with %lld.
constexpr qint64 kGoalAccuracy = static_cast<qint64>(learn_goals::kUnlockAccuracy);

// Five characters count as one word, so the cpm goal is five times the wpm goal.
qint64 goalSpeed(SpeedUnit unit)
{
    return unit == SpeedUnit::cpm ? learn_goals::kUnlockWpm * 5 : learn_goals::kUnlockWpm;
}

}  // namespace

// A running test wins outright. One that is merely available shows until the user picks a regular
// stage.
bool showsFinalTest(const LessonPickerSnapshot& s)
{
    return s.graduating || (s.canTakeFinalTest && !s.userSelectedRegularStage);
}

QString selectorTitle(const LessonPickerSnapshot& s)
{
    if (showsFinalTest(s))
        return localized(QStringLiteral("toolbar.lesson.graduate"), QStringLiteral("Graduate"));
    return s.currentStageTitle;
}

// During a session the frozen letters come first, otherwise the live ones; whichever is preferred
// falls back to the other when empty. Letters of the current group are then dropped. With group A,
// frozen A K and live K M, a session shows K and an idle toolbar shows K M.
ToolbarDrill toolbarDrillLetters(const LessonPickerSnapshot& s, bool isSessionActive)
{
    const QStringList& frozen = s.frozenDrill;
    const QStringList& live = s.liveDrill;
    const QStringList& taken = isSessionActive ? (frozen.isEmpty() ? live : frozen) : (live.isEmpty() ? frozen : live);
    ToolbarDrill drill;
    drill.letters = without(taken, s.groupLetters);
    const bool oneEmpty = frozen.isEmpty() != live.isEmpty();
    const bool bothButNothingLeft = !frozen.isEmpty() && !live.isEmpty() && drill.letters.isEmpty();
    // The log line is filled in two cases: exactly one list is empty, or both have letters but the
    // group filter removed all the chosen ones. Two empty lists are the ordinary no-drill case and
    // leave it unset.
    if (oneEmpty || bothButNothingLeft)
        drill.logLine = QStringLiteral("[DRILL/toolbar] isSessionActive=") + flag(isSessionActive)
                        + QStringLiteral(" frozen=") + frozen.join(QString()) + QStringLiteral(" live=")
                        + live.join(QString()) + QStringLiteral(" group=") + s.groupLetters.join(QString())
                        + QStringLiteral(" \u2192 result=") + drill.letters.join(QString());
    return drill;
}

QString sessionFlipLine(const LessonPickerSnapshot& s, bool isSessionActive)
{
    return QStringLiteral("[DRILL/toolbar] isSessionActive flipped \u2192 ") + flag(isSessionActive)
           + QStringLiteral(". frozen=") + s.frozenDrill.join(QString()) + QStringLiteral(" live=")
           + s.liveDrill.join(QString()) + QStringLiteral(" group=") + s.groupLetters.join(QString());
}

// Regular stages unlock in order up to `highest`; the Final Test has its own flag. Any other
// index, negative ones included, is unreachable.
bool isReachable(const LessonPickerSnapshot& s, int index)
{
    if (index >= 0 && index < kStageCount)
        return index <= s.highest;
    return index == kFinalTestIndex && s.finalTestReachable;
}

// Steps by `delta` over locked rows until it finds a reachable one. If it runs off either end, the
// old highlight stays: with highest 3 and the test locked, moving down from 3 tries 4 to 16, then
// returns 3. With no highlight the walk starts from row 0, so a delta of 1 tries row 1 first.
std::optional<int> moveHighlight(const LessonPickerSnapshot& s, std::optional<int> highlighted, int delta)
{
    int from = highlighted.value_or(0);
    // The bound ends the loop even for a delta of 0 on an unreachable row.
    for (int step = 0; step < kFinalTestIndex + 1; ++step) {
        const int next = from + delta;
        if (next < 0 || next > kFinalTestIndex)
            break;
        if (isReachable(s, next))
            return next;
        from = next;
    }
    return highlighted;
}

Activation activateHighlighted(const LessonPickerSnapshot& s, std::optional<int> highlighted)
{
    // Reachability is tested again here, so a highlight that the snapshot no longer allows does
    // nothing.
    if (!highlighted || !isReachable(s, *highlighted))
        return {};
    const int index = *highlighted;
    if (index == kFinalTestIndex)
        return {Activation::Kind::startFinalTest, index};
    // The current stage is already chosen; a click on it, not Return, leaves
    // the Final Test.
    if (index == s.current && !s.graduating)
        return {};
    if (index <= s.highest)
        return {Activation::Kind::jumpToStage, index};
    return {};
}

// Matches the row drawn as current, so the keyboard starts from where the learner is.
int openingHighlight(const LessonPickerSnapshot& s)
{
    return s.graduating ? kFinalTestIndex : static_cast<int>(s.current);
}

// Builds one row's values from the snapshot and the view's highlight and shake state. Current,
// completed and future exclude one another as long as the current stage is not above `highest`.
StageRowValues stageRow(const LessonPickerSnapshot& s, int index, const LessonPickerViewState& view)
{
    StageRowValues v;
    v.index = index;
    // A stage with a compact phase name shows that name and leaves `letters` unset; stageRowLabel
    // relies on this to choose its wording.
    if (const std::optional<QString> phase = Curriculum::compactPhaseName(index)) {
        v.detail = *phase;
    } else {
        v.letters = Curriculum::groupLetters(index, s.language);
        v.detail = v.letters->join(QLatin1Char(' '));
    }
    const StageBests bests = bestsOf(s, index);
    v.stars = bests.stars;
    v.bestWpm = bests.wpm;
    v.bestAcc = bests.accuracy;
    // While the Final Test runs no regular row is current, so the stage left behind can show as
    // completed and can be clicked to return to it.
    v.isCurrent = index == s.current && !s.graduating;
    v.isCompleted = index <= s.highest && v.stars > 0 && !v.isCurrent;
    v.isFuture = index > s.highest;
    v.isHighlighted = view.highlightedIndex == index;
    // Shortfalls are marked just on the newest unlocked stage while it is current, since that is
    // where the goal still holds back progress. A best of 0 means no attempt and is not marked.
    const bool frontier = v.isCurrent && index == s.highest;
    v.wpmBelowThreshold = frontier && v.bestWpm > 0 && v.bestWpm < learn_goals::kUnlockWpm;
    v.accBelowThreshold = frontier && v.bestAcc > 0 && v.bestAcc < learn_goals::kUnlockAccuracy;
    // Rows other than the shaking one get 0, so a counter change reaches a single row.
    v.starShakeAmount = view.shakingIndex == index ? view.shakeCounter : 0;
    // With highest 4 and current 2, rows 0, 1, 3 and 4 take clicks and 5 onward do not. Row 2
    // takes them only if the Final Test can be taken, because then a click can choose the stage
    // over the test.
    v.tappable = index <= s.highest && (!v.isCurrent || s.canTakeFinalTest);
    return v;
}

FinalTestRowValues finalTestRow(const LessonPickerSnapshot& s, const LessonPickerViewState& view)
{
    FinalTestRowValues v;
    v.mission = s.mission;
    v.stars = finalTestStars(s.mission);
    v.isActive = s.graduating;
    v.isLocked = !s.finalTestReachable;
    v.isHighlighted = view.highlightedIndex == kFinalTestIndex;
    v.starShakeAmount = view.shakingIndex == kFinalTestIndex ? view.shakeCounter : 0;
    v.tappable = !v.isLocked;
    return v;
}

// Fills the card from the mission while the Final Test runs, otherwise from the current stage.
LessonCardValues lessonCard(const LessonPickerSnapshot& s, SpeedUnit unit)
{
    LessonCardValues v;
    // The sixteen regular stages plus the Final Test, so the running test reads "Stage 17 of 17".
    v.totalStages = 17;
    v.speedUnit = unit;
    // Returns early, leaving the letter lists empty and the below-goal marks at their defaults:
    // the test has neither.
    if (s.graduating) {
        v.stageIndex = kFinalTestIndex;
        v.stars = finalTestStars(s.mission);
        v.wpm = s.mission.bestWpm;
        v.accuracy = s.mission.bestAccuracy;
        v.advancedLabel = finalTestTitle();
        v.leftColumnLabel = localized(QStringLiteral("toolbar.lessonCard.lessonColumn"), QStringLiteral("LESSON"));
        return v;
    }
    const StageBests bests = bestsOf(s, s.current);
    v.stageIndex = s.current;
    v.stars = bests.stars;
    v.wpm = bests.wpm;
    v.accuracy = bests.accuracy;
    v.groupLetters = s.groupLetters;
    // Uses the live drill alone, with no fallback to the frozen one, so the card can differ from
    // the toolbar during a session.
    v.drillLetters = without(s.liveDrill, s.groupLetters);
    v.advancedLabel = Curriculum::compactPhaseName(s.current);
    const bool frontier = s.current == s.highest;
    // Same frontier rule as in stageRow, so card and row mark the same shortfall.
    v.wpmBelowThreshold = frontier && v.wpm >= 1 && v.wpm < learn_goals::kUnlockWpm;
    v.accBelowThreshold = frontier && v.accuracy > 0 && v.accuracy < learn_goals::kUnlockAccuracy;
    return v;
}

// A best speed below 1 means no attempt and earns no stars, whatever the accuracy.
double finalTestStars(const GraduationMission& mission)
{
    return mission.bestWpm >= 1 ? LearnEngine::stars(mission.bestWpm, mission.bestAccuracy) : 0;
}

// Groups of up to four letters fit the base width and each further letter adds 30: a size of 4
// gives 330, 6 gives 390.
int popoverWidth(int maxGroupSize)
{
    return 330 + 30 * std::max(0, maxGroupSize - 4);
}

// Joins its parts with ". ", as in "Final Test in progress" after the title, or the stage with its
// letters followed by the drill letters. Drill letters are passed in so that the label can speak
// the same list the toolbar shows.
QString pickerAccessibilityLabel(const LessonPickerSnapshot& s, const QStringList& drillLetters)
{
    QStringList parts;
    if (showsFinalTest(s)) {
        parts << selectorTitle(s);
        if (s.graduating)
            parts << localized(QStringLiteral("toolbar.a11y.finalTestInProgress"),
                               QStringLiteral("Final Test in progress"));
    } else {
        parts << localizedFormat(QStringLiteral("toolbar.a11y.stageLetters"), QStringLiteral("%@, letters %@"),
                                 {selectorTitle(s), s.groupLetters.join(QLatin1Char(' '))});
    }
    if (!drillLetters.isEmpty())
        parts << localizedFormat(QStringLiteral("toolbar.a11y.drillLettersLabel"), QStringLiteral("Drill letters: %@"),
                                 {drillLetters.join(QStringLiteral(", "))});
    return parts.join(QStringLiteral(". "));
}

QString pickerAccessibilityHint(bool isSessionActive)
{
    if (isSessionActive)
        return localized(QStringLiteral("toolbar.a11y.lessonPickerDisabled"),
                         QStringLiteral("Lesson picker is disabled during an active session"));
    return localized(QStringLiteral("toolbar.a11y.lessonPickerHint"),
                     QStringLiteral("Opens the lesson stage picker and Final Test"));
}

// The finite check must come first: clamping NaN leaves NaN, and converting that to an integer is
// undefined. The clamp then keeps huge values within qint64's range.
qint64 spokenPercent(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    return static_cast<qint64>(PercentFormat::roundHalfUp(std::clamp(percent, -1e15, 1e15), 0));
}

// Full accuracy drops the decimal and values above 100 are capped; the rest are formatted with one
// decimal.
QString accuracyText(double accuracy)
{
    return accuracy >= 100 ? QStringLiteral("100") : PercentFormat::digits(accuracy, 1);
}

// The order of tests sets the precedence. A highlighted completed row swaps its checkmark for its
// number, and the ring is left for an unlocked stage that is neither current nor completed.
PickerRowIcon stageRowIcon(const StageRowValues& v)
{
    if (v.isCurrent)
        return PickerRowIcon::currentDot;
    if (v.isCompleted)
        return v.isHighlighted ? PickerRowIcon::completedNumber : PickerRowIcon::checkmark;
    if (v.isFuture)
        return PickerRowIcon::futureNumber;
    return PickerRowIcon::ring;
}

// The highlight covers the current row's own background, so the keyboard or hover position stays
// visible there.
PickerRowBackground rowBackground(bool isHighlighted, bool isCurrent)
{
    if (isHighlighted)
        return PickerRowBackground::highlighted;
    return isCurrent ? PickerRowBackground::current : PickerRowBackground::clear;
}

// Speaks a 1-based number, so index 0 is "Stage 1", followed by the letters or, without any, the
// phase name in `detail`.
QString stageRowLabel(const StageRowValues& v)
{
    const QString stage =
        localizedFormat(QStringLiteral("toolbar.a11y.stageRow.stage"), QStringLiteral("Stage %lld"), {v.index + 1});
    const QString detail = v.letters && !v.letters->isEmpty()
                               ? localizedFormat(QStringLiteral("toolbar.a11y.stageRow.letters"),
                                                 QStringLiteral("letters %@"), {v.letters->join(QLatin1Char(' '))})
                               : v.detail;
    return localizedFormat(QStringLiteral("toolbar.a11y.stageRow.label"), QStringLiteral("%@, %@"), {stage, detail});
}

// Locked is tested before the bests, so a future stage never reads out a score.
QString stageRowValue(const StageRowValues& v)
{
    if (v.isFuture)
        return localized(QStringLiteral("toolbar.a11y.stageRow.locked"), QStringLiteral("Locked."));
    if (v.bestWpm < 1)
        return localized(QStringLiteral("toolbar.a11y.notAttempted"), QStringLiteral("Not attempted."));
    // The stars sentence carries its own trailing space and is empty without stars, so the result
    // reads "4.5 of 5 stars. Best 32 WPM, 96 percent accuracy." or starts directly at "Best".
    const QString stars = v.stars > 0 ? localizedFormat(QStringLiteral("toolbar.a11y.stageRow.stars"),
                                                        QStringLiteral("%.1f of 5 stars. "), {v.stars})
                                      : QString();
    return localizedFormat(QStringLiteral("toolbar.a11y.stageRow.bestValue"),
                           QStringLiteral("%@Best %lld WPM, %lld percent accuracy."),
                           {stars, v.bestWpm, spokenPercent(v.bestAcc)});
}

// A running test hides any earned award. After that the highest award is tested first, so a
// mission with several flags set shows one icon, the best.
PickerRowIcon finalTestRowIcon(const FinalTestRowValues& v)
{
    if (v.isActive)
        return PickerRowIcon::currentDot;
    if (v.mission.perfect)
        return PickerRowIcon::crown;
    if (v.mission.honors)
        return PickerRowIcon::honorsStar;
    if (v.mission.passed)
        return PickerRowIcon::checkmark;
    return PickerRowIcon::seal;
}

QString finalTestTitle()
{
    return localized(QStringLiteral("toolbar.lesson.finalTest"), QStringLiteral("Final Test"));
}

// Builds up to two sentences, the award and the best result, for example "Honors. Best 61 WPM, 97
// percent accuracy." The award order matches finalTestRowIcon, so the spoken award is the one
// drawn when the test isn't running.
QString finalTestRowValue(const FinalTestRowValues& v)
{
    if (v.isLocked)
        return localized(QStringLiteral("toolbar.a11y.finalTest.locked"),
                         QStringLiteral("Locked. Complete all stages to unlock."));
    QStringList sentences;
    if (v.mission.perfect)
        sentences << localized(QStringLiteral("toolbar.a11y.finalTest.perfect"), QStringLiteral("Perfect."));
    else if (v.mission.honors)
        sentences << localized(QStringLiteral("toolbar.a11y.finalTest.honors"), QStringLiteral("Honors."));
    else if (v.mission.passed)
        sentences << localized(QStringLiteral("toolbar.a11y.finalTest.passed"), QStringLiteral("Passed."));
    if (v.mission.bestWpm < 1)
        sentences << localized(QStringLiteral("toolbar.a11y.notAttempted"), QStringLiteral("Not attempted."));
    else
        sentences << localizedFormat(QStringLiteral("toolbar.a11y.finalTest.bestValue"),
                                     QStringLiteral("Best %lld WPM, %lld percent accuracy."),
                                     {v.mission.bestWpm, spokenPercent(v.mission.bestAccuracy)});
    return sentences.join(QLatin1Char(' '));
}

// `wpm` is stored in words per minute whatever the unit; 40 shows as 200 in cpm. Comparisons with
// goals must use the stored value, not this one.
qint64 cardDisplayedSpeed(const LessonCardValues& v)
{
    return v.speedUnit == SpeedUnit::cpm ? v.wpm * 5 : v.wpm;
}

// lessonCard sets the label just for the Final Test; a regular stage falls back to "NEW".
QString cardLeftCaption(const LessonCardValues& v)
{
    if (v.leftColumnLabel)
        return *v.leftColumnLabel;
    return localized(QStringLiteral("toolbar.lessonCard.newColumn"), QStringLiteral("NEW"));
}

QString cardHeader(const LessonCardValues& v)
{
    return localizedFormat(QStringLiteral("toolbar.lessonCard.stageOf"), QStringLiteral("Stage %lld of %lld"),
                           {v.stageIndex + 1, v.totalStages});
}

// The speed is converted to match the unit printed beside it. The doubled percent sign in the
// format prints one.
QString cardGoalText(SpeedUnit unit)
{
    return localizedFormat(QStringLiteral("toolbar.lessonCard.goal"), QStringLiteral("Goal: %lld %@ · %lld%%"),
                           {goalSpeed(unit), SpeedUnits::label(unit), kGoalAccuracy});
}

QString cardAccessibilityLabel(const LessonCardValues& v)
{
    QStringList parts;
    parts << localizedFormat(QStringLiteral("toolbar.a11y.lessonCard.stageOf"), QStringLiteral("Stage %lld of %lld"),
                             {v.stageIndex + 1, v.totalStages});
    // The phase name or Final Test title takes the place of the group letters, so a stage with
    // both speaks the name alone.
    if (v.advancedLabel)
        parts << *v.advancedLabel;
    else if (!v.groupLetters.isEmpty())
        parts << localizedFormat(QStringLiteral("toolbar.a11y.lessonCard.newLetters"),
                                 QStringLiteral("New letters: %@"), {v.groupLetters.join(QLatin1Char(' '))});
    if (!v.drillLetters.isEmpty())
        parts << localizedFormat(QStringLiteral("toolbar.a11y.lessonCard.drillLetters"),
                                 QStringLiteral("Drill letters: %@"), {v.drillLetters.join(QLatin1Char(' '))});
    return parts.join(QStringLiteral(". "));
}

QString cardAccessibilityValue(const LessonCardValues& v)
{
    const QString stars = v.stars > 0 ? localizedFormat(QStringLiteral("toolbar.a11y.lessonCard.stars"),
                                                        QStringLiteral("%.1f of 5 stars. "), {v.stars})
                                      : QString();
    const QString unit = SpeedUnits::label(v.speedUnit);
    // Tests the stored wpm, not the displayed speed, so switching units can't turn an unattempted
    // stage into an attempted one. This branch speaks the goal in place of a best.
    if (v.wpm < 1)
        return localizedFormat(QStringLiteral("toolbar.a11y.lessonCard.notAttemptedValue"),
                               QStringLiteral("%@Not attempted yet. Goal: %lld %@ at %lld percent."),
                               {stars, goalSpeed(v.speedUnit), unit, kGoalAccuracy});
    return localizedFormat(QStringLiteral("toolbar.a11y.lessonCard.bestValue"),
                           QStringLiteral("%@Best %lld %@, %lld percent accuracy."),
                           {stars, cardDisplayedSpeed(v), unit, spokenPercent(v.accuracy)});
}

}  // namespace LessonPicker

}  // namespace tavlo
