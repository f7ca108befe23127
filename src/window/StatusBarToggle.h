#pragma once

#include "kit/KitControl.h"

#include <functional>

namespace tavlo {

// The chip the main window's status bars are made of: a symbol and a short
// monospaced label on a pill that lights up under the pointer. A toggle
// shows a setting its owner passes in (the label turns learnAccent while
// on); an action button only runs its action. Disabled: 0.35 and inert.
// `dim` is the owner's extra opacity (a dimmed bar), multiplied in. GUI
// thread.
class StatusBarToggle final : public KitControl {
    Q_OBJECT
public:
    StatusBarToggle(QString icon, QString label, bool isToggle, std::function<void()> action,
                    QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    QString label() const { return label_; }
    void setLabel(const QString& label);
    bool isActive() const { return active_; }
    void setActive(bool active);
    bool isToggle() const { return toggle_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    qreal dim() const { return dim_; }
    void setDim(qreal dim);
    // What the chip is painted at: its own disabled fade times `dim`.
    qreal paintOpacity() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return label_; }
    QString accessibleValue() const override;
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString icon_;
    QString label_;
    bool toggle_;
    bool active_ = false;
    qreal dim_ = 1;
    std::function<void()> action_;
};

}  // namespace tavlo
