/*
 * Draws a key's label in a rounded, bordered chip, as a widget of its own or straight onto another
 * painter. sizeFor and paint take text, font and padding from the same helpers, so a rectangle
 * sized by the one fits what the other draws; a change to the look belongs in those helpers. The
 * widget passes its fields to these static calls, and rowIn uses sizeFor to set chips side by
 * side.
 */
#include "kit/SessionKeyChip.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

}  // namespace

SessionKeyChip::SessionKeyChip(QString letter, QColor borderColor, QColor labelColor, qreal fontSize,
                               qreal cornerRadius, qreal strokeWidth, QWidget* parent)
    : QWidget(parent),
      letter_(std::move(letter)),
      borderColor_(borderColor),
      labelColor_(labelColor),
      fontSize_(fontSize),
      cornerRadius_(cornerRadius),
      strokeWidth_(strokeWidth)
{
    kit::ensureInstalled();
    // Layouts then hold the chip at its sizeHint and don't stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

bool isSpaceWord(const QString& letter)
{
    // The space character and the word in any letter case are one key; textFor shows the localized
    // word for both.
    return letter == QLatin1String(" ") || letter.compare(QLatin1String("space"), Qt::CaseInsensitive) == 0;
}

QString textFor(const QString& letter)
{
    return isSpaceWord(letter) ? localized(QStringLiteral("common.key.space"), QStringLiteral("space")) : letter;
}

QFont fontFor(const QString& letter, qreal fontSize)
{
    // The word is set 2 smaller but not below 8: 11 gives 9, while 9 gives 8.
    const qreal size = isSpaceWord(letter) ? std::max<qreal>(8, fontSize - 2) : fontSize;
    return UiFont::monospaced(static_cast<int>(std::lround(size)), QFont::DemiBold);
}

struct ChipPadding {
    qreal side;
    qreal top;
    qreal bottom;
};

// The space word is set smaller, so it gets more room at the sides and on
// top: the chip then stands as tall as a letter's.
ChipPadding paddingFor(const QString& letter, qreal fontSize)
{
    const bool word = isSpaceWord(letter);
    // The sides grow by half of what the font size has over 11: at 13 a letter gets 8 and the word
    // 10.
    return {(fontSize - 11) * 0.5 + (word ? 9 : 7), word ? 5.0 : 3.0, 3};
}

}  // namespace

bool SessionKeyChip::showsSpaceWord() const
{
    return isSpaceWord(letter_);
}

QString SessionKeyChip::shownText() const
{
    return textFor(letter_);
}

QFont SessionKeyChip::shownFont() const
{
    return fontFor(letter_, fontSize_);
}

QColor SessionKeyChip::shownColor() const
{
    // paint applies the same 0.85 from its own parameters, so the two must change together.
    return showsSpaceWord() ? kit::withAlpha(labelColor_, 0.85) : labelColor_;
}

QSize SessionKeyChip::sizeHint() const
{
    return sizeFor(letter_, fontSize_);
}

QList<QRectF> SessionKeyChip::rowIn(const QRectF& cell, const QStringList& letters, qreal fontSize, qreal gap)
{
    QList<QRectF> rects;
    qreal x = cell.left();
    for (const QString& letter : letters) {
        const QSizeF size = sizeFor(letter, fontSize);
        // Centred on the cell's height. Nothing stops the row at the cell's right edge, so the
        // caller has to limit the letters.
        rects << QRectF(QPointF(x, cell.center().y() - size.height() / 2), size);
        x += size.width() + gap;
    }
    return rects;
}

QSize SessionKeyChip::sizeFor(const QString& letter, qreal fontSize)
{
    const QFontMetricsF fm(fontFor(letter, fontSize));
    const ChipPadding pad = paddingFor(letter, fontSize);
    // Rounded up, since a fraction cut off would leave the label less than its padding.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(textFor(letter)) + 2 * pad.side)),
                 static_cast<int>(std::ceil(fm.height() + pad.top + pad.bottom)));
}

void SessionKeyChip::paint(QPainter& painter, const QRectF& rect, const QString& letter, const QColor& borderColor,
                           const QColor& labelColor, qreal fontSize, qreal cornerRadius, qreal strokeWidth)
{
    const ChipPadding pad = paddingFor(letter, fontSize);
    // Keeps the pen, brush, font and hints set here from reaching the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::colors().keyBackground);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    // Drawn after the fill, which would otherwise cover it.
    CrispLine::insideBorder(painter, rect, cornerRadius, strokeWidth, borderColor);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(fontFor(letter, fontSize));
    // The fill left the painter without a pen, and text drawn that way would not show.
    painter.setPen(isSpaceWord(letter) ? kit::withAlpha(labelColor, 0.85) : labelColor);
    // Never elided: a chip is as wide as its label needs.
    painter.drawText(rect.adjusted(0, pad.top, 0, -pad.bottom), Qt::AlignCenter | Qt::TextDontClip, textFor(letter));
    painter.restore();
}

void SessionKeyChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), letter_, borderColor_, labelColor_, fontSize_, cornerRadius_, strokeWidth_);
}

}  // namespace tavlo
