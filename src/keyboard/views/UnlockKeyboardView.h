#pragma once

#include "keyboard/HandGlyphCache.h"
#include "keyboard/views/HandOverlayDriver.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "keyboard/views/UnlockKeyboardRules.h"
#include "kit/KitAccessibility.h"

#include <QPainterPath>
#include <QWidget>

namespace tavlo {

// A still picture of the learner's keyboard, 244 pt high and as wide as it
// is given: the focus keys stand out, the prior keys are tinted, the rest
// plain, on a tray at the scale of UnlockKeyboard::scale; the hands lie
// over the tray (scaled with it and clipped to it) with the fingers of the
// focus keys lit, and slide up when handsShown turns true. The key sets are
// worked out once at construction. No input; one accessibility element
// whose label names the focus keys. GUI thread.
class UnlockKeyboardView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr double kHandsDesignWidth = HandOverlayView::kWidth;
    // The hands' tint outside their lit fingers.
    static QColor inactiveTint() { return QColor::fromRgbF(0.82f, 0.88f, 1.0f); }

    UnlockKeyboardView(KeyboardLayoutDefinition layout, const QSet<QString>& focusKeys, const QSet<QString>& priorKeys,
                       bool handsShown, KeyboardViewServices services = {}, QWidget* parent = nullptr);
    ~UnlockKeyboardView() override;

    void setHandsShown(bool shown);
    bool handsShown() const { return handsShown_; }

    const UnlockKeyboard::KeySets& keySets() const { return keySets_; }
    double scale() const;
    UnlockKeyboard::TrayArrangement arrangement() const;
    const HandOverlayAnimation& handsAnimation() const { return hands_.animation(); }
    HandOverlayInputs handsInputs() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, int(UnlockKeyboard::kHeight)}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
    QString accessibleText() const override { return UnlockKeyboard::spokenLabel(focusKeys_); }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintKey(QPainter& painter, const UnlockKeyboard::TrayKey& placed, double s, const ThemeColors& colors) const;

    KeyboardLayoutDefinition layout_;
    QSet<QString> focusKeys_;
    UnlockKeyboard::KeySets keySets_;
    bool handsShown_;
    AccessibilityPrefs* prefs_;
    ThemeManager* themes_;
    HandGlyphImages images_;
    HandOverlayDriver hands_;
};

// A rounded rectangle's path (keys and trays).
QPainterPath roundedRect(const QRectF& rect, double radius);

// Draws a key's caption in `label` on the key at `rect`, at the device's
// DPI (the unlock picture and the heatmap).
void paintKeyCaption(QPainter& painter, const UnlockKeyboard::KeyCaption& caption, const QRectF& rect,
                     const QColor& label, const QPaintDevice& device);

}  // namespace tavlo
