/*
 * Shows and hides the keyboard with the setting and moves it in and out at the bottom edge.
 * followSetting() leads to enter() or leave(), which create the view or mark it as leaving and
 * start the transition; transitionStep() then places and fades it, and deletes it once it is fully
 * out. The container also paints the band where the scaled drawing reaches below the keyboard's
 * own frame and passes presses there on. Changes of the two heights are reported through
 * heightsMayHaveChanged().
 */
#include "keyboard/views/KeyboardContainerView.h"

#include "appmodel/AppViewModel.h"
#include "keyboard/KeyboardViewModel.h"
#include "kit/Animation.h"
#include "platform/AccessibilityPrefs.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {

KeyboardContainerView::KeyboardContainerView(AppViewModel* settings, KeyboardViewModel* keyboard, KeyCallback onKeyDown,
                                             KeyCallback onKeyUp, KeyboardViewServices services, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      model_(keyboard),
      onKeyDown_(std::move(onKeyDown)),
      onKeyUp_(std::move(onKeyUp)),
      services_(services)
{
    if (!services_.prefs)
        services_.prefs = &AccessibilityPrefs::shared();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (settings_) {
        connect(settings_, &AppViewModel::showKeyboardChanged, this, &KeyboardContainerView::followSetting);
        connect(settings_, &AppViewModel::showKeyboardHintsChanged, this, [this] {
            // The view exists only while shown, so a change made with it off is picked up by
            // enter() at the next creation.
            if (keyboard_ && settings_)
                keyboard_->setShowKeyboardHints(settings_->showKeyboardHints());
        });
        connect(settings_, &AppViewModel::showFingerHintsChanged, this, [this] {
            if (keyboard_ && settings_)
                keyboard_->setShowFingerHints(settings_->showFingerHints());
        });
    }
    // The first state shows without a transition.
    if (settings_ && settings_->showKeyboard())
        enter(false);
    else
        hide();
    // Covers a start with the keyboard off; after enter() the heights are already recorded and
    // this returns early.
    heightsMayHaveChanged();
}

KeyboardContainerView::~KeyboardContainerView() = default;

int KeyboardContainerView::preferredHeight() const
{
    if (!keyboard_)
        return 0;
    return int(std::ceil(keyboard_->computedHeight() + keyboard_->overflow()));
}

QSize KeyboardContainerView::sizeHint() const
{
    return QSize(int(ScaledKeyboardView::kDesignWidth), preferredHeight());
}

void KeyboardContainerView::followSetting()
{
    if (!settings_)
        return;
    const bool animated = !services_.prefs->reduceMotion();
    if (settings_->showKeyboard())
        enter(animated);
    else
        leave(animated);
}

void KeyboardContainerView::enter(bool animated)
{
    // Switched back on during the exit, the same view is still here and is kept with its state;
    // only the movement turns round.
    if (!keyboard_) {
        keyboard_ = new ScaledKeyboardView(model_, services_, this);
        keyboard_->setShowKeyboardHints(settings_->showKeyboardHints());
        keyboard_->setShowFingerHints(settings_->showFingerHints());
        keyboard_->setOnKeyDown([this](quint16 code) {
            if (onKeyDown_)
                onKeyDown_(code);
        });
        keyboard_->setOnKeyUp([this](quint16 code) {
            if (onKeyUp_)
                onKeyUp_(code);
        });
        connect(keyboard_, &ScaledKeyboardView::computedHeightChanged, this,
                &KeyboardContainerView::heightsMayHaveChanged);
        connect(keyboard_, &ScaledKeyboardView::contentChanged, this, [this](const QRectF& area) {
            // The area comes in the keyboard's coordinates; only its part inside the band is drawn
            // by the container.
            const QRectF painted = area.translated(keyboard_->pos()).intersected(band());
            if (!painted.isEmpty())
                update(painted.toAlignedRect());
        });
        keyboard_->setGeometry(0, height(), width(), keyboard_->height());
        keyboard_->show();
    }
    // Must be cleared ahead of the move: the heights are compared there, and a leaving keyboard
    // reserves 0.
    leaving_ = false;
    show();
    moveTransition(0, animated);
}

void KeyboardContainerView::leave(bool animated)
{
    if (!keyboard_)
        return;
    // Set first, so the reserved height falls to 0 while the preferred height stays until the view
    // is deleted.
    leaving_ = true;
    moveTransition(1, animated);
}

void KeyboardContainerView::moveTransition(double target, bool animated)
{
    // In step with the typing area's rows, which move on the same spring.
    transition_.moveTo(target, animated ? Motion::onSpring(Animation::keyboardToggleSpring()) : Motion::immediate(),
                       [this] { transitionStep(); });
    // Applies the new state at once, without relying on the tween to call back; an immediate exit
    // has removed the keyboard by the time this returns.
    transitionStep();
    heightsMayHaveChanged();
}

void KeyboardContainerView::transitionStep()
{
    const double progress = transition_.value();
    if (leaving_ && !transition_.isAnimating() && progress >= 1) {
        // Out: the keyboard goes, and with it every state it kept. A key
        // still held by the mouse is released first.
        keyboard_->releaseMouse();
        // The widget owns its effect and deletes it here, so the pointer must be cleared too.
        setGraphicsEffect(nullptr);
        fade_ = nullptr;
        delete keyboard_;
        keyboard_ = nullptr;
        leaving_ = false;
        hide();
        heightsMayHaveChanged();
        return;
    }
    if (transition_.isAnimating()) {
        if (!fade_) {
            fade_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade_);
        }
        // A spring may swing past its target: a progress of 1.05 would give an opacity of -0.05,
        // which is held at 0.
        fade_->setOpacity(std::clamp(1 - progress, 0.0, 1.0));
    } else if (fade_) {
        setGraphicsEffect(nullptr);
        fade_ = nullptr;
    }
    placeKeyboard();
    update();
}

