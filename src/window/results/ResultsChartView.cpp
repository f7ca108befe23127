/*
 * Draws a chart in two layers and connects it to a hover helper. paintEvent() lays down a cached
 * pixmap made by paintChart(), then the marker line for the second that ChartHover reports. The
 * helper works through callbacks set up in the constructor, which read the series, unit and width
 * at the time of each call. Pointer events are handed to it, and setData() stores the new data
 * before telling it.
 */
#include "window/results/ResultsChartView.h"

#include "kit/Animation.h"
#include "kit/ChartHover.h"
#include "kit/KitStyle.h"
#include "kit/ResultsChartFont.h"
#include "kit/ShadowImage.h"
#include "platform/Scheduler.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "window/results/TooltipContent.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavlo {
namespace {

// One stroked path per second: segments drawn apart meet without a kink.
// Monotone, so no curve bulges past its points and out of the plot (a burst
// of fast keys at the top of the scale did).
void strokeSegments(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Adding to i instead of subtracting from the size keeps the test right for an empty list;
    // fewer than two points draw nothing.
    for (int i = 0; i + 1 < static_cast<int>(points.size()); ++i) {
        QPainterPath path;
        addMonotoneSegment(path, points, i);
        painter.drawPath(path);
    }
}

std::vector<QPointF> linePoints(const chart::ChartGeometry& g, const QList<double>& values)
{
    std::vector<QPointF> points;
    points.reserve(static_cast<size_t>(values.size()));
    // The position in the list is the second, counted from 0, so values[0] stands at g.x(0).
    for (qsizetype i = 0; i < values.size(); ++i)
        points.emplace_back(g.x(static_cast<double>(i)), g.y(values[i]));
    return points;
}

QPen pen(const QColor& color, qreal width)
{
    QPen p(color, width);
    // Qt's default square cap reaches half the pen's width past each end. With translucent
    // colours, segments drawn one by one would then overlap and show darker spots at the joints.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

}  // namespace

ResultsChartView::ResultsChartView(chart::ChartSeries series, SpeedUnit unit, QWidget* parent, Options options)
    : QWidget(parent), series_(std::move(series)), unit_(unit), options_(options)
{
    ChartHover::Rules rules;
    // Takes the same left margin inputs as the drawing, so the pointer is matched against the plot
    // and not the whole widget.
    rules.indexAt = [this](double x) {
        return chart::hoverIndex(x, width(), chart::leftMargin(series_.wpm, series_.raw, unit_), series_.wpm.size());
    };
    rules.count = [this] { return series_.wpm.size(); };
    rules.makeCard = [this] { return new TooltipContent(tooltipHost()); };
    // The cast relies on makeCard above creating a TooltipContent; change the two together.
    rules.placeCard = [this](QWidget& card, qsizetype index) {
        placeTooltip(static_cast<TooltipContent&>(card), index);
    };
    rules.repaint = [this] { update(); };
    hover_ = std::make_unique<ChartHover>(options.scheduler ? *options.scheduler : Scheduler::gui(), std::move(rules));
    kit::ensureInstalled();
    // Without tracking, Qt reports moves only while a button is held, and hovering would not be
    // noticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(summary());
    // The name is a stored string, so a change of language has to set it again.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            [this] { setAccessibleName(summary()); });
}

ResultsChartView::~ResultsChartView()
{
    // Before the widget goes: the delay and the card call back into it.
    hover_.reset();
}

void ResultsChartView::setData(chart::ChartSeries series, SpeedUnit unit)
{
    series_ = std::move(series);
    unit_ = unit;
    // The cache key holds no data, so a new series of the same size, theme and unit would
    // otherwise keep showing the old curves.
    base_ = QPixmap();
    setAccessibleName(summary());
    // Comes after series_ and unit_ are stored, since the hover's callbacks read both.
    hover_->replace();
    update();
}

TooltipContent* ResultsChartView::tooltip() const
{
    return static_cast<TooltipContent*>(hover_->card());
}

std::optional<qsizetype> ResultsChartView::hoveredIndex() const
{
    return hover_->hoveredIndex();
}

std::optional<qsizetype> ResultsChartView::visibleIndex() const
{
    return hover_->visibleIndex();
}

bool ResultsChartView::hoverDelayPending() const
{
    return hover_->delayPending();
}

qreal ResultsChartView::overlayOpacity() const
{
    return hover_->opacity();
}

chart::ChartGeometry ResultsChartView::chartGeometry() const
{
    return chart::ChartGeometry::make(width(), height(), series_, unit_);
}

QString ResultsChartView::summary() const
{
    return chart::chartSummary(series_, unit_);
}

void ResultsChartView::pointerMoved(double x)
{
    hover_->pointerMoved(x);
}

void ResultsChartView::pointerLeft()
{
    hover_->pointerLeft();
}

QWidget* ResultsChartView::tooltipHost() const
{
    if (options_.tooltipHost)
        return options_.tooltipHost;
    // The cast is needed because this const method hands out a widget that can be changed, and the
    // chart itself is the last choice.
    return parentWidget() ? parentWidget() : const_cast<ResultsChartView*>(this);
}

void ResultsChartView::placeTooltip(TooltipContent& tooltip, qsizetype index)
{
    TooltipContent* card = &tooltip;
    const chart::TooltipValues values = chart::tooltipValues(series_, unit_, index);
    card->setValues(values);
    const chart::ChartGeometry g = chartGeometry();
    // The marker stands on the second's x.
    const double markerX = g.n >= 2 ? g.x(static_cast<double>(index)) : g.left + chart::ChartGeometry::kInset;
    // The card's centre depends on the marker, on the chart's width and on whether the values
    // carry a breakdown.
    const chart::TooltipCentre centre = chart::tooltipCentre(markerX, width(), !values.breakdown.isEmpty());
    QWidget* host = tooltipHost();
    const QPointF inChart(centre.x, centre.y);
    // The centre is in chart coordinates and must be turned into the host's. mapTo() works only
    // towards an ancestor, so a host elsewhere, such as in another window, is reached through
    // global coordinates.
    if (host == this)
        card->centreCardAt(inChart);
    else if (host->isAncestorOf(this))
        card->centreCardAt(mapTo(host, inChart));
    else
        card->centreCardAt(host->mapFromGlobal(mapToGlobal(inChart)));
}

void ResultsChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = kit::deviceRatio(painter);
    const BaseKey key{size(), ratio, static_cast<int>(ThemeManager::shared().effectiveThemeId()), unit_};
    if (base_.isNull() || key != baseKey_) {
        // Sized in device pixels to stay sharp: 400 by 198 at ratio 1.5 becomes 600 by 297.
        // Setting the ratio before the painter opens lets paintChart() go on using logical sizes.
        base_ = QPixmap((QSizeF(size()) * ratio).toSize());
        base_.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and paintChart() leaves the background unpainted.
        base_.fill(Qt::transparent);
        QPainter basePainter(&base_);
        paintChart(basePainter, size(), series_, unit_);
        baseKey_ = key;
    }
    painter.drawPixmap(QPointF(0, 0), base_);

