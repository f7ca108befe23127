/*
 * Measures and paints one menu row, laid out from the left as check slot, optional symbol,
 * optional leading text and title. leadingWidth() sums what stands before the title for the size
 * hints and titleRect(), while paintEvent() steps through the same offsets itself, so a change of
 * spacing must be made in both. Setters that can alter a width go through changed(); the others
 * only repaint.
 */
#include "kit/PopoverMenuItem.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kItemPadX = 8;
constexpr qreal kItemPadY = 6;
constexpr qreal kItemSpacing = 8;
constexpr qreal kCheckSlot = 14;
constexpr qreal kIconFrame = 16;
constexpr qreal kTrailingSpacer = 4;
constexpr qreal kItemRadius = 6;

QFont rowFont()
{
    return UiFont::controlLabel();
}

}  // namespace

PopoverMenuItem::PopoverMenuItem(QString title, std::function<void()> onTap, QWidget* parent)
    : KitControl(parent), title_(std::move(title)), onTap_(std::move(onTap))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Tells the parent's layout to ask for the size hint again; update() alone would leave it working
// from the old one.
void PopoverMenuItem::changed()
{
    updateGeometry();
    update();
}

void PopoverMenuItem::setTitle(const QString& title)
{
    title_ = title;
    changed();
}

void PopoverMenuItem::setIcon(const std::optional<QString>& icon)
{
    icon_ = icon;
    changed();
}

void PopoverMenuItem::setLeadingText(const std::optional<QString>& text)
{
    leadingText_ = text;
    changed();
}

void PopoverMenuItem::setChecked(bool checked)
{
    checked_ = checked;
    update();
}

void PopoverMenuItem::setDisabled(bool disabled)
{
    disabled_ = disabled;
    // A disabled row is skipped by Tab and the arrow keys.
    setFocusPolicy(disabled ? Qt::NoFocus : Qt::TabFocus);
    // The policy governs only how focus is gained, so a row that already has it must give it up
    // here.
    if (disabled && hasFocus())
        clearFocus();
    update();
}

qreal PopoverMenuItem::leadingWidth() const
{
    // Without symbol or text the title starts at 8 + 14 + 8 = 30; a symbol moves it to 54.
    qreal x = kItemPadX + kCheckSlot + kItemSpacing;
    if (icon_)
        x += kIconFrame + kItemSpacing;
    if (leadingText_)
        x += std::ceil(QFontMetricsF(rowFont()).horizontalAdvance(*leadingText_)) + kItemSpacing;
    return x;
}

qreal PopoverMenuItem::naturalTitleWidth() const
{
    return std::ceil(QFontMetricsF(rowFont()).horizontalAdvance(title_));
}

QRectF PopoverMenuItem::titleRect() const
{
    const qreal x = leadingWidth();
    // The title gets room before anything else: only the padding and the
    // trailing spacer limit it.
    const qreal room = std::max<qreal>(0, width() - x - kTrailingSpacer - kItemPadX);
    // At a width of 200 with nothing but the check slot in front, the room is 200 - 30 - 4 - 8 =
    // 158, so a title of 180 is cut to 158.
    const qreal w = std::min({naturalTitleWidth(), kTitleMaxWidth, room});
    return QRectF(x, 0, w, height());
}

QString PopoverMenuItem::shownTitle() const
{
    // The extra half pixel keeps a title that just fits from being elided through rounding.
    return QFontMetricsF(rowFont()).elidedText(title_, Qt::ElideRight, titleRect().width() + 0.5);
}

QSize PopoverMenuItem::sizeHint() const
{
    const QFontMetricsF fm(rowFont());
    const qreal width = leadingWidth() + std::min(naturalTitleWidth(), kTitleMaxWidth) + kTrailingSpacer + kItemPadX;
    // The taller of the text line and the check slot sets the height: a 17 px line gives 6 + 17 +
    // 6 = 29.
    const qreal height = kItemPadY + std::max<qreal>(fm.height(), kCheckSlot) + kItemPadY;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize PopoverMenuItem::minimumSizeHint() const
{
    // Counts no width for the title, so a narrow popover may squeeze it down to nothing while the
    // parts before it keep their place.
    return QSize(static_cast<int>(std::ceil(leadingWidth() + kTrailingSpacer + kItemPadX)), sizeHint().height());
}

void PopoverMenuItem::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all = rect();
    if (isHovered())
        kit::fillRounded(painter, all, kItemRadius, kit::withAlpha(colors.textUntyped, 0.08));
    if (hasFocus())
        kit::focusRing(painter, all, kItemRadius);
    // Set after the hover fill and the focus ring, so it dims only what is drawn from here on.
    painter.setOpacity(disabled_ ? 0.3 : 1.0);

    const qreal midY = all.height() / 2;
    qreal x = kItemPadX;
    if (checked_)
        SymbolIcons::draw(painter, QPointF(x + kCheckSlot / 2, midY), symbol("checkmark"), 11, SymbolWeight::semibold,
                          colors.accentActive);
    x += kCheckSlot + kItemSpacing;
    const QFont font = rowFont();
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(colors.textUntyped);
    if (icon_) {
        SymbolIcons::draw(painter, QPointF(x + kIconFrame / 2, midY), *icon_, 13, SymbolWeight::regular,
                          colors.textUntyped);
        x += kIconFrame + kItemSpacing;
    }
    // x is not moved past this text, as the title takes its place from titleRect().
    if (leadingText_) {
        const qreal w = std::ceil(fm.horizontalAdvance(*leadingText_));
        painter.drawText(QRectF(x, 0, w + 1, all.height()), Qt::AlignLeft | Qt::AlignVCenter, *leadingText_);
    }
    const QRectF title = titleRect();
    painter.drawText(title.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}

void PopoverMenuItem::activate()
{
    if (!disabled_ && onTap_) {
        // The action may close the popover and delete this row.
        const auto action = onTap_;
        action();
    }
}

void PopoverMenuItem::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = checked_;
    state.disabled = disabled_;
}

}  // namespace tavlo
