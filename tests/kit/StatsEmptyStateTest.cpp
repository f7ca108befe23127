/*
 * Checks the placeholder shown where there is no data, and the chart legend, by layout arithmetic
 * and by rendered pixels. The placeholder is sized by its own height for a width and its layout
 * activated before positions are read; rows are then measured against the metrics for its size.
 * Colour and sharpness are read from images drawn at a known ratio, since neither shows in the
 * geometry.
 */
#include "kit/StatsEmptyState.h"
#include "KitTestSupport.h"
#include "kit/ChartLegendView.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/SymbolIcons.h"

#include <QLayout>
#include <gtest/gtest.h>

using namespace tavlo;

TEST(StatsEmptyState, MeasuresOfBothSizesWithAndWithoutAMessage)
{
    test::pinKitLook();
    struct Case {
        StatsEmptyState::Size size;
        StatsEmptyState::Metrics metrics;
    };
    for (const Case& c :
         {Case{StatsEmptyState::Size::large, {8, 32, 16, 13}}, Case{StatsEmptyState::Size::compact, {6, 18, 12, 11}}}) {
        const StatsEmptyState::Metrics m = StatsEmptyState::metrics(c.size);
        EXPECT_EQ(std::tie(m.spacing, m.symbol, m.title, m.message),
                  std::tie(c.metrics.spacing, c.metrics.symbol, c.metrics.title, c.metrics.message));
        // Both variants run because a missing message must leave neither an empty row nor its
        // spacing. At the large size, the height then ends right under the title instead of 8 px
        // and a text row further down.
        for (const bool withMessage : {true, false}) {
            StatsEmptyState state(symbol("keyboard"), QStringLiteral("No sessions"),
                                  withMessage ? std::optional<QString>(QStringLiteral("Type to begin.")) : std::nullopt,
                                  c.size);
            state.resize(240, state.heightForWidth(240));
            state.layout()->activate();
            const QList<KitText*> texts = state.findChildren<KitText*>();
            // This has to stop the test on a mismatch, as the lines below index into the list. The
            // title comes first in it and the message second.
            ASSERT_EQ(texts.size(), withMessage ? 2 : 1);
            // No empty third row: the stack ends with the title.
            const QWidget* last = texts.last();
            EXPECT_EQ(state.height(), last->geometry().bottom() + 1);
            const QWidget* symbolView = state.layout()->itemAt(0)->widget();
            // The symbol's view is taller than the symbol's nominal size by the margin factor,
            // rounded up so that no part row is lost.
            EXPECT_EQ(symbolView->height(), static_cast<int>(std::ceil(m.symbol * SymbolIcons::kMargin)));
            EXPECT_EQ(texts[0]->y() - (symbolView->geometry().bottom() + 1), m.spacing);
            if (withMessage) {
                EXPECT_EQ(texts[1]->y() - (texts[0]->geometry().bottom() + 1), m.spacing);
            }
        }
    }
}

// No colour is passed to the constructor, so the symbol must take the theme's faint label colour.
TEST(StatsEmptyState, SymbolFallsBackToTheFaintLabelColour)
{
    test::pinKitLook();
    const QColor faint = kit::colors().dashboardLabelFaint;
    StatsEmptyState state(symbol("minus"), QStringLiteral("Nothing"), std::nullopt, StatsEmptyState::Size::large);
    state.resize(200, state.heightForWidth(200));
    state.layout()->activate();
    const QWidget* symbolView = state.layout()->itemAt(0)->widget();
    // At ratio 1 a widget coordinate is also an image coordinate, so the symbol's geometry can
    // index the pixels directly.
    const QImage image = test::renderAt(state, 1);
    // The minus bar crosses the symbol's middle row.
    const QPoint centre = symbolView->geometry().center();
    // Starting from full transparency, the scan keeps the most opaque pixel of the row, because
    // the bar's softened ends would give a less exact colour. Only the red, green and blue parts
    // are compared, not the alpha.
    QColor solid(0, 0, 0, 0);
    for (int x = symbolView->x(); x <= symbolView->geometry().right(); ++x) {
        const QColor pixel = image.pixelColor(x, centre.y());
        if (pixel.alpha() > solid.alpha())
            solid = pixel;
    }
    EXPECT_NEAR(solid.redF(), faint.redF(), 0.02);
    EXPECT_NEAR(solid.greenF(), faint.greenF(), 0.02);
    EXPECT_NEAR(solid.blueF(), faint.blueF(), 0.02);
}

TEST(ChartLegend, TextsInEnglishWithCpm)
{
    test::pinKitLook();
    EXPECT_EQ(ChartLegendView::texts(SpeedUnit::cpm),
              (QStringList{QStringLiteral("cpm"), QStringLiteral("raw cpm"), QStringLiteral("typos")}));
}

// The capsule is 2 px high, which makes 2 × 1.5 = 3 device rows and 2 × 2 = 4. A capsule placed
// off the device grid would spread over an extra, partly covered row, so both the row count and
// equal alphas are required.
TEST(ChartLegend, SpeedCapsuleFillsWholeDeviceRows)
{
    test::pinKitLook();
    ChartLegendView legend(SpeedUnit::wpm);
    legend.resize(legend.sizeHint());
    for (const auto& [ratio, rows] : {std::pair{1.5, 3}, std::pair{2.0, 4}}) {
        SCOPED_TRACE(ratio);
        const QImage image = test::renderAt(legend, ratio);
        // A column through the middle of the 22-px capsule, clear of its ends.
        const int x = static_cast<int>(11 * ratio);
        QList<int> alphas;
        for (int y = 0; y < image.height(); ++y) {
            // Any trace of colour counts, so a faint blurred row is caught as well.
            if (const int alpha = qAlpha(image.pixel(x, y)); alpha > 0)
                alphas.append(alpha);
        }
        ASSERT_EQ(alphas.size(), rows);
        for (const int alpha : alphas)
            EXPECT_EQ(alpha, alphas.first());
    }
}
