/*
 * Checks the on-screen keyboard at three levels: the plain description of keys and hints, the
 * widget that scales it, and the container that shows and hides it. The first tests compute
 * placement, hint sets and announcement text without a shown widget. The later ones show real
 * widgets, so results that arrive a pass late need processEvents() before they can be read. The
 * model, clock, preferences and glyph cache come from the shared fixture, and changing the model
 * or preferences is what drives the views.
 */
#include "keyboard/views/KeyboardView.h"
#include "KeyboardViewsFixture.h"
#include "appmodel/AppViewModel.h"
#include "keyboard/views/KeyboardContainerView.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

enum : quint16 {
    kKeyA = 0,
    kKeySpace = 49,
    kKeyGrave = 50,
    kKeyRightShift = 60,
    kKeyUp = 126,
    kKeyDown = 125,
    kKeyLeft = 123
};

// The plate is 813 by 288: 781 points of keys plus 16 on each side, and five rows of 48 with four
// gaps of 4 (256) plus the same margins.
TEST(KeyboardView, GeometryOfBothShapes)
{
    const KeyboardGeometry ansi = KeyboardView::geometry(builtInKeyboard(PhysicalLayout::ansi));
    EXPECT_FALSE(ansi.isoReturnTopLeft);
    EXPECT_EQ(ansi.keys.size(), 65);
    // Rows 4 apart from a 16-point margin; every key within the plate's
    // margin, the last row ending 16 above the bottom of 288.
    for (const PlacedKey& placed : ansi.keys) {
        SCOPED_TRACE(placed.key.id.toStdString());
        EXPECT_GE(placed.rect.left(), 16);
        // The 1e-9 absorbs floating-point rounding in the summed key widths; the right limit
        // itself is 813 - 16 = 797.
        EXPECT_LE(placed.rect.right(), 813 - 16 + 1e-9);
        EXPECT_EQ(placed.rect.bottom() <= 272, true);
    }
    EXPECT_EQ(placedKey(ansi, kKeyGrave).rect, QRectF(16, 16, 50, 48));
    // The row pitch is 52 (48 of key and 4 of gap), so the fifth row starts at 16 + 208 = 224 and
    // ends at 272.
    EXPECT_EQ(placedKey(ansi, kKeySpace).rect.top(), 16 + 4 * 52);
    EXPECT_FALSE(placedKey(ansi, 36).key.isHidden);

    const KeyboardGeometry iso = KeyboardView::geometry(builtInKeyboard(PhysicalLayout::iso));
    // Must stop the test on failure, because the value is dereferenced from here on.
    ASSERT_TRUE(iso.isoReturnTopLeft);
    // Right-aligned with the plate's margin: x is 16 + 781 - 50 = 747, and y = 68 is the top of
    // the second row (16 + 52).
    EXPECT_EQ(*iso.isoReturnTopLeft, QPointF(16 + 781 - 50, 68));
    // The tall key covers the two hidden places of its rows.
    const QRectF tall(*iso.isoReturnTopLeft, QSizeF(50, 100));
    // The count keeps the loop honest: with no hidden key at all, the checks inside it would never
    // run and the test would still pass.
    int hidden = 0;
    for (const PlacedKey& placed : iso.keys) {
        if (!placed.key.isHidden)
            continue;
        ++hidden;
        EXPECT_EQ(placed.key.keyCode, 36);
        EXPECT_TRUE(tall.contains(placed.rect)) << placed.key.id.toStdString();
    }
    EXPECT_EQ(hidden, 2);
}

// Up and down split one 48-point row: 23 + 2 + 23. With the row at 224, up covers 224 to 247 and
// down 249 to 272, level with the bottom of the full keys. Left and right stand 54 points (50 of
// key, 4 of gap) to either side in the lower half.
TEST(KeyboardView, ArrowsShareAColumnAndSitAtTheBottom)
{
    const KeyboardGeometry geometry = KeyboardView::geometry(builtInKeyboard(PhysicalLayout::ansi));
    const double rowTop = 16 + 4 * 52;
    const QRectF up = placedKey(geometry, kKeyUp).rect;
    const QRectF down = placedKey(geometry, kKeyDown).rect;
    EXPECT_EQ(up, QRectF(up.left(), rowTop, 50, 23));
    EXPECT_EQ(down, QRectF(up.left(), rowTop + 25, 50, 23));
    EXPECT_EQ(placedKey(geometry, kKeyLeft).rect, QRectF(up.left() - 54, rowTop + 25, 50, 23));
    EXPECT_EQ(placedKey(geometry, 124).rect, QRectF(up.left() + 54, rowTop + 25, 50, 23));
}

