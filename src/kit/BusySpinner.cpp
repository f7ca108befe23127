/*
 * Draws a faint ring with a stronger arc whose position follows angle_. An endlessly looping
 * animation writes the angle and asks for a repaint. Showing, hiding and a change of reduce motion
 * all end in updateMotion, the one place that starts or stops it.
 */
#include "kit/BusySpinner.h"

#include "platform/AccessibilityPrefs.h"

#include <QAccessible>
#include <QPainter>
#include <QVariantAnimation>

namespace tavlo {

BusySpinner::BusySpinner(int size, QWidget* parent, AccessibilityPrefs* prefs)
    : QWidget(parent),
      size_(size),
      prefs_(prefs ? prefs : &AccessibilityPrefs::shared()),
      animation_(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    animation_->setStartValue(0.0);
    animation_->setEndValue(360.0);
    animation_->setDuration(1000);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
    connect(prefs_, &AccessibilityPrefs::reduceMotionChanged, this, &BusySpinner::updateMotion);
}

bool BusySpinner::isTurning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void BusySpinner::updateMotion()
{
    // Acts only on a change, so a repeated call does not throw a running turn back to its start.
    // Stopping leaves angle_ alone and the arc rests where it was.
    const bool turn = isVisible() && !prefs_->reduceMotion();
    if (turn && !isTurning())
        animation_->start();
    else if (!turn && isTurning())
        animation_->stop();
    update();
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateMotion();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateMotion();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(1.5, size_ / 8.0);
    // Half the pen lies outside the path, so the box shrinks by that much to keep the stroke
    // inside the widget: size 16 gives pen 2 and inset 1.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.15);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    // The arc covers 100° clockwise from its start, which is at the top for angle 0 and at three
    // o'clock for 90.
    QColor arc = palette().color(QPalette::WindowText);
    arc.setAlphaF(0.75);
    painter.setPen(QPen(arc, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise in sixteenths of a degree.
    painter.drawArc(box, int(-angle_ * 16) + 90 * 16, -100 * 16);
}

}  // namespace tavlo
