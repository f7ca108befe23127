/*
 * Draws a key chip followed by its repeat count, as a widget or straight onto another painter. The
 * static sizeFor() and paint() do the work, and the widget merely calls them with its own letter
 * and count. Both take the chip look from the counted preset and the text from countText(), which
 * keeps the measured and the drawn layout equal.
 */
#include "stats/views/SessionKeyChipWithCount.h"

#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/UiFont.h"
#include "stats/views/SessionTableCells.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kSpacing = 3;

QFont chipCountFont()
{
    return UiFont::monospaced(9, QFont::Medium);
}

}  // namespace

SessionKeyChipWithCount::SessionKeyChipWithCount(QString letter, qint64 count, QWidget* parent)
    : QWidget(parent), letter_(std::move(letter)), count_(count)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The empty result for 1, 0 or a negative count is what tells sizeFor() and paint() to leave out
// the gap and the text.
QString SessionKeyChipWithCount::countText(qint64 count)
{
    return count >= 2 ? QStringLiteral("×%1").arg(count) : QString();
}

QSize SessionKeyChipWithCount::sizeFor(const QString& letter, qint64 count)
{
    const QSize chip = SessionKeyChip::sizeFor(letter, historyChipLook(HistoryChipPreset::counted).fontSize);
    const QString text = countText(count);
    if (text.isEmpty())
        return chip;
    const QFontMetricsF fm(chipCountFont());
    // Gap and text are rounded up together: a chip 18 wide with 10.4 of text gives 18 + 14 = 32.
    const int width = chip.width() + static_cast<int>(std::ceil(kSpacing + fm.horizontalAdvance(text)));
    return QSize(width, std::max(chip.height(), static_cast<int>(std::ceil(fm.height()))));
}

void SessionKeyChipWithCount::paint(QPainter& painter, QPointF topLeft, const QString& letter, qint64 count)
{
    const ThemeColors palette = kit::colors();
    const QSize whole = sizeFor(letter, count);
    const HistoryChipLook look = historyChipLook(HistoryChipPreset::counted);
    const QSize chip = SessionKeyChip::sizeFor(letter, look.fontSize);
    // The chip is centred in the full height, which matters when the count's font is taller than
    // the chip.
    const QRectF chipRect(QPointF(topLeft.x(), topLeft.y() + (whole.height() - chip.height()) / 2.0), chip);
    // Callers may share this painter with other drawing, so font and pen changes are undone at the
    // end.
    painter.save();
    SessionKeyChip::paint(painter, chipRect, letter, palette.keyBorder, palette.keyLabel, look.fontSize,
                          look.cornerRadius, look.strokeWidth);
    const QString text = countText(count);
    if (!text.isEmpty()) {
        painter.setFont(chipCountFont());
        painter.setPen(palette.textError);
        // The text gets what remains after chip and gap: 32 - 18 - 3 = 11, enough for 10.4.
        const QRectF textRect(chipRect.right() + kSpacing, topLeft.y(), whole.width() - chip.width() - kSpacing,
                              whole.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.restore();
}

void SessionKeyChipWithCount::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), letter_, count_);
}

}  // namespace tavlo
