/*
 * Checks what a key cap shows and how it answers the mouse. The first tests build cap and Return
 * views straight from a flags struct and read back the computed legend, opacity, outline or path,
 * without showing a keyboard. The widget tests share one shown keyboard view: mouse events go
 * through it to two callbacks that write to a string list, and an error flash goes from the model
 * to the cap's animation. The animation and the model's scheduler are stepped separately, so a
 * faded flash does not mean that the key's mark is gone.
 */
#include "KeyboardViewsFixture.h"
#include "keyboard/views/ISOReturnKeyView.h"
#include "keyboard/views/ISOReturnShape.h"
#include "keyboard/views/KeyCapView.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Hands out a reference into the built-in layout, so the result stays usable only as long as that
// layout keeps its key list in place. The scan stops at the first key with the code.
const KeyDefinition& keyOf(quint16 keyCode)
{
    for (const KeyDefinition& key : KeyboardLayoutDefinition::builtInDefault().allKeys()) {
        if (key.keyCode == keyCode)
            return key;
    }
    // An unknown code gives a default key instead of a failure. It is static because a reference
    // to a local would dangle, so a mistyped code in a case table shows up as a wrong legend.
    static const KeyDefinition none;
    return none;
}

// Pairs the key with the label the built-in layout gives the same code. Flags are taken by value,
// so a test can go on changing its own struct after building a cap.
KeyCapView capOf(quint16 keyCode, KeyCapFlags flags = {})
{
    return KeyCapView(keyOf(keyCode), KeyboardLayoutDefinition::builtInDefault().label(keyCode), flags);
}

