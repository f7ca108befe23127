#pragma once

namespace tavlo {

// Every size of the results page, from the content area's width W and
// height H and the stored content scale s. The scale steps up from 1 by
// 0.05 once the area is larger than 1200 × 820, to at most 1.3. The content
// width m, top inset t and lift l follow the size's own scale at once; all
// other sizes the stored s. Rounding is half away from zero. Pure.
struct ResultsMetrics {
    double scale = 1;      // s
    int contentWidth = 0;  // m
    int topInset = 0;      // t
    int lift = 0;          // l
    int sideInset = 0;     // round(24 s) left and right of a content row
    int rowWidth = 0;      // min(m, W − 2 × sideInset)

    // Page stack.
    int starRowHeight = 0;    // round(32 s), also the star size
    int starSpacing = 0;      // round(6 s)
    int starsToFigures = 0;   // round(43 s)
    int figuresToChart = 0;   // round(40 s)
    int chartRowSpacing = 0;  // round(8 s)
    int chartToTiles = 0;     // round(34 s)
    int tilesHeight = 0;      // round(78 s)
    int tileSpacing = 0;      // round(12 s)
    int bottomPadding = 0;    // round(16 s)

    // Figures row.
    int figureValueFont = 0;     // round(56 s)
    int figureUnitFont = 0;      // round(40 s)
    int smallFont = 0;           // round(11 s): captions, markers, shape symbols
    int captionTracking = 0;     // round(s)
    int figureSpacing = 0;       // round(35 s)
    int figureStackSpacing = 0;  // round(4 s)
    int captionRowSpacing = 0;   // round(5 s)
    int markerSpacing = 0;       // round(s)

    // The two columns.
    int rowValueFont = 0;           // round(18 s)
    int columnRowSpacing = 0;       // round(6 s)
    int rowItemSpacing = 0;         // round(8 s)
    int thisSessionValueWidth = 0;  // round(32 s)
    int bestValueWidth = 0;         // round(24 s)
    int bestCaptionMinWidth = 0;    // round(72 s)
    int sectionRaise = 0;           // round(18 s)
    int sectionTracking = 0;        // round(1.5 s)

    // Tiles.
    int chipFont = 0;        // round(11 s)
    int chipRadius = 0;      // round(4 s)
    int chipSpacing = 0;     // round(4 s)
    int chipMarkerFont = 0;  // round(12 s)
    int sealFont = 0;        // round(20 s)
    int finalBadgeFont = 0;  // round(18 s)
    int streakSpacing = 0;   // round(6 s)

    // The scale of a W × H content area.
    static double scaleFor(double width, double height);
    static ResultsMetrics of(double width, double height, double storedScale);
    // round(v × s), halves away from zero.
    static int scaled(double v, double s);
};

}  // namespace tavlo
