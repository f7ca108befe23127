/*
 * Draws a keyboard as a picture only: a child view that stays hidden holds the caps and paints
 * into this widget on request. When the child reports a change, this widget schedules a repaint,
 * and paintEvent sets one transform under which the keyboard and then the overlay are drawn. Both
 * therefore work in the keyboard's design coordinates and stay aligned at whatever width the
 * layout gives.
 */
#include "onboarding/views/OnboardingKeyboardPreview.h"

#include "keyboard/views/ScaledKeyboardView.h"
#include "kit/KitStyle.h"

#include <QPainter>

namespace tavlo {

OnboardingKeyboardPreview::OnboardingKeyboardPreview(KeyboardViewModel* model, QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kFrameHeight);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Never shown: it keeps the caps' animations and draws through
    // paintContent into this widget.
    keyboard_ = new ScaledKeyboardView(model, {}, this);
    keyboard_->setShowFingerHints(false);
    keyboard_->setShowKeyboardHints(true);
    keyboard_->setFixedSize(int(ScaledKeyboardView::kDesignWidth), int(ScaledKeyboardView::kKeyboardHeight));
    keyboard_->hide();
    connect(keyboard_, &ScaledKeyboardView::contentChanged, this, [this] { update(); });
}

QTransform OnboardingKeyboardPreview::designToPreview() const
{
    // Qt applies the last call to a point first: the design's centre goes to the origin, is
    // scaled, then lands on the widget's centre. At 760 wide, the centre lands on (380, 140) and a
    // point 100 design units to its right on x = 460.
    QTransform t;
    t.translate(width() / 2.0, height() / 2.0);
    t.scale(kScale, kScale);
    t.translate(-ScaledKeyboardView::kDesignWidth / 2, -ScaledKeyboardView::kKeyboardHeight / 2);
    return t;
}

void OnboardingKeyboardPreview::setOverlayPainter(OverlayPainter painter)
{
    overlay_ = std::move(painter);
    update();
}

void OnboardingKeyboardPreview::setAccessibleTexts(QString name, QString value)
{
    if (name == name_ && value == value_)
        return;
    name_ = std::move(name);
    value_ = std::move(value);
    // Both texts are stored before the event goes out, so a client that asks back while handling
    // it reads the new ones.
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

QSize OnboardingKeyboardPreview::sizeHint() const
{
    return {kMaxWidth, kFrameHeight};
}

QSize OnboardingKeyboardPreview::minimumSizeHint() const
{
    return {0, kFrameHeight};
}

void OnboardingKeyboardPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(designToPreview());
    const QRectF design(0, 0, ScaledKeyboardView::kDesignWidth, ScaledKeyboardView::kKeyboardHeight);
    // The hidden keyboard's own transform is the identity at design width.
    keyboard_->paintContent(painter, design);
    if (overlay_) {
        painter.save();
        painter.setClipRect(design, Qt::IntersectClip);
        overlay_(painter);
        painter.restore();
    }
}

}  // namespace tavlo
