/*
 * Checks a spring curve that runs from 0 to 1 over time, and the Qt animation that plays it
 * between two values. The curve takes seconds and the animation milliseconds; settlingDuration()
 * links them, as it fixes how long the animation lasts.
 */
#include "kit/Spring.h"
#include "kit/SpringAnimation.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace tavlo;

TEST(Spring, StartsAtRestOvershootsAndSettles)
{
    const Spring spring{0.4, 0.8};
    EXPECT_DOUBLE_EQ(spring.value(0), 0);
    // At rest at the start: no jump in the first millisecond.
    EXPECT_LT(spring.value(0.001), 0.001);
    // The one overshoot of a damped swing: e^(−ζπ ÷ √(1 − ζ²)) past 1 at
    // half the damped period.
    const double damped = 2 * std::numbers::pi / 0.4 * std::sqrt(1 - 0.8 * 0.8);
    // For 0.4 and 0.8 the peak falls at 1/3 s and reaches about 1.015.
    const double peak = std::numbers::pi / damped;
    EXPECT_NEAR(spring.value(peak), 1 + std::exp(-0.8 * std::numbers::pi / 0.6), 1e-12);
    EXPECT_GT(spring.value(peak), spring.value(peak - 0.01));
    EXPECT_GT(spring.value(peak), spring.value(peak + 0.01));

    // Settled: below the threshold from then on, not just before.
    const double settled = spring.settlingDuration();
    EXPECT_GT(settled, 0.3);
    EXPECT_LT(settled, 1.0);
    for (double t = settled; t < 5; t += 0.0005)
        ASSERT_LT(std::abs(1 - spring.value(t)), Spring::kRestThreshold) << t;
    // The 50 ms before the settling time must still hold movement, so a needlessly long duration
    // fails too.
    bool movingBefore = false;
    for (double t = settled - 0.05; t < settled; t += 0.0005)
        movingBefore = movingBefore || std::abs(1 - spring.value(t)) >= Spring::kRestThreshold;
    EXPECT_TRUE(movingBefore);
}

TEST(Spring, CriticalAndOverDampedCreepIn)
{
    // From a damping of 1 upwards the curve must never fall back or pass 1.
    for (double damping : {1.0, 1.5}) {
        const Spring spring{0.4, damping};
        double last = 0;
        for (double t = 0.01; t < 3; t += 0.01) {
            const double v = spring.value(t);
            ASSERT_GE(v, last) << damping << " at " << t;
            ASSERT_LE(v, 1.0);
            last = v;
        }
        EXPECT_NEAR(spring.value(spring.settlingDuration()), 1, Spring::kRestThreshold);
    }
    // A spring that cannot move is already there.
    EXPECT_EQ(Spring({0, 0.8}).settlingDuration(), 0);
    EXPECT_EQ(Spring({0.4, 0}).value(0.1), 1);
}

TEST(Spring, AnimationFollowsTheSpring)
{
    const Spring spring{0.4, 0.8};
    SpringAnimation animation(spring);
    EXPECT_EQ(animation.duration(), static_cast<int>(std::ceil(spring.settlingDuration() * 1000)));
    animation.setStartValue(10.0);
    animation.setEndValue(20.0);
    // 333 ms is close to the peak, so the value there is about 20.15: the animation must not clamp
    // to its end value.
    for (int ms : {0, 50, 167, 333, 400}) {
        animation.setCurrentTime(ms);
        EXPECT_NEAR(animation.currentValue().toDouble(), 10 + 10 * spring.value(ms / 1000.0), 1e-9) << ms;
    }
    animation.setCurrentTime(animation.duration());
    // The curve is merely within the threshold at this time, so the animation has to land on the
    // exact end value itself.
    EXPECT_EQ(animation.currentValue().toDouble(), 20.0);
}
