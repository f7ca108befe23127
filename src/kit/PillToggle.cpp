/*
 * Draws and animates a two-state switch. checked_ changes at once, while slide_ carries the knob
 * from its present place to the new end. progress() joins the two into one number from 0 to 1, and
 * both the knob's centre and the track's colour are computed from it.
 */
#include "kit/PillToggle.h"

#include "kit/Easing.h"
#include "kit/KitStyle.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavlo {
namespace {

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    // A linear blend of each channel, alpha included: 0.2 to 1.0 at t = 0.5 gives 0.6.
    const auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    QColor color;
    color.setRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
                  lerp(from.alphaF(), to.alphaF()));
    return color;
}

}  // namespace

PillToggle::PillToggle(QString label, QColor tint, QSize size, QWidget* parent)
    : KitControl(parent), label_(std::move(label)), tint_(tint), size_(size), slide_(new QVariantAnimation(this))
{
    setFixedSize(size_);
    slide_->setDuration(kSlideMilliseconds);
    slide_->setEasingCurve(easeInOutCurve());
    slide_->setStartValue(0.0);
    slide_->setEndValue(0.0);
    connect(slide_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PillToggle::setChecked(bool checked)
{
    if (checked == checked_)
        return;
    // From where the knob is now, so a flip mid-slide turns back smoothly.
    const qreal from = progress();
    // Changed only after progress() was read: at rest that answers from checked_ and would already
    // give the new end.
    checked_ = checked;
    slide_->stop();
    slide_->setStartValue(from);
    slide_->setEndValue(checked ? 1.0 : 0.0);
    slide_->start();
    update();
    Q_EMIT toggled(checked_);
}

void PillToggle::setCheckedWithoutAnimation(bool checked)
{
    // Stopped even when the state is unchanged, so a slide under way jumps to its end.
    slide_->stop();
    if (checked == checked_) {
        update();
        return;
    }
    checked_ = checked;
    update();
    Q_EMIT toggled(checked_);
}

qreal PillToggle::progress() const
{
    // At rest checked_ decides, because setCheckedWithoutAnimation() leaves the animation's own
    // end value behind.
    if (slide_->state() == QAbstractAnimation::Running)
        return slide_->currentValue().toDouble();
    return checked_ ? 1.0 : 0.0;
}

QPointF PillToggle::knobCentre() const
{
    const qreal radius = size_.height() / 2.0;
    // At 28 by 16 the radius is 8 and the travel 12, so x runs from 8 to 20.
    return QPointF(radius + progress() * (size_.width() - size_.height()), radius);
}

QColor PillToggle::trackColor() const
{
    return mix(kit::withAlpha(kit::colors().textUntyped, 0.18), tint_, progress());
}

void PillToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, 0, size_.width(), size_.height());
    const qreal radius = track.height() / 2;
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = size_.height() - 3;
    const QPointF centre = knobCentre();
    const QRectF knobRect(centre.x() - knob / 2, centre.y() - knob / 2, knob, knob);
    // The shadow: half a pixel lower than the knob and half a pixel larger on each side.
    painter.setBrush(QColor(0, 0, 0, 51));
    painter.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
    if (hasFocus())
        kit::focusRing(painter, track, radius);
}

void PillToggle::activate()
{
    setChecked(!checked_);
}

void PillToggle::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = checked_;
}

}  // namespace tavlo