TEST(KeyboardView, KeyHintsOffLeaveOnlyPressedKeysAndFlashes)
{
    KeyboardViewsFixture f;
    f.useShape(PhysicalLayout::iso);
    f.model.setLayout(f.model.layout());
    // "A": the character's own key behind the right Shift.
    f.highlight(QStringLiteral("A"));
    f.model.keyDown(kKeyRightShift);
    f.model.flashError(kKeySpace);
    // A short step on the manual clock, after which the error flash must still be on: errorKeyCode
    // is checked further down.
    f.scheduler.advance(0.1);
    f.model.recordKeystroke();

    // Both views are built from the same model state, so what differs between them comes from the
    // second argument alone.
    const KeyboardView on(f.model, true);
    EXPECT_EQ(on.rowSets().nextKeyCodes, f.model.nextKeyCodes());
    EXPECT_EQ(on.rowSets().secondaryNextKeyCodes, KeyCodeSet{kKeyA});
    EXPECT_EQ(on.rowSets().hintDimFactor, f.model.hintDimFactor());
    EXPECT_TRUE(on.cap(placedKey(KeyboardView::geometry(f.model.layout()), kKeyA).key).flags().isSecondaryNext);

    const KeyboardView off(f.model, false);
    const KeyRowSets& sets = off.rowSets();
    // Every set that carries a hint has to be empty; the pressed key and the error are checked
    // separately because they must survive.
    for (const KeyCodeSet* set : {&sets.nextKeyCodes, &sets.secondaryNextKeyCodes, &sets.deadKeyNextCodes,
                                  &sets.activeNextKeyCodes, &sets.dimmedNextKeyCodes, &sets.spentStepCodes})
        EXPECT_TRUE(set->isEmpty());
    EXPECT_EQ(sets.hintDimFactor, 1.0);
    EXPECT_EQ(sets.pressedKeyCodes, KeyCodeSet{kKeyRightShift});
    EXPECT_EQ(sets.errorKeyCode, kKeySpace);
    const KeyCapFlags space = off.cap(placedKey(KeyboardView::geometry(f.model.layout()), kKeySpace).key).flags();
    EXPECT_TRUE(space.isError);
    EXPECT_EQ(space.hintDimFactor, 1.0);
    EXPECT_FALSE(off.isoReturnFlags().isNext);

    // The hands: no dimming with key hints off; finger hints alone decide
    // whether they show.
    AccessibilityPrefs prefs;
    // The neutral value differs by consumer: with key hints off the caps get a factor of 1.0,
    // while the hands get 0.
    EXPECT_EQ(off.overlayInputs(true, prefs).hintDimFactor, 0);
    EXPECT_FALSE(on.overlayInputs(false, prefs).isShown);
    // The fingers are still filled in when the hands are hidden, so isShown is what a reader of
    // these inputs has to obey.
    EXPECT_EQ(on.overlayInputs(false, prefs).highlightedFingers, f.model.displayedFingers());
}

// The secondary set decides which key of a chord is spoken. For A with the right Shift, next holds
// both keys and secondary only A, so the text names "a" and not Shift; with a single key,
// secondary is empty and the key in next is named.
TEST(KeyboardView, Announcements)
{
    const KeyboardLayoutDefinition& layout = KeyboardLayoutDefinition::builtInDefault();
    struct Case {
        const char* name;
        KeyCodeSet next;
        KeyCodeSet secondary;
        bool screenReader;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"a chord names the character's own key and its finger",
         {kKeyA, kKeyRightShift},
         {kKeyA},
         true,
         QStringLiteral("Next: a, Left Pinky")},
        {"a single key", {kKeyGrave}, {}, true, QStringLiteral("Next: `, Left Pinky")},
        {"an empty label says nothing", {kKeySpace}, {}, true, std::nullopt},
        {"without a screen reader nothing", {kKeyA}, {}, false, std::nullopt},
        {"an empty set nothing", {}, {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyboardView::announcement(c.next, c.secondary, layout, c.screenReader), c.text);
    }
}

