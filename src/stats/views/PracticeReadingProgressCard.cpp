/*
 * Draws a small card with an icon, a progress bar and one line of text, derived from a single
 * ReadingProgress value and the current theme. setProgress stores the value and asks for a new
 * layout and a repaint; the size methods then measure the text, and paintEvent reads the value
 * again to choose symbol, colours and bar length. The size methods and the painter repeat the same
 * sums over shared constants, so a change to one must be matched in the other.
 */
#include "stats/views/PracticeReadingProgressCard.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kReadingPadX = 12;
constexpr qreal kReadingPadY = 10;
constexpr qreal kReadingIconPx = 14;
constexpr qreal kReadingIconGap = 12;
constexpr qreal kReadingBarHeight = 4;
constexpr qreal kReadingBarGap = 5;

QFont readingTextFont()
{
    return UiFont::system(10, QFont::Medium);
}

qreal readingIconBox()
{
    // Rounded up to whole pixels. The size hints and the painted column's left edge both rest on
    // this width, so they stay in step.
    return std::ceil(kReadingIconPx * SymbolIcons::kMargin);
}

}  // namespace

PracticeReadingProgressCard::PracticeReadingProgressCard(QColor accent, QWidget* parent)
    : QWidget(parent), accent_(accent)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PracticeReadingProgressCard::setProgress(const ReadingProgress& progress)
{
    if (progress == progress_)
        return;
    progress_ = progress;
    // The width hint follows the text, so the layout has to measure again; update() alone would
    // only repaint at the old size.
    updateGeometry();
    update();
}

QString PracticeReadingProgressCard::iconName() const
{
    return progress_.finished ? symbol("checkmark.seal.fill") : symbol("book");
}

QColor PracticeReadingProgressCard::iconColor() const
{
    const ThemeColors colors = kit::colors();
    return progress_.finished ? colors.successGreen : kit::withAlpha(colors.textUntyped, 0.6);
}

QColor PracticeReadingProgressCard::barColor() const
{
    return progress_.finished ? kit::colors().successGreen : accent_;
}

QSize PracticeReadingProgressCard::sizeHint() const
{
    const qreal text = QFontMetricsF(readingTextFont()).horizontalAdvance(progress_.text);
    return {static_cast<int>(std::ceil(2 * kReadingPadX + readingIconBox() + kReadingIconGap + text)),
            minimumSizeHint().height()};
}

QSize PracticeReadingProgressCard::minimumSizeHint() const
{
    const qreal column = kReadingBarHeight + kReadingBarGap + std::ceil(QFontMetricsF(readingTextFont()).height());
    // Width 0 lets a layout squeeze the card, since the painted line is elided. With a font height
    // of 12.3 the column is 4 + 5 + 13 = 22 and the card 42 high, unless the icon box is taller
    // than the column.
    return {0, static_cast<int>(std::ceil(2 * kReadingPadY + std::max(column, readingIconBox())))};
}

void PracticeReadingProgressCard::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    kit::fillRounded(painter, rect(), 12, kit::withAlpha(colors.keyLabel, 0.06));

    const QRectF inner = QRectF(rect()).adjusted(kReadingPadX, kReadingPadY, -kReadingPadX, -kReadingPadY);
    const qreal icon = readingIconBox();
    SymbolIcons::draw(painter, QPointF(inner.left() + icon / 2, inner.center().y()), iconName(), kReadingIconPx,
                      SymbolWeight::regular, iconColor());

    const QFont font = readingTextFont();
    const qreal textHeight = std::ceil(QFontMetricsF(font).height());
    const qreal columnHeight = kReadingBarHeight + kReadingBarGap + textHeight;
    const qreal left = inner.left() + icon + kReadingIconGap;
    const qreal top = inner.center().y() - columnHeight / 2;
    // A card narrower than its padding and icon would give a negative width; it becomes 0 here,
    // for the text line too.
    const QRectF track(left, top, std::max(0.0, inner.right() - left), kReadingBarHeight);
    kit::fillRounded(painter, track, kReadingBarHeight / 2, kit::withAlpha(colors.textUntyped, 0.15));
    // A fraction of 0 or below leaves the bare track. One above 1 is cut, so 1.3 fills the track
    // as 1.0 does.
    if (progress_.fraction > 0) {
        QRectF fill = track;
        fill.setWidth(track.width() * std::clamp(progress_.fraction, 0.0, 1.0));
        kit::fillRounded(painter, fill, kReadingBarHeight / 2, barColor());
    }

    painter.setFont(font);
    painter.setPen(colors.dashboardLabel);
    const QRectF line(left, track.bottom() + kReadingBarGap, track.width(), textHeight);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(progress_.text, Qt::ElideRight, line.width()));
}

}  // namespace tavlo
