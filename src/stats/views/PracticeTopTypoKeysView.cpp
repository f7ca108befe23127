/*
 * Draws the table of the keys mistyped most: a header strip and one painted row per entry, or a
 * message when there are no entries. Header and rows are separate widgets that each ask
 * TopTypoColumns for cells from their own width, so their columns line up only while a host gives
 * both the same width. PracticeTopTypoKeysView holds the entry list and replaces all its child
 * widgets whenever the list changes. Rows and header look up colours as they paint, whereas the
 * empty state is handed its colour on creation.
 */
#include "stats/views/PracticeTopTypoKeysView.h"

#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/StatsEmptyState.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/LocalizedFormat.h"
#include "settings/ThemeManager.h"
#include "settings/ThemeStyle.h"
#include "stats/TopTypoColumns.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kTypoChipRadius = 5;
constexpr qreal kTypoChipStroke = 1;

QFont typoTableFont(QFont::Weight weight = QFont::Normal)
{
    return UiFont::monospaced(TopTypoKeyRowView::kTextPixels, weight);
}

// Rounded up, so a fractional font height never leaves a row shorter than its text.
int typoTextHeight()
{
    return int(std::ceil(QFontMetricsF(typoTableFont()).height()));
}

QString typoBandSymbol(double accuracy)
{
    // Tested from the top down, so the order matters: 95 takes the seal, 94.9 the minus circle and
    // 84.9 the triangle. A NaN fails both comparisons and also gets the triangle.
    if (accuracy >= 95)
        return symbol("checkmark.seal.fill");
    if (accuracy >= 85)
        return symbol("minus.circle.fill");
    return symbol("exclamationmark.triangle.fill");
}

QString typoCount(qint64 value)
{
    return formatLocalizedText(QStringLiteral("%lld"), {value});
}

}  // namespace

TopTypoKeyRowView::TopTypoKeyRowView(PracticeWordSetAggregate::TopTypoKey entry, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry))
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A repaint is enough, without a new layout: the symbol is looked up while painting and plays
    // no part in sizeHint().
    connect(&AccessibilityPrefs::shared(), &AccessibilityPrefs::differentiateWithoutColorChanged, this,
            qOverload<>(&QWidget::update));
}

QString TopTypoKeyRowView::accessibleText() const
{
    return TopTypoColumns::rowAccessibleLabel(entry_.key, entry_.typed, entry_.accuracy, entry_.typos);
}

QString TopTypoKeyRowView::accuracySymbol() const
{
    // The empty string is the sign for paintEvent() to draw no symbol.
    return AccessibilityPrefs::shared().differentiateWithoutColor() ? typoBandSymbol(entry_.accuracy) : QString();
}

QSize TopTypoKeyRowView::sizeHint() const
{
    int chipHeight = 0;
    // The tallest chip counts. A key without chips leaves 0 here, and the text height alone then
    // decides the row's height.
    for (const QString& chip : TopTypoColumns::keyChips(entry_.key))
        chipHeight = std::max(chipHeight, SessionKeyChip::sizeFor(chip, kChipFontSize).height());
    const int height = std::max(chipHeight, typoTextHeight()) + int(2 * TopTypoColumns::kVerticalPadding);
    // The width is the minimum width plus 60 for each of the three figure columns.
    return {int(TopTypoColumns::kKeyWidth + 2 * TopTypoColumns::kSidePadding) + 3 * 60, height};
}

QSize TopTypoKeyRowView::minimumSizeHint() const
{
    // Takes the full height of the hint, since a row squeezed below it would cut its chips or
    // text.
    return {int(TopTypoColumns::kKeyWidth + 2 * TopTypoColumns::kSidePadding), sizeHint().height()};
}

QList<QRectF> TopTypoKeyRowView::chipRects() const
{
    // Computed from the present width and height, so the result is out of date after a resize and
    // should not be kept.
    return SessionKeyChip::rowIn(TopTypoColumns::cellRects(width(), height())[0], TopTypoColumns::keyChips(entry_.key),
                                 kChipFontSize, kChipGap);
}

void TopTypoKeyRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeColors colors = kit::colors();
    const std::array<QRectF, 4> cells = TopTypoColumns::cellRects(width(), height());

    const QStringList chips = TopTypoColumns::keyChips(entry_.key);
    const QList<QRectF> chipAreas = chipRects();
    // Chips and areas are paired by index. Both come from keyChips() of the same key, and rowIn()
    // has to return a rectangle for each chip in that order.
    for (int i = 0; i < chips.size(); ++i)
        SessionKeyChip::paint(painter, chipAreas[i], chips[i], colors.keyBorder, colors.keyLabel, kChipFontSize,
                              kTypoChipRadius, kTypoChipStroke);

    const QFont font = typoTableFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(kit::withAlpha(colors.dashboardPrimary, 0.7));
    painter.drawText(cells[1], Qt::AlignRight | Qt::AlignVCenter, typoCount(entry_.typed));

    const QColor band = accuracyBandColor(entry_.accuracy);
    const QString accuracy = TopTypoColumns::accuracyNumber(entry_.accuracy) + QStringLiteral("%");
    painter.setPen(band);
    painter.drawText(cells[2], Qt::AlignRight | Qt::AlignVCenter, accuracy);
    const QString bandSymbol = accuracySymbol();
    if (!bandSymbol.isEmpty()) {
        // The number is right-aligned, so its left edge has to be worked back from its measured
        // width. With the cell ending at 200 and a text 30 wide, the text starts at 170, the
        // centre falls at 170 - 3 - 4.5 = 162.5, and the symbol spans 158 to 167.
        const qreal textLeft = cells[2].right() - metrics.horizontalAdvance(accuracy);
        const QPointF centre(textLeft - kSymbolGap - kSymbolPixels / 2.0, cells[2].center().y());
        SymbolIcons::draw(painter, centre, bandSymbol, kSymbolPixels, SymbolWeight::regular, band);
    }

    // Font and pen are set again so that the last column doesn't depend on the state the symbol
    // drawing leaves in the painter.
    painter.setFont(font);
    painter.setPen(kit::withAlpha(colors.textError, 0.9));
    painter.drawText(cells[3], Qt::AlignRight | Qt::AlignVCenter, typoCount(entry_.typos));
}

