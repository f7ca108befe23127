/*
 * Checks the numbers, texts and colours behind a stat tile, a speed and accuracy label and a
 * titled section. Most checks call the static helpers or read the pieces directly, so fonts, runs
 * and fitted scales are compared as values, not as pixels. Where a real layout matters, the widget
 * is put in a window, given a size and shown before its geometry or accessible element is read.
 * Each test calls pinKitLook first, before it reads a font or a colour.
 */
#include "kit/StatTile.h"
#include "KitTestSupport.h"
#include "kit/KitStyle.h"
#include "kit/StatsLabel.h"
#include "kit/StatsSection.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tavlo;

// The rows at 0.9 and 1 are tied by rounding to the nearest whole pixel: 22 × 0.9 = 19.8 gives 20,
// 19 × 0.9 = 17.1 gives 17, and the spacing 14 × 0.9 = 12.6 gives 13. Letter spacing is the
// exception and stays fractional, 0.5 × 0.9 = 0.45. Only the value's font depends on the tile's
// size; the unit and caption fonts take the scale alone.
TEST(StatTile, SizesAtScales1And09)
{
    test::pinKitLook();
    struct Case {
        StatTile::Size size;
        qreal scale;
        int value, unit, caption;
        qreal tracking;
        int top, bottom, spacing;
    };
    for (const Case& c : {Case{StatTile::Size::medium, 1, 22, 19, 11, 0.5, 8, 10, 14},
                          Case{StatTile::Size::large, 1, 36, 19, 11, 0.5, 8, 10, 14},
                          Case{StatTile::Size::medium, 0.9, 20, 17, 10, 0.45, 7, 9, 13}}) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(StatTile::valueFont(c.size, c.scale).pixelSize(), c.value);
        EXPECT_EQ(StatTile::valueFont(c.size, c.scale).weight(), QFont::Bold);
        EXPECT_EQ(StatTile::unitFont(c.scale).pixelSize(), c.unit);
        const QFont caption = StatTile::captionFont(c.scale);
        EXPECT_EQ(caption.pixelSize(), c.caption);
        EXPECT_EQ(caption.weight(), QFont::DemiBold);
        // Qt keeps letter spacing in 1/64 px.
        EXPECT_NEAR(caption.letterSpacing(), c.tracking, 1.0 / 64);
        StatTile tile(QStringLiteral("WPM"), QStringLiteral("42"), c.size, Qt::white, Qt::gray, std::nullopt, c.scale);
        const QMargins margins = tile.contentLayout()->contentsMargins();
        EXPECT_EQ(margins.top(), c.top);
        EXPECT_EQ(margins.bottom(), c.bottom);
        EXPECT_EQ(tile.contentLayout()->spacing(), c.spacing);
    }
}

// A run with an empty font is drawn in the value's own font, so only unit runs carry one. The
// space in "1h 20m" belongs to the number after it, and the point in "98.5" does not split its
// run.
TEST(StatTile, StyledValueSetsOnlyUnitCharactersInTheUnitFont)
{
    test::pinKitLook();
    const QFont unit = StatTile::unitFont(1);
    using Run = StatTile::ValueRun;
    struct Case {
        QString text;
        QList<Run> runs;
    };
    for (const Case& c : {
             Case{QStringLiteral("1h 20m"),
                  {Run{QStringLiteral("1"), {}}, Run{QStringLiteral("h"), unit}, Run{QStringLiteral(" 20"), {}},
                   Run{QStringLiteral("m"), unit}}},
             Case{QStringLiteral("98.5%"), {Run{QStringLiteral("98.5"), {}}, Run{QStringLiteral("%"), unit}}},
             Case{QStringLiteral("12.5"), {Run{QStringLiteral("12.5"), {}}}},
             // Arabic-Indic digits are numbers too.
             Case{QStringLiteral("٣٠s"), {Run{QStringLiteral("٣٠"), {}}, Run{QStringLiteral("s"), unit}}},
             // One grapheme, two code units: one unit run.
             Case{QStringLiteral("5e\u0301"), {Run{QStringLiteral("5"), {}}, Run{QStringLiteral("e\u0301"), unit}}},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StatTile::styledValue(c.text, 1), c.runs);
    }
}

