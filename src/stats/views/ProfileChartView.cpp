/*
 * Draws the chart from a kept pixmap, with the hover marker over it and a card for the hovered
 * point. Data, unit, size and theme go into scene(), which paintEvent replays into base_ when the
 * key differs or the pixmap was dropped. Mouse events pass through handleHover to ChartHover,
 * which calls back through its rules for the point's index, the card, its place and repaints.
 * Drawing, hit test, marker and card take the same left margin, which keeps them lined up.
 */
#include "stats/views/ProfileChartView.h"

#include "kit/ChartHover.h"
#include "kit/KitStyle.h"
#include "kit/ShadowImage.h"
#include "platform/Scheduler.h"
#include "settings/ThemeManager.h"
#include "stats/views/ProfileChartGeometry.h"
#include "stats/views/ProfileChartHoverRules.h"
#include "stats/views/ProfileChartScene.h"
#include "stats/views/ProfileChartTooltip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace tavlo {

ProfileChartView::ProfileChartView(QWidget* parent, Scheduler* scheduler)
    : QWidget(parent), calendar_(&Calendar::current)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The whole rectangle tracks the pointer, over empty parts too.
    setMouseTracking(true);
    // A repaint is enough here: the theme's id is part of BaseKey, so paintEvent finds the key
    // changed and builds the scene again.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] { update(); });

    ChartHover::Rules rules;
    rules.indexAt = [this](double x) {
        // A lookup in the margin table, never a measurement.
        return profilechart::pointIndex(x, hoverWidth_, chartData_,
                                        ProfileChartGeometry::leftMargin(chartData_, speedUnit_));
    };
    rules.count = [this] { return chartData_ ? chartData_->points.size() : qsizetype(0); };
    // A child widget is clipped to its parent, so the card belongs to the host rather than to the
    // chart, and can reach past the chart's edges.
    rules.makeCard = [this] { return new ProfileChartTooltip(tooltipHost()); };
    rules.placeCard = [this](QWidget& card, qsizetype index) { placeTooltip(card, index); };
    rules.repaint = [this] { update(); };
    hover_ = std::make_unique<ChartHover>(scheduler ? *scheduler : Scheduler::gui(), std::move(rules));
}

ProfileChartView::~ProfileChartView()
{
    // Before the widget goes: the delay and the card call back into it.
    hover_.reset();
}

void ProfileChartView::setChartData(std::optional<ProfileChartData> data)
{
    chartData_ = std::move(data);
    // BaseKey knows nothing of the data, so the pixmap has to be dropped by hand or the old series
    // would stay on screen.
    base_ = QPixmap();
    hover_->replace();
    update();
}

void ProfileChartView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    // The left margin depends on the unit, so the points shift and the card's place and texts are
    // due again. The pixmap needs no reset, as the unit is in BaseKey.
    hover_->replace();
    update();
}

void ProfileChartView::setCalendarSource(std::function<Calendar()> calendar)
{
    // An empty function falls back to the current calendar, so calendar_ can be called without a
    // test. It is asked at each use, not once.
    calendar_ = calendar ? std::move(calendar) : std::function<Calendar()>(&Calendar::current);
    base_ = QPixmap();
    update();
}

ProfileChartScene ProfileChartView::scene() const
{
    return ProfileChartScene::build(chartData_, speedUnit_, QSizeF(size()),
                                    ProfileChartGeometry::leftMargin(chartData_, speedUnit_), kit::colors(),
                                    calendar_(), QLocale::system());
}

void ProfileChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = kit::deviceRatio(painter);
    const BaseKey key{size(), ratio, static_cast<int>(ThemeManager::shared().effectiveThemeId()), speedUnit_};
    if (base_.isNull() || key != baseKey_) {
        // The pixmap is sized in device pixels: 300 x 120 at a ratio of 1.5 gives 450 x 180. With
        // the ratio set on it, the scene still draws in the widget's own coordinates.
        base_ = QPixmap((QSizeF(size()) * ratio).toSize());
        base_.setDevicePixelRatio(ratio);
        // A new QPixmap holds undefined pixels, so it is cleared before the scene is drawn on it.
        base_.fill(Qt::transparent);
        QPainter basePainter(&base_);
        ++sceneBuilds_;
        scene().paint(basePainter);
        baseKey_ = key;
    }
    painter.drawPixmap(QPointF(0, 0), base_);

    // The hover layer over the kept drawing: hover and fade frames build no scene.
    if (const std::optional<QRectF> marker = markerRect()) {
        painter.setOpacity(hover_->opacity());
        painter.fillRect(*marker, kit::colors().dashboardLabelFaint);
    }
}

