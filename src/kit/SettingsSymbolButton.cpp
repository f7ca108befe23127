/*
 * Sizes and paints a square button from one symbol, taking its colour and opacity from the
 * subclass at each paint.
 */
#include "kit/SettingsSymbolButton.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"

#include <QPainter>
#include <cmath>

namespace tavlo {

SettingsSymbolButton::SettingsSymbolButton(QString symbolName, int symbolSize, QWidget* parent)
    : KitControl(parent), symbol_(std::move(symbolName)), symbolSize_(symbolSize)
{
}

QSize SettingsSymbolButton::sizeHint() const
{
    // Rounded up so a fractional size is not cut off, plus 2 pixels on each side.
    const int side = static_cast<int>(std::ceil(symbolSize_ * SymbolIcons::kMargin)) + 4;
    return {side, side};
}

void SettingsSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(faceOpacityNow());
    SymbolIcons::draw(painter, QRectF(rect()).center(), symbol_, symbolSize_, SymbolWeight::regular, faceColor());
    // Back to full opacity, so a faded face does not fade the focus ring.
    painter.setOpacity(1);
    if (hasFocus())
        kit::focusRing(painter, QRectF(rect()), height() / 2.0);
}

}  // namespace tavlo
