/*
 * Lists the selectable themes as painted rows and commits the one the user chooses. Activating a
 * row only writes its theme's id to the ThemeManager, whose committedThemeIdChanged signal then
 * repaints the rows and resets the Tab stop. The manager holds the only record of the choice, so
 * the rows ask it on each paint. The arrow keys take another path: a row emits moveRequested and
 * the tab moves the focus, leaving the committed theme as it is.
 */
#include "settings/views/ThemeSettingsTab.h"

#include "kit/Accent.h"
#include "kit/GroupedForm.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "settings/ThemeListing.h"
#include "settings/ThemeManager.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace tavlo {
namespace {

// The mark with a pixel to spare above and below sets the floor: a 15-pixel font still gives 18, a
// 22-pixel one gives 22.
int contentHeight(const QFont& font)
{
    return std::max(QFontMetrics(font).height(), ThemeRow::kMarkSize + 2);
}

// Five circles and the four gaps between them: 5 * 13 + 4 * 3 = 77. paintEvent draws as many
// swatches as ThemeListing returns, so the 5 here has to match that count.
int swatchesWidth()
{
    return 5 * ThemeRow::kSwatchSize + 4 * ThemeRow::kSwatchSpacing;
}

}  // namespace

ThemeRow::ThemeRow(ThemeId theme, ThemeManager& manager, QWidget* parent)
    : KitControl(parent), theme_(theme), manager_(manager)
{
    setFont(UiFont::style(UiFont::Style::body));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each row listens, not just the newly chosen one, because the row that loses the mark must be
    // repainted too.
    connect(&manager_, &ThemeManager::committedThemeIdChanged, this, qOverload<>(&QWidget::update));
}

bool ThemeRow::isCommitted() const
{
    return manager_.committedThemeId() == theme_;
}

QSize ThemeRow::sizeHint() const
{
    const int name = QFontMetrics(font()).horizontalAdvance(ThemeListing::shownName(theme_));
    return {2 * kHorizontalPadding + kMarkSize + kSpacing + name + kSpacing + kMinGap + swatchesWidth(),
            2 * kVerticalPadding + contentHeight(font())};
}

QSize ThemeRow::minimumSizeHint() const
{
    // Everything but the name, 16 + 16 + 20 + 12 + 77 = 141 wide: the name is the one part
    // paintEvent can shorten.
    return {2 * kHorizontalPadding + kMarkSize + 2 * kSpacing + kMinGap + swatchesWidth(), sizeHint().height()};
}

QString ThemeRow::accessibleText() const
{
    return ThemeListing::shownName(theme_);
}

void ThemeRow::addAccessibleState(QAccessible::State& state) const
{
    state.selectable = true;
    state.selected = isCommitted();
}

void ThemeRow::activate()
{
    manager_.setCommittedThemeId(theme_);
}

bool ThemeRow::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Q_EMIT moveRequested(event->key() == Qt::Key_Down ? 1 : -1);
        // Also taken on the first and last row, where moveFocus may find no neighbour and does
        // nothing.
        return true;
    }
    return false;
}

void ThemeRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all = QRectF(rect());
    if (isCommitted())
        kit::fillRounded(painter, all, kRadius, kit::withAlpha(Accent::color(), kSelectedTint));

    const qreal middle = all.center().y();
    const QRectF mark(kHorizontalPadding, middle - kMarkSize / 2.0, kMarkSize, kMarkSize);
    if (isCommitted())
        SymbolIcons::draw(painter, mark.center(), symbol("checkmark.circle.fill"), kMarkSize, SymbolWeight::regular,
                          Accent::color());
    else
        SymbolIcons::draw(painter, mark.center(), symbol("circle"), kMarkSize, SymbolWeight::regular,
                          palette().color(QPalette::PlaceholderText));

    const qreal swatchesLeft = all.right() + 1 - kHorizontalPadding - swatchesWidth();
    const qreal nameLeft = mark.right() + kSpacing;
    // Clamped because a row squeezed far below its minimum width would give a negative room.
    const qreal nameRoom = std::max<qreal>(0, swatchesLeft - kMinGap - nameLeft);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString name =
        fontMetrics().elidedText(ThemeListing::shownName(theme_), Qt::ElideRight, static_cast<int>(nameRoom));
    painter.drawText(QRectF(nameLeft, 0, nameRoom, all.height()), Qt::AlignLeft | Qt::AlignVCenter, name);

    // The row's own palette, whatever theme is in force.
    const auto colors = ThemeListing::swatchColors(theme_.colors());
    qreal x = swatchesLeft;
    for (const QColor& color : colors) {
        const QRectF circle(x, middle - kSwatchSize / 2.0, kSwatchSize, kSwatchSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(circle);
        // A pen straddles its path, so the outline is drawn half a border (0.375) further in to
        // stay within the 13-pixel circle.
        const qreal inset = kSwatchBorder / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ThemeListing::swatchBorderColor(color), kSwatchBorder));
        painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        x += kSwatchSize + kSwatchSpacing;
    }
    if (hasFocus())
        kit::focusRing(painter, all, kRadius);
}

ThemeSettingsTab::ThemeSettingsTab(ThemeManager& manager, QWidget* parent) : QWidget(parent), manager_(manager)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);
    GroupedFormSection* section =
        form->addSection(localized(QStringLiteral("settings.themes.header"), QStringLiteral("Themes")));
    auto* stack = new QWidget(section);
    auto* rows = new QVBoxLayout(stack);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kRowSpacing);
    // rows_ keeps the order on screen; moveFocus relies on it to find a neighbour by index.
    for (ThemeId theme : ThemeListing::listedThemes()) {
        auto* row = new ThemeRow(theme, manager_, stack);
        connect(row, &ThemeRow::moveRequested, this, [this, row](int step) { moveFocus(row, step); });
        rows->addWidget(row);
        rows_.append(row);
    }
    section->addRow(stack);
    // The rows carry their own padding and tint: the stack has only its 2
    // above and below, and a little room for the tint's rounded ends.
    stack->setContentsMargins(kStackPadding * 2, kStackPadding, kStackPadding * 2, kStackPadding);
    connect(&manager_, &ThemeManager::committedThemeIdChanged, this, &ThemeSettingsTab::followCommittedTheme);
    // The signal tells only of later changes, so the first Tab stop is set here.
    followCommittedTheme();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ThemeSettingsTab::followCommittedTheme()
{
    // Only one row is a Tab stop: the committed one, else the first.
    const auto committed = std::find_if(rows_.begin(), rows_.end(), [](ThemeRow* row) { return row->isCommitted(); });
    ThemeRow* entry = committed != rows_.end() ? *committed : (rows_.isEmpty() ? nullptr : rows_.first());
    for (ThemeRow* row : rows_)
        row->setFocusPolicy(row == entry || row->hasFocus() ? Qt::TabFocus : Qt::NoFocus);
}

// The list does not wrap: Up from index 0 gives -1 and is dropped.
void ThemeSettingsTab::moveFocus(ThemeRow* from, int step)
{
    const qsizetype index = rows_.indexOf(from) + step;
    if (index < 0 || index >= rows_.size())
        return;
    ThemeRow* to = rows_.at(index);
    to->setFocusPolicy(Qt::TabFocus);
    to->setFocus(Qt::TabFocusReason);
    from->setFocusPolicy(Qt::NoFocus);
    // Gives `from` its Tab stop back if it is the committed row. Moving from committed row 2 to
    // row 3 leaves both as stops, 3 because it has the focus; going on to 4 takes the stop from 3.
    followCommittedTheme();
}

}  // namespace tavlo
