/*
 * Pins the texts and colours of the two cards that explain the course's progression and its final
 * test. The first two tests compare a whole card in words per minute; the others look only at what
 * varies, which is the speeds under another unit, the colours under another theme and the texts
 * under another lookup. The theme manager and the lookup are shared by the whole process, so a
 * test that changes one restores it before making its checks.
 */
#include "model/CardInfoContent.h"
#include "platform/Localized.h"
#include "settings/SpeedUnit.h"
#include "settings/ThemeManager.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Keeps the order of the variants, so comparing the list also pins which row each text stands in.
QStringList descriptions(const CardInfoContent& card)
{
    QStringList texts;
    for (const CardInfoContent::Variant& variant : card.variants)
        texts.append(variant.description);
    return texts;
}

QList<QColor> colours(const CardInfoContent& card)
{
    QList<QColor> list;
    for (const CardInfoContent::Variant& variant : card.variants)
        list.append(variant.color);
    return list;
}

TEST(CourseCards, TheProgressionCardInWordsPerMinute)
{
    // Taken from the theme in force, as the card's own colours are, so the expectation names
    // colour roles rather than fixed values.
    const ThemeColors c = ThemeManager::shared().effectiveThemeId().colors();
    CardInfoContent expected;
    expected.title = "How Progression Works";
    expected.description = "Each stage adds new keys. Type the text shown on screen and reach the targets to move on "
                           "to the next stage.";
    expected.variants = {
        {"Unlock", c.successGreen, "25+ WPM and 95%+ accuracy", "lock.open.fill"},
        {"Soft unlock", c.starSilver, "95%+ accuracy but under 25 WPM for 5 sessions in a row", "tortoise.fill"},
        {"Smart Drill", c.textError, "your weak letters are quietly mixed into the text for extra practice", "target"},
    };
    // The weights the evaluation applies: 25 % overall, 75 % new characters.
    expected.footer = QString::fromUtf8(
        "Stars show your best accuracy on each stage. Later stages (Capitals, Symbols, Numbers) blend two scores — "
        "25% from your overall accuracy and 75% from the new characters you’re learning.");
    EXPECT_EQ(CardInfoContent::courseInfo(SpeedUnit::wpm), expected);
}

TEST(CourseCards, TheFinalTestCardInWordsPerMinute)
{
    const ThemeColors c = ThemeManager::shared().effectiveThemeId().colors();
    CardInfoContent expected;
    expected.title = "Final Test";
    expected.description = "A 90-second typing test using the top 1,000 words, with punctuation, capitals, and "
                           "numbers spread evenly through the text.\n\nFinish all 16 stages to unlock it. Pass the "
                           "Final Test to graduate from Learn mode.";
    // Honors and Perfect ask for the same speed and differ in accuracy alone: by these texts 40
    // WPM at 99% earns Honors, while 35 WPM at 100% is only a Pass.
    expected.variants = {
        {"Pass", c.successGreen, "30+ WPM, 97%+ accuracy", "checkmark.circle.fill"},
        {"Honors", c.starCopper, "40+ WPM, 98%+ accuracy", "star.fill"},
        {"Perfect", c.learnAccent, "40+ WPM, 100% accuracy", "crown.fill"},
    };
    expected.footer = QString::fromUtf8("After you graduate, you’ll move to Practice mode, where you can freely choose "
                                        "your word set, extra characters, and session length.");
    EXPECT_EQ(CardInfoContent::graduateInfo(SpeedUnit::wpm), expected);
}

TEST(CourseCards, CharactersPerMinuteMultiplyTheGoalsByFive)
{
    // A word counts as five characters, so 25 WPM becomes 125 CPM. Accuracy goals and the drill's
    // text, which names no speed, stay as they are.
    EXPECT_EQ(descriptions(CardInfoContent::courseInfo(SpeedUnit::cpm)),
              (QStringList{"125+ CPM and 95%+ accuracy", "95%+ accuracy but under 125 CPM for 5 sessions in a row",
                           "your weak letters are quietly mixed into the text for extra practice"}));
    // 30 × 5 = 150 for a pass, and 40 × 5 = 200 for both higher results.
    EXPECT_EQ(descriptions(CardInfoContent::graduateInfo(SpeedUnit::cpm)),
              (QStringList{"150+ CPM, 97%+ accuracy", "200+ CPM, 98%+ accuracy", "200+ CPM, 100% accuracy"}));
}

TEST(CourseCards, ACardTakesTheColoursOfTheThemeInForceWhenBuilt)
{
    ThemeManager& themes = ThemeManager::shared();
    // The checks below expect dracula before and after the preview, so the test stops here if
    // another theme is in force.
    ASSERT_EQ(themes.effectiveThemeId(), ThemeId::dracula);
    const CardInfoContent before = CardInfoContent::graduateInfo(SpeedUnit::wpm);

    themes.setPreviewThemeId(ThemeId::latte);
    const ThemeColors latte = ThemeId(ThemeId::latte).colors();
    const CardInfoContent after = CardInfoContent::graduateInfo(SpeedUnit::wpm);
    // Cleared before any check, and courseInfo() at the end shows that dracula is back in force.
    themes.setPreviewThemeId(std::nullopt);

    EXPECT_EQ(colours(after), (QList<QColor>{latte.successGreen, latte.starCopper, latte.learnAccent}));
    const ThemeColors dracula = ThemeId(ThemeId::dracula).colors();
    // This card was built before the preview and still has its first colours: a card keeps what it
    // was built with, and a theme change needs a new card.
    EXPECT_EQ(colours(before), (QList<QColor>{dracula.successGreen, dracula.starCopper, dracula.learnAccent}));
    EXPECT_NE(colours(before), colours(after));
    EXPECT_EQ(colours(CardInfoContent::courseInfo(SpeedUnit::wpm)),
              (QList<QColor>{dracula.successGreen, dracula.starSilver, dracula.textError}));
}

TEST(CourseCards, AMissingTranslationFallsBackToEnglishForThatTextOnly)
{
    // A table that has every key but one.
    setLocalizedLookup([](const QString& key, const QString& englishDefault) {
        // Handing back the English default is how a lookup reports that it has no translation for
        // a key.
        if (key == QLatin1String("learn.courseInfo.variant.softUnlock.label"))
            return englishDefault;
        // The marked key stands in for a translation, so each text shows which key it was looked
        // up by.
        return QStringLiteral("«%1»").arg(key);
    });
    const CardInfoContent card = CardInfoContent::courseInfo(SpeedUnit::wpm);
    setLocalizedLookup(nullptr);

    EXPECT_EQ(card.title, "«learn.courseInfo.title»");
    EXPECT_EQ(card.footer, "«learn.courseInfo.footer»");
    QStringList labels;
    for (const CardInfoContent::Variant& variant : card.variants)
        labels.append(variant.label);
    EXPECT_EQ(labels, (QStringList{"«learn.courseInfo.variant.unlock.label»", "Soft unlock",
                                   "«learn.courseInfo.variant.smartDrill.label»"}));
    // The same variant's description is still translated, so the fallback works for each text and
    // not for a whole row. value() gives an empty string if the row is absent, which fails the
    // check without an out-of-range access.
    EXPECT_EQ(descriptions(card).value(1), "«learn.courseInfo.variant.softUnlock.description»");
}

}  // namespace