void ProfileChartView::changeEvent(QEvent* event)
{
    // The key holds the theme's id but not the palette or style, so these changes drop the pixmap.
    // The base class then requests the repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        base_ = QPixmap();
    QWidget::changeEvent(event);
}

void ProfileChartView::handleHover(const std::optional<QPointF>& location, QSizeF size)
{
    // Set before pointerMoved, because the indexAt rule reads this width to turn x into a point.
    hoverWidth_ = size.width();
    if (location)
        hover_->pointerMoved(location->x());
    else
        hover_->pointerLeft();
}

std::optional<qsizetype> ProfileChartView::hoveredIndex() const
{
    return hover_->hoveredIndex();
}

std::optional<qsizetype> ProfileChartView::visibleIndex() const
{
    return hover_->visibleIndex();
}

bool ProfileChartView::hoverDelayPending() const
{
    return hover_->delayPending();
}

ProfileChartTooltip* ProfileChartView::tooltip() const
{
    return static_cast<ProfileChartTooltip*>(hover_->card());
}

qreal ProfileChartView::hoverOpacity() const
{
    return hover_->opacity();
}

std::optional<QRectF> ProfileChartView::markerRect() const
{
    const std::optional<qsizetype> shown = hover_->drawnIndex();
    if (!shown || !chartData_)
        return std::nullopt;
    const qsizetype n = chartData_->points.size();
    if (*shown < 0 || *shown >= n)
        return std::nullopt;
    const auto g = ProfileChartGeometry::make(
        width(), height(), ProfileChartGeometry::leftMargin(chartData_, speedUnit_), n, chartData_->wpmRange);
    if (!g.drawable())
        return std::nullopt;
    return QRectF(g.x(static_cast<double>(*shown)) - 0.25, ProfileChartGeometry::kTopInset, 0.5, g.plotHeight());
}

// Prefers the content widget of the nearest scroll area that holds the chart, so the card scrolls
// along with it. Otherwise the window is the host, which is the chart itself when it has no
// parent.
QWidget* ProfileChartView::tooltipHost() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(w);
        if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(this))
            return scroll->widget();
    }
    return window();
}

void ProfileChartView::placeTooltip(QWidget& card, qsizetype index)
{
    auto& tip = static_cast<ProfileChartTooltip&>(card);
    if (!chartData_ || index < 0 || index >= chartData_->points.size()) {
        // The series got shorter than the shown index: nothing of it is drawn.
        tip.hide();
        return;
    }
    const ProfileChartPoint& point = chartData_->points[index];
    // Content comes before placement: it sets the card's size, on which the centring depends.
    tip.setContent(profilechart::tooltipHeader(point.date, chartData_->mode, calendar_(), QLocale::system()),
                   profilechart::tooltipRows(point, chartData_->mode, speedUnit_));
    const auto g =
        ProfileChartGeometry::make(width(), height(), ProfileChartGeometry::leftMargin(chartData_, speedUnit_),
                                   chartData_->points.size(), chartData_->wpmRange);
    const QPointF centre = profilechart::tooltipCentre(g.x(static_cast<double>(index)), width());
    QWidget* host = tip.parentWidget();
    // The centre is in the chart's coordinates, while the card moves in its host's. mapTo works
    // only towards an ancestor, so an unrelated host is reached through global coordinates;
    // isAncestorOf is false for the widget itself, which is why that case is tested first.
    if (!host || host == this)
        tip.centreCardAt(centre);
    else if (host->isAncestorOf(this))
        tip.centreCardAt(mapTo(host, centre));
    else
        tip.centreCardAt(host->mapFromGlobal(mapToGlobal(centre)));
}

void ProfileChartView::mouseMoveEvent(QMouseEvent* event)
{
    handleHover(event->position(), QSizeF(size()));
    QWidget::mouseMoveEvent(event);
}

void ProfileChartView::leaveEvent(QEvent* event)
{
    handleHover(std::nullopt, QSizeF(size()));
    QWidget::leaveEvent(event);
}

void ProfileChartView::hideEvent(QHideEvent* event)
{
    // Gone from the screen: nothing stays up or pending.
    hover_->reset();
    QWidget::hideEvent(event);
}

void ProfileChartView::moveEvent(QMoveEvent* event)
{
    // The card sits in the host's coordinates and would stay behind when the chart moves within
    // its parent.
    hover_->replace();
    QWidget::moveEvent(event);
}

void ProfileChartView::resizeEvent(QResizeEvent* event)
{
    // The points spread over the new width, so the card must follow; the pixmap is renewed through
    // the size in BaseKey.
    hover_->replace();
    QWidget::resizeEvent(event);
}

}  // namespace tavlo
