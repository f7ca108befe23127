// The letter mastery table: its rows as values (listing, figures, texts,
// order) and the painted table with its header, band symbols and
// accessibility.
#include "StatsTestSupport.h"

#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "model/Curriculum.h"
#include "platform/AccessibilityPrefs.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeStyle.h"
#include "stats/LetterMasteryRows.h"
#include "stats/views/StageDetailView.h"

#include <QAccessible>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tavlo;

namespace {

// The default of 150 shows up in the accessible names below: letterFigures(9, 10) reads as
// "accuracy 90.0%, speed 150 ms, 10 typed". Nothing keeps correct within total, so a test can also
// build impossible figures such as 12 of 10.
LetterMastery letterFigures(qint64 correct, qint64 total, double avgTimeMs = 150)
{
    LetterMastery m;
    m.correct = correct;
    m.total = total;
    m.avgTimeMs = avgTimeMs;
    return m;
}

// The map key is the language and the layout joined by a bar, as in "en|qwerty_en". The rows find
// the figures only under the key that matches the language and layout of their inputs.
LearnProgress masteryProgress(const QString& trackKey, const QMap<QString, LetterMastery>& stats)
{
    LanguageLearnProgress track;
    track.letterStats = stats;
    LearnProgress p;
    p.languageProgress.insert(trackKey, track);
    return p;
}

// The layout id is left unset, so these inputs read the language's default track until a test
// names another. Letters given here decide the listing in place of the stage's own group; nullopt
// hands the choice back to the stage index, which a test then sets itself.
LetterMasteryInputs masteryInputs(std::optional<QStringList> letters, std::optional<LearnProgress> progress,
                                  QMap<QString, qint64> drills = {})
{
    LetterMasteryInputs in;
    in.stageIndex = 11;
    in.learnProgress = std::move(progress);
    in.language = QStringLiteral("en");
    in.overrideLetters = std::move(letters);
    in.drillCountsByLetter = std::move(drills);
    return in;
}

// Keeps the order of the rows, so one comparison checks both which letters are listed and how they
// are sorted.
QStringList masteryCharacters(const QList<LetterMasteryRow>& rows)
{
    QStringList out;
    for (const LetterMasteryRow& r : rows)
        out << r.character;
    return out;
}

// Some pixel near `colour` inside `area` of an image drawn at 2×.
bool masteryHasColour(const QImage& image, const QRectF& area, const QColor& colour)
{
    // The area is in the widget's logical coordinates and the image has two pixels for each of
    // them, so a strip 22 wide is searched over 44 pixels. Cutting it to the image's bounds keeps
    // pixelColor from being asked for a pixel outside.
    const QRect r = QRectF(area.topLeft() * 2, area.size() * 2).toAlignedRect() & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor px = image.pixelColor(x, y);
            // A pixel counts when it is nearly opaque and each channel is less than 10 away. That
            // allows for small drawing differences but passes over antialiased edges, which are
            // blends with the background.
            if (px.alpha() > 200 && std::abs(px.red() - colour.red()) < 10 && std::abs(px.green() - colour.green()) < 10
                && std::abs(px.blue() - colour.blue()) < 10)
                return true;
        }
    return false;
}

// Declared first in a test, so it is destroyed after the view. The preference is a shared object,
// and the destructor resets it even when a failed ASSERT leaves the test early; otherwise the
// symbols would stay on for the tests that follow.
struct MasteryLook {
    MasteryLook()
    {
        test::pinKitLook(ThemeId::dracula);
        AccessibilityPrefs::shared().setDifferentiateWithoutColor(false);
    }
    ~MasteryLook() { AccessibilityPrefs::shared().setDifferentiateWithoutColor(false); }
};

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget, so counting does not change what is
        // painted.
        return false;
    }
};

}  // namespace

