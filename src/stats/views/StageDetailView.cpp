/*
 * Lays out and paints the letter mastery table and its separate header. rebuild() turns the inputs
 * into rows and one common row height; every rectangle is then computed from the index, that
 * height and the current width, so a resize needs no new layout pass. Painting reads theme colours
 * and the accessibility setting each time, which is why their changes only repaint, while new
 * inputs or another language rebuild the rows. Rows and header share the column geometry, the text
 * drawing and the minimum width, which keeps titles above their figures.
 */
#include "stats/views/StageDetailView.h"

#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "settings/ThemeStyle.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kMasteryChipRadius = 5;
constexpr qreal kMasteryChipStroke = 1;

QFont masteryFont(QFont::Weight weight = QFont::Normal)
{
    return UiFont::monospaced(StageDetailView::kTextPixels, weight);
}

// Rounded up, so a fractional font height such as 14.3 reserves 15 pixels and the text is not cut.
int masteryTextHeight(QFont::Weight weight = QFont::Normal)
{
    return int(std::ceil(QFontMetricsF(masteryFont(weight)).height()));
}

// Wide enough for the key column and a few characters in each of the others.
int masteryMinimumWidth()
{
    return int(LetterMasteryColumns::kKeyWidth + 2 * LetterMasteryColumns::kSidePadding) + 4 * 40;
}

// Elides with the metrics of the painter's current font, so the caller sets the font first. The
// cell width is cut to whole pixels, which can only make the text shorter, never wider than the
// cell.
void drawMasteryText(QPainter& painter, const QRectF& cell, Qt::Alignment align, const QString& text)
{
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, int(cell.width()));
    painter.drawText(cell, align | Qt::AlignVCenter, shown);
}

}  // namespace

StageDetailView::StageDetailView(LetterMasteryInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs))
{
    kit::ensureInstalled();
    installAccessibleItems();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Called directly before the connections, so the rows and the row height exist before the
    // first size hint or paint.
    rebuild();
    connect(&AccessibilityPrefs::shared(), &AccessibilityPrefs::differentiateWithoutColorChanged, this,
            qOverload<>(&QWidget::update));
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, qOverload<>(&QWidget::update));
    // The row texts are made in rebuild(), so a repaint alone would keep showing those of the
    // former language.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &StageDetailView::rebuild);
}

void StageDetailView::setInputs(LetterMasteryInputs inputs)
{
    if (inputs == inputs_)
        return;
    inputs_ = std::move(inputs);
    rebuild();
}

void StageDetailView::rebuild()
{
    // The row height follows the tallest chip of any row or the text, whichever is higher, so all
    // rows are equally high and rowRect() can multiply. Chips 18 high beside text 14 high give 18
    // plus the padding above and below. Without rows the text height alone counts.
    rows_ = letterMasteryRows(inputs_);
    int chipHeight = 0;
    for (const LetterMasteryRow& row : std::as_const(rows_))
        for (const QString& chip : row.keyChips)
            chipHeight = std::max(chipHeight, SessionKeyChip::sizeFor(chip, kChipFontSize).height());
    rowHeight_ = std::max(chipHeight, masteryTextHeight()) + int(2 * LetterMasteryColumns::kVerticalPadding);
    // The row count and height feed sizeHint(), so the layout has to ask again; update() alone
    // would repaint at the old size.
    updateGeometry();
    update();
}

QRect StageDetailView::rowRect(int index) const
{
    if (index < 0 || index >= rows_.size())
        return {};
    // Each row starts one row height and one gap after the last: with rows 28 high and a gap of 2,
    // row 2 would start at 60. An index out of range gives an empty rect.
    return QRect(0, index * (rowHeight_ + kRowSpacing), width(), rowHeight_);
}

// The column geometry is worked out for a row at the origin and then moved to the row's place. The
// index is not checked here; out of range, the cells are laid out in an empty rect.
std::array<QRectF, 5> StageDetailView::cellRects(int index) const
{
    const QRect row = rowRect(index);
    std::array<QRectF, 5> cells = LetterMasteryColumns::cellRects(row.width(), row.height());
    for (QRectF& cell : cells)
        cell.translate(row.topLeft());
    return cells;
}

