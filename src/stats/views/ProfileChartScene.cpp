/*
 * Builds the progress chart as a flat list of drawing items and paints that list. build() takes
 * positions from ProfileChartGeometry and appends grid, tick labels, date labels, band, trend,
 * thin line and dots in that order. paint() walks the list from front to back, so the order of
 * appending is the stacking order and the dots end up on top. Colours, texts and positions are
 * fixed at build time, so a new size, theme, unit or locale needs a new scene.
 */
#include "stats/views/ProfileChartScene.h"

#include "kit/Animation.h"
#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/ResultsChartMath.h"
#include "platform/Numeric.h"
#include "stats/views/ProfileChartGeometry.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace tavlo {
namespace {

using Item = ProfileChartItem;
using Layer = ProfileChartItem::Layer;

constexpr qreal kDateLabelSpacing = 50;
constexpr qsizetype kThinLineMaxPoints = 40;

// The members every item sets; the rest keep their defaults.
Item itemOf(Item::Kind kind, Layer layer, const QColor& color, qreal opacity, qreal penWidth = 0)
{
    Item item;
    item.kind = kind;
    item.layer = layer;
    item.color = color;
    item.opacity = opacity;
    item.penWidth = penWidth;
    return item;
}

// One continuous line through `points` (x ascending) that never rises
// above or falls below them: a curve of measured speeds shows none that
// was never reached.
QPainterPath chartLine(const std::vector<QPointF>& points)
{
    // Needs at least one point, since front() of an empty vector is undefined. The band calls this
    // only with two or more.
    QPainterPath path(points.front());
    for (int k = 0; k + 1 < static_cast<int>(points.size()); ++k) {
        // Each segment is made in a path of its own, whose element 0 is its starting move. Copying
        // only elements 1 to 3, the two control points and the end, leaves out that move, so the
        // result stays one unbroken subpath.
        QPainterPath segment;
        addMonotoneSegment(segment, points, k);
        path.cubicTo(segment.elementAt(1), segment.elementAt(2), segment.elementAt(3));
    }
    return path;
}

void strokeEachSegment(QList<Item>& items, Layer layer, const std::vector<QPointF>& points, const QColor& color,
                       qreal opacity, qreal width, const QRectF& clip)
{
    // Yields one item per gap between points, so five points give four strokes. Each is blended
    // separately, which makes translucent round caps add up where neighbours meet; a single path
    // would look lighter there.
    for (int k = 0; k + 1 < static_cast<int>(points.size()); ++k) {
        Item item = itemOf(Item::Kind::stroke, layer, color, opacity, width);
        addMonotoneSegment(item.path, points, k);
        item.clip = clip;
        items << item;
    }
}

}  // namespace

qsizetype ProfileChartScene::count(Layer layer) const
{
    return std::count_if(items.cbegin(), items.cend(), [layer](const Item& i) { return i.layer == layer; });
}

QList<ProfileChartItem> ProfileChartScene::itemsOf(Layer layer) const
{
    QList<Item> out;
    for (const Item& i : items) {
        if (i.layer == layer)
            out << i;
    }
    return out;
}

