#pragma once

#include "kit/KitAccessibility.h"
#include "learn/views/LessonPickerRules.h"

#include <QAbstractButton>
#include <functional>

class QHBoxLayout;

namespace tavlo {

class AccessibilityPrefs;
class LetterChipsRow;
class PickerSymbol;
class PickerText;
class Scheduler;
class ShakeHost;
class StarRatingView;
class StatsLabel;

// What the picker's rows are drawn and shaken with; each missing one is the
// app's own.
struct PickerRowServices {
    Scheduler* scheduler = nullptr;       // Scheduler::gui(): shake steps and star springs
    AccessibilityPrefs* prefs = nullptr;  // AccessibilityPrefs::shared(): reduce motion
};

// One row of the stage picker: an icon in a 20-px box, a name, a flexible
// gap, the best figures (when there are any) and the stars, 8 apart, padded
// 12 across and 7 along, on a radius-6 background (rowActive under the
// highlight, rowHover for the current row, else none). The whole padded
// rectangle takes the click: the pieces let the pointer through. A click
// shakes the row when it cannot be picked, else calls onTap when there is
// one. Entering and leaving are reported to onHoverChanged. It sits in a
// ShakeHost (host()), which the list lays out. One accessibility element,
// a button, selected while current, without children. Takes no focus: the
// picker's keys move its highlight. GUI thread.
class PickerRowButton : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    ~PickerRowButton() override;

    // The widget to lay out: the row inside its shake.
    ShakeHost* host() const { return host_; }
    StarRatingView* stars() const { return stars_; }
    StatsLabel* figures() const { return figures_; }
    PickerRowIcon icon() const { return icon_; }
    PickerRowBackground background() const { return background_; }

    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    bool hasOnTap() const { return static_cast<bool>(onTap_); }
    void setOnHoverChanged(std::function<void(bool)> onHoverChanged) { onHoverChanged_ = std::move(onHoverChanged); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    bool accessibleLeaf() const override { return true; }
    void addAccessibleState(QAccessible::State& state) const override;
    bool accessiblePress() override;

protected:
    PickerRowButton(QWidget* parent, const PickerRowServices& services);

    // The name's place, after the icon: subclasses put their name there.
    QHBoxLayout* nameSlot() const { return nameSlot_; }
    // Shows the icon, the figures (only for a speed of 1 or more), the stars
    // and the background.
    void applyCommon(PickerRowIcon icon, const QString& number, qint64 bestWpm, double bestAcc, bool wpmBelow,
                     bool accBelow, double stars, double shakeAmount, PickerRowBackground background, bool selected);
    // A click that shakes the row instead of picking it.
    virtual bool shakesOnClick() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onClicked();

    ShakeHost* host_;
    QHBoxLayout* nameSlot_;
    class RowIconView* iconView_;
    QWidget* figuresBox_;
    StatsLabel* figures_;
    StarRatingView* stars_;
    PickerRowIcon icon_ = PickerRowIcon::ring;
    PickerRowBackground background_ = PickerRowBackground::clear;
    bool selected_ = false;
    std::function<void()> onTap_;
    std::function<void(bool)> onHoverChanged_;
};

}  // namespace tavlo