QList<QRectF> StageDetailView::chipRects(int index) const
{
    // Checked before rows_ is indexed, since cellRects() accepts an index out of range and the
    // list does not.
    if (index < 0 || index >= rows_.size())
        return {};
    return SessionKeyChip::rowIn(cellRects(index)[LetterMasteryColumns::key], rows_[index].keyChips, kChipFontSize,
                                 kChipGap);
}

// The lower bounds belong to the better tier: 95 gets the seal, 94.9 and 85 the minus, 84.9 the
// triangle.
QString StageDetailView::tierSymbolFor(double accuracy)
{
    if (accuracy >= 95)
        return symbol("checkmark.seal.fill");
    if (accuracy >= 85)
        return symbol("minus.circle.fill");
    return symbol("exclamationmark.triangle.fill");
}

QString StageDetailView::tierSymbol(int index) const
{
    // A key never typed or without an accuracy has no tier. The test also comes before the
    // dereference below, which needs a value.
    if (index < 0 || index >= rows_.size() || rows_[index].typed < 1 || !rows_[index].accuracy)
        return {};
    // The symbol repeats in shape what the colour says, so it is left out unless the system asks
    // for that. The empty string tells paintEvent() to skip it.
    if (!AccessibilityPrefs::shared().differentiateWithoutColor())
        return {};
    return tierSymbolFor(*rows_[index].accuracy);
}

QColor StageDetailView::accuracyColor(int index) const
{
    // The same conditions as tierSymbol() but without the accessibility setting. Rows that fail
    // them get the dimmed colour of the other figures.
    if (index >= 0 && index < rows_.size() && rows_[index].typed >= 1 && rows_[index].accuracy)
        return accuracyBandColor(*rows_[index].accuracy);
    return kit::withAlpha(kit::colors().dashboardPrimary, 0.7);
}

QSize StageDetailView::sizeHint() const
{
    const int count = int(rows_.size());
    // Three rows have two gaps between them. The empty table is a case of its own, as count - 1
    // would otherwise take one gap away from the bottom padding.
    const int height = count == 0 ? kBottomPadding : count * rowHeight_ + (count - 1) * kRowSpacing + kBottomPadding;
    return {masteryMinimumWidth() + 4 * 40, height};
}

QSize StageDetailView::minimumSizeHint() const
{
    // The minimum height is the full height, so a layout that respects it does not cut off rows;
    // only the width may shrink.
    return {masteryMinimumWidth(), sizeHint().height()};
}

QString StageDetailView::accessibleItemsName() const
{
    return localized(QStringLiteral("profile.info.letterMastery.title"), QStringLiteral("Letter Mastery"));
}

QString StageDetailView::accessibleItemText(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_[index].accessibleLabel : QString();
}