TEST(StageDetailViewRows, WeakestFirstThenByNormalizedCodePoints)
{
    // The accuracies are 50% for q, 80% for k and 95% for both a and e; x has an entry with a
    // total of 0 and z has none. The letters are given in exactly the reverse of the expected
    // order, so a listing left unsorted cannot pass.
    const LearnProgress p = masteryProgress(QStringLiteral("en|qwerty_en"), {{"q", letterFigures(1, 2)},
                                                                             {"k", letterFigures(8, 10)},
                                                                             {"e", letterFigures(95, 100)},
                                                                             {"a", letterFigures(95, 100)},
                                                                             {"x", letterFigures(0, 0)}});
    EXPECT_EQ(masteryCharacters(letterMasteryRows(masteryInputs(QStringList{"z", "x", "e", "a", "k", "q"}, p))),
              (QStringList{"q", "k", "a", "e", "x", "z"}))
        << "ties by text, a total of 0 counts as no data and goes last with the letters never typed";

    // Rows without data, in both given orders: the order depends on the
    // code points of the NFC forms only.
    const QString composed = QStringLiteral("\u00e9");
    // Its NFC form is U+00E9, the same as the composed one. It therefore sorts after z (U+007A),
    // although its first raw code point, e, would put it before. Against the composed form it is a
    // tie, and the two stay in the order given.
    const QString decomposed = QStringLiteral("e\u0301");
    const QString fullwidthA = QStringLiteral("\uff21");
    // U+1D49C lies above U+FF21, but in UTF-16 it is stored as a surrogate pair starting with
    // 0xD835, which is below 0xFF21. Comparing code units would put it first; comparing code
    // points puts it last.
    const QString script = QString::fromUcs4(U"\U0001d49c");
    struct Case {
        QStringList given;
        QStringList expected;
    };
    const QList<Case> cases = {
        {{decomposed, "z"}, {"z", decomposed}},           {{"z", decomposed}, {"z", decomposed}},
        {{decomposed, composed}, {decomposed, composed}}, {{composed, decomposed}, {composed, decomposed}},
        {{script, fullwidthA}, {fullwidthA, script}},     {{"f", decomposed, "e"}, {"e", "f", decomposed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.join(u' ').toStdString());
        EXPECT_EQ(masteryCharacters(letterMasteryRows(masteryInputs(c.given, std::nullopt))), c.expected);
    }
}

TEST(StageDetailViewRows, FigureTexts)
{
    // An entry of nullopt means the letter is missing from the track, which is different from an
    // entry whose total is 0.
    struct Case {
        const char* name;
        std::optional<LetterMastery> entry;
        qint64 drills;
        const char* accuracy;
        const char* speed;
        const char* typed;
        const char* drillText;
    };
    // 9496 of 10000 is 94.96%, shown as 95.0%. The time 122.5 must give 123, where rounding half
    // to even would give 122. Twelve correct of ten is capped at 100%, and a full score is written
    // without a decimal. A total of 0 hides accuracy and count but keeps the 80 ms, as the time is
    // judged by itself: zero, negative and NaN become a dash.
    const QList<Case> cases = {
        {"rounded half away from zero", letterFigures(9496, 10000, 123.5), 0, "95.0%", "124 ms", "10000", "—"},
        {"a perfect key without a time", letterFigures(100, 100, 0), 3, "100%", "—", "100", "3"},
        {"one keystroke is enough", letterFigures(0, 1, 122.5), 0, "0.0%", "123 ms", "1", "—"},
        {"never typed, drilled", std::nullopt, 2, "—", "—", "—", "2"},
        {"a total of 0", letterFigures(0, 0, 80), 0, "—", "80 ms", "—", "—"},
        {"a negative time", letterFigures(5, 10, -4), 0, "50.0%", "—", "10", "—"},
        {"a stored NaN time", letterFigures(5, 10, std::nan("")), 0, "50.0%", "—", "10", "—"},
        {"more correct than typed", letterFigures(12, 10), 0, "100%", "150 ms", "10", "—"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, LetterMastery> stats;
        if (c.entry)
            stats.insert("r", *c.entry);
        QMap<QString, qint64> drills;
        // A count of 0 is not inserted, so the dash in the drills column is tested for a letter
        // missing from the map.
        if (c.drills)
            drills.insert("r", c.drills);
        const QList<LetterMasteryRow> rows =
            letterMasteryRows(masteryInputs(QStringList{"r"}, masteryProgress("en|qwerty_en", stats), drills));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].accuracyText, QString::fromUtf8(c.accuracy));
        EXPECT_EQ(rows[0].speedText, QString::fromUtf8(c.speed));
        EXPECT_EQ(rows[0].typedText, QString::fromUtf8(c.typed));
        EXPECT_EQ(rows[0].drillsText, QString::fromUtf8(c.drillText));
    }

    // The accessible label is put together from the same rounded texts as the cells. The second
    // check reads a row without any progress, where each figure is a dash.
    const QList<LetterMasteryRow> rows = letterMasteryRows(masteryInputs(
        QStringList{"A"}, masteryProgress("en|qwerty_en", {{"A", letterFigures(9496, 10000, 123.5)}}), {{"A", 4}}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].accessibleLabel, "A: accuracy 95.0%, speed 124 ms, 10000 typed, 4 drills");
    EXPECT_EQ(letterMasteryRows(masteryInputs(QStringList{"b"}, std::nullopt))[0].accessibleLabel,
              "b: accuracy —, speed —, — typed, — drills");
}

