#pragma once

#include "kit/KitAccessibility.h"

#include <QWidget>
#include <functional>

namespace tavlo {

class KeyboardViewModel;
class ScaledKeyboardView;

// The tour's picture of the on-screen keyboard: the keyboard of a model
// drawn at 0.8 of its design size about the centre of a frame 280 high and
// at most 760 wide, key hints on, finger hints off. It takes no mouse and
// no focus, so a click types nothing and plays no sound. The drawing is the
// on-screen keyboard's own (a hidden ScaledKeyboardView at design size,
// painted through paintContent). One accessible element; its name and
// value come from the page. GUI thread.
class OnboardingKeyboardPreview final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int kFrameHeight = 280;
    static constexpr int kMaxWidth = 760;
    static constexpr double kScale = 0.8;

    explicit OnboardingKeyboardPreview(KeyboardViewModel* model, QWidget* parent = nullptr);

    ScaledKeyboardView* keyboard() const { return keyboard_; }
    // Keyboard design coordinates to the preview's.
    QTransform designToPreview() const;

    // Drawn over the keyboard in its design coordinates, clipped to it
    // (the home-keys page's hands); none by default.
    using OverlayPainter = std::function<void(QPainter& painter)>;
    void setOverlayPainter(OverlayPainter painter);

    void setAccessibleTexts(QString name, QString value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return name_; }
    QString accessibleValue() const override { return value_; }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScaledKeyboardView* keyboard_;
    OverlayPainter overlay_;
    QString name_;
    QString value_;
};

}  // namespace tavlo
