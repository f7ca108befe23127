// The lesson selector over the real learn engine: its face, the picker it
// opens, picks with the mouse and the keys, the session fade, and every way
// the popover closes.
#include "learn/views/LessonSelector.h"
#include "LearnEngineTestSupport.h"
#include "appmodel/AppViewModel.h"
#include "kit/KitTestSupport.h"
#include "kit/LetterChipsRow.h"
#include "kit/PopoverWindow.h"
#include "kit/ShakeHost.h"
#include "kit/SolidPopoverButton.h"
#include "kit/StarRatingView.h"
#include "learn/views/FinalTestRowButton.h"
#include "learn/views/LessonPickerPanel.h"
#include "learn/views/LessonPickerParts.h"
#include "learn/views/LessonProgressCard.h"
#include "learn/views/LessonSelectorFace.h"
#include "learn/views/StageRowButton.h"
#include "model/Curriculum.h"
#include "platform/AccessibilityPrefs.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Counts the key presses that reach it.
class KeyReceiver final : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

// Aims at the centre of the widget's own rect, so the widget must already have been laid out. A
// click sent before layout could land on a point that means nothing later.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Runs the selector on a real engine and app model. Tests put the progress in place with onStages
// before they call build, so the selector is constructed over the state it should show, and only
// then open the picker. Indices count from zero: 6 is "Stage 7", and 16, one past the last stage,
// is the Final Test.
class LessonPickerSelector : public LearnEngineFixture {
protected:
    void SetUp() override
    {
        pinKitLook();
        make();
        app = std::make_unique<AppViewModel>(defaults);
        liveLog.start();
    }

    void TearDown() override
    {
        // The window is the selector's parent and deletes it, so it goes first, while the app
        // model and the engine that the selector was built from still exist. The scheduler and the
        // preferences are members of the fixture and outlive this method.
        window.reset();
        receiver.reset();
        app.reset();
        LearnEngineFixture::TearDown();
    }

    // Stages below `rated` carry 4 stars at 40 WPM and 97 %.
    void onStages(qint64 current, qint64 highest, int rated, bool finalTestOpen = false)
    {
        onTrack(current, highest, [&](LanguageLearnProgress& t) {
            for (int i = 0; i < rated; ++i) {
                t.bestStars[Curriculum::phaseId(i)] = 4;
                t.bestWpm[Curriculum::phaseId(i)] = 40;
                t.bestAccuracy[Curriculum::phaseId(i)] = 97;
            }
            // Runs after the loop, so 96 replaces the 97 written there when the numbers stage lies
            // below `rated`, as the tests that open the Final Test rely on.
            if (finalTestOpen)
                t.bestAccuracy[Curriculum::phaseId(Curriculum::numbersStage)] = 96;
        });
    }

    LessonSelector& build(bool active = false, bool withFinalTestAction = true)
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        // Stays an empty std::function unless an action is wanted. Calling an empty one throws,
        // which is what the test without an action guards against.
        std::function<void()> action;
        if (withFinalTestAction)
            action = [this] { ++finalTests; };
        selector =
            new LessonSelector(*app, *engine, active, action, window.get(), {&scheduler, &prefs, &liveLog.logger, {}});
        layout->addWidget(selector);
        window->resize(700, 60);
        window->show();
        // A second top-level window outside the picker. Keys sent to it show whether the
        // selector's key monitor takes them or lets them through.
        receiver = std::make_unique<KeyReceiver>();
        receiver->show();
        // Delivers the pending show and layout events, so that geometry checks and clicks in the
        // tests see final sizes.
        QCoreApplication::processEvents();
        return *selector;
    }

    // Gives back whatever panel the selector holds after the click, which may be null when nothing
    // opened. Tests that go on to use the panel assert on it first.
    LessonPickerPanel* open()
    {
        click(selector->face());
        QCoreApplication::processEvents();
        return selector->panel();
    }

    void key(int key)
    {
        // Keys go to the popover while there is one and to the main window otherwise. It is looked
        // up on each call because it comes and goes as the picker opens and closes.
        QWidget* target = selector->popoverButton()->popover();
        QTest::keyClick(target ? target : window.get(), static_cast<Qt::Key>(key));
    }

    std::optional<int> highlighted() const { return selector->viewState().highlightedIndex; }

    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    ManualAnimationDriver driver;
    std::unique_ptr<AppViewModel> app;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<KeyReceiver> receiver;
    // Not owned here: the window deletes it as its child. A test that deletes it early has to null
    // this pointer itself.
    LessonSelector* selector = nullptr;
    int finalTests = 0;
};

}  // namespace

