#pragma once

#include "kit/KitControl.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace tavlo {

// A small switch: a capsule track (the tint when on, textUntyped at 0.18
// when off, whatever the tint) and a white knob of diameter height − 3 that
// slides to the trailing end when on. Every change of the state moves knob
// and colour together on one 0.15 s ease-in-out. The label is only the
// accessible name; nothing shows it. GUI thread.
class PillToggle final : public KitControl {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)
public:
    static constexpr int kSlideMilliseconds = 150;

    PillToggle(QString label, QColor tint, QSize size = QSize(28, 16), QWidget* parent = nullptr);

    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    // The state at once, without the slide: a freshly built panel's first
    // state.
    void setCheckedWithoutAnimation(bool checked);
    QString label() const { return label_; }
    void setLabel(const QString& label) { label_ = label; }

    // Where the knob's centre is now, and the track's colour now.
    QPointF knobCentre() const;
    QColor trackColor() const;
    QVariantAnimation* slide() const { return slide_; }

    QSize sizeHint() const override { return size_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QString accessibleText() const override { return label_; }
    void addAccessibleState(QAccessible::State& state) const override;

Q_SIGNALS:
    void toggled(bool checked);

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal progress() const;

    QString label_;
    QColor tint_;
    QSize size_;
    bool checked_ = false;
    QVariantAnimation* slide_;
};

}  // namespace tavlo
