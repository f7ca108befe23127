#pragma once

#include "kit/KitAccessibility.h"

#include <QColor>
#include <QWidget>
#include <optional>

namespace tavlo {

// The pure arithmetic of PopoverSlider. A step that is not a positive
// finite number counts as no step.
namespace SliderMath {

// (value − lower) / (upper − lower) within 0…1; 0 for an empty range.
double fraction(double value, double lower, double upper);
double usable(double width, double knob);
// The value at pointer x of a control `width` wide: x held within knob/2 …
// width − knob/2, snapped to whole multiples of `step` counted from zero,
// then held within the range.
double valueAt(double x, double width, double knob, double lower, double upper, std::optional<double> step);
std::optional<double> validStep(std::optional<double> step);
// One adjustment: `step`, else a tenth of the range, held within the range.
double increment(double value, double lower, double upper, std::optional<double> step);
double decrement(double value, double lower, double upper, std::optional<double> step);
// lround(fraction × 100).
long percent(double value, double lower, double upper);

}  // namespace SliderMath

// A small horizontal slider: a capsule track in textUntyped at 0.18, the
// filled part in the tint up to the knob's centre, a round white knob.
// `knob` is also the control's height. Not a QSlider: the drag (a click
// jumps) and the steps are those of SliderMath. Left and Right step it.
class PopoverSlider final : public QWidget, public AccessibleAdjustable {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
public:
    PopoverSlider(double lower, double upper, std::optional<double> step, QColor tint, qreal knob = 15, qreal track = 4,
                  QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    double lower() const { return lower_; }
    double upper() const { return upper_; }
    double fraction() const { return SliderMath::fraction(value_, lower_, upper_); }
    // The knob's left edge.
    qreal knobOffset() const;

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    QString accessibleText() const override { return {}; }
    QString accessibleValueText() const override;
    void accessibleIncrement() override;
    void accessibleDecrement() override;

Q_SIGNALS:
    // Every write of the value, the user's and the caller's.
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void dragTo(qreal x);

    double lower_;
    double upper_;
    std::optional<double> step_;
    QColor tint_;
    qreal knob_;
    qreal track_;
    double value_;
    bool dragging_ = false;
};

}  // namespace tavlo