TEST_F(LessonPickerSelector, AClickOpensThePickerUnderTheArrowPointOnTheCurrentRow)
{
    // Stages 0 to 4 are rated, stage 5 is open but unrated, and stage 6 is both the current and
    // the highest one. The later ones are locked.
    onStages(6, 6, 5);
    build();
    LessonSelectorFace* face = selector->face();
    EXPECT_GE(selector->width(), 380);
    EXPECT_EQ(face->geometry().right(), selector->rect().right());
    EXPECT_EQ(face->title()->text(), QStringLiteral("Stage 7"));
    EXPECT_EQ(face->groupChips()->letters(), (QStringList{"w", "y"}));

    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(selector->isOpen());
    EXPECT_TRUE(app->isPopoverOpen());
    EXPECT_TRUE(selector->hasKeyMonitor());
    // The arrow should point 43 pixels in from the face's right edge and 12 below its middle. The
    // integer division drops half a pixel on an odd height, and the checks below allow one pixel
    // either way.
    const QPoint expected = face->mapToGlobal(QPoint(face->width() - 43, face->height() / 2 + 12));
    const QPoint tip = selector->popoverButton()->popover()->arrowTip();
    EXPECT_LE(std::abs(tip.x() - expected.x()), 1);
    EXPECT_LE(std::abs(tip.y() - expected.y()), 1);
    EXPECT_EQ(panel->width(), 330);
    EXPECT_EQ(highlighted(), 6);
    // This row is both current and highlighted, and the highlight's background wins. The next test
    // shows it falling back to the current background once the highlight moves away.
    EXPECT_EQ(panel->row(6)->background(), PickerRowBackground::highlighted);
    EXPECT_EQ(panel->card()->values().stageIndex, 6);
    EXPECT_TRUE(panel->finalTestRow()->values().isLocked);
}