// Protected inheritance keeps the model, preferences and helpers within reach of the test bodies,
// which gtest builds as subclasses. Each test gets a fresh set, and views made as locals are
// destroyed before the members they point to.
class ScaledKeyboardTest : public ::testing::Test, protected KeyboardViewsFixture {};

TEST_F(ScaledKeyboardTest, AnnouncesChangesOfTheNextKeyOnly)
{
    prefs.setScreenReaderActive(true);
    // Highlighted before the view exists, so this is the starting state: showing the view must not
    // announce it.
    highlight(QStringLiteral("a"));
    ScaledKeyboardView view(&model, services());
    QSignalSpy announced(&view, &ScaledKeyboardView::announced);
    view.show();
    EXPECT_EQ(announced.count(), 0);
    // Which keys the hints show does not matter.
    view.setShowKeyboardHints(false);
    // Going from "a" to "A" adds the right Shift to the next keys. That counts as a change, though
    // the text still names the character's own key.
    highlight(QStringLiteral("A"));
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(view.announcement(), QStringLiteral("Next: a, Left Pinky"));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("On-screen keyboard"));
    EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("Next: a, Left Pinky"));
    // The keyboard is one accessible element with a fixed name; the changing text travels in its
    // description, and the keys are not exposed as children.
    EXPECT_EQ(element->childCount(), 0);
}

TEST_F(ScaledKeyboardTest, ScaleStepsAndTheHeightAPassLater)
{
    struct Case {
        int width;
        double scale;
        double height;
    };
    // Widths lie on both sides of each step: 1.2 starts at 1220 and 1.5 at 1640. Heights are 288
    // times the scale, so 1.2 gives 345.6 and 1.5 gives 432.
    const Case cases[] = {{1219, 1.0, 288}, {1220, 1.2, 345.6}, {1639, 1.2, 345.6}, {1640, 1.5, 432}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ScaledKeyboardView view(&model, services());
        view.resize(c.width, 288);
        view.show();
        EXPECT_EQ(view.scale(), c.scale);
        // The scale is right as soon as the view is shown, but the height stays at 288 until the
        // event loop has run once.
        EXPECT_EQ(view.computedHeight(), 288);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(view.computedHeight(), c.height);
        // Widget heights are whole numbers, so 345.6 is rounded up to 346 to leave no part of it
        // out.
        EXPECT_EQ(view.height(), int(std::ceil(c.height)));
        // Half of the growth in height falls outside the frame: 144 * 0.2 = 28.8 at scale 1.2 and
        // 144 * 0.5 = 72 at 1.5.
        EXPECT_DOUBLE_EQ(view.overflow(), 144 * (c.scale - 1));
    }
}

TEST_F(ScaledKeyboardTest, ReduceMotionReachesTheModel)
{
    prefs.setReduceMotion(true);
    ScaledKeyboardView view(&model, services());
    // The preference was set before the view was made, yet the model learns of it only when the
    // view is shown; after that, changes pass through at once.
    EXPECT_FALSE(model.prefersReducedMotion());
    view.show();
    EXPECT_TRUE(model.prefersReducedMotion());
    prefs.setReduceMotion(false);
    EXPECT_FALSE(model.prefersReducedMotion());
}

// The container's settings, a keyboard in a top-level container at a width.
class ContainerTest : public ::testing::Test, protected KeyboardViewsFixture {
protected:
    // Keeps transitions out of the tests by default; a test that wants to step through one turns
    // the preference off itself.
    ContainerTest() { prefs.setReduceMotion(true); }

    // In a window of `width`, kept as high as it asks, as the main window
    // does.
    KeyboardContainerView& make(int width)
    {
        // The window is the parent and deletes the container. The two callbacks write key events
        // into calls as "down 49" or "up 49", so a test can compare both their order and their
        // codes.
        container = new KeyboardContainerView(
            &settings, &model, [this](quint16 code) { calls << QStringLiteral("down %1").arg(code); },
            [this](quint16 code) { calls << QStringLiteral("up %1").arg(code); }, services(), &window);
        const auto fit = [this, width] { container->setGeometry(0, 0, width, container->preferredHeight()); };
        // The height settles only after a later pass, so the container has to be refitted whenever
        // it changes. Naming the container as context ends the connection together with it.
        QObject::connect(container, &KeyboardContainerView::heightsChanged, container, fit);
        window.resize(width, 600);
        fit();
        window.show();
        QCoreApplication::processEvents();
        return *container;
    }

