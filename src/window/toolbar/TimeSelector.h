#pragma once

#include "window/toolbar/HoverFillButton.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

namespace tavlo {

class AppViewModel;

// One duration of the time selector: the number in the interface locale
// ("∞" for 0), selectedColor when selected, else textUntyped; a white 0.08
// fill of radius 6 under the pointer; no bezel. Tells assistive
// technologies "30 seconds" or "Unlimited session" and whether it is
// selected. GUI thread.
class TimeDurationButton final : public HoverFillButton {
    Q_OBJECT
public:
    TimeDurationButton(int duration, bool isSelected, QColor selectedColor, std::function<void()> action,
                       QWidget* parent = nullptr);

    int duration() const { return duration_; }
    bool isSelected() const { return isSelected_; }
    QString shownText() const;
    QColor textColor() const;
    QString accessibleLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int duration_;
    bool isSelected_;
    QColor selectedColor_;
};

// The session-length row: the timer symbol, "Sec:" and a button per
// offered duration, 4 apart at its natural size. A click always writes the
// duration (saved and recorded even when unchanged). The buttons follow the
// chosen word set (not a preview) and the duration. GUI thread.
class TimeSelector final : public QWidget {
    Q_OBJECT
public:
    TimeSelector(AppViewModel& settings, QColor selectedColor, QWidget* parent = nullptr);

    QList<TimeDurationButton*> buttons() const { return buttons_; }
    void setSelectedColor(const QColor& color);

private:
    void rebuild();

    AppViewModel& settings_;
    QColor selectedColor_;
    QList<TimeDurationButton*> buttons_;
};

}  // namespace tavlo