TEST_F(LessonPickerSelector, ArrowsReturnAndEscapeActOtherKeysPass)
{
    onStages(6, 6, 5);
    build();
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    key(Qt::Key_Down);  // the Final Test is locked: nowhere to go
    EXPECT_EQ(highlighted(), 6);
    // Two steps up take the highlight from 6 through 5 to 4. The engine's current stage does not
    // follow until Return is pressed.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(highlighted(), 4);
    EXPECT_EQ(panel->row(4)->background(), PickerRowBackground::highlighted);
    EXPECT_EQ(panel->row(6)->background(), PickerRowBackground::current);

    // Other keys, the keypad's Enter among them, reach their receiver.
    QTest::keyClick(receiver.get(), Qt::Key_A);
    // Qt has separate codes for the main Return key and the keypad's Enter. Only Key_Return picks,
    // so this one must arrive at the receiver.
    QTest::keyClick(receiver.get(), Qt::Key_Enter);
    QTest::keyClick(receiver.get(), Qt::Key_Left);
    EXPECT_EQ(receiver->keys, (QList<int>{Qt::Key_A, Qt::Key_Enter, Qt::Key_Left}));
    EXPECT_EQ(highlighted(), 4);

    // Return picks without a shake and keeps the picker open, the same rows.
    StageRowButton* row4 = panel->stageRow(4);
    key(Qt::Key_Return);
    EXPECT_EQ(engine->currentGroupIndex(), 4);
    EXPECT_TRUE(selector->isOpen());
    // The same panel and row pointers before and after the pick mean the rows were updated in
    // place. A rebuilt panel would leave the pointers held here dangling.
    EXPECT_EQ(selector->panel(), panel);
    EXPECT_EQ(panel->stageRow(4), row4);
    EXPECT_EQ(row4->stars()->shakeAmount(), 0);
    EXPECT_EQ(panel->card()->values().stageIndex, 4);
    EXPECT_EQ(selector->face()->title()->text(), QStringLiteral("Stage 5"));
    // Return on the stage that is now current does nothing.
    key(Qt::Key_Return);
    EXPECT_EQ(engine->currentGroupIndex(), 4);

    // Modifiers do not matter.
    QTest::keyClick(selector->popoverButton()->popover(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(highlighted(), 5);

    // Created while the picker is already open, so it counts the close alone and not the opening.
    QSignalSpy closes(selector->popoverButton(), &SolidPopoverButton::openChanged);
    key(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(selector->isOpen());
    EXPECT_EQ(closes.size(), 1);
    EXPECT_FALSE(app->isPopoverOpen());
    EXPECT_FALSE(selector->hasKeyMonitor());
    EXPECT_EQ(highlighted(), std::nullopt);
    // Down and Escape are keys the open picker acts on. After the close they have to reach the
    // receiver, and mid(3) skips the three keys it had recorded earlier.
    QTest::keyClick(receiver.get(), Qt::Key_Down);
    QTest::keyClick(receiver.get(), Qt::Key_Escape);
    EXPECT_EQ(receiver->keys.mid(3), (QList<int>{Qt::Key_Down, Qt::Key_Escape}));
}

TEST_F(LessonPickerSelector, AClickOnTheFaceWhileOpenClosesItOnce)
{
    onStages(2, 2, 2);
    build();
    open();
    ASSERT_TRUE(selector->isOpen());
    QSignalSpy changes(selector->popoverButton(), &SolidPopoverButton::openChanged);
    click(selector->face());
    QCoreApplication::processEvents();
    EXPECT_FALSE(selector->isOpen());
    // One change means a plain close. If the press closed the picker and the same click opened it
    // again, there would be two changes and the picker would end up open.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(app->isPopoverOpen());
}

TEST_F(LessonPickerSelector, MousePicksShakeRatedStarsJumpAndKeepThePickerOpen)
{
    onStages(6, 6, 5);
    build();
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    StageRowButton* rated = panel->stageRow(2);
    click(rated);
    EXPECT_EQ(engine->currentGroupIndex(), 2);
    // The amount rises by one for a mouse pick of a rated stage. It is not reset afterwards: the
    // later pick of stage 5 leaves it at 1, and the shared counter stays at 1 too.
    EXPECT_EQ(rated->stars()->shakeAmount(), 1);
    EXPECT_TRUE(selector->isOpen());
    EXPECT_EQ(selector->panel(), panel);
    EXPECT_EQ(panel->stageRow(2), rated);
    EXPECT_EQ(panel->card()->values().stageIndex, 2);
    EXPECT_EQ(rated->icon(), PickerRowIcon::currentDot);
    // A pick leaves the highlight where it was.
    EXPECT_EQ(highlighted(), 6);

    // An unrated stage jumps without a bounce.
    StageRowButton* unrated = panel->stageRow(5);
    click(unrated);
    EXPECT_EQ(engine->currentGroupIndex(), 5);
    EXPECT_EQ(unrated->stars()->shakeAmount(), 0);
    EXPECT_EQ(rated->stars()->shakeAmount(), 1);
    EXPECT_EQ(selector->viewState().shakeCounter, 1);

    // A locked stage shakes and changes nothing.
    click(panel->stageRow(9));
    EXPECT_EQ(engine->currentGroupIndex(), 5);
    // Stage 9 lies above the highest stage reached, 6, so the click sets off the row's shake host
    // instead of moving the engine.
    EXPECT_TRUE(panel->stageRow(9)->host()->trigger());
    // The current one takes no click while the Final Test is not offered.
    EXPECT_FALSE(panel->stageRow(5)->hasOnTap());

    // Hover moves the highlight; leaving keeps it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers at once, so the highlight can be checked without processing events first.
    QCoreApplication::sendEvent(panel->stageRow(1), &enter);
    EXPECT_EQ(highlighted(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel->stageRow(1), &leave);
    EXPECT_EQ(highlighted(), 1);
}

TEST_F(LessonPickerSelector, TheFinalTestRowStartsTheTestAndCloses)
{
    onStages(15, 15, 16, true);
    build();
    ASSERT_TRUE(engine->canTakeFinalTest());
    // Offered and not chosen away: the seal, "Graduate", no letters.
    LessonSelectorFace* face = selector->face();
    EXPECT_EQ(face->title()->text(), QStringLiteral("Graduate"));
    EXPECT_FALSE(face->dash()->isVisibleTo(face));
    EXPECT_FALSE(face->groupChips()->isVisibleTo(face));
    EXPECT_EQ(face->icon()->name(), QStringLiteral("checkmark.seal"));

    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    // Stage 15 is the current one, yet it takes a click here because the Final Test is on offer.
    // In the mouse test, where it is not, the current row has no action.
    EXPECT_TRUE(panel->stageRow(15)->hasOnTap());
    click(panel->finalTestRow());
    // Checked before events are processed: the action runs within the click itself, while the
    // close is checked only after the event loop has had a turn.
    EXPECT_EQ(finalTests, 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(selector->isOpen());
    EXPECT_FALSE(app->isPopoverOpen());

    // Return on the open Final Test does the same.
    open();
    ASSERT_TRUE(selector->isOpen());
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), 16);
    key(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(finalTests, 2);
    EXPECT_FALSE(selector->isOpen());
}

TEST_F(LessonPickerSelector, WithoutAFinalTestActionAPickOnlyCloses)
{
    onStages(15, 15, 16, true);
    build(false, false);
    open();
    key(Qt::Key_Down);
    ASSERT_EQ(highlighted(), 16);
    // The pick has no action to call and must still close the picker without throwing. The second
    // half repeats this with the mouse on a freshly opened panel.
    key(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(selector->isOpen());
    EXPECT_FALSE(app->isPopoverOpen());
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    click(panel->finalTestRow());
    QCoreApplication::processEvents();
    EXPECT_FALSE(selector->isOpen());
    EXPECT_EQ(finalTests, 0);
}

TEST_F(LessonPickerSelector, WhileGraduatingTheFinalTestIsHighlightedAndNamed)
{
    onStages(15, 15, 16, true);
    // Set before build, so the selector is constructed with the test already running. The title is
    // the same as when the test is merely offered, but now the dash and the Final Test text show
    // beside it.
    engine->setIsGraduationTestActive(true);
    build();
    LessonSelectorFace* face = selector->face();
    EXPECT_EQ(face->title()->text(), QStringLiteral("Graduate"));
    EXPECT_TRUE(face->dash()->isVisibleTo(face));
    EXPECT_TRUE(face->finalTestText()->isVisibleTo(face));
    EXPECT_FALSE(face->groupChips()->isVisibleTo(face));
    EXPECT_EQ(face->accessibleText(), QStringLiteral("Graduate. Final Test in progress"));
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    // The engine's current stage is still 15, but the running test takes over the highlight, the
    // card and the current dot.
    EXPECT_EQ(highlighted(), 16);
    EXPECT_EQ(panel->card()->values().stageIndex, 16);
    EXPECT_EQ(panel->card()->values().leftColumnLabel, QStringLiteral("LESSON"));
    EXPECT_EQ(panel->finalTestRow()->icon(), PickerRowIcon::currentDot);
    EXPECT_EQ(panel->finalTestRow()->background(), PickerRowBackground::highlighted);
}

TEST_F(LessonPickerSelector, DuringASessionClicksDoNothingAndAllButTheLettersFade)
{
    onStages(6, 6, 5);
    build();
    LessonSelectorFace* face = selector->face();
    // Remembers how much was logged before, so that mid() keeps just the lines written by the two
    // calls below. The whole list is compared, so a second flip line would fail the check.
    const qsizetype linesBefore = liveLog.lines().size();
    selector->setIsSessionActive(true);
    selector->setIsSessionActive(true);  // the toolbar repeats itself: one flip
    const QStringList lines = liveLog.lines().mid(linesBefore);
    EXPECT_EQ(
        lines.filter(QStringLiteral("flipped")),
        QStringList{QStringLiteral("[DRILL/toolbar] isSessionActive flipped \u2192 true. frozen= live= group=wy")});

    click(face);
    QCoreApplication::processEvents();
    EXPECT_FALSE(selector->isOpen());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(face)->text(QAccessible::Description),
              QStringLiteral("Lesson picker is disabled during an active session"));

    // Halfway through, at 250 ms, the fade must be under way, hence the wide range. By 510 ms in
    // total it has reached zero.
    driver.advance(250);
    EXPECT_GT(face->fade(), 0.1);
    EXPECT_LT(face->fade(), 0.9);
    driver.advance(260);
    EXPECT_EQ(face->fade(), 0);
    // The letters never fade.
    EXPECT_TRUE(face->groupChips()->isVisible());
    // Without a graphics effect of their own the letters have nothing that could dim them.
    EXPECT_EQ(face->groupChips()->graphicsEffect(), nullptr);

    selector->setIsSessionActive(false);
    // Full strength is back at once, with no advance of the driver: the fade runs only when a
    // session starts.
    EXPECT_EQ(face->fade(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(face)->text(QAccessible::Description),
              QStringLiteral("Opens the lesson stage picker and Final Test"));

    // A session starting under an open picker leaves it open.
    open();
    selector->setIsSessionActive(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(selector->isOpen());
}

TEST_F(LessonPickerSelector, DestroyedWhileOpenItLowersTheFlagAndLetsKeysGo)
{
    onStages(3, 3, 2);
    build();
    open();
    ASSERT_TRUE(app->isPopoverOpen());
    // Deleted directly, ahead of its parent. Qt takes a deleted child out of its parent's list, so
    // the window does not delete it a second time in TearDown.
    delete selector;
    selector = nullptr;
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->isPopoverOpen());
    QTest::keyClick(receiver.get(), Qt::Key_Down);
    QTest::keyClick(receiver.get(), Qt::Key_Return);
    // Down and Return are keys the picker takes while open. Both must arrive, or a monitor has
    // outlived the selector and still holds on to them.
    EXPECT_EQ(receiver->keys, (QList<int>{Qt::Key_Down, Qt::Key_Return}));
}

TEST_F(LessonPickerSelector, HidingTheFaceClosesThePicker)
{
    onStages(3, 3, 2);
    build();
    open();
    // Hides the selector itself while the window stays up. The picker has to close without a click
    // or Escape, and the flag and the key monitor must go with it.
    selector->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(selector->isOpen());
    EXPECT_FALSE(app->isPopoverOpen());
    EXPECT_FALSE(selector->hasKeyMonitor());
}