// The height is cached by the rounded pixel size, not by the scale. 36 × 1.37 and 36 × 1.36 both
// round to 49, so the second scale must reuse the first one's measurement.
TEST(StatTile, ValueHeightIsOneLineMeasuredOncePerPixelSize)
{
    test::pinKitLook();
    const QFontMetricsF metrics(UiFont::system(49, QFont::Bold));
    // The counter outlives a single call, so the test compares differences. A rise of exactly one
    // needs a pixel size that nothing in the process has measured yet, which is why the scale is
    // an unusual one.
    const int before = StatTile::valueMinHeightMeasurements();
    const int height = StatTile::valueMinHeight(StatTile::Size::large, 1.37);  // 49.32 → 49
    EXPECT_EQ(height, static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading())));
    EXPECT_EQ(StatTile::valueMinHeightMeasurements(), before + 1);
    EXPECT_EQ(StatTile::valueMinHeight(StatTile::Size::large, 1.36), height);  // 48.96 → 49
    EXPECT_EQ(StatTile::valueMinHeight(StatTile::Size::large, 1.37), height);
    EXPECT_EQ(StatTile::valueMinHeightMeasurements(), before + 1);
}

// Fitting has three stages: text that fits keeps scale 1 and is never enlarged, a narrower width
// lowers the scale in proportion down to 0.6, and below that the scale stays put while the text
// loses its end.
TEST(StatTile, LongValueShrinksTo06BeforeItIsCut)
{
    test::pinKitLook();
    const QString value = QStringLiteral("123456 wpm");
    const StatTile::FittedValue natural = StatTile::fitValue(value, StatTile::Size::medium, 1, 10000);
    EXPECT_DOUBLE_EQ(natural.scale, 1);
    // The full width at scale 1, from a fit that has to shrink to exactly 0.5.
    qreal full = 0;
    // The natural width is the sum of the runs' advances. Each must be measured in its own font,
    // because the unit is set smaller than the digits; measuring the whole string in the value
    // font would make the ratios below wrong.
    for (const StatTile::ValueRun& run : StatTile::styledValue(value, 1))
        full += QFontMetricsF(run.font.value_or(StatTile::valueFont(StatTile::Size::medium, 1)))
                    .horizontalAdvance(run.text);

    const StatTile::FittedValue shrunk = StatTile::fitValue(value, StatTile::Size::medium, 1, full * 0.7);
    EXPECT_NEAR(shrunk.scale, 0.7, 1e-9);
    EXPECT_EQ(shrunk.text, value);
    // Exactly 0.6 is still inside the range: the text must come back whole at the floor itself.
    const StatTile::FittedValue smallest = StatTile::fitValue(value, StatTile::Size::medium, 1, full * 0.6);
    EXPECT_NEAR(smallest.scale, 0.6, 1e-9);
    EXPECT_EQ(smallest.text, value);
    // Fitting 0.45 of the width by scale alone would need 0.45, so the floor of 0.6 holds and the
    // ellipsis makes up the difference.
    const StatTile::FittedValue cut = StatTile::fitValue(value, StatTile::Size::medium, 1, full * 0.45);
    EXPECT_DOUBLE_EQ(cut.scale, 0.6);
    EXPECT_TRUE(cut.text.endsWith(QStringLiteral("…")));
    // Without its last character, the ellipsis, the cut text must be an untouched beginning of the
    // value.
    EXPECT_TRUE(value.startsWith(cut.text.chopped(1)));
}

TEST(StatTile, OneElementNamingValueAndCaption)
{
    test::pinKitLook();
    QWidget window;
    // The window is the tile's parent and deletes it, so the test must not.
    auto* tile = new StatTile(QStringLiteral("ACCURACY"), QStringLiteral("98.5%"), StatTile::Size::large, Qt::white,
                              Qt::gray, std::nullopt, 1, &window);
    tile->resize(120, 100);
    window.show();
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("98.5%, ACCURACY"));
    // Its rows are drawn, never elements of their own.
    EXPECT_EQ(a11y->childCount(), 0);
    // 8, 10 and 14 are the top margin, bottom margin and spacing at scale 1. The caption's own
    // height comes on top, hence a lower bound and not an equality.
    EXPECT_GE(tile->sizeHint().height(), StatTile::valueMinHeight(StatTile::Size::large, 1) + 8 + 10 + 14);
}

