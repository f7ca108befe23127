/*
 * Paints a text button with a chevron and pops up a menu supplied by the caller. The Down key is
 * routed to activate(), which checks the disabled flag before it opens anything; the flag
 * otherwise changes only the colours and the accessible state. sizeHint() and paintEvent() use the
 * same font and padding constants, so a change to the face's layout has to be made in both.
 */
#include "kit/FilterMenuButton.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/ThemePalette.h"
#include "kit/UiFont.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kMenuPadX = 8;
constexpr qreal kMenuPadY = 4;
constexpr qreal kSpacing = 3;
constexpr qreal kChevron = 7;
constexpr qreal kMenuRadius = 5;

QFont faceFont()
{
    return UiFont::system(11, QFont::Medium);
}

}  // namespace

FilterMenuButton::FilterMenuButton(QString label, QMenu* menu, QWidget* parent)
    : KitControl(parent), label_(std::move(label)), menu_(menu)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The menu opens over a themed screen, not a standard window.
    kit::followTheme(menu_);
}

void FilterMenuButton::setLabel(const QString& label)
{
    // A new text can change the ideal width, so the parent layout is told as well as the paint
    // system.
    label_ = label;
    updateGeometry();
    update();
}

void FilterMenuButton::setDisabled(bool disabled)
{
    disabled_ = disabled;
    update();
}

QColor FilterMenuButton::faceColor(const ThemeColors& colors, bool disabled, bool hovered)
{
    if (disabled)
        return colors.dashboardLabelFaint;
    return hovered ? colors.dashboardPrimary : colors.dashboardLabel;
}

QSize FilterMenuButton::sizeHint() const
{
    const QFontMetricsF fm(faceFont());
    // The text width is rounded up so the label gets whole pixels: a label 40.3 wide gives 8 + 41
    // + 3 + 7 + 8 = 67.
    const qreal width = kMenuPadX + std::ceil(fm.horizontalAdvance(label_)) + kSpacing + kChevron + kMenuPadX;
    const qreal height = kMenuPadY + fm.height() + kMenuPadY;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void FilterMenuButton::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all = rect();
    // The hover fill follows the pointer alone, disabled or not.
    if (isHovered())
        kit::fillRounded(painter, all, kMenuRadius, kit::withAlpha(colors.rowActive, 0.6));
    const QColor color = faceColor(colors, disabled_, isHovered());
    const QFont font = faceFont();
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(color);
    // The inverse of the sum in sizeHint(): a width of 67 leaves 41 for the text and puts the
    // chevron's centre at x = 55.5. In a narrower button the label is elided and the chevron keeps
    // its place at the right; the slack of 0.5 keeps a label that just fits from being elided.
    const qreal textWidth = std::max<qreal>(0, all.width() - 2 * kMenuPadX - kSpacing - kChevron);
    painter.drawText(QRectF(kMenuPadX, 0, textWidth + 1, all.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fm.elidedText(label_, Qt::ElideRight, textWidth + 0.5));
    SymbolIcons::draw(painter, QPointF(kMenuPadX + textWidth + kSpacing + kChevron / 2, all.height() / 2),
                      symbol("chevron.up.chevron.down"), kChevron, SymbolWeight::semibold, kit::withAlpha(color, 0.5));
    if (hasFocus())
        kit::focusRing(painter, all, kMenuRadius);
}

void FilterMenuButton::activate()
{
    // menu_ is a QPointer, so it reads as null once the caller has deleted the menu.
    if (disabled_ || !menu_)
        return;
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

bool FilterMenuButton::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Down)
        return false;
    // The key counts as handled even when activate() declines to open the menu.
    activate();
    return true;
}

void FilterMenuButton::addAccessibleState(QAccessible::State& state) const
{
    state.hasPopup = true;
    state.disabled = disabled_;
}

}  // namespace tavlo
