// The two information cards of the lesson selector. They quote the goals
// the engine grades against (learn/LearnGoals.h).
#include "model/CardInfoContent.h"

#include "learn/LearnGoals.h"

#include "platform/LocalizedFormat.h"
#include "settings/SpeedUnit.h"
#include "settings/ThemeManager.h"

namespace tavlo {
namespace {

constexpr qint64 kUnlockSpeed = learn_goals::kUnlockWpm;
constexpr qint64 kUnlockAccuracy = qint64(learn_goals::kUnlockAccuracy);
constexpr qint64 kPassSpeed = learn_goals::kPassWpm;
constexpr qint64 kPassAccuracyPercent = qint64(learn_goals::kPassAccuracy);
// This speed serves two rows of the graduation card. The Perfect tier has no constant of its own:
// it asks for the same speed, and its 100% is written in the text.
constexpr qint64 kHonorsSpeed = learn_goals::kHonorsWpm;
constexpr qint64 kHonorsAccuracyPercent = qint64(learn_goals::kHonorsAccuracy);
// Characters per minute: five characters make a word.
constexpr qint64 kCharactersPerWord = 5;

// Goals are kept in words per minute and converted only for display. With cpm the unlock goal of
// 25 becomes 25 * 5 = 125; any other unit leaves the number as it is.
qint64 speedGoal(qint64 wordsPerMinute, SpeedUnit unit)
{
    return unit == SpeedUnit::cpm ? wordsPerMinute * kCharactersPerWord : wordsPerMinute;
}

// The theme in force at the call: a card built later shows a later theme.
ThemeColors colors()
{
    return ThemeManager::shared().effectiveThemeId().colors();
}

}  // namespace

// Builds the card anew at each call from the unit, the theme and the localized texts. Nothing is
// cached, so a card on screen follows a change of unit or theme only when it is built again.
CardInfoContent CardInfoContent::courseInfo(SpeedUnit unit)
{
    const ThemeColors palette = colors();
    const QString unitLabel = SpeedUnits::label(unit);
    // Converted once because two rows quote it: Unlock as the speed to reach, Soft unlock as the
    // speed the learner stays under.
    const qint64 speed = speedGoal(kUnlockSpeed, unit);

    CardInfoContent card;
    card.title = localized(QStringLiteral("learn.courseInfo.title"), QStringLiteral("How Progression Works"));
    card.description = localized(QStringLiteral("learn.courseInfo.description"),
                                 QStringLiteral("Each stage adds new keys. Type the text shown on screen and reach "
                                                "the targets to move on to the next stage."));
    // Each row gives a label, a colour, a description and a symbol name, in that order. The values
    // in braces must follow the placeholders of their text: the first row names the speed before
    // the accuracy, the second the accuracy before the speed. A doubled %% prints one percent
    // sign. The 5 sessions of the second row are plain text, not a constant, so a change to that
    // rule needs the text changed too.
    card.variants = {
        {localized(QStringLiteral("learn.courseInfo.variant.unlock.label"), QStringLiteral("Unlock")),
         palette.successGreen,
         localizedFormat(QStringLiteral("learn.courseInfo.variant.unlock.description"),
                         QStringLiteral("%lld+ %@ and %lld%%+ accuracy"), {speed, unitLabel, kUnlockAccuracy}),
         QStringLiteral("lock.open.fill")},
        {localized(QStringLiteral("learn.courseInfo.variant.softUnlock.label"), QStringLiteral("Soft unlock")),
         palette.starSilver,
         localizedFormat(QStringLiteral("learn.courseInfo.variant.softUnlock.description"),
                         QStringLiteral("%lld%%+ accuracy but under %lld %@ for 5 sessions in a row"),
                         {kUnlockAccuracy, speed, unitLabel}),
         QStringLiteral("tortoise.fill")},
        {localized(QStringLiteral("learn.courseInfo.variant.smartDrill.label"), QStringLiteral("Smart Drill")),
         palette.textError,
         localized(QStringLiteral("learn.courseInfo.variant.smartDrill.description"),
                   QStringLiteral("your weak letters are quietly mixed into the text for extra practice")),
         QStringLiteral("target")},
    };
    // The weights the evaluation applies in the advanced stages.
    card.footer = localized(QStringLiteral("learn.courseInfo.footer"),
                            QStringLiteral("Stars show your best accuracy on each stage. Later stages (Capitals, "
                                           "Symbols, Numbers) blend two scores — 25% from your overall accuracy "
                                           "and 75% from the new characters you’re learning."));
    return card;
}

// Built like courseInfo, but for the final test, with one row per tier. The unit reaches both the
// numbers and the label, so the two agree.
CardInfoContent CardInfoContent::graduateInfo(SpeedUnit unit)
{
    const ThemeColors palette = colors();
    const QString unitLabel = SpeedUnits::label(unit);

    CardInfoContent card;
    card.title = localized(QStringLiteral("learn.graduateInfo.title"), QStringLiteral("Final Test"));
    // The duration, the word count and the number of stages are plain text here. The 16 stages are
    // the indexes 0 to 15, so another stage means editing this sentence and its translations.
    card.description = localized(QStringLiteral("learn.graduateInfo.description"),
                                 QStringLiteral("A 90-second typing test using the top 1,000 words, with "
                                                "punctuation, capitals, and numbers spread evenly through the "
                                                "text.\n\nFinish all 16 stages to unlock it. Pass the Final Test "
                                                "to graduate from Learn mode."));
    // The rows run from the easiest tier to the hardest. With cpm, a pass goal of 30 shows as 150
    // and an honors goal of 40 as 200. The Perfect row passes only two values, since its 100 is
    // part of the text, yet it still needs %% because the text goes through the formatter.
    card.variants = {
        {localized(QStringLiteral("learn.graduateInfo.variant.pass.label"), QStringLiteral("Pass")),
         palette.successGreen,
         localizedFormat(QStringLiteral("learn.graduateInfo.variant.pass.description"),
                         QStringLiteral("%lld+ %@, %lld%%+ accuracy"),
                         {speedGoal(kPassSpeed, unit), unitLabel, kPassAccuracyPercent}),
         QStringLiteral("checkmark.circle.fill")},
        {localized(QStringLiteral("learn.graduateInfo.variant.honors.label"), QStringLiteral("Honors")),
         palette.starCopper,
         localizedFormat(QStringLiteral("learn.graduateInfo.variant.honors.description"),
                         QStringLiteral("%lld+ %@, %lld%%+ accuracy"),
                         {speedGoal(kHonorsSpeed, unit), unitLabel, kHonorsAccuracyPercent}),
         QStringLiteral("star.fill")},
        {localized(QStringLiteral("learn.graduateInfo.variant.perfect.label"), QStringLiteral("Perfect")),
         palette.learnAccent,
         localizedFormat(QStringLiteral("learn.graduateInfo.variant.perfect.description"),
                         QStringLiteral("%lld+ %@, 100%% accuracy"), {speedGoal(kHonorsSpeed, unit), unitLabel}),
         QStringLiteral("crown.fill")},
    };
    card.footer = localized(QStringLiteral("learn.graduateInfo.footer"),
                            QStringLiteral("After you graduate, you’ll move to Practice mode, where you can freely "
                                           "choose your word set, extra characters, and session length."));
    return card;
}

}  // namespace tavlo
