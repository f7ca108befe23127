/*
 * Plays a short sideways shake by moving the child's geometry inside the host. setTrigger(true)
 * leads to start(), which chains three moveTo() legs: step_ times the change from one leg to the
 * next, while motion_ feeds each frame to setOffset(). The trigger is written only through
 * writeTrigger(), so each change is signalled once.
 */
#include "kit/ShakeHost.h"

#include "kit/Easing.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Scheduler.h"

#include <cmath>

namespace tavlo {

ShakeHost::ShakeHost(QWidget* child, QWidget* parent, Scheduler* scheduler, AccessibilityPrefs* prefs)
    : QWidget(parent),
      child_(child),
      scheduler_(scheduler ? *scheduler : Scheduler::gui()),
      prefs_(prefs ? *prefs : AccessibilityPrefs::shared()),
      step_(std::make_unique<ScheduledItem>(scheduler_)),
      motion_(new QVariantAnimation(this))
{
    if (child_)
        child_->setParent(this);
    motion_->setEasingCurve(easeOutCurve());
    connect(motion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toDouble()); });
    setSizePolicy(child_ ? child_->sizePolicy() : sizePolicy());
}

ShakeHost::~ShakeHost() = default;

QSize ShakeHost::sizeHint() const
{
    return child_ ? child_->sizeHint() : QSize();
}

QSize ShakeHost::minimumSizeHint() const
{
    return child_ ? child_->minimumSizeHint() : QSize();
}

void ShakeHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Gives the child the new size without losing the offset of a running shake.
    setOffset(offset_);
}

void ShakeHost::setOffset(qreal offset)
{
    offset_ = offset;
    // Widget geometry is in whole pixels: an offset of −1.5 is rounded to −2.
    if (child_)
        child_->setGeometry(QRect(QPoint(static_cast<int>(std::lround(offset_)), 0), size()));
}

void ShakeHost::writeTrigger(bool trigger)
{
    if (trigger == trigger_)
        return;
    trigger_ = trigger;
    Q_EMIT triggerChanged(trigger_);
}

void ShakeHost::setTrigger(bool trigger)
{
    if (trigger == trigger_)
        return;
    // Written before the reduce motion check, so listeners see true and then false even when
    // nothing moves.
    writeTrigger(trigger);
    if (!trigger)
        return;
    if (prefs_.reduceMotion()) {
        writeTrigger(false);
        return;
    }
    start();
}

void ShakeHost::moveTo(qreal target, int milliseconds)
{
    motion_->stop();
    // Starts from the current offset, so a leg cut short by the next one continues without a jump.
    motion_->setStartValue(offset_);
    motion_->setEndValue(target);
    motion_->setDuration(milliseconds);
    motion_->start();
}

void ShakeHost::start()
{
    // A shake still running ends here, at rest and unanimated.
    if (step_->isPending() || motion_->state() == QAbstractAnimation::Running) {
        // step_ is pending during the first two legs; the last leg is noticed only by motion_
        // still running.
        step_->cancel();
        motion_->stop();
        setOffset(0);
    }
    moveTo(2, 80);
    step_->schedule(0.08, [this] {
        moveTo(-1.5, 80);
        step_->schedule(0.08, [this] {
            // The trigger turns false as the last leg begins, so a new shake can be asked for
            // during the way back.
            moveTo(0, 100);
            writeTrigger(false);
        });
    });
}

}  // namespace tavlo
