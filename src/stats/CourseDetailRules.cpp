/*
 * Maps a selected course stage and its stored figures to what the detail column shows.
 * courseDetailContent picks the kind of content, phaseCharacters and stageProgressTexts fill in a
 * stage, and summaryStatusText and tierThresholdText word the Final Test lines. Each function
 * works from its arguments and the localized texts alone, so they can be called in any order.
 */
#include "stats/CourseDetailRules.h"

#include "model/Curriculum.h"
#include "model/PercentFormat.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "stats/StatsValueTexts.h"

namespace tavlo {
namespace {

bool usesApostrophe(const QString& language)
{
    // The match is on the exact code, so a regional form such as "en-US" counts as a language
    // without apostrophes.
    static const QStringList kApostropheLanguages = {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("it"),
                                                     QStringLiteral("es")};
    return kApostropheLanguages.contains(language);
}

}  // namespace

CourseDetailContent courseDetailContent(const std::optional<qint64>& selected, qint64 letterGroupCount)
{
    if (!selected)
        return CourseDetailContent::prompt;
    if (*selected >= Curriculum::finalTestStage)
        return CourseDetailContent::finalTest;
    // Stages 0 to 10 are letter slots, and a language may fill fewer: with 8 groups, 8, 9 and 10
    // give the prompt. The upper bound matters because the phases from 11 on also exceed the group
    // count and must get through to the stage content.
    if (*selected <= 10 && *selected >= letterGroupCount)
        return CourseDetailContent::prompt;
    return CourseDetailContent::stage;
}

QStringList phaseCharacters(qint64 stage, const QString& language)
{
    switch (stage) {
    case 11: {
        QStringList upper;
        for (const QStringList& group : Curriculum::letterGroups(language)) {
            for (const QString& letter : group)
                upper << letter.toUpper();
        }
        return upper;
    }
    case 12: {
        QStringList marks = {".", ",", "!", "?"};
        if (language == QLatin1String("es"))
            marks << QStringLiteral("¡") << QStringLiteral("¿");
        return marks;
    }
    case 13:
        // The hyphen appears in one of the two phases: where the apostrophe takes a place here,
        // the hyphen moves to phase 14, otherwise it stays beside the quotation mark.
        return usesApostrophe(language) ? QStringList{"'", "\""} : QStringList{"\"", "-"};
    case 14:
        return usesApostrophe(language) ? QStringList{";", ":", "(", ")", "-"} : QStringList{";", ":", "(", ")"};
    case 15: {
        QStringList digits;
        for (char c = '0'; c <= '9'; ++c)
            digits << QString(QLatin1Char(c));
        return digits;
    }
    default:
        return {};
    }
}

StageProgressTexts stageProgressTexts(const std::optional<LearnProgressTabViewModel::LearnStageStats>& stats,
                                      SpeedUnit unit)
{
    // A missing entry becomes a default one, so the cells below need no second path.
    const LearnProgressTabViewModel::LearnStageStats s = stats.value_or(LearnProgressTabViewModel::LearnStageStats{});
    StageProgressTexts texts;
    texts.bestSpeed = s.bestWpm < 1 ? missingFigureText() : QString::number(wholeSpeedInUnit(s.bestWpm, unit));
    texts.bestSpeedLabel = localizedFormat(QStringLiteral("profile.progressBlock.bestSpeed.label"),
                                           QStringLiteral("BEST %@"), {SpeedUnits::label(unit)});
    texts.stageBest = averageAccuracyText(s.bestAccuracy);
    // The test is for presence, not for a value above zero: 0 typos prints "0", and an unknown
    // count prints the missing figure.
    texts.bestTypos = s.bestTypos ? QString::number(*s.bestTypos) : missingFigureText();
    texts.stars = s.bestStars;
    return texts;
}

QString summaryStatusText(FinalTestTier tier)
{
    switch (tier) {
    case FinalTestTier::perfect:
        return localized(QStringLiteral("profile.finalTest.status.perfect"), QStringLiteral("Perfect"));
    case FinalTestTier::honors:
        return localized(QStringLiteral("profile.finalTest.status.honors"), QStringLiteral("Honors"));
    case FinalTestTier::passed:
        return localized(QStringLiteral("profile.finalTest.status.passed"), QStringLiteral("Passed"));
    // Shares the return after the switch, which also catches a value outside the enum.
    case FinalTestTier::none:
        break;
    }
    return localized(QStringLiteral("profile.finalTest.status.notPassed"), QStringLiteral("Not passed"));
}

QString tierThresholdText(qint64 wpm, double accuracy, SpeedUnit unit)
{
    // The arguments must follow the order of the placeholders: speed, unit, accuracy. A tier at 30
    // wpm reads 150 in cpm.
    return localizedFormat(
        QStringLiteral("profile.finalTest.tierThreshold"), QStringLiteral("%lld+ %@ · %@%%+ accuracy"),
        {wholeSpeedInUnit(wpm, unit), SpeedUnits::label(unit).toLower(), PercentFormat::digits(accuracy, 0)});
}

}  // namespace tavlo
