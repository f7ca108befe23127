#pragma once

#include "settings/ThemeColors.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace tavlo::kit {

// The palette of the theme in force, read at each paint.
ThemeColors colors();
QColor withAlpha(QColor color, qreal alpha);

// The controls' hover highlight: a rounded rectangle, switched without
// animation.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
// The 2-pixel keyboard focus ring in the accent colour, inside `rect`.
void focusRing(QPainter& painter, const QRectF& rect, qreal radius);

// Once per process, from every kit control's constructor: a change of the
// theme in force repaints every top-level window (popups included), a
// change of the interface language measures and repaints every widget, and
// the kit's controls answer assistive technologies.
void ensureInstalled();

}  // namespace tavlo::kit
