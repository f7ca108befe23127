/*
 * Checks the slider in two layers: first the arithmetic of SliderMath on plain numbers, then a
 * PopoverSlider driven by mouse, key and accessibility actions. Pointer positions become values
 * through the width left once the knob is taken off, and adjustments move a value by a step and
 * hold it to the range.
 */
#include "kit/PopoverSlider.h"
#include "KitTestSupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

TEST(PopoverSlider, DragArithmetic)
{
    // W = 115, knob 15: usable 100, the pointer's x = knob/2 + t × usable.
    const double W = 115, knob = 15;
    // With these sizes at(0.37) = 7.5 + 37 = 44.5, the pointer x that stands for 37 % of the way.
    const auto at = [&](double t) { return knob / 2 + t * 100; };
    const std::optional<double> none;
    struct Case {
        const char* what;
        double x;
        double lower, upper;
        std::optional<double> step;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Snapping rounds to the nearest multiple of the step: 0.37 / 0.25 = 1.48 gives 1, so 0.25.
    // Multiples start at zero: 0.3 + 0.5 = 0.8 is 3.2 steps, so 0.75, where counting from 0.3
    // would leave 0.8. The bound comes last: 0.891 is 3.56 steps, snaps to 1.0 and is held at 0.9.
    for (const Case& c : {
             Case{"37 % with step 0.25", at(0.37), 0, 1, 0.25, 0.25},
             Case{"37 % without a step", at(0.37), 0, 1, none, 0.37},
             Case{"past the left end", -40, 0, 1, none, 0},
             Case{"past the right end", 400, 0, 1, none, 1},
             Case{"within knob/2 of the left end", 3, 0, 1, none, 0},
             Case{"within knob/2 of the right end", W - 3, 0, 1, none, 1},
             Case{"an empty range writes the lower bound", at(0.6), 5, 5, none, 5},
             Case{"an inverted range writes the lower bound", at(0.6), 5, 2, none, 5},
             Case{"multiples count from zero, not the lower bound", at(0.5), 0.3, 1.3, 0.25, 0.75},
             Case{"snapping past the bound is held", at(0.99), 0, 0.9, 0.25, 0.9},
             Case{"step 0 is no step", at(0.37), 0, 1, 0.0, 0.37},
             Case{"a negative step is no step", at(0.37), 0, 1, -0.25, 0.37},
             Case{"a NaN step is no step", at(0.37), 0, 1, nan, 0.37},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(SliderMath::valueAt(c.x, W, knob, c.lower, c.upper, c.step), c.expected, 1e-9);
    }
    // A control narrower than its knob has no usable width.
    EXPECT_EQ(SliderMath::usable(10, 15), 0);
    // 10 − 15 is negative, so the usable width is held at 0 and the lower bound 2 comes back.
    EXPECT_EQ(SliderMath::valueAt(8, 10, 15, 2, 4, none), 2);
}

TEST(PopoverSlider, FractionPercentAndAdjustments)
{
    EXPECT_EQ(SliderMath::fraction(0.4, 0, 1), 0.4);
    EXPECT_EQ(SliderMath::fraction(-1, 0, 1), 0);
    EXPECT_EQ(SliderMath::fraction(3, 0, 1), 1);
    // An empty range has no length to divide by; the fraction is 0 although the value sits on both
    // bounds.
    EXPECT_EQ(SliderMath::fraction(1, 1, 1), 0);
    EXPECT_EQ(SliderMath::percent(0.4, 0, 1), 40);
    EXPECT_EQ(SliderMath::percent(0.125, 0, 1), 13);  // halves away from zero

    // Without a step, or with one of zero or less, an adjustment is 0.1 on this range of 1; 0.95 +
    // 0.1 would pass the end and stops at 1.
    EXPECT_NEAR(SliderMath::increment(0.5, 0, 1, std::nullopt), 0.6, 1e-12);
    EXPECT_EQ(SliderMath::increment(1, 0, 1, std::nullopt), 1);
    EXPECT_EQ(SliderMath::increment(0.95, 0, 1, std::nullopt), 1);
    EXPECT_EQ(SliderMath::decrement(0.05, 0, 1, std::nullopt), 0);
    EXPECT_EQ(SliderMath::increment(0.5, 0, 1, 0.25), 0.75);
    EXPECT_NEAR(SliderMath::increment(0.5, 0, 1, 0.0), 0.6, 1e-12);
    EXPECT_NEAR(SliderMath::decrement(0.5, 0, 1, -1.0), 0.4, 1e-12);
}

TEST(PopoverSlider, DragsAndAssistiveAdjustmentsWriteTheValue)
{
    test::pinKitLook();
    PopoverSlider slider(0, 1, std::nullopt, QColor(Qt::blue));
    slider.resize(115, 15);
    slider.show();
    QApplication::processEvents();
    // A click jumps; a drag follows; past the end holds the bound.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(57, 7));
    // (57 − 7.5) / 100 = 0.495, with a 15 px knob in a slider of 115.
    EXPECT_NEAR(slider.value(), 0.495, 1e-9);
    QTest::mouseMove(&slider, QPoint(300, 7));
    EXPECT_EQ(slider.value(), 1);
    // The release position counts as well: -30 lies before the start, so the value falls from 1 to
    // 0.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-30, 7));
    EXPECT_EQ(slider.value(), 0);

    slider.setValue(0.4);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Slider);
    EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("40 percent"));
    QAccessibleActionInterface* actions = a11y->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(slider.value(), 0.5, 1e-9);
    slider.setValue(1);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(slider.value(), 1);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_NEAR(slider.value(), 0.9, 1e-9);

    // An empty range: knob at the start, "0 percent", any drag writes the
    // lower bound.
    PopoverSlider empty(2, 2, std::nullopt, QColor(Qt::blue));
    empty.resize(115, 15);
    empty.setValue(2);
    EXPECT_EQ(empty.knobOffset(), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&empty)->text(QAccessible::Value), QStringLiteral("0 percent"));
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(100, 7));
    EXPECT_EQ(empty.value(), 2);
}
