#pragma once

#include "keyboard/HintAnimSignal.h"
#include "keyboard/views/ISOReturnShape.h"
#include "keyboard/views/KeyCapView.h"

#include <QPainterPath>
#include <QString>

class QPainter;

namespace tavlo {

struct ThemeColors;

struct ISOReturnKeyFlags {
    bool isPressed = false;
    bool isNext = false;
    bool isSecondaryNext = false;
    bool isError = false;
    bool anyKeyPressed = false;
    double hintDimFactor = 0;
    bool chordModifierHeld = false;

    friend bool operator==(const ISOReturnKeyFlags&, const ISOReturnKeyFlags&) = default;
};

// The tall Return key of the ISO keyboard, drawn over the two hidden Return
// places of rows 1 and 2 and hit only inside its L. It shows fewer states
// than a cap: no dead-key or step roles, and its hint appears without a
// fade. Reports key code 36. A painter class at design size.
class ISOReturnKeyView {
public:
    static constexpr quint16 kKeyCode = 36;
    static constexpr double kTopWidth = 50;
    static constexpr double kBottomWidth = 37.5;
    static constexpr double kHeight = 100;

    explicit ISOReturnKeyView(const ISOReturnKeyFlags& flags) : flags_(flags) {}

    const ISOReturnKeyFlags& flags() const { return flags_; }

    static ISOReturnShape outerShape();
    // Drawn moved by (1, 1) in the same rectangle.
    static ISOReturnShape innerShape();
    // Whether `point` (relative to the key's top-left corner) is inside the L.
    static bool contains(const QPointF& point);

    double pressedOpacity(bool reduceTransparency) const;
    double hintFillOpacity() const;
    double hintOutlineOpacity(bool reduceTransparency) const;
    double errorMultiplier(bool reduceTransparency) const;
    KeyOutlineStyle outlineStyle(bool differentiateWithoutColor) const;
    HintAnimSignal hintSignal() const;
    static QString accessibleLabel();

    // `topLeft` is the key's top-left corner; the box is kTopWidth × kHeight.
    // The hint shows as far as the presentation's hintPresence says (the
    // keyboard sets it without a fade).
    void paint(QPainter& painter, const QPointF& topLeft, const KeyCapPresentation& presentation,
               const ThemeColors& colors, bool reduceTransparency) const;

private:
    ISOReturnKeyFlags flags_;
};

}  // namespace tavlo
