#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace tavlo::kit {

// The frame of a floating card (the hover tooltips): a soft shadow below, a
// rounded fill and a 1 px white border along the inside of the edge. The
// shadow is painted from a cached blurred image, so a card widget reaches
// beyond its card by `margin()` on every side (and `offsetY` more below).
class CardFrame {
public:
    struct Style {
        qreal radius = 8;
        qreal fillOpacity = 1;
        qreal borderAlpha = 0.18;
        qreal shadowAlpha = 0.45;
        qreal blur = 10;
        qreal offsetY = 4;
    };

    explicit CardFrame(Style style) : style_(style) {}

    const Style& style() const { return style_; }
    qreal margin() const;
    // The card's place in a widget that holds it with its shadow.
    QRectF cardRect(QSizeF card) const;
    QSizeF widgetSize(QSizeF card) const;

    // Paints the frame of `card` with `fill` (read from the theme at each
    // paint, so a theme change shows at once).
    void paint(QPainter& painter, const QRectF& card, const QColor& fill);

private:
    Style style_;
    QImage shadow_;
    QSizeF shadowCard_;
};

}  // namespace tavlo::kit
