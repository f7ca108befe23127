/*
 * Turns the Final Test's flags and the celebrated rank into earned grades and ready-made texts.
 * The functions keep no state and build on one another: a card's requirement lines come from the
 * requirement texts, and the spoken label joins those lines with the grade's name. Each text is
 * looked up by key with an English wording beside it.
 */
#include "learn/views/GraduationRules.h"

#include "platform/LocalizedFormat.h"

#include <cmath>

namespace tavlo::Graduation {

bool isEarned(Grade grade, const GraduationMission& t)
{
    // Each case also accepts the flags of the grades above it, so a lone higher flag is enough:
    // with only honors set, Pass and Honors count as earned and Perfect does not.
    switch (grade) {
    case Grade::pass:
        return t.passed || t.honors || t.perfect;
    case Grade::honors:
        return t.honors || t.perfect;
    case Grade::perfect:
        return t.perfect;
    }
    return false;
}

QString gradeName(Grade grade)
{
    switch (grade) {
    case Grade::pass:
        return localized(QStringLiteral("learn.finalTest.tierPass"), QStringLiteral("Pass"));
    case Grade::honors:
        return localized(QStringLiteral("learn.finalTest.tierHonors"), QStringLiteral("Honors"));
    case Grade::perfect:
        return localized(QStringLiteral("learn.finalTest.tierPerfect"), QStringLiteral("Perfect"));
    }
    return {};
}

Grade highestReached(const GraduationMission& t)
{
    // Tested from the top because several flags can be set together; passed and honors both set
    // give Honors.
    if (t.perfect)
        return Grade::perfect;
    if (t.honors)
        return Grade::honors;
    return Grade::pass;
}

QString titleText(const GraduationState& state)
{
    // subtitleText makes the same test, and the two must stay alike or the headline and the
    // sentence below it would tell different stories.
    if (state.celebratedRank < 1)
        return localized(QStringLiteral("learn.graduated.title"), QStringLiteral("You Graduated!"));
    return localized(QStringLiteral("learn.graduated.upgradeTitle"), QStringLiteral("New Grade Unlocked!"));
}

QString subtitleText(const GraduationState& state)
{
    if (state.celebratedRank < 1)
        return localized(QStringLiteral("learn.graduated.subtitle"),
                         QStringLiteral("You've passed the Final Test and completed Learn Mode."));
    return localizedFormat(QStringLiteral("learn.graduated.upgradeSubtitle"),
                           QStringLiteral("You reached %@ on the Final Test!"),
                           {gradeName(highestReached(state.finalTest))});
}

QString announcement(const GraduationState& state)
{
    return titleText(state) + QLatin1Char(' ') + subtitleText(state);
}

QString speedRequirementText(qint64 wpm, SpeedUnit unit)
{
    // Thresholds are passed in words per minute and only the displayed figure is converted: 40
    // shows as 200 in CPM.
    return localizedFormat(QStringLiteral("learn.finalTest.reqSpeed"), QStringLiteral("≥%lld %@"),
                           {unit == SpeedUnit::cpm ? wpm * 5 : wpm, SpeedUnits::label(unit)});
}

QString accuracyRequirementText(double accuracy)
{
    // lround takes halves away from zero, so 97.5 would show as 98. The doubled percent sign
    // prints as one.
    return localizedFormat(QStringLiteral("learn.finalTest.reqAccuracy"), QStringLiteral("≥%lld%% accuracy"),
                           {qint64(std::lround(accuracy))});
}

QString perfectAccuracyText(double accuracy)
{
    // Has its own wording without the ≥ sign, as no accuracy lies above 100%.
    return localizedFormat(QStringLiteral("learn.finalTest.reqAccuracyPerfect"), QStringLiteral("%lld%% accuracy"),
                           {qint64(std::lround(accuracy))});
}

QString speedLine(Grade grade, SpeedUnit unit)
{
    // Honors and Perfect ask for the same speed; their accuracy lines, 98 against 100, tell them
    // apart.
    return speedRequirementText(grade == Grade::pass ? 30 : 40, unit);
}

QString accuracyLine(Grade grade)
{
    switch (grade) {
    case Grade::pass:
        return accuracyRequirementText(97);
    case Grade::honors:
        return accuracyRequirementText(98);
    case Grade::perfect:
        return perfectAccuracyText(100);
    }
    return {};
}

QString gradeSpokenLabel(Grade grade, bool earned, SpeedUnit unit)
{
    // For Honors in WPM this reads "Honors grade earned. ≥40 WPM, ≥98% accuracy."
    if (earned)
        return localizedFormat(QStringLiteral("learn.graduated.grade.a11y.earned"),
                               QStringLiteral("%@ grade earned. %@, %@."),
                               {gradeName(grade), speedLine(grade, unit), accuracyLine(grade)});
    return localizedFormat(QStringLiteral("learn.graduated.grade.a11y.locked"),
                           QStringLiteral("%@ grade, not reached. %@, %@."),
                           {gradeName(grade), speedLine(grade, unit), accuracyLine(grade)});
}

QString choiceTitle(GraduationChoice choice)
{
    // Any value other than keepLearning gets the practice wording; choiceSubtitle splits the same
    // way.
    if (choice == GraduationChoice::keepLearning)
        return localized(QStringLiteral("learn.graduated.keepLearningTitle"), QStringLiteral("Keep Learning"));
    return localized(QStringLiteral("learn.graduated.startPracticingTitle"), QStringLiteral("Start Practicing"));
}

QString choiceSubtitle(GraduationChoice choice)
{
    if (choice == GraduationChoice::keepLearning)
        return localized(QStringLiteral("learn.graduated.keepLearningSubtitle"),
                         QStringLiteral("Earn more stars and improve your scores"));
    return localized(QStringLiteral("learn.graduated.startPracticingSubtitle"),
                     QStringLiteral("Build speed with real words and texts"));
}

}  // namespace tavlo::Graduation
