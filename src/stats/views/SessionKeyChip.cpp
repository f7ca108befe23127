/*
 * Draws one key as a bordered chip with centred text, replacing the space key by a localized word
 * in a smaller, paler style. Text, font and colour each branch on showsSpaceWord(), and sizeHint()
 * measures the same text and font that paintEvent() draws, so the two must change together.
 */
#include "stats/views/SessionKeyChip.h"

#include "platform/Localized.h"
#include "ui/kit/CrispLine.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kPadX = 5;
constexpr qreal kPadY = 2;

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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Matches exactly one space or the word "space" in any letter case; two spaces count as an
// ordinary label.
bool SessionKeyChip::showsSpaceWord() const
{
    return letter_ == QLatin1String(" ") || letter_.compare(QLatin1String("space"), Qt::CaseInsensitive) == 0;
}

QString SessionKeyChip::shownText() const
{
    return showsSpaceWord() ? localized(QStringLiteral("common.key.space"), QStringLiteral("space")) : letter_;
}

QFont SessionKeyChip::shownFont() const
{
    // The word is 2 smaller but not below 8: a base of 11 gives 9, and a base of 9 gives 8 rather
    // than 7.
    const qreal size = showsSpaceWord() ? std::max<qreal>(8, fontSize_ - 2) : fontSize_;
    return UiFont::monospaced(static_cast<int>(std::lround(size)), QFont::DemiBold);
}

QColor SessionKeyChip::shownColor() const
{
    return showsSpaceWord() ? kit::withAlpha(labelColor_, 0.85) : labelColor_;
}

QSize SessionKeyChip::sizeHint() const
{
    const QFontMetricsF fm(shownFont());
    const qreal height = std::ceil(fm.height() + 2 * kPadY);
    // The height is the lower limit for the width, so a narrow letter gets a square chip: 18 high
    // with 7.0 of text needs only 17 and becomes 18 wide.
    const qreal width = std::max(height, std::ceil(fm.horizontalAdvance(shownText()) + 2 * kPadX));
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

void SessionKeyChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CrispLine::insideBorder(painter, rect(), cornerRadius_, strokeWidth_, borderColor_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(shownFont());
    painter.setPen(shownColor());
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

}  // namespace tavlo