void KeyboardContainerView::placeKeyboard()
{
    if (!keyboard_)
        return;
    // A progress of 0.25 in a container 300 high puts the keyboard 75 down.
    const int offset = int(std::lround(transition_.value() * height()));
    keyboard_->setGeometry(0, offset, width(), keyboard_->height());
}

QRectF KeyboardContainerView::band() const
{
    if (!keyboard_)
        return {};
    const double top = keyboard_->y() + keyboard_->height();
    // In place, a container 346 high over a keyboard frame of 300 leaves a band of 46; moved 75
    // down, the frame ends at 375 and the band is empty.
    return QRectF(0, top, width(), std::max(0.0, height() - top));
}

void KeyboardContainerView::heightsMayHaveChanged()
{
    const int preferred = preferredHeight();
    const int reserved = reservedHeight();
    if (preferred == lastPreferred_ && reserved == lastReserved_)
        return;
    lastPreferred_ = preferred;
    lastReserved_ = reserved;
    updateGeometry();
    Q_EMIT heightsChanged();
}

void KeyboardContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeKeyboard();
    // The band follows the scale at once; the frame a pass later.
    heightsMayHaveChanged();
}

void KeyboardContainerView::paintEvent(QPaintEvent* event)
{
    if (!keyboard_)
        return;
    const QRectF area = band().intersected(event->rect());
    if (area.isEmpty())
        return;
    QPainter painter(this);
    painter.setClipRect(area);
    // paintContent() expects the keyboard's coordinates, so the painter and the clip area are both
    // shifted.
    painter.translate(keyboard_->pos());
    keyboard_->paintContent(painter, area.translated(-keyboard_->pos()));
}

void KeyboardContainerView::mousePressEvent(QMouseEvent* event)
{
    if (keyboard_ && event->button() == Qt::LeftButton)
        keyboard_->pressAt(event->position() - keyboard_->pos());
}

void KeyboardContainerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (keyboard_ && event->button() == Qt::LeftButton)
        keyboard_->releaseMouse();
}

}  // namespace tavlo
