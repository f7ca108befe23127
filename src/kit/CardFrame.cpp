/*
 * Works out the room a card needs for its shadow and paints shadow, fill and border in that order,
 * with the same margin in the geometry as in the painting.
 */
#include "kit/CardFrame.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/ShadowImage.h"

#include <QPainter>

namespace tavlo::kit {

qreal CardFrame::margin() const
{
    return ShadowImage::margin(style_.blur);
}

QRectF CardFrame::cardRect(QSizeF card) const
{
    return {QPointF(margin(), margin()), card};
}

// Were the margin 20 and the offset 4, a 100 × 50 card would need 140 × 94.
QSizeF CardFrame::widgetSize(QSizeF card) const
{
    return {card.width() + 2 * margin(), card.height() + 2 * margin() + style_.offsetY};
}

void CardFrame::paint(QPainter& painter, const QRectF& card, const QColor& fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = deviceRatio(painter);
    // The blurred image is kept until the card's size or the screen's pixel ratio changes; the
    // style is not compared because it is set only at construction.
    if (shadow_.isNull() || shadowCard_ != card.size() || shadow_.devicePixelRatio() != ratio) {
        shadow_ = ShadowImage::make(card.size(), style_.radius, style_.blur, ratio, style_.shadowAlpha);
        shadowCard_ = card.size();
    }
    painter.drawImage(card.topLeft() + QPointF(-margin(), -margin() + style_.offsetY), shadow_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(fill, style_.fillOpacity));
    painter.drawRoundedRect(card, style_.radius, style_.radius);
    CrispLine::insideBorder(painter, card, style_.radius, 1, withAlpha(Qt::white, style_.borderAlpha));
    painter.restore();
}

}  // namespace tavlo::kit
