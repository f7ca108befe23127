#pragma once

#include "kit/ResultsChartFont.h"
#include "platform/Calendar.h"
#include "settings/SpeedUnit.h"
#include "settings/ThemeColors.h"
#include "stats/models/ProfileChartData.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QLocale>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <optional>

class QPainter;

namespace tavlo {

// One thing the progress chart draws, in drawing order.
struct ProfileChartItem {
    enum class Kind { line, text, fill, stroke, circle };
    // What the item is part of; the layers come in this order.
    enum class Layer { grid, tickLabel, dateLabel, band, trend, thinLine, dot };

    Kind kind = Kind::line;
    Layer layer = Layer::grid;
    QColor color;  // the theme's colour, without the opacity
    qreal opacity = 1;
    qreal penWidth = 0;  // lines and strokes
    QLineF line;         // line
    QPointF point;       // text: the anchor's point; circle: the centre
    chart::Anchor anchor = chart::Anchor::topMiddle;
    QString text;
    QPainterPath path;   // fill and stroke
    qreal diameter = 0;  // circle
    std::optional<QRectF> clip;
};

// The progress chart as a list of draw items: grid lines, tick labels, date
// labels, then (clipped to the plot's surroundings) the quartile band, the
// trend line, the thin raw line and the dots. Pure apart from fonts (the
// date labels' spacing measures nothing, the tick labels are placed by
// their anchor); `paint` replays it with one painter. GUI thread.
struct ProfileChartScene {
    QList<ProfileChartItem> items;

    bool isEmpty() const { return items.isEmpty(); }
    qsizetype count(ProfileChartItem::Layer layer) const;
    QList<ProfileChartItem> itemsOf(ProfileChartItem::Layer layer) const;

    // Nothing without data or points, or when the plot has no room (a width
    // of m + 18 or less, a height of 36 or less).
    static ProfileChartScene build(const std::optional<ProfileChartData>& data, SpeedUnit unit, QSizeF size,
                                   double margin, const ThemeColors& colors, const Calendar& calendar,
                                   const QLocale& locale);
    // Antialiased; the grid lines crisp on the device's pixels.
    void paint(QPainter& painter) const;
};

}  // namespace tavlo