TEST(StageDetailViewRows, ListingChipsAndTrack)
{
    // Key cells: the shift chip for an upper-case letter, also for the
    // full upper case of ß.
    const QList<LetterMasteryRow> chips =
        letterMasteryRows(masteryInputs(QStringList{"A", ".", "5", "SS", "¿"}, std::nullopt));
    // The rows have no data and so come back sorted by text, not as given: "." (U+002E), "5", "A",
    // "SS", "¿" (U+00BF). The letter on the chip is lower-cased, and "SS" stays one key with a
    // single shift chip.
    QList<QStringList> cells;
    for (const LetterMasteryRow& r : chips)
        cells << r.keyChips;
    EXPECT_EQ(cells, (QList<QStringList>{{"."}, {"5"}, {"⇧", "a"}, {"⇧", "ss"}, {"¿"}}));

    // Letter stages list their group; without progress every row has no data.
    LetterMasteryInputs letters = masteryInputs(std::nullopt, std::nullopt);
    letters.stageIndex = 2;
    QStringList group = Curriculum::letterGroups("en")[2];
    // Without progress the rows are ordered by their text alone, so the group is sorted the same
    // way before the comparison. The curriculum's own order within a group does not matter.
    std::sort(group.begin(), group.end());
    const QList<LetterMasteryRow> noProgress = letterMasteryRows(letters);
    EXPECT_EQ(masteryCharacters(noProgress), group);
    for (const LetterMasteryRow& r : noProgress)
        EXPECT_FALSE(r.accuracy.has_value()) << r.character.toStdString();

    // An override that is present but empty lists nothing, even at stage 2, which lists its group
    // when there is no override. The other cases have no override and an index without a letter
    // group; the number of groups is itself the first index past the end.
    struct Empty {
        const char* name;
        qint64 stage;
        std::optional<QStringList> override;
    };
    for (const Empty& e :
         {Empty{"an empty override", 2, QStringList{}},
          Empty{"past the last group", Curriculum::letterGroups("en").size(), std::nullopt},
          Empty{"a phase without override", 12, std::nullopt}, Empty{"below zero", -1, std::nullopt}}) {
        LetterMasteryInputs in = masteryInputs(e.override, std::nullopt);
        in.stageIndex = e.stage;
        EXPECT_TRUE(letterMasteryRows(in).isEmpty()) << e.name;
    }

    // The track: an empty layout reads the language's default one.
    LearnProgress two = masteryProgress("en|qwerty_en", {{"r", letterFigures(1, 2)}});
    // The same letter has different figures on each track, 1 of 2 and 3 of 4, so the accuracy text
    // tells which track was read.
    two.languageProgress["en|dvorak_en"].letterStats.insert("r", letterFigures(3, 4));
    LetterMasteryInputs track = masteryInputs(QStringList{"r"}, two);
    EXPECT_EQ(letterMasteryRows(track)[0].accuracyText, "50.0%");
    track.layoutId = "dvorak_en";
    EXPECT_EQ(letterMasteryRows(track)[0].accuracyText, "75.0%");
    // A named layout without a track gives no data. Only an empty layout id falls back to the
    // default track; otherwise this would read 50.0%.
    track.layoutId = "colemak_en";
    EXPECT_EQ(letterMasteryRows(track)[0].accuracyText, "—");
}

TEST(StageDetailView, RowsAreSpacedAndEachIsAnAccessibleElement)
{
    MasteryLook look;
    StageDetailView view(
        masteryInputs(QStringList{"a", "B", "c"},
                      masteryProgress("en|qwerty_en", {{"a", letterFigures(9, 10)}, {"B", letterFigures(5, 10)}})));
    view.resize(420, view.sizeHint().height());
    const int h = view.rowHeight();
    EXPECT_GE(h, 2 * 3 + 11);
    // Three rows have two gaps between them, and the padding is added once below the last. An
    // empty table, checked further down, is that padding alone.
    EXPECT_EQ(view.sizeHint().height(), 3 * h + 2 * StageDetailView::kRowSpacing + StageDetailView::kBottomPadding);
    EXPECT_EQ(view.rowRect(2).top(), 2 * (h + StageDetailView::kRowSpacing));

    // The shift chip and the letter sit 3 apart from the key column's edge.
    const QList<QRectF> chips = view.chipRects(0);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].left(), 12);
    EXPECT_NEAR(chips[1].left() - chips[0].right(), 3, 0.01);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(a11y, nullptr);
    ASSERT_EQ(a11y->childCount(), 3);
    // Listed in the order shown, weakest first and the letter without data last, so the accessible
    // children must follow the sorted rows.
    const QStringList expected = {"B: accuracy 50.0%, speed 150 ms, 10 typed, — drills",
                                  "a: accuracy 90.0%, speed 150 ms, 10 typed, — drills",
                                  "c: accuracy —, speed —, — typed, — drills"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* row = a11y->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(QAccessible::Name), expected[i]);
        EXPECT_EQ(row->role(), QAccessible::Row);
        EXPECT_EQ(row->childCount(), 0) << "the tier icon is no element";
    }

    // The interface fetched before the change is asked again, so its child count has to follow the
    // view's current rows.
    view.setInputs(masteryInputs(QStringList{}, std::nullopt));
    EXPECT_EQ(a11y->childCount(), 0);
    EXPECT_EQ(view.sizeHint().height(), StageDetailView::kBottomPadding);

    std::unique_ptr<QWidget> header(StageDetailView::columnHeader());
    EXPECT_EQ(LetterMasteryHeaderView::texts(), QStringLiteral("KEY ACCURACY SPEED TYPED DRILLS").split(u' '));
    QAccessibleInterface* headerA11y = QAccessible::queryAccessibleInterface(header.get());
    ASSERT_NE(headerA11y, nullptr);
    EXPECT_EQ(headerA11y->text(QAccessible::Name), "Letter mastery header");
    EXPECT_EQ(headerA11y->childCount(), 0);
}

