/*
 * Turns the size of the content area and a stored scale into whole-pixel sizes for the results
 * page. Two scales are in play: the one computed from the current size drives the content width
 * and top inset, the stored one the spacings and fonts. The lift depends on the height alone.
 */
#include "window/results/ResultsMetrics.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

double ResultsMetrics::scaleFor(double width, double height)
{
    const double f = std::min(height / 820.0, width / 1200.0);
    // Written as a negation so that a NaN also ends at 1.
    if (!(f > 1))
        return 1;
    // Steps of 0.05: 1320 × 1000 gives f = 1.1, then 22 / 20 = 1.1, while f = 1.02 rounds back to
    // 1.
    return std::round(std::min(f, 1.3) * 20) / 20;
}

int ResultsMetrics::scaled(double v, double s)
{
    return static_cast<int>(std::round(v * s));
}

ResultsMetrics ResultsMetrics::of(double width, double height, double storedScale)
{
    const double now = scaleFor(width, height);
    const double s = storedScale;
    ResultsMetrics m;
    m.scale = s;
    m.contentWidth = scaled(900, now);
    const double g = height - 600 * now;
    // Half the spare height less 10, but at least 20: at height 800 and scale 1, g is 200 and the
    // inset 90.
    m.topInset = g > 0 ? std::max(20, static_cast<int>(std::round(g / 2 - std::min(g / 2, 10.0)))) : 20;
    if (height <= 700)
        m.lift = 30;
    else if (height >= 900)
        m.lift = 0;
    else
        m.lift = static_cast<int>(std::round((1 - (height - 700) / 200) * 30));
    m.sideInset = scaled(24, s);
    // At width 800 and scale 1 this is 800 − 48 = 752; an area narrower than its insets gives 0,
    // not a negative width.
    m.rowWidth = std::max(0, std::min(m.contentWidth, static_cast<int>(width) - 2 * m.sideInset));

    m.starRowHeight = scaled(32, s);
    m.starSpacing = scaled(6, s);
    m.starsToFigures = scaled(43, s);
    m.figuresToChart = scaled(40, s);
    m.chartRowSpacing = scaled(8, s);
    m.chartToTiles = scaled(34, s);
    m.tilesHeight = scaled(78, s);
    m.tileSpacing = scaled(12, s);
    m.bottomPadding = scaled(16, s);

    m.figureValueFont = scaled(56, s);
    m.figureUnitFont = scaled(40, s);
    m.smallFont = scaled(11, s);
    m.captionTracking = scaled(1, s);
    m.figureSpacing = scaled(35, s);
    m.figureStackSpacing = scaled(4, s);
    m.captionRowSpacing = scaled(5, s);
    m.markerSpacing = scaled(1, s);

    m.rowValueFont = scaled(18, s);
    m.columnRowSpacing = scaled(6, s);
    m.rowItemSpacing = scaled(8, s);
    m.thisSessionValueWidth = scaled(32, s);
    m.bestValueWidth = scaled(24, s);
    m.bestCaptionMinWidth = scaled(72, s);
    m.sectionRaise = scaled(18, s);
    m.sectionTracking = scaled(1.5, s);

    m.chipFont = scaled(11, s);
    m.chipRadius = scaled(4, s);
    m.chipSpacing = scaled(4, s);
    m.chipMarkerFont = scaled(12, s);
    m.sealFont = scaled(20, s);
    m.finalBadgeFont = scaled(18, s);
    m.streakSpacing = scaled(6, s);
    return m;
}

}  // namespace tavlo