TEST(StatsLabel, SpeedAndAccuracyTexts)
{
    test::pinKitLook();
    const ThemeColors colors = kit::colors();
    const auto texts = [](const StatsLabel& label) {
        QStringList texts;
        for (const StatsLabel::Piece& piece : label.pieces())
            texts << piece.text;
        return texts;
    };
    const auto colours = [](const StatsLabel& label) {
        QList<QColor> colours;
        for (const StatsLabel::Piece& piece : label.pieces())
            colours << piece.color;
        return colours;
    };
    struct Case {
        StatsLabel::Values values;
        QStringList texts;
    };
    // Speed goes in as words per minute and is shown as cpm at five characters a word, so 40
    // becomes 200. Accuracy is capped, 104 giving "100", and a full 100 drops its decimal. 99.96
    // rounds up but keeps it as "100.0", so a run with a mistake still differs from a perfect one.
    // With the last flag false the speed goes, and its dot with it.
    for (const Case& c : {
             Case{{40, 97.26, false, false, SpeedUnit::cpm, true}, {"200", "·", "97.3", "%"}},
             Case{{40, 97.24, false, false, SpeedUnit::wpm, true}, {"40", "·", "97.2", "%"}},
             Case{{40, 100, false, false, SpeedUnit::wpm, true}, {"40", "·", "100", "%"}},
             Case{{40, 104, false, false, SpeedUnit::wpm, true}, {"40", "·", "100", "%"}},
             Case{{40, 99.96, false, false, SpeedUnit::wpm, true}, {"40", "·", "100.0", "%"}},
             Case{{40, 97.26, false, false, SpeedUnit::cpm, false}, {"97.3", "%"}},
         }) {
        EXPECT_EQ(texts(StatsLabel(c.values)), c.texts);
    }
    const QColor low = colors.accuracyLow;
    const QColor plain = colors.textUntyped;
    // The first flag marks a low speed and the second a low accuracy. The percent sign follows its
    // number's colour, while the dot stays plain in both cases.
    EXPECT_EQ(colours(StatsLabel({40, 90, true, false, SpeedUnit::wpm, true})),
              (QList<QColor>{low, plain, plain, plain}));
    EXPECT_EQ(colours(StatsLabel({40, 90, false, true, SpeedUnit::wpm, true})),
              (QList<QColor>{plain, plain, low, low}));
    const QList<StatsLabel::Piece> pieces = StatsLabel({40, 90, false, false, SpeedUnit::wpm, true}).pieces();
    EXPECT_EQ(pieces[1].gapBefore, 4);
    EXPECT_EQ(pieces[2].gapBefore, 4);
    EXPECT_EQ(pieces[3].gapBefore, 1);
    EXPECT_EQ(pieces[3].font.pixelSize(), 9);
}

TEST(StatsSection, HeaderLineAndShrinkingTitle)
{
    test::pinKitLook();
    QWidget window;
    auto* trailing = new QLabel(QStringLiteral("Filter"));
    auto* content = new QLabel(QStringLiteral("body"));
    auto* section = new StatsSection(LocalizedKey{"stats.period.month", "30 Days"}, 0.8, 8, trailing, content, &window);
    section->resize(300, section->sizeHint().height());
    window.show();
    // Activating the layout settles the children's geometry before it is read below.
    section->layout()->activate();

    StatsHeaderText* header = section->header();
    EXPECT_EQ(header->text(), QStringLiteral("30 Days"));
    EXPECT_EQ(header->x(), 0);
    // QRect::right() and bottom() are the last pixel inside the rectangle, so one is added to get
    // the edge itself.
    EXPECT_EQ(trailing->geometry().right() + 1, 300);
    // The gap is counted from whichever of the title and the trailing widget reaches lower, so a
    // tall trailing widget pushes the content down instead of overlapping it.
    EXPECT_EQ(content->y() - (std::max(header->geometry().bottom(), trailing->geometry().bottom()) + 1), 8);
    const QFont font = StatsHeaderText::font();
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(font.letterSpacing(), 1);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(header);
    EXPECT_EQ(a11y->role(), QAccessible::Heading);

    // A long title shrinks, down to 0.85, then is cut.
    StatsHeaderText* alone = StatsSection::headerText(QStringLiteral("A HEADER FAR TOO LONG"), 1);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(alone->text());
    EXPECT_DOUBLE_EQ(alone->fittedScale(natural + 1), 1);
    EXPECT_NEAR(alone->fittedScale(natural * 0.9), 0.9, 1e-9);
    // Half the width would call for 0.5, but the scale stops at 0.85; the same limits passed to
    // fitFont then show the text being cut.
    EXPECT_DOUBLE_EQ(alone->fittedScale(natural * 0.5), 0.85);
    EXPECT_TRUE(UiFont::fitFont(alone->text(), font, natural * 0.5, 0.85).text.endsWith(QStringLiteral("…")));
    delete alone;
}