    const std::optional<qsizetype> shown = hover_->drawnIndex();
    const chart::ChartGeometry g = chartGeometry();
    // The index comes from the hover, so it is checked against the current geometry: with g.n at
    // 30, only 0 to 29 draw a marker.
    if (!shown || !g.drawable() || *shown < 0 || *shown >= g.n)
        return;
    const double markerX = g.x(static_cast<double>(*shown));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(overlayOpacity());
    painter.fillRect(QRectF(markerX - 0.25, chart::ChartGeometry::kTopPad, 0.5, g.plotHeight),
                     kit::colors().dashboardLabelFaint);
}

void ResultsChartView::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved(event->position().x());
    QWidget::mouseMoveEvent(event);
}

void ResultsChartView::leaveEvent(QEvent* event)
{
    pointerLeft();
    QWidget::leaveEvent(event);
}

void ResultsChartView::hideEvent(QHideEvent* event)
{
    // Gone from the screen: nothing stays up or pending.
    hover_->reset();
    QWidget::hideEvent(event);
}

void ResultsChartView::changeEvent(QEvent* event)
{
    // The key knows the theme's id but not the palette or style, so these changes drop the pixmap
    // and the next paint makes a new one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        base_ = QPixmap();
    QWidget::changeEvent(event);
}

