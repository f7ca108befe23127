// The practice tab's detail panel: the Shift entry, the snapshot and
// reading texts, and the panel over the real window model and a custom-text
// store in a temporary folder.
#include "StatsTabsTestSupport.h"

#include "customtext/CustomTextStore.h"
#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "platform/Files.h"
#include "platform/Localized.h"
#include "settings/ThemeManager.h"
#include "stats/PracticeDetailValues.h"
#include "stats/views/KeyboardHeatmapView.h"
#include "stats/views/PracticeDetailPanelView.h"
#include "stats/views/PracticeReadingProgressCard.h"
#include "stats/views/PracticeTopTypoKeysView.h"
#include "stats/views/StatsFigureCell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Sets just the four fields the snapshot cases need and leaves the rest at their defaults.
// Accuracy is in percent, not a fraction, and the time is in seconds.
PracticeWordSetAggregate practiceAggregate(qint64 sessions, qint64 bestWpm, double accuracy, double seconds)
{
    PracticeWordSetAggregate a;
    a.sessions = sessions;
    a.bestWpm = bestWpm;
    a.avgAccuracy = accuracy;
    a.totalTime = seconds;
    return a;
}

// These strings serve both as word set ids of sessions and as ids of library texts, so selecting
// one as a word set leads the panel to its text.
const QString kReadTextId = QStringLiteral("custom_00000000-0000-0000-0000-0000000000a1");
const QString kOtherProfileTextId = QStringLiteral("custom_00000000-0000-0000-0000-0000000000a2");

// The id doubles as the name. The profile decides whether the reading card may show the text.
CustomText libraryText(const QString& id, qint64 words, qint64 cursor, const QString& profile)
{
    CustomText text;
    text.id = id;
    text.name = id;
    text.createdAt = QDateTime::currentDateTimeUtc();
    text.updatedAt = text.createdAt;
    text.wordCount = words;
    text.cursorIndex = cursor;
    text.profileId = profile;
    return text;
}

// Two practice word sets and a custom text's sessions, loaded; a library
// holding that text (5,310 words, read to 1,204) and one of another profile.
struct PracticePanelFixture : TabsFixture {
    // Declared before the store, so the store is destroyed first and the folder is still there
    // until then.
    QTemporaryDir libraryDir;
    std::unique_ptr<CustomTextStore> library;

    // The index file has to be on disk before the store loads, and the store has to exist before
    // panel() hands its pointer to a view.
    PracticePanelFixture()
    {
        // Five sessions in all. The best is 60 wpm, or 300 cpm at five characters a word; the
        // single en_200 session has 30 wpm, or 150 cpm. The figures checked below come from these
        // numbers.
        loadHistory({practiceAt(berlinTime(2025, 5, 1), 40), practiceAt(berlinTime(2025, 5, 2), 60),
                     practiceAt(berlinTime(2025, 5, 3), 30, QStringLiteral("en"), QStringLiteral("en_200")),
                     practiceAt(berlinTime(2025, 5, 4), 35, QStringLiteral("en"), kReadTextId),
                     practiceAt(berlinTime(2025, 5, 5), 36, QStringLiteral("en"), kOtherProfileTextId)});
        QJsonArray index;
        for (const CustomText& text : {libraryText(kReadTextId, 5310, 1204, QStringLiteral("default")),
                                       libraryText(kOtherProfileTextId, 100, 10, QStringLiteral("other"))})
            index.append(text.toJson());
        // EXPECT and not ASSERT, because a fatal assertion returns from its function with a value
        // expression, which a constructor does not allow.
        EXPECT_TRUE(Files::writeAtomically(libraryDir.filePath("index.json"), QJsonDocument(index).toJson()));
        library = std::make_unique<CustomTextStore>(libraryDir.path());
        // Loaded here, so that a panel built later finds both texts without waiting.
        library->loadIfNeeded();
    }