TopTypoKeysHeaderView::TopTypoKeysHeaderView(QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QStringList TopTypoKeysHeaderView::texts()
{
    return {localized(QStringLiteral("profile.topTypoKeys.column.key"), QStringLiteral("KEY")),
            localized(QStringLiteral("profile.topTypoKeys.column.typed"), QStringLiteral("TYPED")),
            localized(QStringLiteral("profile.topTypoKeys.column.accuracy"), QStringLiteral("ACCURACY")),
            localized(QStringLiteral("profile.topTypoKeys.column.typos"), QStringLiteral("TYPOS"))};
}

QString TopTypoKeysHeaderView::accessibleText() const
{
    return localized(QStringLiteral("profile.a11y.topTypoKeys.header"), QStringLiteral("Top typo keys header"));
}

QSize TopTypoKeysHeaderView::sizeHint() const
{
    // Measured in the semibold weight that paintEvent() uses; the two must change together.
    const int height = int(std::ceil(QFontMetricsF(typoTableFont(QFont::DemiBold)).height()))
                       + int(2 * TopTypoColumns::kVerticalPadding);
    return {int(TopTypoColumns::kKeyWidth + 2 * TopTypoColumns::kSidePadding) + 3 * 60, height};
}

QSize TopTypoKeysHeaderView::minimumSizeHint() const
{
    return {int(TopTypoColumns::kKeyWidth + 2 * TopTypoColumns::kSidePadding), sizeHint().height()};
}

void TopTypoKeysHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(typoTableFont(QFont::DemiBold));
    painter.setPen(kit::colors().dashboardLabel);
    const std::array<QRectF, 4> cells = TopTypoColumns::cellRects(width(), height());
    const QStringList labels = texts();
    // Labels are matched to cells by position, so texts() must keep the column order of
    // cellRects(). The figures' labels align right, as the figures below them do.
    for (int i = 0; i < 4; ++i)
        painter.drawText(cells[size_t(i)], (i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, labels[i]);
}

PracticeTopTypoKeysView::PracticeTopTypoKeysView(TopTypoKeyList entries, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries))
{
    // The layout has to be in place before rebuild() runs, because that fetches it through
    // layout() and casts it without a check.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowSpacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild();
    // The empty state takes its icon colour when it is made.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] {
        // Rows need no rebuild here, as they hold no colour of their own.
        if (empty_)
            rebuild();
    });
}

void PracticeTopTypoKeysView::setEntries(TopTypoKeyList entries)
{
    // An equal list keeps the present widgets, so pointers obtained from rows() stay valid. A
    // different list deletes them all.
    if (entries == entries_)
        return;
    entries_ = std::move(entries);
    rebuild();
}

QList<TopTypoKeyRowView*> PracticeTopTypoKeysView::rows() const
{
    // Children are listed in the order they were created, which is the order of the entries. The
    // list is empty while the empty state shows.
    return findChildren<TopTypoKeyRowView*>(QString(), Qt::FindDirectChildrenOnly);
}

void PracticeTopTypoKeysView::rebuild()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. Deleting at once, not later, keeps old rows out of what rows() finds.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The widget this pointed to has just been deleted, and both emptyState() and the theme
    // handler read the pointer.
    empty_ = nullptr;
    if (entries_.isEmpty()) {
        column->setContentsMargins(0, 0, 0, 0);
        empty_ = new QWidget(this);
        auto* row = new QHBoxLayout(empty_);
        row->setContentsMargins(16, 18, 16, 18);
        // Equal stretches on both sides keep the message centred at any width.
        row->addStretch(1);
        row->addWidget(new StatsEmptyState(
            symbol("checkmark.seal"),
            localized(QStringLiteral("profile.topTypoKeys.empty.title"),
                      QStringLiteral("No typos in this word set yet")),
            localized(QStringLiteral("profile.topTypoKeys.empty.message"),
                      QStringLiteral("Keep practicing — when you slip up, the worst keys will land here.")),
            StatsEmptyState::Size::compact, kit::withAlpha(kit::colors().successGreen, 0.7)));
        row->addStretch(1);
        column->addWidget(empty_);
        return;
    }
    // Set on each rebuild because the empty state clears the margin. Three rows thus have 8
    // between neighbours and 8 below the last.
    column->setContentsMargins(0, 0, 0, kRowSpacing);
    for (const PracticeWordSetAggregate::TopTypoKey& entry : std::as_const(entries_))
        column->addWidget(new TopTypoKeyRowView(entry, this));
}

QWidget* PracticeTopTypoKeysView::columnHeader(QWidget* parent)
{
    // The header isn't added to any layout here, and without a parent the caller has to delete it.
    return new TopTypoKeysHeaderView(parent);
}

}  // namespace tavlo
