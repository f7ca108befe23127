/*
 * Moves one number from the value shown now to a new target, along a curve or on a spring, with a
 * single reusable animation object. A caller describes the move as a Motion and hands it to
 * moveTo, which starts the animation at the value on screen, so an interrupted move goes on
 * without a jump. target_ is set as the move starts, and value() reads the animation only while it
 * runs, falling back to target_ otherwise.
 */
#include "kit/Tween.h"

#include "kit/Easing.h"
#include "kit/SpringAnimation.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

int milliseconds(double seconds)
{
    // At least 1 ms, so that the animation has a length: 0.2 s gives 200, while 0.0002 s rounds to
    // 0 and is raised to 1.
    return std::max(1, int(std::lround(seconds * 1000)));
}

// A timing curve that starts after a pause: linear progress over the whole
// span, held at 0 through the pause.
class CurveAnimation final : public QVariantAnimation {
public:
    void setMotion(const Motion& motion)
    {
        delay_ = std::max(0.0, motion.delay);
        curve_ = motion.curve;
        setDuration(milliseconds(delay_ + motion.duration));
        setEasingCurve(QEasingCurve::Linear);
    }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override
    {
        // Lands exactly on the end value, even when the curve has no duration and `moving` is 0.
        if (progress >= 1)
            return to;
        const double total = duration() / 1000.0;
        const double moving = total - delay_;
        // With a delay of 0.1 s and a curve of 0.2 s, progress 0.5 is 0.15 s into the span and
        // 0.05 s into the curve, so the curve is asked for 0.05 / 0.2 = 0.25.
        const double elapsed = progress * total - delay_;
        const double p = elapsed <= 0 || moving <= 0 ? 0 : curve_.valueForProgress(std::min(1.0, elapsed / moving));
        return QVariantAnimation::interpolated(from, to, p);
    }

private:
    double delay_ = 0;
    QEasingCurve curve_;
};

}  // namespace

Motion Motion::onCurve(const QEasingCurve& curve, double seconds)
{
    Motion m;
    m.kind = Kind::curve;
    m.duration = seconds;
    m.curve = curve;
    return m;
}

Motion Motion::easeOut(double seconds)
{
    return onCurve(easeOutCurve(), seconds);
}

Motion Motion::easeIn(double seconds)
{
    return onCurve(easeInCurve(), seconds);
}

Motion Motion::onSpring(Spring spring)
{
    Motion m;
    m.kind = Kind::spring;
    m.spring = spring;
    return m;
}

Motion Motion::after(double seconds) const
{
    Motion m = *this;
    // Replaces a delay set before; it does not add to it.
    m.delay = seconds;
    return m;
}

void Tween::Deleter::operator()(QVariantAnimation* animation) const
{
    // A move may be replaced from inside its own frame callback.
    animation->stop();
    animation->deleteLater();
}

Tween::Tween(double value) : target_(value) {}

Tween::~Tween()
{
    // Not inside a callback here: delete at once rather than leave it to an
    // event loop that may be gone.
    if (animation_) {
        animation_->stop();
        // release() bypasses the Deleter, whose deleteLater() needs an event loop.
        delete animation_.release();
    }
}

double Tween::value() const
{
    if (animation_ && animation_->state() == QAbstractAnimation::Running)
        return animation_->currentValue().toDouble();
    return target_;
}

bool Tween::isAnimating() const
{
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void Tween::moveTo(double target, const Motion& motion, std::function<void()> onFrame)
{
    if (target == target_)
        return;
    if (motion.kind == Motion::Kind::immediate) {
        jumpTo(target);
        return;
    }
    // Read before the stop below: once the animation is stopped, value() gives target_ and the
    // shown value is lost.
    const double from = value();
    const auto sameSpring = [&] {
        const Spring& spring = static_cast<SpringAnimation*>(animation_.get())->spring();
        return spring.response == motion.spring.response && spring.dampingFraction == motion.spring.dampingFraction;
    };
    // The kind is compared first, because sameSpring casts to SpringAnimation. A spring is given
    // at construction, so another one needs a new object; a curve is set again for each move.
    if (!animation_ || animationKind_ != motion.kind || (motion.kind == Motion::Kind::spring && !sameSpring())) {
        animation_.reset(motion.kind == Motion::Kind::spring
                             ? static_cast<QVariantAnimation*>(new SpringAnimation(motion.spring))
                             : new CurveAnimation());
        animationKind_ = motion.kind;
    }
    QVariantAnimation* animation = animation_.get();
    animation->stop();
    // Drops the previous move's onFrame, which would otherwise run along with the new one.
    QObject::disconnect(animation, nullptr, nullptr, nullptr);
    if (motion.kind == Motion::Kind::curve)
        static_cast<CurveAnimation*>(animation)->setMotion(motion);
    target_ = target;
    animation->setStartValue(from);
    animation->setEndValue(target);
    if (onFrame) {
        QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [onFrame] { onFrame(); });
        // By the time finished arrives the animation has stopped, so this last call sees value()
        // equal to the target and isAnimating() false.
        QObject::connect(animation, &QAbstractAnimation::finished, animation, onFrame);
    }
    animation->start();
}

void Tween::jumpTo(double value)
{
    if (animation_)
        animation_->stop();
    target_ = value;
}

}  // namespace tavlo
