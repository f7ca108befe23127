/*
 * Paints a rounded card that tints on hover and, when given an explanation, carries an info button
 * and can be activated like one. Entering and leaving start two animations of different lengths:
 * one repaints the tint, the other feeds its progress to the info button. The card and its button
 * share one open state, which activating the card flips and whose changes repaint the card.
 * Without an explanation the state and the button stay null, so methods that use them check first.
 */
#include "kit/DashboardCard.h"

#include "kit/CardInfoButton.h"
#include "kit/CrispLine.h"
#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "platform/LocalizedFormat.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kInfoInset = 6;

// Both ends start at 0 so that progressOf() reads 0 from the end value before the first hover. The
// animation belongs to `owner`.
QVariantAnimation* hoverAnimation(QObject* owner, int milliseconds)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(easeInOutCurve());
    animation->setStartValue(0.0);
    animation->setEndValue(0.0);
    return animation;
}

// At rest the end value is the progress: the last target reached, or the initial 0.
qreal progressOf(const QVariantAnimation* animation)
{
    return animation->state() == QAbstractAnimation::Running ? animation->currentValue().toDouble()
                                                             : animation->endValue().toDouble();
}

void runTo(QVariantAnimation* animation, qreal target)
{
    // Read before stop(), since a stopped animation reports its old target. Leaving when the
    // fade-in stands at 0.4 thus runs from 0.4 to 0 instead of jumping to 1 first; the way back
    // still takes the full duration.
    const qreal from = progressOf(animation);
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(target);
    animation->start();
}

}  // namespace

DashboardCardFrame::DashboardCardFrame(std::optional<CardInfoContent> info, QWidget* parent)
    : KitControl(parent),
      info_(std::move(info)),
      layout_(new QVBoxLayout(this)),
      hover_(hoverAnimation(this, kHoverMilliseconds)),
      tint_(hoverAnimation(this, kTintMilliseconds))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(tint_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Returning here leaves hover_ without a receiver; it still runs on hover, so hoverProgress()
    // stays meaningful.
    if (!info_) {
        setFocusPolicy(Qt::NoFocus);
        return;
    }
    // The state has to exist before the button, which is handed it so that both work on the same
    // one.
    open_ = new OpenState(this);
    infoButton_ = new CardInfoButton(*info_, false, open_, this);
    connect(hover_, &QVariantAnimation::valueChanged, infoButton_,
            [this](const QVariant& value) { infoButton_->setCardHoverProgress(value.toDouble()); });
    connect(open_, &OpenState::changed, this, qOverload<>(&QWidget::update));
    placeInfoButton();
}

bool DashboardCardFrame::isInfoOpen() const
{
    return open_ && open_->value();
}

qreal DashboardCardFrame::hoverProgress() const
{
    return progressOf(hover_);
}

qreal DashboardCardFrame::tintProgress() const
{
    return progressOf(tint_);
}

QColor DashboardCardFrame::tintColor() const
{
    // The desktop's primary text colour, dark on light and light on dark.
    const QColor primary = kit::colors().isLight ? QColor(Qt::black) : QColor(Qt::white);
    // The alpha follows the animation: halfway through it is 0.07 × 0.5 = 0.035.
    return kit::withAlpha(primary, 0.07 * tintProgress());
}

void DashboardCardFrame::setHovered(bool hovered)
{
    runTo(hover_, hovered ? 1.0 : 0.0);
    runTo(tint_, hovered ? 1.0 : 0.0);
}

void DashboardCardFrame::enterEvent(QEnterEvent* event)
{
    KitControl::enterEvent(event);
    setHovered(true);
}

void DashboardCardFrame::leaveEvent(QEvent* event)
{
    KitControl::leaveEvent(event);
    setHovered(false);
}

void DashboardCardFrame::activate()
{
    if (open_)
        open_->setValue(!open_->value());
}

void DashboardCardFrame::resizeEvent(QResizeEvent* event)
{
    KitControl::resizeEvent(event);
    placeInfoButton();
}

void DashboardCardFrame::placeInfoButton()
{
    if (!infoButton_)
        return;
    // The trailing side depends on the layout direction: a 20 px button in a 300 px card goes to
    // 300 - 6 - 20 = 274, or to 6 from right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? kInfoInset : width() - kInfoInset - infoButton_->width();
    infoButton_->move(x, kInfoInset);
    // Content added to the layout later would otherwise be stacked above the button and cover it.
    infoButton_->raise();
}

void DashboardCardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Straight edges on whole device pixels at any ratio.
    const QRectF card = CrispLine::snapped(QRectF(rect()), painter.deviceTransform());
    // The order matters: the ground, the translucent tint over it, then the focus ring on top of
    // both.
    kit::fillRounded(painter, card, kRadius, kit::withAlpha(kit::colors().keyLabel, 0.06));
    kit::fillRounded(painter, card, kRadius, tintColor());
    if (hasFocus())
        kit::focusRing(painter, card, kRadius);
}

QAccessible::Role DashboardCardFrame::accessibleRole() const
{
    return info_ ? QAccessible::Button : QAccessible::Grouping;
}

QString DashboardCardFrame::accessibleText() const
{
    return info_ ? info_->title : QString();
}

QString DashboardCardFrame::accessibleHint() const
{
    if (!info_)
        return {};
    return localizedFormat(QStringLiteral("common.a11y.card.showInfo"), QStringLiteral("Show %@"), {info_->title});
}

// ---- DashboardCard

DashboardCard::DashboardCard(QWidget* content, QWidget* footer, std::optional<CardInfoContent> info, QWidget* parent)
    : DashboardCardFrame(std::move(info), parent)
{
    // The equal stretches at both ends share spare height, keeping the pair centred vertically in
    // a taller cell.
    QVBoxLayout* stack = contentLayout();
    stack->setContentsMargins(0, 8, 0, 10);
    stack->setSpacing(14);
    stack->addStretch(1);
    stack->addWidget(content, 0, Qt::AlignHCenter);
    stack->addWidget(footer, 0, Qt::AlignHCenter);
    stack->addStretch(1);
}

}  // namespace tavlo