TEST(StageDetailView, BandColoursAndTheSymbolsFollowTheSetting)
{
    MasteryLook look;
    const ThemeColors colors = kit::colors();
    // The four letters cover each band once: l at 50%, m at 94.96%, g at 99%, and n without data.
    // m sits just under a boundary that its rounded text, 95.0%, appears to reach.
    StageDetailView view(masteryInputs(QStringList{"g", "m", "l", "n"},
                                       masteryProgress("en|qwerty_en", {{"g", letterFigures(99, 100)},
                                                                        {"m", letterFigures(9496, 10000)},
                                                                        {"l", letterFigures(5, 10)}})));
    view.resize(420, view.sizeHint().height());
    view.show();
    QCoreApplication::processEvents();
    // The loops below use one index for both the rows and the bands, so a different order must
    // stop the test here.
    ASSERT_EQ(masteryCharacters(view.rows()), (QStringList{"l", "m", "g", "n"}));
    struct Band {
        QColor colour;
        const char* symbol;
    };
    const QList<Band> bands = {{colors.accuracyLow, "exclamationmark.triangle.fill"},
                               {colors.accuracyMedium, "minus.circle.fill"},
                               {colors.accuracyGood, "checkmark.seal.fill"},
                               {kit::withAlpha(colors.dashboardPrimary, 0.7), ""}};
    // Left of the accuracy text, where only the symbol draws.
    auto symbolArea = [&view](int row) {
        const QRectF cell = view.cellRects(row)[LetterMasteryColumns::accuracy];
        return QRectF(cell.right() - 60, cell.top(), 22, cell.height());
    };

    const QImage plain = test::renderAt(view, 2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.accuracyColor(i), bands[i].colour);
        EXPECT_TRUE(view.tierSymbol(i).isEmpty());
        // Row n is checked through the accessors only: its colour is translucent, so the painted
        // pixels are a blend, and it has no symbol to look for.
        if (i < 3) {
            EXPECT_TRUE(masteryHasColour(plain, view.cellRects(i)[LetterMasteryColumns::accuracy], bands[i].colour));
            // The band colour is in the cell but not yet in the strip. Without this check, finding
            // it there later could be due to the text alone.
            EXPECT_FALSE(masteryHasColour(plain, symbolArea(i), bands[i].colour));
        }
    }

    // Installed after the first events have run, so paints from showing the view are not counted.
    // A paint counted from here on comes from the change of the setting.
    PaintCounter counter;
    view.installEventFilter(&counter);
    AccessibilityPrefs::shared().setDifferentiateWithoutColor(true);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0) << "the setting repaints the table at once";
    const QImage marked = test::renderAt(view, 2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.tierSymbol(i), QLatin1String(bands[i].symbol));
        if (i < 3) {
            EXPECT_TRUE(masteryHasColour(marked, symbolArea(i), bands[i].colour));
        }
    }
    EXPECT_EQ(view.rows()[1].accuracyText, "95.0%") << "shown rounded, banded unrounded";

    AccessibilityPrefs::shared().setDifferentiateWithoutColor(false);
    // No events are run after the setting is turned off, so the very next drawing must already be
    // without symbols.
    const QImage again = test::renderAt(view, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(masteryHasColour(again, symbolArea(i), bands[i].colour)) << i;
    view.removeEventFilter(&counter);
}