void StageDetailView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeColors colors = kit::colors();
    const QColor dim = kit::withAlpha(colors.dashboardPrimary, 0.7);
    const QFont font = masteryFont();
    const QFontMetricsF metrics(font);

    for (int i = 0; i < rows_.size(); ++i) {
        // Rows outside the region to repaint are skipped, which keeps a partial update cheap in a
        // long table.
        if (!rowRect(i).intersects(event->rect()))
            continue;
        const LetterMasteryRow& row = rows_[i];
        const std::array<QRectF, 5> cells = cellRects(i);

        const QList<QRectF> chipAreas = chipRects(i);
        // chipRects() works from the same keyChips list, so areas and labels are paired by index.
        for (int c = 0; c < row.keyChips.size(); ++c)
            SessionKeyChip::paint(painter, chipAreas[c], row.keyChips[c], colors.keyBorder, colors.keyLabel,
                                  kChipFontSize, kMasteryChipRadius, kMasteryChipStroke);

        // Set in every row, after the chips have used the painter, because drawMasteryText()
        // measures with whatever font is current.
        painter.setFont(font);
        const QColor accuracy = accuracyColor(i);
        painter.setPen(accuracy);
        const QRectF accuracyCell = cells[LetterMasteryColumns::accuracy];
        drawMasteryText(painter, accuracyCell, Qt::AlignRight, row.accuracyText);
        const QString tier = tierSymbol(i);
        if (!tier.isEmpty()) {
            // The figure is right-aligned, so its left edge is the cell's right edge minus its
            // width. With the edge at 200, text 30 wide, a gap of 4 and a symbol of 10, the centre
            // would be 200 - 30 - 4 - 5 = 161.
            const qreal textLeft = accuracyCell.right() - metrics.horizontalAdvance(row.accuracyText);
            const QPointF centre(textLeft - kSymbolGap - kSymbolPixels / 2.0, accuracyCell.center().y());
            SymbolIcons::draw(painter, centre, tier, kSymbolPixels, SymbolWeight::regular, accuracy);
            painter.setFont(font);
        }

        painter.setPen(dim);
        drawMasteryText(painter, cells[LetterMasteryColumns::speed], Qt::AlignRight, row.speedText);
        drawMasteryText(painter, cells[LetterMasteryColumns::typed], Qt::AlignRight, row.typedText);
        drawMasteryText(painter, cells[LetterMasteryColumns::drills], Qt::AlignRight, row.drillsText);
    }
}

// The parent owns the header; with a null parent that falls to the caller.
QWidget* StageDetailView::columnHeader(QWidget* parent)
{
    return new LetterMasteryHeaderView(parent);
}

LetterMasteryHeaderView::LetterMasteryHeaderView(QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both signals only need a repaint, because the colour and the titles are fetched anew in
    // paintEvent().
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, qOverload<>(&QWidget::update));
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            qOverload<>(&QWidget::update));
}

// The order must follow the column indices of LetterMasteryColumns: paintEvent() uses one index
// for the title and its cell.
QStringList LetterMasteryHeaderView::texts()
{
    return {localized(QStringLiteral("profile.letterMastery.column.key"), QStringLiteral("KEY")),
            localized(QStringLiteral("profile.letterMastery.column.accuracy"), QStringLiteral("ACCURACY")),
            localized(QStringLiteral("profile.letterMastery.column.speed"), QStringLiteral("SPEED")),
            localized(QStringLiteral("profile.letterMastery.column.typed"), QStringLiteral("TYPED")),
            localized(QStringLiteral("profile.letterMastery.column.drills"), QStringLiteral("DRILLS"))};
}

QString LetterMasteryHeaderView::accessibleText() const
{
    return localized(QStringLiteral("profile.a11y.letterMastery.header"), QStringLiteral("Letter mastery header"));
}

QSize LetterMasteryHeaderView::sizeHint() const
{
    // Measured in the weight the titles are painted in, which may be higher than the regular text
    // of the rows.
    const int height = masteryTextHeight(QFont::DemiBold) + int(2 * LetterMasteryColumns::kVerticalPadding);
    return {masteryMinimumWidth() + 4 * 40, height};
}

QSize LetterMasteryHeaderView::minimumSizeHint() const
{
    return {masteryMinimumWidth(), sizeHint().height()};
}

std::array<QRectF, 5> LetterMasteryHeaderView::cellRects() const
{
    // The same column function as for the rows, so at equal widths the titles stand over their
    // columns.
    return LetterMasteryColumns::cellRects(contentsRect().width(), height());
}

void LetterMasteryHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(masteryFont(QFont::DemiBold));
    painter.setPen(kit::colors().dashboardLabel);
    const std::array<QRectF, 5> cells = cellRects();
    const QStringList labels = texts();
    // The key title is leading like the chips' column, the other four are right-aligned like the
    // figures below them.
    for (int i = 0; i < 5; ++i)
        drawMasteryText(painter, cells[size_t(i)], i == LetterMasteryColumns::key ? Qt::AlignLeft : Qt::AlignRight,
                        labels[i]);
}

}  // namespace tavlo
