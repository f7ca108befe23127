/*
 * Draws the L-shaped Return key with the layer painter the caps use, and derives the strengths of
 * its pressed fill, hint and error flash from the flags. Painting and contains() both start from
 * outerShape(), so the drawn face and the hit area have the same outline. paint() takes the fill
 * and outline strengths from the presentation and itself applies only the error multiplier.
 */
#include "keyboard/views/ISOReturnKeyView.h"

#include "platform/Localized.h"
#include "settings/ThemeColors.h"

#include <QPainter>
#include <algorithm>

namespace tavlo {

namespace {

QRectF box(const QPointF& topLeft)
{
    return QRectF(topLeft, QSizeF(ISOReturnKeyView::kTopWidth, ISOReturnKeyView::kHeight));
}

}  // namespace

ISOReturnShape ISOReturnKeyView::outerShape()
{
    return ISOReturnShape{kTopWidth, kBottomWidth, 6, 3};
}

ISOReturnShape ISOReturnKeyView::innerShape()
{
    return ISOReturnShape{kTopWidth - 2, kBottomWidth - 2, 5, 2};
}

bool ISOReturnKeyView::contains(const QPointF& point)
{
    // The point (5, 80) is in the 50 × 100 box but not in the key, because the foot starts at x =
    // 50 − 37.5 = 12.5.
    return outerShape().path(box(QPointF(0, 0))).contains(point);
}

double ISOReturnKeyView::pressedOpacity(bool reduceTransparency) const
{
    return reduceTransparency ? 1 : KeyCapView::dimMultiplier(flags_.hintDimFactor);
}

double ISOReturnKeyView::hintFillOpacity() const
{
    double opacity = 0.7;
    // A held chord modifier by itself does not weaken the hint: 0.45 needs a key down and either
    // no chord modifier held or this very key pressed.
    if (flags_.anyKeyPressed && !(flags_.chordModifierHeld && !flags_.isPressed))
        opacity = 0.45;
    opacity *= KeyCapView::dimMultiplier(flags_.hintDimFactor);
    // As on a cap: the weakened hint has a floor, the plain one dims freely.
    if (flags_.isSecondaryNext)
        opacity = std::max(opacity * 0.55, 0.35);
    return opacity;
}

double ISOReturnKeyView::hintOutlineOpacity(bool reduceTransparency) const
{
    return reduceTransparency ? 1 : KeyCapView::dimMultiplier(flags_.hintDimFactor);
}

double ISOReturnKeyView::errorMultiplier(bool reduceTransparency) const
{
    return hintOutlineOpacity(reduceTransparency);
}

KeyOutlineStyle ISOReturnKeyView::outlineStyle(bool differentiateWithoutColor) const
{
    KeyOutlineStyle style;
    style.width = differentiateWithoutColor ? 1.5 : 1;
    if (flags_.isSecondaryNext)
        style.dashes = {3, 3};
    return style;
}

HintAnimSignal ISOReturnKeyView::hintSignal() const
{
    return HintAnimSignal{flags_.anyKeyPressed, flags_.isSecondaryNext, flags_.chordModifierHeld};
}

QString ISOReturnKeyView::accessibleLabel()
{
    return localized(QStringLiteral("keyboard.a11y.returnKey"), QStringLiteral("Enter"));
}

void ISOReturnKeyView::paint(QPainter& painter, const QPointF& topLeft, const KeyCapPresentation& presentation,
                             const ThemeColors& colors, bool reduceTransparency) const
{
    const QRectF rect = box(topLeft);
    keycap::paintLayers(painter, outerShape().path(rect), innerShape().path(rect.translated(1, 1)), flags_.isPressed,
                        presentation, presentation.error * errorMultiplier(reduceTransparency), colors);
    painter.setFont(keycap::font(16, QFont::Normal));
    painter.setPen(colors.keyLabel);
    // Centred in the bar rather than in the whole box, and 4 lower than the bar: the middle of the
    // text area is at y = 4 + 48 / 2 = 28.
    painter.drawText(QRectF(rect.left(), rect.top() + 4, kTopWidth, ISOReturnShape::kBarHeight), Qt::AlignCenter,
                     QStringLiteral("\u21B5"));
}

}  // namespace tavlo
