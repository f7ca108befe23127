/*
 * Turns pointer, key and accessibility input into a number within a range and paints it as a
 * slider. The SliderMath functions do the arithmetic and keep no state. Drags, Left and Right and
 * the accessible adjustments all end in setValue(), which stores the value, repaints and signals;
 * painting then finds the knob's place from the stored value through fraction().
 */
#include "kit/PopoverSlider.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "platform/LocalizedFormat.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {

// ---- SliderMath

std::optional<double> SliderMath::validStep(std::optional<double> step)
{
    // valueAt() divides by the step, and a negative one would make increment() go down, so such
    // steps are dropped here.
    if (step && std::isfinite(*step) && *step > 0)
        return step;
    return std::nullopt;
}

double SliderMath::fraction(double value, double lower, double upper)
{
    // Written as a negated comparison so that a NaN bound ends here too, along with an empty or
    // reversed range.
    if (!(upper > lower) || !std::isfinite(value))
        return 0;
    return std::clamp((value - lower) / (upper - lower), 0.0, 1.0);
}

double SliderMath::usable(double width, double knob)
{
    // The distance the knob can travel: a width of 120 with a knob of 15 leaves 105.
    return std::max(width - knob, 0.0);
}

double SliderMath::valueAt(double x, double width, double knob, double lower, double upper, std::optional<double> step)
{
    const double use = usable(width, knob);
    // The inner std::max keeps the bounds in order, as std::clamp requires, when the control is
    // narrower than the knob.
    const double held = std::clamp(x, knob * 0.5, std::max(knob * 0.5, width - knob * 0.5));
    const double t = use > 0 ? (held - knob * 0.5) / use : 0;
    double value = lower + (upper - lower) * t;
    // With width 120, knob 15, range 0 to 100 and step 10, x = 50 gives t = 42.5 / 105, a value of
    // about 40.5, and snaps to 40.
    if (const auto s = validStep(step))
        value = static_cast<double>(std::lround(value / *s)) * *s;
    // Snapping can leave the range: from 5 to 13 by 5, the right end rounds to 15 and is held at
    // 13.
    return std::clamp(value, lower, std::max(lower, upper));
}

double SliderMath::increment(double value, double lower, double upper, std::optional<double> step)
{
    // The result is not snapped as in a drag: within 0 to 100, 7 with a step of 5 becomes 12.
    const double by = validStep(step).value_or((upper - lower) / 10);
    return std::clamp(value + by, lower, std::max(lower, upper));
}

double SliderMath::decrement(double value, double lower, double upper, std::optional<double> step)
{
    const double by = validStep(step).value_or((upper - lower) / 10);
    return std::clamp(value - by, lower, std::max(lower, upper));
}

long SliderMath::percent(double value, double lower, double upper)
{
    return std::lround(fraction(value, lower, upper) * 100);
}

// ---- PopoverSlider

PopoverSlider::PopoverSlider(double lower, double upper, std::optional<double> step, QColor tint, qreal knob,
                             qreal track, QWidget* parent)
    : QWidget(parent),
      lower_(lower),
      upper_(upper),
      step_(SliderMath::validStep(step)),
      tint_(tint),
      knob_(knob),
      track_(track),
      value_(lower)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A fractional knob size is rounded up so that the knob is not cut off.
    setFixedHeight(static_cast<int>(std::ceil(knob_)));
}

void PopoverSlider::setValue(double value)
{
    // An equal value neither repaints nor signals, so a drag that stays on one step signals once.
    // Other values are stored as given; fraction() holds only the drawn position and the
    // percentage within the range.
    if (value == value_)
        return;
    value_ = value;
    update();
    Q_EMIT valueChanged(value_);
}

qreal PopoverSlider::knobOffset() const
{
    return fraction() * SliderMath::usable(width(), knob_);
}

QSize PopoverSlider::sizeHint() const
{
    return QSize(120, static_cast<int>(std::ceil(knob_)));
}

QString PopoverSlider::accessibleValueText() const
{
    return localizedFormat("common.a11y.sliderPercent", "%lld percent",
                           {static_cast<qint64>(SliderMath::percent(value_, lower_, upper_))});
}

void PopoverSlider::accessibleIncrement()
{
    setValue(SliderMath::increment(value_, lower_, upper_, step_));
}

void PopoverSlider::accessibleDecrement()
{
    setValue(SliderMath::decrement(value_, lower_, upper_, step_));
}

void PopoverSlider::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal top = (height() - track_) / 2;
    // Snapped to device pixels: the capsule's straight edges stay crisp.
    const QRectF track = CrispLine::snapped(QRectF(0, top, w, track_), painter.deviceTransform());
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::withAlpha(colors.textUntyped, 0.18));
    painter.drawRoundedRect(track, radius, radius);
    const qreal offset = knobOffset();
    QRectF filled = track;
    // Ends under the knob's centre, so the knob hides the rounded end of the fill.
    filled.setWidth(knob_ * 0.5 + offset);
    painter.setBrush(tint_);
    painter.drawRoundedRect(filled, radius, radius);

    const QRectF knob(offset, (height() - knob_) / 2, knob_, knob_);
    painter.setBrush(QColor(0, 0, 0, 64));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (hasFocus())
        kit::focusRing(painter, knob.adjusted(-2, -2, 2, 2), knob_ / 2 + 2);
}

void PopoverSlider::dragTo(qreal x)
{
    setValue(SliderMath::valueAt(x, width(), knob_, lower_, upper_, step_));
}

void PopoverSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Moves count only after a left press; the press itself already moves the value to the
    // pointer.
    dragging_ = true;
    dragTo(event->position().x());
}

void PopoverSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        dragTo(event->position().x());
}

void PopoverSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Another button released during a drag leaves it running; the left one takes the last
    // position before ending it.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragTo(event->position().x());
        dragging_ = false;
    }
}

void PopoverSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Up and Down stay with the popover: they move between rows.
    case Qt::Key_Right:
        accessibleIncrement();
        return;
    case Qt::Key_Left:
        accessibleDecrement();
        return;
    default:
        // The base class ignores these keys, which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void PopoverSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void PopoverSlider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace tavlo