TEST(KeyCap, LegendRules)
{
    using Kind = KeycapLegend::Kind;
    KeyCapFlags next;
    next.isNext = true;
    // The glyph is set in both flag sets, which leaves isNext as the single difference between
    // them. The notNext case therefore proves that a glyph alone does not change the legend.
    next.secondaryHintGlyph = QStringLiteral("å");
    KeyCapFlags notNext = next;
    notNext.isNext = false;
    struct Case {
        const char* name;
        quint16 keyCode;
        KeyCapFlags flags;
        KeycapLegend legend;
    };
    // The legend's fields are kind, main text, second text and alignment. For code 0 the capital
    // is the main text and the second stays empty, whereas code 18 puts \"1\" in the main text and
    // \"!\" in the second. The last case combines a modifier with a hint glyph: the word \"alt\"
    // remains, but the kind becomes optionGlyph.
    const Case cases[] = {
        {"a letter shows its capital once", 0, {}, {Kind::character, "A", {}, Qt::AlignHCenter}},
        {"a digit shows its shifted sign above", 18, {}, {Kind::character, "1", "!", Qt::AlignHCenter}},
        {"the space bar has no legend", 49, {}, {}},
        {"the grave key: two lines", 50, {}, {Kind::character, "`", "~", Qt::AlignHCenter}},
        // A PC modifier is a word alone, towards the keyboard's outer edge.
        {"left Ctrl", 55, {}, {Kind::word, "ctrl", {}, Qt::AlignLeft}},
        {"right Ctrl", 54, {}, {Kind::word, "ctrl", {}, Qt::AlignRight}},
        {"left Alt, a thumb key of the left hand", 58, {}, {Kind::word, "alt", {}, Qt::AlignLeft}},
        {"right Alt, a thumb key of the right hand", 61, {}, {Kind::word, "alt", {}, Qt::AlignRight}},
        {"left Super", 59, {}, {Kind::word, "super", {}, Qt::AlignLeft}},
        {"Menu", 110, {}, {Kind::word, "menu", {}, Qt::AlignRight}},
        {"backspace: a word towards the outer edge", 51, {}, {Kind::word, "backspace", {}, Qt::AlignRight}},
        {"an arrow, never a word", 123, {}, {Kind::arrow, "\u25C0", {}, Qt::AlignHCenter}},
        {"the Option glyph while next", 0, next, {Kind::optionGlyph, "A", "å", Qt::AlignLeft}},
        {"no Option glyph while not next", 0, notNext, {Kind::character, "A", {}, Qt::AlignHCenter}},
        {"the first rule wins over a modifier", 58, next, {Kind::optionGlyph, "alt", "å", Qt::AlignLeft}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(capOf(c.keyCode, c.flags).legend(), c.legend);
    }
}

TEST(KeyCap, LegendOfLabelsOutsideTheLayout)
{
    using Kind = KeycapLegend::Kind;
    // Any primary key would do here. The label is handed in beside it, so these cases can use
    // texts that the built-in layout does not have on this key.
    const KeyDefinition& a = keyOf(0);
    struct Case {
        const char* name;
        KeyLabel label;
        KeycapLegend legend;
    };
    // One line with the capital needs a single letter whose upper case is also a single letter.
    // \"ü\" becomes \"Ü\", \"ß\" would become \"SS\" and so keeps its own form with \"?\" as
    // second text, and \"ab\" is shown unchanged although its shifted text is \"AB\".
    const Case cases[] = {
        {"ß upper-cases to two letters, so its shifted sign shows",
         {"ß", "?", {}, {}},
         {Kind::character, "ß", "?", Qt::AlignHCenter}},
        {"no shifted label: one line", {"ü", {}, {}, {}}, {Kind::character, "Ü", {}, Qt::AlignHCenter}},
        {"a primary key never shows a word", {"ab", "AB", {}, {}}, {Kind::character, "ab", {}, Qt::AlignHCenter}},
        {"an empty label shows nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCapView(a, c.label, {}).legend(), c.legend);
    }
}

TEST(KeyCap, HintStrengths)
{
    struct Case {
        const char* name;
        bool anyKeyPressed, isActiveStep, isDimmedNext;
        double dim;
        double fill;
    };
    // The strengths build on 0.7 for a plain next key. Full dimming multiplies by 0.4, giving
    // 0.28, and a later step multiplies by 0.55, giving 0.385. Both together would give 0.154,
    // which is why the third case ends at the floor of 0.35. That floor does not apply to the
    // plain next key, whose 0.28 lies below it.
    const Case cases[] = {
        {"plain next key", false, false, false, 0, 0.7},
        {"plain next key, fully dimmed", false, false, false, 1, 0.28},
        {"a later step while a key is held, fully dimmed: the floor", true, false, true, 1, 0.35},
        {"a key held, this not the step", true, false, false, 0, 0.45},
        {"a key held, this the active step", true, true, false, 0, 0.7},
        {"a later step, nothing held", false, false, true, 0, 0.385},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyCapFlags f;
        f.isNext = true;
        f.anyKeyPressed = c.anyKeyPressed;
        f.isActiveStep = c.isActiveStep;
        f.isDimmedNext = c.isDimmedNext;
        f.hintDimFactor = c.dim;
        // The expected values are products of decimal fractions that binary doubles cannot hold
        // exactly, hence a tolerance instead of equality.
        EXPECT_NEAR(capOf(0, f).hintFillOpacity(), c.fill, 1e-9);
    }
}

TEST(KeyCap, OutlinesAndReducedTransparency)
{
    KeyCapFlags f;
    f.isNext = true;
    // The argument changes the line width from 1 to 1.5. The second field is the dash pattern, and
    // an empty one means a solid line.
    EXPECT_EQ(capOf(0, f).outlineStyle(false), (KeyOutlineStyle{1, {}}));
    EXPECT_EQ(capOf(0, f).outlineStyle(true), (KeyOutlineStyle{1.5, {}}));
    f.isDeadKeyNext = true;
    EXPECT_EQ(capOf(0, f).outlineStyle(true), (KeyOutlineStyle{1.5, {6, 3}}));
    // The character's own key of a chord wins over the dead-key dashes.
    f.isSecondaryNext = true;
    // isDeadKeyNext is still set from the step before, so this result also shows which of the two
    // patterns has priority: {2, 3} replaces {6, 3}.
    EXPECT_EQ(capOf(0, f).outlineStyle(false), (KeyOutlineStyle{1, {2, 3}}));

    // Full dimming: the pressed fill, the flash and the outline keep their
    // strength with Reduce Transparency, the hint's fill does not.
    KeyCapFlags dimmed;
    dimmed.isNext = true;
    dimmed.isPressed = true;
    dimmed.hintDimFactor = 1;
    // This cap holds the flags as they are now. The changes made to the struct further down do not
    // reach it, which is why the later checks call capOf again.
    const KeyCapView cap = capOf(0, dimmed);
    EXPECT_NEAR(cap.pressedOpacity(false), 0.4, 1e-9);
    EXPECT_NEAR(cap.errorMultiplier(false), 0.4, 1e-9);
    EXPECT_NEAR(cap.hintOutlineOpacity(false), 0.4, 1e-9);
    EXPECT_EQ(cap.pressedOpacity(true), 1);
    EXPECT_EQ(cap.errorMultiplier(true), 1);
    EXPECT_EQ(cap.hintOutlineOpacity(true), 1);
    EXPECT_NEAR(cap.hintFillOpacity(), 0.28, 1e-9);

    // A later step's outline is halved unless transparency is reduced; a
    // spent step still held shows 0.22 of the pressed fill.
    dimmed.isDimmedNext = true;
    dimmed.isSpentStep = true;
    // Dimming is switched off so that 0.5 and 0.22 can be read on their own, without the factor
    // 0.4 from the checks above.
    dimmed.hintDimFactor = 0;
    EXPECT_NEAR(capOf(0, dimmed).hintOutlineOpacity(false), 0.5, 1e-9);
    EXPECT_EQ(capOf(0, dimmed).hintOutlineOpacity(true), 1);
    EXPECT_NEAR(capOf(0, dimmed).pressedOpacity(false), 0.22, 1e-9);
}

TEST(KeyCap, ISOReturnKeyRules)
{
    struct Case {
        const char* name;
        ISOReturnKeyFlags flags;
        double fill;
    };
    // While a key is held the fill drops from 0.7 to 0.45, unless the held key is the chord's
    // modifier, which makes Return the step to press now. Once Return itself is down, the fill is
    // back at 0.45 even with the modifier held. The floor of 0.35 belongs to the secondary role:
    // without it, full dimming goes down to 0.7 * 0.4 = 0.28.
    const Case cases[] = {
        {"nothing held", {.isNext = true}, 0.7},
        {"a key held", {.isNext = true, .anyKeyPressed = true}, 0.45},
        {"the chord's modifier held", {.isNext = true, .anyKeyPressed = true, .chordModifierHeld = true}, 0.7},
        {"itself held", {.isPressed = true, .isNext = true, .anyKeyPressed = true, .chordModifierHeld = true}, 0.45},
        {"secondary, fully dimmed: the floor", {.isNext = true, .isSecondaryNext = true, .hintDimFactor = 1}, 0.35},
        {"fully dimmed", {.isNext = true, .hintDimFactor = 1}, 0.28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ISOReturnKeyView(c.flags).hintFillOpacity(), c.fill, 1e-9);
    }
    const ISOReturnKeyView secondary({.isNext = true, .isSecondaryNext = true});
    EXPECT_EQ(secondary.outlineStyle(true), (KeyOutlineStyle{1.5, {3, 3}}));
    EXPECT_EQ(ISOReturnKeyView({.isNext = true}).outlineStyle(false), (KeyOutlineStyle{1, {}}));
}

TEST(ISOReturnShape, OutlineOfTheL)
{
    const QPainterPath outer = ISOReturnKeyView::outerShape().path(QRectF(0, 0, 50, 100));
    struct Case {
        const char* name;
        QPointF point;
        bool inside;
    };
    // In a box 50 wide and 100 high, the upper bar takes the full width down to y = 48 and the
    // lower part starts at x = 12.5. The point (12.2, 48.3) lies left of that edge and below the
    // bar, so it is inside only because the inner corner is filled by a curve, while (11, 50) is
    // beyond that curve.
    const Case cases[] = {
        {"the upper bar", {5, 24}, true},
        {"the lower part", {30, 90}, true},
        {"left of the lower part", {5, 70}, false},
        {"the rounded top-left corner", {0.5, 0.5}, false},
        {"the rounded bottom-left corner of the lower part", {13, 99}, false},
        {"the concave inner corner adds to the L", {12.2, 48.3}, true},
        {"but not past its radius", {11, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outer.contains(c.point), c.inside);
    }
    // The bar stays 48 high in any rectangle.
    const QPainterPath shorter = ISOReturnKeyView::outerShape().path(QRectF(0, 0, 50, 80));
    // The two probes sit one unit above and one below y = 48. A bar that scaled with the height
    // would end at 38.4 here and fail the first one.
    EXPECT_TRUE(shorter.contains(QPointF(5, 47)));
    EXPECT_FALSE(shorter.contains(QPointF(5, 49)));
    EXPECT_EQ(shorter.boundingRect(), QRectF(0, 0, 50, 80));
    // The inner shape, moved by (1, 1): one point inside the outer one on
    // the left, right, top and at the inner corner, one below its bottom.
    const QRectF inner = ISOReturnKeyView::innerShape().path(QRectF(1, 1, 50, 100)).boundingRect();
    // The box is 50 wide but the shape only 48, so it runs from x = 1 to 49, and from y = 1 to
    // 101.
    EXPECT_EQ(inner, QRectF(1, 1, 48, 100));
    // The two probes enclose the inner shape's lower left edge at x = 13.5, one unit right of the
    // outer edge at 12.5.
    EXPECT_TRUE(ISOReturnKeyView::innerShape().path(QRectF(1, 1, 50, 100)).contains(QPointF(13.6, 60)));
    EXPECT_FALSE(ISOReturnKeyView::innerShape().path(QRectF(1, 1, 50, 100)).contains(QPointF(13.4, 60)));
}

class KeyCapWidgetTest : public ::testing::Test, protected KeyboardViewsFixture {
protected:
    // The fixture base and both members are complete before this body runs, so the callbacks can
    // write to the list from the first event on. They record the code and do not touch the model.
    KeyCapWidgetTest()
    {
        view.setOnKeyDown([this](quint16 code) { calls << QStringLiteral("down %1").arg(code); });
        view.setOnKeyUp([this](quint16 code) { calls << QStringLiteral("up %1").arg(code); });
        view.resize(1000, 288);
        view.show();
    }

    // Turns a point given in unscaled keyboard units, relative to a key's top-left corner, into
    // view coordinates. Going through designTransform keeps the tests independent of the window
    // size chosen in the constructor. The default offset is the horizontal middle of a cap 50
    // wide.
    QPointF at(quint16 keyCode, QPointF within = {25, 24})
    {
        return view.designTransform().map(placedKey(view.keyboardGeometry(), keyCode).rect.topLeft() + within);
    }

    ScaledKeyboardView view{&model, services()};
    QStringList calls;
};

using KeyCapWidget = KeyCapWidgetTest;

TEST_F(KeyCapWidget, ErrorFlashFadesAndReduceMotionShowsNone)
{
    model.flashError(0);
    const KeyCapAnimation* a = view.capAnimation(QStringLiteral("a"));
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->error.value(), 1);
    ASSERT_TRUE(a->error.isAnimating());
    EXPECT_EQ(a->error.animation()->totalDuration(), 700);
    stepTo(a->error, 350);
    const double halfway = a->error.value();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 0.5);  // ease-out: most of the fade is done
    // A new wrong keystroke while the key is still marked does not restart.
    model.flashError(0);
    EXPECT_EQ(a->error.value(), halfway);
    stepTo(a->error, 700);
    EXPECT_EQ(a->error.value(), 0);

    // The mark is cleared after 0.7 s; with Reduce Motion no flash at all.
    scheduler.advance(KeyboardViewModel::kErrorResetDelay);
    // The mark has to be gone before this flash. A repeated flash on a marked key does not restart
    // the animation, so the value would stay 0 even with motion allowed and the check would prove
    // nothing.
    prefs.setReduceMotion(true);
    model.flashError(0);
    EXPECT_EQ(a->error.value(), 0);
    EXPECT_FALSE(a->error.isAnimating());
}

TEST_F(KeyCapWidget, PressAndReleaseReportOnceWhereverReleased)
{
    // The release happens over another key, yet \"up\" must name the key that was pressed.
    // Otherwise key 0 would stay down for the receiver.
    QTest::mousePress(&view, Qt::LeftButton, {}, at(0).toPoint());
    QTest::mouseMove(&view, at(40).toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(40).toPoint());
    EXPECT_EQ(calls, (QStringList{"down 0", "up 0"}));
    // The gap between two caps and a right click report nothing; the model
    // is left to the receiver.
    calls.clear();
    // The cap is 50 wide and the gap after it 4, so x = 52 falls in the middle of the gap.
    QTest::mouseClick(&view, Qt::LeftButton, {}, at(0, {52, 24}).toPoint());
    QTest::mouseClick(&view, Qt::RightButton, {}, at(0).toPoint());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(model.pressedKeyCodes().isEmpty());
}

TEST_F(KeyCapWidget, ISOReturnAnswersOnlyInsideItsL)
{
    // The shape has to be switched before the next line, which dereferences the optional corner of
    // the tall Return key without a check.
    useShape(PhysicalLayout::iso);
    const QPointF box = *view.keyboardGeometry().isoReturnTopLeft;
    const auto press = [&](QPointF inBox) {
        const QPoint point = view.designTransform().map(box + inBox).toPoint();
        QTest::mousePress(&view, Qt::LeftButton, {}, point);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, point);
    };
    // Both parts of the L report code 36, since they are one key to the receiver.
    press({25, 20});  // the glyph's area on top
    press({30, 80});  // the lower part
    EXPECT_EQ(calls, (QStringList{"down 36", "up 36", "down 36", "up 36"}));
    // Left of the lower part, in the gap after the backslash: nothing.
    calls.clear();
    // With the lower part starting at x = 12.5, this point is inside the key's bounding box but
    // outside its outline, so a plain rectangle test would fail here.
    press({10, 80});
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
