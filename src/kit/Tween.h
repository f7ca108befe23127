#pragma once

#include "kit/Spring.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <functional>
#include <memory>

namespace tavlo {

// How a value moves to a new target: at once, along a timing curve (after
// an optional delay), or on a spring.
struct Motion {
    enum class Kind { immediate, curve, spring };

    Kind kind = Kind::immediate;
    double delay = 0;     // seconds before a curve starts
    double duration = 0;  // seconds of a curve
    QEasingCurve curve;
    Spring spring;

    static Motion immediate() { return {}; }
    static Motion onCurve(const QEasingCurve& curve, double seconds);
    static Motion easeOut(double seconds);
    static Motion easeIn(double seconds);
    static Motion onSpring(Spring spring);
    // The same curve, starting `seconds` later.
    Motion after(double seconds) const;
};

// One animated number of a view: the target it was last given and the value
// shown now, which runs from the shown value to a new target with a Motion.
// Owns at most one animation; a new target replaces the running move. GUI
// thread.
class Tween {
public:
    explicit Tween(double value = 0);
    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // The value to draw now.
    double value() const;
    double target() const { return target_; }
    bool isAnimating() const;

    // Moves to `target`; `onFrame` runs on every step and at the end. The
    // same target again changes nothing (a running move goes on).
    void moveTo(double target, const Motion& motion, std::function<void()> onFrame = {});
    // Stops any move and shows `value` at once.
    void jumpTo(double value);

    // The animation of the latest move, if any (tests step it with
    // setCurrentTime).
    QVariantAnimation* animation() const { return animation_.get(); }

private:
    struct Deleter {
        void operator()(QVariantAnimation* animation) const;
    };

    double target_;
    Motion::Kind animationKind_ = Motion::Kind::immediate;
    std::unique_ptr<QVariantAnimation, Deleter> animation_;
};

}  // namespace tavlo
