#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace tavlo {

// The chip presets of the session tables.
enum class HistoryChipPreset { history, lesson, counted };

struct HistoryChipLook {
    qreal fontSize;
    qreal cornerRadius;
    qreal strokeWidth;
};

// Font size, corner radius and stroke of each preset. The history chip is
// bordered in textError at 55 % with a keyLabel label; the lesson chip takes
// the caller's colours; the counted chip is SessionKeyChipWithCount's.
HistoryChipLook historyChipLook(HistoryChipPreset preset);

// The pieces the table cells share. Every function draws within `rect`,
// its content at its natural size, placed by `alignment` horizontally and
// centred vertically. Colours are read from the theme when they paint.
// GUI thread.
namespace SessionTableCells {

inline constexpr qreal kChipSpacing = 4;

// 11 px monospaced regular: the rows' text.
QFont cellFont();
// A row of chips 4 apart.
QSizeF chipRowSize(const QStringList& letters, qreal fontSize);
void paintChipRow(QPainter& painter, const QRectF& rect, const QStringList& letters, const QColor& borderColor,
                  const QColor& labelColor, HistoryChipPreset preset, Qt::Alignment alignment);
// "—" in the cell font and dashboardLabelFaint: a cell with nothing to show.
QSizeF emptyDashSize();
void paintEmptyDash(QPainter& painter, const QRectF& rect, Qt::Alignment alignment);
// `content` placed in `rect` by `alignment`, centred vertically.
QRectF placed(const QRectF& rect, QSizeF content, Qt::Alignment alignment);

}  // namespace SessionTableCells

// The top typo characters as history chips, or the dash when there are none.
namespace TypoKeysCell {
QSizeF size(const QStringList& chips);
void paint(QPainter& painter, const QRectF& rect, const QStringList& chips, Qt::Alignment alignment);
}  // namespace TypoKeysCell

// The first `maxChips` drill letters as history chips (no overflow mark), or
// the dash. Its tooltip lists every letter.
namespace SessionDrillChips {
QSizeF size(const QStringList& letters, int maxChips);
void paint(QPainter& painter, const QRectF& rect, const QStringList& letters, int maxChips, Qt::Alignment alignment);
// The letters drawn: at most `maxChips` (none for a negative count).
QStringList shownLetters(const QStringList& letters, int maxChips);
// Empty when there are no letters.
QString toolTip(const QStringList& letters);
}  // namespace SessionDrillChips

}  // namespace tavlo
