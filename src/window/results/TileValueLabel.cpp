/*
 * Measures and paints a row of text and symbol pieces as one centred line. naturalWidth adds up
 * pieceWidth and the gaps at full size, and fitScale weighs that sum against the widget's width.
 * The size hints and paintEvent rest on the same measurements, so a change to how a piece is
 * measured must match how it is drawn.
 */
#include "window/results/TileValueLabel.h"

#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {

TileValueLabel::Piece TileValueLabel::text(const QString& text, const QFont& font, const QColor& color)
{
    return Piece{text, font, color, false, 0};
}

TileValueLabel::Piece TileValueLabel::symbolPiece(const QString& name, int size, const QColor& color)
{
    // The symbol's name travels in the text field, so shownText joins it in like a word.
    return Piece{name, QFont(), color, true, size};
}

TileValueLabel::TileValueLabel(QList<Piece> pieces, int spacing, qreal minScale, QWidget* parent)
    : QWidget(parent), pieces_(std::move(pieces)), spacing_(spacing), minScale_(minScale)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A layout may give any width, since fitScale adapts to it; the height stays at sizeHint's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString TileValueLabel::shownText() const
{
    QStringList texts;
    for (const Piece& piece : pieces_)
        texts << piece.text;
    return texts.join(QLatin1Char(' '));
}

qreal TileValueLabel::pieceWidth(const Piece& piece) const
{
    if (piece.isSymbol)
        return piece.symbolSize * SymbolIcons::kMargin;
    return QFontMetricsF(piece.font).horizontalAdvance(piece.text);
}

qreal TileValueLabel::naturalWidth() const
{
    qreal width = 0;
    for (const Piece& piece : pieces_)
        width += pieceWidth(piece);
    // Three pieces at spacing 4 add 8; an empty list adds 0 rather than a negative gap.
    return width + std::max<qsizetype>(0, pieces_.size() - 1) * spacing_;
}

qreal TileValueLabel::fitScale() const
{
    return UiFont::fitScale(naturalWidth(), width(), minScale_);
}

QSize TileValueLabel::sizeHint() const
{
    qreal height = 0;
    for (const Piece& piece : pieces_) {
        if (piece.isSymbol)
            height = std::max(height, piece.symbolSize * SymbolIcons::kMargin);
        else {
            const QFontMetricsF fm(piece.font);
            height = std::max(height, fm.ascent() + fm.descent());
        }
    }
    return QSize(static_cast<int>(std::ceil(naturalWidth())), static_cast<int>(std::ceil(height)));
}

QSize TileValueLabel::minimumSizeHint() const
{
    const QSize natural = sizeHint();
    // Only the width shrinks: 100 at a minScale of 0.5 gives 50, with the height still at full
    // size.
    return QSize(static_cast<int>(std::ceil(natural.width() * minScale_)), natural.height());
}

void TileValueLabel::paintEvent(QPaintEvent*)
{
    const qreal scale = fitScale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate((width() - naturalWidth() * scale) / 2, height() / 2.0);
    painter.scale(scale, scale);
    // Texts share the baseline of the largest font, centred as a line.
    qreal ascent = 0;
    qreal descent = 0;
    for (const Piece& piece : pieces_) {
        if (piece.isSymbol)
            continue;
        const QFontMetricsF fm(piece.font);
        ascent = std::max(ascent, fm.ascent());
        descent = std::max(descent, fm.descent());
    }
    // With ascent 12 and descent 4 the baseline lies 4 below the middle, so the line reaches 8 up
    // and 8 down.
    const qreal baseline = (ascent - descent) / 2;
    qreal x = 0;
    for (const Piece& piece : pieces_) {
        const qreal w = pieceWidth(piece);
        if (piece.isSymbol) {
            SymbolIcons::draw(painter, QPointF(x + w / 2, 0), piece.text, piece.symbolSize, SymbolWeight::bold,
                              piece.color);
        } else {
            painter.setFont(piece.font);
            painter.setPen(piece.color);
            painter.drawText(QPointF(x, baseline), piece.text);
        }
        x += w + spacing_;
    }
}

}  // namespace tavlo