    // The view works on the fixture's model and a raw pointer to its library, so it must go before
    // the fixture does. The tests get this by declaring the panel after the fixture.
    std::unique_ptr<PracticeDetailPanelView> panel(SpeedUnit unit = SpeedUnit::wpm)
    {
        auto view =
            std::make_unique<PracticeDetailPanelView>(*model, unit, 180, 22, practiceAccentColor(), library.get());
        // Shown at a fixed size, because isVisible() is false for every child of a hidden window
        // and the geometry checks need a finished layout.
        showAt(*view, {760, 700});
        return view;
    }

    // Changes the model and not the view, so each check after it also proves that the panel
    // follows the model. An empty optional clears the selection.
    void select(std::optional<QString> id) { model->practice().setSelectedWordSetId(id); }
};

// withShiftEntry returns a QMap while the heatmap hands out a QHash, so expected maps are
// converted before they are compared.
QHash<QString, double> panelHeatHash(const QMap<QString, double>& map)
{
    QHash<QString, double> hash;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

// Lengthens the snapshot labels alone; other keys fall back to their English text, so the rest of
// the panel looks as usual.
QString longPanelLookup(const QString& key, const QString& englishDefault)
{
    if (key.startsWith(QLatin1String("profile.snapshot.")))
        return QStringLiteral("A VERY LONG LABEL OF A LANGUAGE THAT SAYS EVERYTHING IN MANY WORDS %@");
    return englishDefault;
}

}  // namespace

