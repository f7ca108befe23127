/*
 * Measures and paints the chip and dash cells of the session tables. Each kind of cell pairs a
 * size function with a paint function; both make the same choice between dash and chips and use
 * the same font size, so the space a table reserves matches what is drawn. Painting goes through
 * placed(), which turns a natural size into a position inside the cell. Apart from the shared dash
 * string the code keeps no state.
 */
#include "stats/views/SessionTableCells.h"

#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/UiFont.h"
#include "stats/SessionRowText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace tavlo {
namespace {

const QString& emDash()
{
    static const QString dash(QChar(0x2014));
    return dash;
}

}  // namespace

HistoryChipLook historyChipLook(HistoryChipPreset preset)
{
    // No default case, so a compiler that checks enum switches can point out a preset added
    // without a look.
    switch (preset) {
    case HistoryChipPreset::history:
    case HistoryChipPreset::lesson:
        return {11, 4, 1};
    case HistoryChipPreset::counted:
        return {11, 5, 0.5};
    }
    return {11, 4, 1};
}

namespace SessionTableCells {

QFont cellFont()
{
    return UiFont::monospaced(11);
}

// Anything but right or horizontal centre counts as leading. In a rect from 0 to 100, content 40
// wide starts at 60 when right-aligned, at 30 when centred and at 0 otherwise. Content larger than
// the rect is not shrunk and runs over its edges.
QRectF placed(const QRectF& rect, QSizeF content, Qt::Alignment alignment)
{
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - content.width();
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - content.width()) / 2;
    return QRectF(QPointF(x, rect.top() + (rect.height() - content.height()) / 2), content);
}

QSizeF chipRowSize(const QStringList& letters, qreal fontSize)
{
    qreal width = 0;
    qreal height = 0;
    for (const QString& letter : letters) {
        const QSize chip = SessionKeyChip::sizeFor(letter, fontSize);
        width += chip.width();
        height = std::max<qreal>(height, chip.height());
    }
    // Gaps lie only between chips: three chips 16 wide take 3 * 16 + 2 * 4 = 56. The check keeps
    // an empty list at zero width instead of minus one gap.
    if (letters.size() > 1)
        width += kChipSpacing * static_cast<qreal>(letters.size() - 1);
    return {width, height};
}

void paintChipRow(QPainter& painter, const QRectF& rect, const QStringList& letters, const QColor& borderColor,
                  const QColor& labelColor, HistoryChipPreset preset, Qt::Alignment alignment)
{
    const HistoryChipLook look = historyChipLook(preset);
    // Measured with the same font size as the chips below; otherwise the row would start at the
    // wrong x for centred and right alignment.
    const QRectF area = placed(rect, chipRowSize(letters, look.fontSize), alignment);
    qreal x = area.left();
    for (const QString& letter : letters) {
        const QSize chip = SessionKeyChip::sizeFor(letter, look.fontSize);
        // Divided by 2.0 because the chip size is in whole pixels: a height of 17 needs an offset
        // of 8.5, not 8.
        const QRectF chipRect(QPointF(x, area.center().y() - chip.height() / 2.0), chip);
        SessionKeyChip::paint(painter, chipRect, letter, borderColor, labelColor, look.fontSize, look.cornerRadius,
                              look.strokeWidth);
        x += chip.width() + kChipSpacing;
    }
}

QSizeF emptyDashSize()
{
    const QFontMetricsF fm(cellFont());
    return {fm.horizontalAdvance(emDash()), fm.height()};
}

void paintEmptyDash(QPainter& painter, const QRectF& rect, Qt::Alignment alignment)
{
    // The caller's font and pen come back afterwards, so a dash cell does not change how the next
    // cell is painted.
    painter.save();
    painter.setFont(cellFont());
    painter.setPen(kit::colors().dashboardLabelFaint);
    painter.drawText(placed(rect, emptyDashSize(), alignment), Qt::AlignCenter | Qt::TextDontClip, emDash());
    painter.restore();
}

}  // namespace SessionTableCells

namespace {

void paintHistoryChips(QPainter& painter, const QRectF& rect, const QStringList& letters, Qt::Alignment alignment)
{
    const ThemeColors colors = kit::colors();
    SessionTableCells::paintChipRow(painter, rect, letters, kit::withAlpha(colors.textError, 0.55), colors.keyLabel,
                                    HistoryChipPreset::history, alignment);
}

}  // namespace

namespace TypoKeysCell {

QSizeF size(const QStringList& chips)
{
    if (chips.isEmpty())
        return SessionTableCells::emptyDashSize();
    return SessionTableCells::chipRowSize(chips, historyChipLook(HistoryChipPreset::history).fontSize);
}

void paint(QPainter& painter, const QRectF& rect, const QStringList& chips, Qt::Alignment alignment)
{
    if (chips.isEmpty())
        SessionTableCells::paintEmptyDash(painter, rect, alignment);
    else
        paintHistoryChips(painter, rect, chips, alignment);
}

}  // namespace TypoKeysCell

namespace SessionDrillChips {

QStringList shownLetters(const QStringList& letters, int maxChips)
{
    // QList::mid takes a length of -1 as "up to the end", so a negative count is raised to 0 to
    // give no letters. A count beyond the list gives the whole list.
    return letters.mid(0, std::max(0, maxChips));
}

QSizeF size(const QStringList& letters, int maxChips)
{
    // The full list decides on the dash, not the shortened one: letters with a maxChips of 0 give
    // an empty size, and paint() then draws nothing.
    if (letters.isEmpty())
        return SessionTableCells::emptyDashSize();
    return SessionTableCells::chipRowSize(shownLetters(letters, maxChips),
                                          historyChipLook(HistoryChipPreset::history).fontSize);
}

void paint(QPainter& painter, const QRectF& rect, const QStringList& letters, int maxChips, Qt::Alignment alignment)
{
    if (letters.isEmpty())
        SessionTableCells::paintEmptyDash(painter, rect, alignment);
    else
        paintHistoryChips(painter, rect, shownLetters(letters, maxChips), alignment);
}

QString toolTip(const QStringList& letters)
{
    return letters.isEmpty() ? QString() : SessionRowText::drillTooltip(letters);
}

}  // namespace SessionDrillChips

}  // namespace tavlo
