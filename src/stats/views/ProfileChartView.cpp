#include "stats/views/ProfileChartView.h"

#include "settings/ThemeManager.h"
#include "stats/views/ProfileChartGeometry.h"
#include "stats/views/ProfileChartScene.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/ShadowImage.h"

#include <QEvent>
#include <QPainter>

namespace tavlo {

ProfileChartView::ProfileChartView(QWidget* parent) : QWidget(parent), calendar_(&Calendar::current)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] { update(); });
}

ProfileChartView::~ProfileChartView() = default;

void ProfileChartView::setChartData(std::optional<ProfileChartData> data)
{
    chartData_ = std::move(data);
    base_ = QPixmap();
    update();
}

void ProfileChartView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    update();
}

void ProfileChartView::setCalendarSource(std::function<Calendar()> calendar)
{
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
        base_ = QPixmap((QSizeF(size()) * ratio).toSize());
        base_.setDevicePixelRatio(ratio);
        base_.fill(Qt::transparent);
        QPainter basePainter(&base_);
        ++sceneBuilds_;
        scene().paint(basePainter);
        baseKey_ = key;
    }
    painter.drawPixmap(QPointF(0, 0), base_);
}

void ProfileChartView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        base_ = QPixmap();
    QWidget::changeEvent(event);
}

}  // namespace tavlo