    UserDefaults defaults;
    AppViewModel settings{defaults};
    // Declared after settings on purpose to be kept so: members are destroyed in reverse order,
    // and the window deletes the container while the settings it was given still exist.
    QWidget window;
    KeyboardContainerView* container = nullptr;
    QStringList calls;
};

using ScaledKeyboard = ContainerTest;

TEST_F(ScaledKeyboard, TheBandBelowTheFrameIsDrawnAndAnswers)
{
    KeyboardContainerView& c = make(1640);
    ScaledKeyboardView* view = c.keyboard();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->height(), 432);
    // The keyboard's own 432 plus the overflow at scale 1.5, which is 144 * 0.5 = 72.
    EXPECT_EQ(c.preferredHeight(), 432 + 72);
    // The space bar's middle lies below the keyboard's own frame.
    const QRectF space = placedKey(view->keyboardGeometry(), kKeySpace).rect;
    // Between the resting thumbs, which lie over the rest of the bar.
    const QPointF centre = view->designTransform().map(QPointF(space.left() + space.width() * 0.7, space.center().y()));
    // Without this the rest would prove nothing, since a point inside the frame is drawn and
    // answered in any case.
    ASSERT_GT(centre.y(), view->height());
    const QImage shot = c.grab().toImage();
    ASSERT_GT(shot.height(), centre.y());
    EXPECT_EQ(shot.pixelColor(centre.toPoint()), ThemeManager::shared().effectiveThemeId().colors().keyBackground);
    // The click goes to the container, as the point lies outside the keyboard widget's rectangle;
    // the container must still turn it into the key.
    QTest::mousePress(&c, Qt::LeftButton, {}, centre.toPoint());
    QTest::mouseRelease(&c, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(calls, (QStringList{"down 49", "up 49"}));
}

TEST_F(ScaledKeyboard, ContainerFollowsShowKeyboard)
{
    // Set before the container is made, so that it starts with no keyboard. The width of 1400
    // falls in the 1.2 range, hence 345.6 below.
    settings.setShowKeyboard(false);
    KeyboardContainerView& c = make(1400);
    EXPECT_EQ(c.keyboard(), nullptr);
    EXPECT_EQ(c.reservedHeight(), 0);
    EXPECT_FALSE(c.isVisible());

    // In with a transition from the bottom edge, at 288 until measured.
    prefs.setReduceMotion(false);
    settings.setShowKeyboard(true);
    ASSERT_NE(c.keyboard(), nullptr);
    EXPECT_EQ(c.keyboard()->computedHeight(), 288);
    EXPECT_TRUE(c.isVisible());
    // Progress runs from 1 (fully out) to 0 (in place).
    EXPECT_EQ(c.transitionProgress(), 1);
    EXPECT_GT(c.keyboard()->y(), 0);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(c.keyboard()->computedHeight(), 345.6);
    // Longer than the move: stepTo() limits the time to the total duration, so this lands exactly
    // on the end.
    stepTo(c.transition(), 100'000);
    EXPECT_EQ(c.transitionProgress(), 0);
    EXPECT_EQ(c.keyboard()->y(), 0);

    // Out: the space is given up at once, the keyboard leaves, then goes.
    settings.setShowKeyboard(false);
    // The two heights part here: reservedHeight() drops to 0 at once, while preferredHeight()
    // stays above 0 until the move ends, so the leaving keyboard still has room to be drawn.
    EXPECT_EQ(c.reservedHeight(), 0);
    EXPECT_GT(c.preferredHeight(), 0);
    ASSERT_NE(c.keyboard(), nullptr);
    stepTo(c.transition(), 100'000);
    EXPECT_EQ(c.keyboard(), nullptr);
    EXPECT_EQ(c.preferredHeight(), 0);
    EXPECT_FALSE(c.isVisible());

    // With Reduce Motion the way back is immediate, and a new keyboard
    // starts at 288.
    prefs.setReduceMotion(true);
    settings.setShowKeyboard(true);
    settings.setShowKeyboard(false);
    EXPECT_EQ(c.keyboard(), nullptr);
    settings.setShowKeyboard(true);
    ASSERT_NE(c.keyboard(), nullptr);
    EXPECT_EQ(c.keyboard()->computedHeight(), 288);
    EXPECT_EQ(c.transitionProgress(), 0);
    EXPECT_EQ(c.keyboard()->y(), 0);
}

}  // namespace