// Static, so it depends on its arguments and the current theme but on no widget. Layers go from
// back to front: grid, labels, baseline, raw speed, speed, dots, crosses. Returns with nothing
// drawn when the geometry has no room.
void ResultsChartView::paintChart(QPainter& painter, QSizeF size, const chart::ChartSeries& series, SpeedUnit unit)
{
    const chart::ChartGeometry g = chart::ChartGeometry::make(size.width(), size.height(), series, unit);
    if (!g.drawable())
        return;
    const ThemeColors palette = kit::colors();
    const int f = chart::unitFactor(unit);
    const chart::SpeedScale speed = chart::speedScale(series.wpm, series.raw);
    const chart::TypoScale typos = chart::typoScale(series.errors);
    const double right = g.left + g.plotWidth;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setPen(pen(kit::withAlpha(palette.dashboardLabel, 0.1), 0.5));
    for (double t : speed.ticks)
        painter.drawLine(QPointF(g.left, g.y(t)), QPointF(right, g.y(t)));

    painter.setFont(chart::axisFont());
    painter.setPen(kit::withAlpha(palette.dashboardLabel, 0.8));
    // Ticks are placed by their own value and only the label is multiplied: with a factor of 5,
    // the tick at 40 stays at 40 and reads 200.
    for (double t : speed.ticks)
        chart::drawTextAnchored(painter, {g.left - 4, g.y(t)}, chart::Anchor::trailingMiddle,
                                QString::number(static_cast<qint64>(t * f)));
    // The typo scale stands right of the plot, and its zero gets no label.
    for (qint64 k : typos.ticks) {
        if (k >= 1)
            chart::drawTextAnchored(painter, {right + 6, g.yE(static_cast<double>(k))}, chart::Anchor::leadingMiddle,
                                    QString::number(k));
    }

    painter.setPen(pen(kit::withAlpha(palette.dashboardLabel, 0.5), 0.5));
    painter.drawLine(QPointF(g.left, g.baseline()), QPointF(right, g.baseline()));

    // Labels count seconds from 1 while positions count from 0, so second 1 stands at g.x(0). The
    // same list later picks the points that get dots.
    const std::vector<qsizetype> labelled = chart::secondLabels(g.n);
    painter.setPen(kit::withAlpha(palette.dashboardLabel, 0.8));
    for (qsizetype s : labelled)
        chart::drawTextAnchored(painter, {g.x(static_cast<double>(s - 1)), g.baseline() + 4}, chart::Anchor::topMiddle,
                                QString::number(s));

    // Only the lines, dots and crosses are clipped, up into the top padding.
    painter.setClipRect(QRectF(g.left, 0, g.plotWidth, g.baseline()));
    // Drawn first, so the bold speed line lies over it where they cross.
    strokeSegments(painter, linePoints(g, series.raw), pen(kit::withAlpha(palette.dashboardLabel, 0.3), 1));
    const std::vector<QPointF> speedPoints = linePoints(g, series.wpm);
    const QColor speedColor = kit::withAlpha(palette.cursor, 0.8);
    strokeSegments(painter, speedPoints, pen(speedColor, 2));

    painter.setPen(Qt::NoPen);
    painter.setBrush(speedColor);
    for (qsizetype s : labelled)
        painter.drawEllipse(speedPoints[static_cast<size_t>(s - 1)], 2.5, 2.5);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(palette.textError, 1.5));
    for (qsizetype i = 0; i < series.errors.size(); ++i) {
        const qint64 e = series.errors[i];
        // A second without typos gets no cross.
        if (e < 1)
            continue;
        // Height comes from the typo scale through yE(), not from the speed scale.
        const QPointF c(g.x(static_cast<double>(i)), g.yE(static_cast<double>(e)));
        QPainterPath cross;
        cross.moveTo(c + QPointF(-2, -2));
        cross.lineTo(c + QPointF(2, 2));
        // Lifts the pen to begin the second diagonal, so the two strokes stay unconnected within
        // one path.
        cross.moveTo(c + QPointF(2, -2));
        cross.lineTo(c + QPointF(-2, 2));
        painter.drawPath(cross);
    }
    painter.restore();
}

}  // namespace tavlo
