/*
 * Builds and paints the button row of a celebration dialog. CelebrationActionRow makes a button
 * for each choice it is given and moves that choice's callback into it. The button's kind then
 * decides its size, spoken name and look, and activate(), overridden from KitControl, runs the
 * callback. A new title or back side goes through updateGeometry(), so the layout asks sizeHint()
 * again before the next paint.
 */
#include "kit/CelebrationActionRow.h"

#include "kit/Accent.h"
#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kChevronPx = 12;
constexpr int kRowSpacing = 12;
constexpr int kMinimumSpacer = 8;
// Our stand-in for the large filled control.
constexpr int kPrimaryHeight = 32;
constexpr qreal kPrimaryPadding = 16;
constexpr qreal kPrimaryRadius = 8;
// The ring would vanish on a fill of the accent colour: it goes around the
// fill, in a margin of its own.
constexpr int kRingMargin = CelebrationButton::kPrimaryRingMargin;
// A disabled button is drawn faded; celebrations never disable one.
constexpr qreal kDisabledOpacity = 0.4;
// Room for the focus ring around the secondary title.
constexpr qreal kSecondaryPadding = 6;
constexpr int kSecondaryHeight = 28;

QString backTitle()
{
    return localized(QStringLiteral("common.back"), QStringLiteral("Back"));
}

QFont titleFont(CelebrationButton::Kind kind)
{
    return kind == CelebrationButton::Kind::primary ? UiFont::system(14, QFont::Medium)
                                                    : UiFont::style(UiFont::Style::body);
}

}  // namespace

CelebrationButton::CelebrationButton(Kind kind, QString title, std::function<void()> action, std::optional<QColor> tint,
                                     QWidget* parent)
    : KitControl(parent), kind_(kind), title_(std::move(title)), action_(std::move(action)), tint_(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (kind_ == Kind::back)
        setToolTip(backTitle());
}

// Read at each paint rather than stored, so without a tint a changed accent colour shows at the
// next repaint.
QColor CelebrationButton::fillColor() const
{
    return tint_.value_or(Accent::color());
}

// The back button is built with an empty title and paints only a chevron, so its spoken name has
// to come from backTitle().
QString CelebrationButton::accessibleText() const
{
    return kind_ == Kind::back ? backTitle() : title_;
}

void CelebrationButton::setTitle(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    updateGeometry();
    update();
}

// The text width is rounded up before the padding is added, so a fraction of a pixel never clips
// the title. A primary title 80.3 px wide counts as 81, plus 32 of padding and 6 of ring margin:
// 119 wide and 38 high.
QSize CelebrationButton::sizeHint() const
{
    if (kind_ == Kind::back)
        return {backSide_, backSide_};
    const qreal text = std::ceil(QFontMetricsF(titleFont(kind_)).horizontalAdvance(title_));
    if (kind_ == Kind::primary)
        return {static_cast<int>(text + 2 * kPrimaryPadding) + 2 * kRingMargin, kPrimaryHeight + 2 * kRingMargin};
    return {static_cast<int>(text + 2 * kSecondaryPadding), kSecondaryHeight};
}

void CelebrationButton::setBackSide(int side)
{
    if (side == backSide_)
        return;
    backSide_ = side;
    updateGeometry();
    update();
}

void CelebrationButton::activate()
{
    if (action_) {
        // The copy on the stack keeps the callable and its captures alive while it runs, even if
        // action_ is destroyed with the button. Touch no member after the call.
        const auto action = action_;
        action();  // may delete this button (the dialog closes)
    }
}

bool CelebrationButton::event(QEvent* event)
{
    // The tooltip follows the interface language of the moment it shows.
    if (event->type() == QEvent::ToolTip && kind_ == Kind::back)
        setToolTip(backTitle());
    return KitControl::event(event);
}

void CelebrationButton::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    const QRectF all = rect();
    switch (kind_) {
    case Kind::back:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.cardBackground);
        painter.drawEllipse(all);
        // Half the width as the radius makes the border a circle, which relies on sizeHint() being
        // square for this kind.
        CrispLine::insideBorder(painter, all, all.width() / 2, 1, colors.cardBorder);
        SymbolIcons::draw(painter, all.center(), symbol("chevron.left"), kChevronPx, SymbolWeight::semibold,
                          colors.dashboardLabel);
        if (hasFocus())
            kit::focusRing(painter, all, all.width() / 2);
        return;
    case Kind::secondary:
        painter.setFont(titleFont(kind_));
        painter.setPen(colors.dashboardLabel);
        painter.drawText(all, Qt::AlignCenter, title_);
        if (hasFocus())
            kit::focusRing(painter, all, 6);
        return;
    case Kind::primary: {
        // The fill leaves 3 px free on each side and the ring follows the widget's outer edge. Its
        // radius is 8 + 3 = 11, so its corners stay concentric with those of the fill. sizeHint()
        // adds the same margin; change both together.
        const QRectF fill = all.adjusted(kRingMargin, kRingMargin, -kRingMargin, -kRingMargin);
        kit::fillRounded(painter, fill, kPrimaryRadius, fillColor());
        painter.setFont(titleFont(kind_));
        painter.setPen(Qt::white);
        painter.drawText(fill, Qt::AlignCenter, title_);
        if (hasFocus())
            kit::focusRing(painter, all, kPrimaryRadius + kRingMargin);
        return;
    }
    }
}

CelebrationActionRow::CelebrationActionRow(CelebrationActions actions, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kRowSpacing);
    if (actions.onBack) {
        back_ = new CelebrationButton(CelebrationButton::Kind::back, {}, std::move(actions.onBack), {}, this);
        row->addWidget(back_, 0, Qt::AlignVCenter);
    }
    row->addSpacerItem(new QSpacerItem(kMinimumSpacer, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The test is for a title being set, not for its text: an empty string still makes a button,
    // while a title without a callback makes none.
    if (actions.secondaryTitle && actions.onSecondary) {
        secondary_ = new CelebrationButton(CelebrationButton::Kind::secondary, *actions.secondaryTitle,
                                           std::move(actions.onSecondary), {}, this);
        row->addWidget(secondary_, 0, Qt::AlignVCenter);
    }
    // Made unconditionally, so primaryButton() is never null once the row is built, unlike the
    // other two. With an empty onPrimary a click does nothing, as activate() checks first.
    primary_ = new CelebrationButton(CelebrationButton::Kind::primary, actions.primaryTitle,
                                     std::move(actions.onPrimary), actions.primaryTint, this);
    row->addWidget(primary_, 0, Qt::AlignVCenter);
}

}  // namespace tavlo
