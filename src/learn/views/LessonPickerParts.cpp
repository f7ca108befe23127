/*
 * Draws a line of text or a symbol as a bare widget that a layout can place by its natural size.
 * Setters here that can change that size also tell the layout; the others just schedule a repaint.
 * The inline setters for opacity, offset and alignment do neither, so their caller needs an
 * update() to show the change.
 */
#include "learn/views/LessonPickerParts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {

PickerText::PickerText(QFont font, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), color_(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PickerText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void PickerText::setFont(const QFont& font)
{
    if (font == font_)
        return;
    font_ = font;
    updateGeometry();
    update();
}

// Rounds up so a fractional width is not cut: an advance of 41.2 asks for 42. Empty text asks for
// no width but keeps the line height.
QSize PickerText::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void PickerText::paintEvent(QPaintEvent*)
{
    // With no opacity callback set, the text is fully opaque.
    const qreal opacity = opacity_ ? opacity_() : 1.0;
    if (opacity <= 0 || text_.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity);
    painter.setFont(font_);
    painter.setPen(color_());
    painter.drawText(QRectF(rect()).translated(0, dy_), static_cast<int>(alignment_) | Qt::TextSingleLine, text_);
}

PickerSymbol::PickerSymbol(QString name, qreal px, SymbolWeight weight, std::function<QColor()> color, QWidget* parent,
                           int boxWidth)
    : QWidget(parent), name_(std::move(name)), px_(px), weight_(weight), color_(std::move(color)), boxWidth_(boxWidth)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PickerSymbol::setName(const QString& name)
{
    if (name == name_)
        return;
    // The size depends on px_ and boxWidth_, not on the name, so a repaint is enough.
    name_ = name;
    update();
}

void PickerSymbol::setColor(std::function<QColor()> color)
{
    // Two std::function values can't be compared, so this repaints even for the same colour.
    color_ = std::move(color);
    update();
}

QSize PickerSymbol::sizeHint() const
{
    // The box is square unless boxWidth_ is positive, which replaces the width alone.
    const int side = static_cast<int>(std::ceil(px_ * SymbolIcons::kMargin));
    return QSize(boxWidth_ > 0 ? boxWidth_ : side, side);
}

void PickerSymbol::paintEvent(QPaintEvent*)
{
    const qreal opacity = opacity_ ? opacity_() : 1.0;
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity);
    SymbolIcons::draw(painter, QRectF(rect()).center() + QPointF(0, dy_), name_, px_, weight_, color_());
}

}  // namespace tavlo