TEST(PracticeDetailPanelValues, TheShiftEntryIsThePlainMeanOfTheShiftOnlyCharactersPresent)
{
    const QMap<QString, double> map = {{"a", 0.9}, {"A", 0.8}, {"!", 0.6}, {"shift", 0.1}};
    // Q is Shift-only but absent from the map, so it must not count in the divisor.
    const QSet<QString> shifted = {"A", "!", "Q"};
    struct Case {
        const char* name;
        QMap<QString, double> map;
        QSet<QString> shifted;
        QMap<QString, double> expected;
    };
    QMap<QString, double> replaced = map;
    // The mean of A and ! is (0.8 + 0.6) / 2 = 0.7. Neither the plain a nor the old shift value of
    // 0.1 takes part in it.
    replaced["shift"] = 0.7;
    // With no Shift-only characters to average, the map comes back as it was: an old shift entry
    // stays, and where there was none, none is added.
    const QList<Case> cases = {
        {"no Shift-only characters", map, {}, map},
        {"none of them in the map", {{"a", 0.9}}, shifted, {{"a", 0.9}}},
        {"A and ! averaged, each once, replacing the old entry", map, shifted, replaced},
        {"an empty map", {}, shifted, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, double> got = withShiftEntry(c.map, c.shifted);
        // Comparing the keys first catches a shift entry that should not exist, which the loop
        // over the expected keys would miss. It is fatal because value() gives 0 for a missing
        // key.
        ASSERT_EQ(got.keys(), c.expected.keys());
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_NEAR(got.value(it.key()), it.value(), 1e-12) << it.key().toStdString();
    }
}

TEST(PracticeDetailPanelValues, SnapshotTexts)
{
    struct Case {
        const char* name;
        PracticeWordSetAggregate aggregate;
        SpeedUnit unit;
        SnapshotValues expected;
    };
    // Cpm is wpm times five, so 57 gives 285. Time is cut to whole minutes: 45 s is 0m, 3660 s is
    // 1h 1m, and 7200 s drops the zero minutes. An accuracy of exactly 100 has no decimal, while
    // 99.95 rounds to 100.0%. A best of 0 shows a dash even when there are sessions.
    const QList<Case> cases = {
        {"no sessions", {}, SpeedUnit::wpm, {"—", "BEST WPM", "0", "—", "—"}},
        {"cpm, exact 100 %, 45 s",
         practiceAggregate(3, 57, 100, 45),
         SpeedUnit::cpm,
         {"285", "BEST CPM", "3", "100%", "0m"}},
        {"99.95 rounds up in one decimal",
         practiceAggregate(12, 1, 99.95, 3660),
         SpeedUnit::wpm,
         {"1", "BEST WPM", "12", "100.0%", "1h 1m"}},
        {"a best below 1 and no grouping",
         practiceAggregate(12345, 0, 91.24, 7200),
         SpeedUnit::wpm,
         {"—", "BEST WPM", "12345", "91.2%", "2h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snapshotValues(c.aggregate, c.unit), c.expected);
    }
}

TEST(PracticeDetailPanelValues, ReadingProgress)
{
    // The locale is passed in, so the grouping marks don't depend on the machine that runs the
    // test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* name;
        qint64 words;
        qint64 cursor;
        ReadingProgress expected;
    };
    // 1204 / 5310 is 0.2267, shown as 23%, and 1 / 200 is 0.5%, shown as 1%. A cursor of 52 in 40
    // words is held at a fraction of 1. A text without words is not finished, although its cursor
    // of 5 is past its end.
    const QList<Case> cases = {
        {"no words", 0, 0, {false, 0, 0, "0 of 0 words (0%)"}},
        {"a cursor in an empty text", 0, 5, {false, 0, 0, "5 of 0 words (0%)"}},
        {"grouped counts", 5310, 1204, {false, 1204.0 / 5310, 23, "1,204 of 5,310 words (23%)"}},
        {"a half rounds away from zero", 200, 1, {false, 0.005, 1, "1 of 200 words (1%)"}},
        {"the last word typed", 40, 40, {true, 1, 100, "Finished — every word typed"}},
        {"a cursor past the end", 40, 52, {true, 1, 100, "Finished — every word typed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readingProgress(c.words, c.cursor, english), c.expected);
    }
    // The locale changes the grouping mark but not the words of the sentence.
    EXPECT_EQ(readingProgress(5310, 1204, QLocale(QLocale::German)).text, "1.204 of 5.310 words (23%)");
}

TEST(PracticeDetailPanel, WithoutALayoutTheLineStandsInForTheHeatmapAndTheCardsStay)
{
    PracticePanelFixture f;
    // Taken away before the panel is built, so no heatmap is created at all; the pointer is null,
    // not just hidden.
    f.model->setLayoutDefinition(std::nullopt);
    auto panel = f.panel();
    EXPECT_TRUE(panel->missingLayoutCard()->isVisible());
    EXPECT_FALSE(panel->heatmapCard()->isVisible());
    EXPECT_EQ(panel->heatmap(), nullptr);
    EXPECT_TRUE(panel->snapshotColumn()->isVisible());
    EXPECT_TRUE(panel->typoKeysCard()->isVisible());
    EXPECT_EQ(panel->cell(PracticeDetailPanelView::sessions)->value(), "5");
    // The snapshot row moves up to just below the line's card.
    EXPECT_EQ(panel->snapshotColumn()->geometry().top(),
              panel->missingLayoutCard()->geometry().bottom() + 1 + PracticeDetailPanelView::kColumnSpacing);

    // The panel already on screen must react: it drops the line's card and builds the heatmap it
    // did not have.
    f.model->setLayoutDefinition(KeyboardLayoutDefinition::builtInDefault());
    EXPECT_FALSE(panel->missingLayoutCard()->isVisible());
    ASSERT_NE(panel->heatmap(), nullptr);
    EXPECT_TRUE(panel->heatmap()->isVisible());
}

TEST(PracticeDetailPanel, TheSelectionDecidesTheFiguresAndTheComparison)
{
    PracticePanelFixture f;
    // In cpm, so that the speed checks also cover the unit: the stored 60 wpm must show as 300.
    auto panel = f.panel(SpeedUnit::cpm);
    KeyboardHeatmapView* heatmap = panel->heatmap();
    ASSERT_NE(heatmap, nullptr);
    const PracticeStatsTabViewModel& practice = f.model->practice();
    // The expected maps go through the same withShiftEntry as the heatmap's data, with the
    // Shift-only characters of the built-in layout.
    const QSet<QString> shifted = f.model->learn().shiftRequiredCharacters(KeyboardLayoutDefinition::builtInDefault());

    // Nothing selected: all practice, no comparison.
    EXPECT_EQ(heatmap->heatData(),
              panelHeatHash(withShiftEntry(practice.allPracticeAggregate().accuracyByLetter, shifted)));
    // No comparison means an empty optional, which is not the same as a comparison with an empty
    // map.
    EXPECT_FALSE(heatmap->globalHeatData().has_value());
    EXPECT_FALSE(heatmap->globalSampleCounts().has_value());
    EXPECT_EQ(panel->snapshotColumn()->accessibleName(), "All Practice snapshot");
    EXPECT_EQ(panel->cell(PracticeDetailPanelView::bestSpeed)->value(), "300");
    EXPECT_EQ(panel->cell(PracticeDetailPanelView::bestSpeed)->label(), "BEST CPM");
    EXPECT_FALSE(panel->readingCard()->isVisible());

    // A word set with sessions: its figures, all practice as comparison.
    f.select(QStringLiteral("en_200"));
    const PracticeWordSetAggregate chosen = practice.selectedWordSetAggregate();
    // Fatal, because the checks below would prove nothing if the model had fallen back to all
    // practice here.
    ASSERT_EQ(chosen.wordSetId, "en_200");
    EXPECT_EQ(heatmap->heatData(), panelHeatHash(withShiftEntry(chosen.accuracyByLetter, shifted)));
    ASSERT_TRUE(heatmap->globalHeatData().has_value());
    EXPECT_EQ(*heatmap->globalHeatData(),
              panelHeatHash(withShiftEntry(practice.allPracticeAggregate().accuracyByLetter, shifted)));
    ASSERT_TRUE(heatmap->sampleCounts().has_value());
    // The shift key gets a mean accuracy but no sample count of its own.
    EXPECT_FALSE(heatmap->sampleCounts()->contains("shift"));
    EXPECT_EQ(panel->snapshotColumn()->accessibleName(), chosen.displayName + " snapshot");
    EXPECT_EQ(panel->cell(PracticeDetailPanelView::sessions)->value(), "1");
    EXPECT_EQ(panel->cell(PracticeDetailPanelView::bestSpeed)->value(), "150");

    // A selection without sessions: all practice twice.
    f.select(QStringLiteral("en_10k"));
    // en_10k has no sessions, so the figures fall back to all practice. It is still a selection,
    // so the comparison is filled too, with the same data.
    ASSERT_TRUE(heatmap->globalHeatData().has_value());
    EXPECT_EQ(*heatmap->globalHeatData(), heatmap->heatData());
    EXPECT_EQ(heatmap->globalSampleCounts(), heatmap->sampleCounts());
    EXPECT_EQ(panel->snapshotColumn()->accessibleName(), "All Practice snapshot");
    EXPECT_EQ(panel->cell(PracticeDetailPanelView::sessions)->value(), "5");

    // Built once: the same children through every change.
    PracticeTopTypoKeysView* typoKeys = panel->typoKeys();
    EXPECT_EQ(typoKeys->entries(), practice.allPracticeAggregate().topTypoKeys);
    EXPECT_EQ(panel->typoKeysScrollArea()->widget(), typoKeys);
    EXPECT_FALSE(typoKeys->autoFillBackground()) << "the card's fill shows through the list";
    f.select(QStringLiteral("en_200"));
    // Same pointer, new entries: the view is updated in place, so a pointer taken earlier stays
    // good through selection changes.
    EXPECT_EQ(panel->typoKeys(), typoKeys);
    EXPECT_EQ(typoKeys->entries(), practice.selectedWordSetAggregate().topTypoKeys);
    EXPECT_EQ(panel->heatmap(), heatmap);
    f.select(std::nullopt);
    EXPECT_EQ(panel->heatmap(), heatmap);
    EXPECT_FALSE(heatmap->globalHeatData().has_value());
}

TEST(PracticeDetailPanel, TheReadingCardShowsOnlyAVisibleCustomTextAndFollowsItsPosition)
{
    PracticePanelFixture f;
    auto panel = f.panel();
    PracticeReadingProgressCard* card = panel->readingCard();

    f.select(kReadTextId);
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->progress().text, "1,204 of 5,310 words (23%)");
    EXPECT_EQ(card->iconName(), "book");
    EXPECT_EQ(card->barColor(), practiceAccentColor());

    // The cursor reaches the word count of 5310, which counts as finished. The selection is not
    // touched, so the card must follow the library by itself.
    f.library->setCursor(kReadTextId, 5310, true, true);
    EXPECT_TRUE(card->progress().finished);
    EXPECT_EQ(card->iconName(), "checkmark.seal.fill");
    EXPECT_EQ(card->barColor(), kit::colors().successGreen);

    f.select(QStringLiteral("en_200"));
    EXPECT_FALSE(card->isVisible());
    f.select(kOtherProfileTextId);
    EXPECT_FALSE(card->isVisible()) << "another profile's text";
    // Selected again so that the card is visible before the deletion; otherwise its being hidden
    // afterwards would prove nothing.
    f.select(kReadTextId);
    EXPECT_TRUE(card->isVisible());
    f.library->deleteText(kReadTextId);
    EXPECT_FALSE(card->isVisible()) << "a deleted text";
}

TEST(PracticeDetailPanel, TheSnapshotColumnKeepsItsWidthUnderALongLanguage)
{
    PracticePanelFixture f;
    // Installed before the panel takes its labels and removed right after, because the lookup is
    // global and would reach the tests that follow.
    setLocalizedLookup(&longPanelLookup);
    auto panel = f.panel();
    setLocalizedLookup(nullptr);
    EXPECT_EQ(panel->snapshotColumn()->width(), PracticeDetailPanelView::kSnapshotWidth);
    StatsFigureCell* cell = panel->cell(PracticeDetailPanelView::timePracticed);
    EXPECT_TRUE(cell->label().startsWith("A VERY LONG"));
    // Two cells share a row with 8 px between them, so each may take half of the rest; the extra
    // pixel allows for rounding.
    EXPECT_LE(cell->width(), (PracticeDetailPanelView::kSnapshotWidth - 8) / 2 + 1);
    // label() keeps the whole text, while drawnLabel() is what fits, ending in an ellipsis.
    EXPECT_TRUE(cell->drawnLabel().endsWith(QChar(0x2026)));
}

// The Top 10 typo keys scroll inside a dark card: the bar takes the theme.
TEST(PopupsFollowTheme, TheTypoKeysScrollBarDrawsInTheTheme)
{
    PracticePanelFixture f;
    test::pinKitLook(ThemeId::dracula);
    auto panel = f.panel();
    QScrollBar* bar = panel->typoKeysScrollArea()->verticalScrollBar();
    // Range and size are set by hand, so the bar has something to scroll and a known area to
    // measure, whatever the list holds.
    bar->setRange(0, 100);
    bar->resize(14, 160);
    // The gap between the limits of 100 and 150 keeps a dark bar and a light one clearly apart.
    // The theme is switched both ways on the same bar, so colours kept from its creation would
    // fail.
    EXPECT_LT(test::meanLightness(*bar), 100);
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    EXPECT_GT(test::meanLightness(*bar), 150);
    ThemeManager::shared().setPreviewThemeId(ThemeId::dracula);
    EXPECT_LT(test::meanLightness(*bar), 100);
}
