/*
 * Draws the two leaf widgets of a course row, a symbol and a line of text. Both keep callables
 * instead of finished values and call them in paintEvent, so a plain repaint picks up a new
 * colour. The text widget also calls its text and font in sizeHint, so size and drawing come from
 * the same source. Neither takes mouse events, which leaves clicks and hover to the row around
 * them.
 */
#include "stats/views/CourseRowParts.h"

#include "kit/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {

CourseRowSymbol::CourseRowSymbol(QString name, qreal pixels, bool bold, std::function<QColor()> color, int width,
                                 QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pixels_(pixels), bold_(bold), color_(std::move(color)), width_(width)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CourseRowSymbol::sizeHint() const
{
    // A `width_` larger than the icon's box only widens it, never its height; 0 leaves the square
    // box.
    const int box = static_cast<int>(std::ceil(pixels_ * SymbolIcons::kMargin));
    return {std::max(width_, box), box};
}

void CourseRowSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SymbolIcons::draw(painter, QRectF(rect()).center(), name_, pixels_,
                      bold_ ? SymbolWeight::bold : SymbolWeight::regular, color_());
}

CourseRowText::CourseRowText(std::function<QString()> text, std::function<QFont()> font, std::function<QColor()> color,
                             QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize CourseRowText::sizeHint() const
{
    const QFontMetricsF metrics(font_());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize CourseRowText::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the line below its text's width, which is when
    // paintEvent cuts it.
    return {0, sizeHint().height()};
}

void CourseRowText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Asked once, so the text is cut by the metrics of the very font it is drawn in.
    const QFont font = font_();
    painter.setFont(font);
    painter.setPen(color_());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text_(), Qt::ElideRight, width()));
}

}  // namespace tavlo
