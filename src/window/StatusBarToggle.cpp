/*
 * Paints and measures a status bar chip and runs its action on activation. The owner pushes label,
 * active state and dim in through setters, which repaint only on a real change. Activation just
 * calls the action and leaves the active state alone, so a toggle changes its look when the owner
 * calls setActive.
 */
#include "window/StatusBarToggle.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kPad = 8;
constexpr qreal kToggleSpacing = 5;
constexpr qreal kIconSize = 12;
constexpr qreal kToggleRadius = 6;
constexpr qreal kToggleDisabledOpacity = 0.35;

QFont labelFont()
{
    return UiFont::monospaced(12, QFont::Medium);
}

}  // namespace

StatusBarToggle::StatusBarToggle(QString icon, QString label, bool isToggle, std::function<void()> action,
                                 QWidget* parent)
    : KitControl(parent),
      icon_(std::move(icon)),
      label_(std::move(label)),
      toggle_(isToggle),
      action_(std::move(action))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBarToggle::setLabel(const QString& label)
{
    if (label == label_)
        return;
    label_ = label;
    // The label sets the chip's width, so the layout must ask for the size again; the other
    // setters change colour or opacity and just repaint.
    updateGeometry();
    update();
}

void StatusBarToggle::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    update();
}

void StatusBarToggle::setDim(qreal dim)
{
    if (dim == dim_)
        return;
    dim_ = dim;
    update();
}

qreal StatusBarToggle::paintOpacity() const
{
    // The factors multiply: a disabled chip in a bar dimmed to 0.5 is painted at 0.35 * 0.5 =
    // 0.175.
    return (isEnabled() ? 1.0 : kToggleDisabledOpacity) * dim_;
}

QColor StatusBarToggle::labelColor() const
{
    const ThemeColors c = kit::colors();
    // This alpha comes on top of the painter's opacity, so the label of a disabled, undimmed chip
    // ends up at 0.7 * 0.35 = 0.245.
    return kit::withAlpha(active_ ? c.learnAccent : c.textUntyped, 0.7);
}

QSize StatusBarToggle::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    const qreal glyph = kIconSize * SymbolIcons::kMargin;
    const qreal width = kPad + glyph + kToggleSpacing + metrics.horizontalAdvance(label_) + kPad;
    const qreal height = kPad + std::max(glyph, metrics.height()) + kPad;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QString StatusBarToggle::accessibleValue() const
{
    // A plain action button has no on or off to announce, so its value stays empty.
    if (!toggle_)
        return {};
    return active_ ? localized(QStringLiteral("statusbar.a11y.stateOn"), QStringLiteral("On"))
                   : localized(QStringLiteral("statusbar.a11y.stateOff"), QStringLiteral("Off"));
}

void StatusBarToggle::addAccessibleState(QAccessible::State& state) const
{
    // An action button is never reported as checked, even if its owner has set it active.
    if (toggle_ && active_)
        state.checked = true;
}

void StatusBarToggle::activate()
{
    if (isEnabled() && action_)
        action_();
}

void StatusBarToggle::changeEvent(QEvent* event)
{
    // The opacity and the hover pill depend on the enabled state, so a switch of it needs a
    // repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    KitControl::changeEvent(event);
}

void StatusBarToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const ThemeColors c = kit::colors();
    const QRectF bounds = rect();
    if (isHovered() && isEnabled())
        kit::fillRounded(painter, bounds, kToggleRadius, kit::withAlpha(Qt::white, 0.08));
    const qreal glyph = kIconSize * SymbolIcons::kMargin;
    SymbolIcons::draw(painter, QPointF(kPad + glyph / 2, bounds.center().y()), icon_, kIconSize, SymbolWeight::regular,
                      c.menuIconInactive);
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    // The rectangle is what sizeHint leaves for the label, plus one pixel against clipping by
    // rounding. The offsets here and the sum there must change together.
    const QRectF text(kPad + glyph + kToggleSpacing, 0, bounds.width() - (kPad + glyph + kToggleSpacing) - kPad + 1,
                      bounds.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label_);
    if (hasFocus())
        kit::focusRing(painter, bounds, kToggleRadius);
}

}  // namespace tavlo