ProfileChartScene ProfileChartScene::build(const std::optional<ProfileChartData>& data, SpeedUnit unit, QSizeF size,
                                           double margin, const ThemeColors& colors, const Calendar& calendar,
                                           const QLocale& locale)
{
    ProfileChartScene scene;
    if (!data || data->points.isEmpty())
        return scene;
    const QList<ProfileChartPoint>& points = data->points;
    const qsizetype n = points.size();
    const ProfileChartGeometry g = ProfileChartGeometry::make(size.width(), size.height(), margin, n, data->wpmRange);
    // A plot without positive width and height gives an empty scene, for which paint() draws
    // nothing.
    if (!g.drawable())
        return scene;
    QList<Item>& items = scene.items;
    const QColor label = colors.dashboardLabel;
    const qreal labelOpacity = 0.9;
    const QColor series = colors.cursor;
    const int factor = chart::unitFactor(unit);
    const double plotLeft = margin + ProfileChartGeometry::kMarginGap;

    const std::vector<double> ticks = ProfileChartGeometry::niceTicks(5, data->wpmRange.lower, data->wpmRange.upper);
    for (double t : ticks) {
        Item line = itemOf(Item::Kind::line, Layer::grid, label, labelOpacity * 0.25, 0.5);
        line.line = QLineF(plotLeft, g.y(t), plotLeft + g.plotWidth(), g.y(t));
        items << line;
    }
    for (double t : ticks) {
        Item text = itemOf(Item::Kind::text, Layer::tickLabel, label, labelOpacity);
        text.point = QPointF(margin - 4, g.y(t));
        text.anchor = chart::Anchor::trailingMiddle;
        // Ticks are chosen in words per minute and only their text is scaled, so switching units
        // leaves the grid where it is.
        text.text = QString::number(saturatedInt64(t * factor));
        items << text;
    }

    // Far enough left that a first label at 0 or beyond always passes the spacing test.
    double lastDrawnX = -100;
    for (const ProfileChartGeometry::DateLabel& candidate :
         ProfileChartGeometry::dateLabelCandidates(*data, g, calendar)) {
        // Measured from the last label drawn, not the last candidate. Candidates at 100, 130 and
        // 160 leave 100 and 160; one exactly 50 away is refused.
        if (!(candidate.x > lastDrawnX + kDateLabelSpacing))
            continue;
        Item text = itemOf(Item::Kind::text, Layer::dateLabel, label, labelOpacity);
        text.point = QPointF(candidate.x, ProfileChartGeometry::kTopInset + g.plotHeight() + 2);
        text.anchor = chart::Anchor::topMiddle;
        text.text = ProfileChartGeometry::dateLabelText(candidate, calendar, locale);
        items << text;
        lastDrawnX = candidate.x;
    }

    const QRectF clip = g.clip();
    std::vector<QPointF> medians;
    medians.reserve(static_cast<size_t>(n));
    // Shared by the thin line and the dots, so the line passes through the dot centres.
    for (qsizetype i = 0; i < n; ++i)
        medians.emplace_back(g.x(static_cast<double>(i)), g.y(points[i].medianWpm));
    const bool bucketed = data->mode != ProfileChartMode::raw;

    if (bucketed && n >= 2) {
        std::vector<QPointF> upper;
        std::vector<QPointF> lower;
        for (qsizetype i = 0; i < n; ++i) {
            upper.emplace_back(g.x(static_cast<double>(i)), g.y(points[i].p75));
            lower.emplace_back(g.x(static_cast<double>(i)), g.y(points[i].p25));
        }
        Item band = itemOf(Item::Kind::fill, Layer::band, series, 0.1);
        // The outline runs left to right along the upper quartile, then joins the reversed lower
        // edge. connectPath() keeps it a single subpath, where addPath() would start a second one
        // and the fill would no longer be the area between the edges.
        band.path = chartLine(upper);
        // Back along the lower edge.
        band.path.connectPath(chartLine(lower).toReversed());
        band.path.closeSubpath();
        band.clip = clip;
        items << band;
    }

    if (n >= 2) {
        std::vector<QPointF> trend;
        for (qsizetype i = 0; i < n; ++i) {
            // emaValues may be shorter than the points; the rest fall back to their medians, so
            // the trend still reaches the last point.
            const double v = i < data->emaValues.size() ? data->emaValues[i] : points[i].medianWpm;
            trend.emplace_back(g.x(static_cast<double>(i)), g.y(v));
        }
        strokeEachSegment(items, Layer::trend, trend, series, 0.4, 2, clip);
    }

    // Raw series only: 40 points still get the line, 41 show just trend and dots.
    if (!bucketed && n >= 2 && n <= kThinLineMaxPoints)
        strokeEachSegment(items, Layer::thinLine, medians, series, 0.3, 1, clip);

    const qreal dotDiameter = bucketed ? 4 : 5;
    const qreal dotOpacity = bucketed ? 0.6 : 0.7;
    // A single point skips band, trend and thin line, so its dot is all that marks it.
    for (const QPointF& centre : medians) {
        Item dot = itemOf(Item::Kind::circle, Layer::dot, series, dotOpacity);
        dot.point = centre;
        dot.diameter = dotDiameter;
        dot.clip = clip;
        items << dot;
    }
    return scene;
}

void ProfileChartScene::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(chart::axisFont());
    // Remembers the clip set last, so a run of items with the same clip sets it once. No value
    // means this loop has set none.
    std::optional<QRectF> clipped;
    for (const Item& item : items) {
        if (item.clip != clipped) {
            if (item.clip)
                painter.setClipRect(*item.clip);
            else
                painter.setClipping(false);
            clipped = item.clip;
        }
        const QColor color = kit::withAlpha(item.color, item.opacity);
        switch (item.kind) {
        case Item::Kind::line:
            // The exact comparison works because build() gives both ends of a grid line the same
            // g.y(t). Half the pen width is taken off to pass the line's upper edge instead of its
            // centre.
            if (item.line.dy() == 0) {
                // A hairline on whole device pixels rather than smeared over two.
                CrispLine::horizontal(painter, item.line.x1(), item.line.x2(), item.line.y1() - item.penWidth / 2,
                                      item.penWidth, color);
            } else {
                QPen pen(color, item.penWidth);
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(item.line);
            }
            break;
        case Item::Kind::text:
            painter.setPen(color);
            chart::drawTextAnchored(painter, item.point, item.anchor, item.text);
            break;
        case Item::Kind::fill:
            painter.fillPath(item.path, color);
            break;
        case Item::Kind::stroke: {
            QPen pen(color, item.penWidth);
            // Round caps close the joints between segments that are stroked one by one.
            pen.setCapStyle(Qt::RoundCap);
            painter.strokePath(item.path, pen);
            break;
        }
        case Item::Kind::circle:
            // Without an outline the dot keeps exactly its diameter. The pen stays off afterwards,
            // so branches that need one must set their own.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(item.point, item.diameter / 2, item.diameter / 2);
            break;
        }
    }
    painter.restore();
}

}  // namespace tavlo
