// The stage picker's scroll frame: the rules of its height, hints, pages and
// opening position, and the frame itself in an open picker.
#include "learn/views/StageListScroll.h"
#include "LearnEngineTestSupport.h"
#include "appmodel/AppViewModel.h"
#include "kit/KitTestSupport.h"
#include "kit/PopoverWindow.h"
#include "kit/ShakeHost.h"
#include "kit/SolidPopoverButton.h"
#include "learn/views/FinalTestRowButton.h"
#include "learn/views/LessonPickerPanel.h"
#include "learn/views/LessonSelector.h"
#include "learn/views/LessonSelectorFace.h"
#include "learn/views/StageRowButton.h"
#include "learn/views/StageScrollHint.h"
#include "model/Curriculum.h"
#include "platform/AccessibilityPrefs.h"
#include "support/ManualAnimationDriver.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Takes the content height first and the scroll offset second. A height of 0, as in a default
// StageListMetrics, means the list has not been measured yet, and the rules then assume a fixed
// height.
StageListMetrics measured(double height, double offset = 0)
{
    return {height, offset};
}

}  // namespace

// Walks listHeight through its limits. The list gets the screen less 200, held between 220 and
// 575, and is no higher than its content: 600 gives 400, while 400 would give 200 and is lifted to
// 220. Without a screen the cap applies. The window's room is a further upper limit that may push
// the list below 220, but not below two rows: 20 becomes 2 × 34 = 68.
TEST(StageListScroll, ListHeightFollowsTheScreenAndTheContent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<double> screen;
        StageListMetrics metrics;
        double height;
        std::optional<double> window = std::nullopt;  // what it leaves the list
    };
    // The two rows with a NaN end differently. As a screen height it falls to the floor of 220, as
    // the window's room it is ignored and the cap of 575 stays. Either way the result is a usable
    // number.
    const Case cases[] = {
        {"a short screen gives the floor", 400, {}, 220},
        {"a tall screen gives the cap", 1000, {}, 575},
        {"the measured list when shorter", 1000, measured(500), 500},
        {"screen less the reserve", 600, {}, 400},
        {"not a number", nan, {}, 220},
        {"no screen", std::nullopt, {}, 575},
        {"no screen, a short list", std::nullopt, measured(300), 300},
        {"the window ends it sooner", 1000, {}, 430, 430},
        {"the window leaves more than the screen", 1000, {}, 575, 900},
        {"the window leaves nearly nothing: two rows", 1000, {}, 68, 20},
        {"the window's room but a shorter list", 1000, measured(300), 300, 430},
        {"the window's room is not a number", 1000, {}, 575, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StageListScroll::listHeight(c.screen, c.metrics, c.window), c.height);
    }
    // Until a height is measured the content counts as 659. That is more than the cap of 575, so
    // an unmeasured list is sized by the screen and the window alone.
    EXPECT_EQ(StageListScroll::contentHeightInUse({}), 659);
    EXPECT_EQ(StageListScroll::contentHeightInUse(measured(500)), 500);
}

// recordScrollMetrics snaps the offset to the nearest multiple of 4 and returns whether the stored
// metrics changed. 5.9 is 1.475 steps and is stored as 4; 6 is 1.5 steps and is stored as 8.
TEST(StageListScroll, ReportsKeepFourPixelStepsAndIgnoreAZeroHeight)
{
    StageListMetrics m;
    EXPECT_TRUE(StageListScroll::recordScrollMetrics(m, 5.9, 700));
    EXPECT_EQ(m, measured(700, 4));
    EXPECT_TRUE(StageListScroll::recordScrollMetrics(m, 6, 700));
    EXPECT_EQ(m.offset, 8);
    // Halves away from zero: 2 is half a step.
    EXPECT_TRUE(StageListScroll::recordScrollMetrics(m, 2, 700));
    EXPECT_EQ(m.offset, 4);
    // 5 snaps to the 4 already stored and the height is the same, so the report counts as no
    // change.
    EXPECT_FALSE(StageListScroll::recordScrollMetrics(m, 5, 700));
    // A height of 0 must not replace the measured 700, or the rules would go back to the assumed
    // height.
    EXPECT_FALSE(StageListScroll::recordScrollMetrics(m, 4, 0));
    EXPECT_EQ(m, measured(700, 4));
}

// A hint needs more than 2 px hidden on its side, and content that exceeds the area by more than
// one pixel. The second rule is why 301 in 300 shows no hint although the offset is 40. What lies
// below is content less offset less area: 400 - 97 - 300 = 3 shows the lower hint, an offset of 98
// leaves 2 and does not.
TEST(StageListScroll, HintsNeedMoreThanTheSlack)
{
    struct Case {
        const char* name;
        StageListMetrics metrics;
        double area;
        bool up;
        bool down;
    };
    // In the unmeasured rows 657 is the assumed 659 less the slack of 2. 80 + 575 = 655 stays
    // under it, so there is more below; 82 + 575 = 657 reaches it, so the list counts as being at
    // its end.
    const Case cases[] = {
        {"content one pixel over the area: none", measured(301, 40), 300, false, false},
        {"one and a half over, scrolled by 3", measured(301.5, 3), 300, true, false},
        {"scrolled by 2 is the top", measured(700, 2), 300, false, true},
        {"3 px of content below", measured(400, 97), 300, true, true},
        {"2 px below is the bottom", measured(400, 98), 300, true, false},
        {"unmeasured: 657 against offset and area", {0, 80}, 575, true, true},
        {"unmeasured at its end", {0, 82}, 575, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StageListScroll::canScrollUp(c.metrics, c.area), c.up);
        EXPECT_EQ(StageListScroll::canScrollDown(c.metrics, c.area), c.down);
    }
}

// scrollByPage answers with the index of the row to bring to the top, not with pixels. It starts
// from the row at the current offset and moves by the number of whole rows that fit, less one, so
// that one row stays in view across the step.
TEST(StageListScroll, PagesAndTheOpeningPosition)
{
    // 575 px hold 16 rows of 34: a page is 15.
    EXPECT_EQ(StageListScroll::scrollByPage(measured(700, 0), 575, true, 16), 15);
    // Offset 510 is row 15, and 15 + 15 = 30 is held at the last row, 16. Upwards, 3 - 15 is held
    // at 0. An area of 220 fits six whole rows, so its page is 5 and row 10 goes to row 5.
    EXPECT_EQ(StageListScroll::scrollByPage(measured(700, 15 * 34), 575, true, 16), 16);
    EXPECT_EQ(StageListScroll::scrollByPage(measured(700, 3 * 34), 575, false, 16), 0);
    EXPECT_EQ(StageListScroll::scrollByPage(measured(700, 10 * 34), 220, false, 16), 5);
    // A page is at least one row.
    EXPECT_EQ(StageListScroll::scrollByPage(measured(700, 0), 40, true, 16), 1);

    // 30 % down the row at 30 % of the viewport, within the range.
    EXPECT_EQ(StageListScroll::initialScrollValue(300, 34, 400, 500), 190);
    // The arguments are row top, row height, viewport and scroll maximum. The case above is 300 +
    // 10.2 - 120 = 190.2, rounded to 190. Here 650 + 10.2 - 120 = 540.2 is held at the maximum of
    // 300, and the next one comes out negative and is held at 0.
    EXPECT_EQ(StageListScroll::initialScrollValue(650, 34, 400, 300), 300);
    EXPECT_EQ(StageListScroll::initialScrollValue(40, 34, 400, 300), 0);
    // The first argument says whether the Final Test is active. If so the picker opens on its row,
    // otherwise on the current stage.
    EXPECT_EQ(StageListScroll::initialRow(true, 15, 16), 16);
    EXPECT_EQ(StageListScroll::initialRow(false, 15, 16), 15);
}

namespace {

// An open picker in an offscreen popup over the real engine, sized for a
// screen 600 high (a 400-px list) unless told otherwise.
class StageListHints : public LearnEngineFixture {
protected:
    void SetUp() override
    {
        pinKitLook();
        make();
        app = std::make_unique<AppViewModel>(defaults);
    }

    // The selector inside the window holds references to the app model and the engine, so the
    // window goes first, then the model, and the base fixture last.
    void TearDown() override
    {
        window.reset();
        app.reset();
        LearnEngineFixture::TearDown();
    }

    // Sets the current and the highest stage. With finalTestOpen it also records a best accuracy
    // of 96 for the numbers stage, which is what makes the Final Test available in these tests.
    void onStage(qint64 current, qint64 highest, bool finalTestOpen = false)
    {
        onTrack(current, highest, [&](LanguageLearnProgress& t) {
            if (finalTestOpen)
                t.bestAccuracy[Curriculum::phaseId(Curriculum::numbersStage)] = 96;
        });
    }

    void build(std::optional<double> screenHeight = 600)
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        LessonSelectorServices services{&scheduler, &prefs, &liveLog.logger, {}};
        // The window stands in for the toolbar, not for the main window.
        services.keptInWindow = false;
        // With no height given the service stays unset, and the selector asks the window's own
        // screen instead.
        if (screenHeight)
            services.visibleScreenHeight = [screenHeight] { return screenHeight; };
        // The window becomes the parent and owns the selector, so the raw pointer is valid until
        // TearDown resets the window. The callback counts how often the Final Test was requested.
        selector = new LessonSelector(
            *app, *engine, false, [this] { ++finalTests; }, window.get(), services);
        layout->addWidget(selector);
        window->resize(700, 60);
        window->show();
        QCoreApplication::processEvents();
    }

    // Opens the picker and lets its first layout and opening scroll run.
    LessonPickerPanel* open()
    {
        selector->setOpen(true);
        // One pass is not enough: the opening scroll is posted and depends on the row positions
        // that the layout produces.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return selector->panel();
    }

    QScrollBar* bar(LessonPickerPanel* panel) const { return panel->listArea()->verticalScrollBar(); }

    // Lets the animations run for `ms` and the layout follow.
    void advance(int ms)
    {
        driver.advance(ms);
        QCoreApplication::processEvents();
    }

    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    ManualAnimationDriver driver;
    std::unique_ptr<AppViewModel> app;
    std::unique_ptr<QWidget> window;
    LessonSelector* selector = nullptr;
    int finalTests = 0;
};

}  // namespace

TEST_F(StageListHints, TheListIsAsHighAsTheScreenAllowsAndOpensOnTheCurrentStage)
{
    onStage(0, 0);
    // The window's own screen.
    build(std::nullopt);
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    // The metrics are kept by the selector, not by the panel. They must equal the real height of
    // the list, since the expected height of the area is worked out from them below.
    const StageListMetrics metrics = selector->scrollMetrics();
    EXPECT_GT(metrics.contentHeight, 400);
    EXPECT_EQ(metrics.contentHeight, panel->list()->height());
    const std::optional<double> screen = selector->visibleScreenHeight();
    ASSERT_TRUE(screen);
    EXPECT_EQ(*screen, window->screen()->availableGeometry().height());
    const int height = panel->listArea()->height();
    EXPECT_EQ(height, std::lround(StageListScroll::listHeight(screen, metrics)));
    // Stage 1: at the top, only the bottom hint.
    EXPECT_EQ(bar(panel)->value(), 0);
    EXPECT_FALSE(panel->topHint()->isShown());
    EXPECT_TRUE(panel->bottomHint()->isShown());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->bottomHint())->text(QAccessible::Name),
              QStringLiteral("Show more lessons"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->topHint())->text(QAccessible::Name),
              QStringLiteral("Show earlier lessons"));

    // The next opening knows the height from the start.
    selector->setOpen(false);
    QCoreApplication::processEvents();
    // No events are processed after this opening, so the height can only be right if the selector
    // still has the measurement from the first one.
    selector->setOpen(true);
    EXPECT_EQ(selector->panel()->listArea()->height(), height);
}

TEST_F(StageListHints, AShortScreenGivesAShortList)
{
    onStage(0, 0);
    build(600);
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    // 600 less the reserve of 200. If the popover were lower than its content, its outer scroll
    // area would get a range too and two areas would scroll one inside the other.
    EXPECT_EQ(panel->listArea()->height(), 400);
    // The popover's own scroll area has nothing to scroll.
    EXPECT_EQ(selector->popoverButton()->popover()->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(StageListHints, AMiddleStageOpensAtThirtyPercentTheFinalTestAsFarAsTheRangeGoes)
{
    onStage(8, 8);
    build();
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    ShakeHost* row = panel->stageRow(8)->host();
    const int viewport = panel->listArea()->viewport()->height();
    // Where the point 30 % down the row lies in the viewport: its position in the list less the
    // scroll value. The tolerance of 1 is there because a scroll bar holds whole pixels while the
    // target is fractional.
    const double point = row->mapTo(panel->list(), QPoint(0, 0)).y() + 0.3 * row->height() - bar(panel)->value();
    EXPECT_NEAR(point, 0.3 * viewport, 1);
    EXPECT_TRUE(panel->topHint()->isShown());
    EXPECT_TRUE(panel->bottomHint()->isShown());
    selector->setOpen(false);
    QCoreApplication::processEvents();

    onStage(15, 15, true);
    // Available is not the same as active. Only the active flag turns the opening position from
    // stage 15 to the Final Test row, as the last part of this test shows by clearing it.
    engine->setIsGraduationTestActive(true);
    panel = open();
    ASSERT_NE(panel, nullptr);
    // The last row cannot reach 30 %: the list stops at its end.
    EXPECT_EQ(bar(panel)->value(), bar(panel)->maximum());
    EXPECT_TRUE(panel->topHint()->isShown());
    EXPECT_FALSE(panel->bottomHint()->isShown());

    // While the Final Test is merely offered the current stage comes first.
    selector->setOpen(false);
    QCoreApplication::processEvents();
    engine->setIsGraduationTestActive(false);
    ASSERT_TRUE(engine->canTakeFinalTest());
    panel = open();
    // Rows belong to one opening's panel, so the row is looked up again. The viewport height from
    // the first opening still holds because the screen height is the same.
    row = panel->stageRow(15)->host();
    EXPECT_EQ(bar(panel)->value(),
              std::min(bar(panel)->maximum(), int(std::lround(row->mapTo(panel->list(), QPoint(0, 0)).y()
                                                              + 0.3 * row->height() - 0.3 * viewport))));
}

TEST_F(StageListHints, HintsFadeAndABottomClickScrollsAPage)
{
    onStage(0, 0);
    build();
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    StageScrollHint* top = panel->topHint();
    StageScrollHint* bottom = panel->bottomHint();
    ASSERT_TRUE(bottom->isShown());
    // The fade is sampled midway at 90 ms and must be over by 190 ms. The bounds are wide so that
    // the test does not depend on the easing curve.
    advance(90);
    EXPECT_GT(bottom->opacity(), 0.2);
    EXPECT_LT(bottom->opacity(), 0.8);
    advance(100);
    EXPECT_EQ(bottom->opacity(), 1);
    // Taking clicks follows isShown: the shown hint receives them, the hidden one lets them
    // through.
    EXPECT_FALSE(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(top->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A page down: 400 px hold 11 rows, a page is 10, to row 10's top.
    const int target = panel->stageRow(10)->host()->mapTo(panel->list(), QPoint(0, 0)).y();
    QTest::mouseClick(bottom, Qt::LeftButton, {}, bottom->rect().center());
    ASSERT_NE(panel->pageAnimation(), nullptr);
    // 125 ms falls inside the page animation and 255 ms is past its end, so the first sample lies
    // strictly between start and target and the second is exact.
    advance(125);
    EXPECT_GT(bar(panel)->value(), 0);
    EXPECT_LT(bar(panel)->value(), target);
    advance(130);
    EXPECT_EQ(bar(panel)->value(), std::min(target, bar(panel)->maximum()));
    // The stored offset is the snapped one. A bar at 350, for instance, would be stored as 352, so
    // the two values need not be equal.
    EXPECT_EQ(selector->scrollMetrics().offset, std::round(bar(panel)->value() / 4.0) * 4);
    EXPECT_TRUE(top->isShown());

    // At the end the bottom hint goes, the top one stays.
    bar(panel)->setValue(bar(panel)->maximum());
    // No events or animation time pass between setting the bar and these checks. The hint stops
    // being shown, and stops taking clicks, at once; its opacity follows during the fade.
    EXPECT_FALSE(bottom->isShown());
    EXPECT_TRUE(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));
    advance(90);
    EXPECT_GT(bottom->opacity(), 0.2);
    EXPECT_LT(bottom->opacity(), 0.8);
    advance(100);
    EXPECT_EQ(bottom->opacity(), 0);
    EXPECT_EQ(top->opacity(), 1);
}

TEST_F(StageListHints, AHiddenHintLetsTheClickReachTheRowBeneath)
{
    onStage(15, 15, true);
    build();
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    bar(panel)->setValue(bar(panel)->maximum());
    ASSERT_FALSE(panel->bottomHint()->isShown());
    PopoverWindow* popup = selector->popoverButton()->popover();
    const QPoint at = panel->bottomHint()->mapTo(popup, panel->bottomHint()->rect().center());
    // childAt skips widgets that are transparent for mouse events, which makes it the real check
    // here. QTest::mouseClick delivers straight to the widget it is given and would not notice a
    // hint lying on top.
    QWidget* hit = popup->childAt(at);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == panel->finalTestRow() || panel->finalTestRow()->isAncestorOf(hit));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(popup, at));
    EXPECT_EQ(finalTests, 1);

    // A shown hint takes the click itself.
    panel = open();
    bar(panel)->setValue(0);
    ASSERT_TRUE(panel->bottomHint()->isShown());
    popup = selector->popoverButton()->popover();
    EXPECT_EQ(popup->childAt(panel->bottomHint()->mapTo(popup, panel->bottomHint()->rect().center())),
              panel->bottomHint());
}

// The bob runs from 0 to about 2 px in 900 ms and back in another 900. The samples at 450, 900 and
// 1800 ms catch it under way, at its far end and back at rest. The top hint is not shown at the
// first stage, so its chevron stays at 0.
TEST_F(StageListHints, ChevronsBobOnlyWhileShownAndAllowedAndStopWithThePopup)
{
    onStage(0, 0);
    build();
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->bobAnimation()->state(), QAbstractAnimation::Running);
    advance(450);
    EXPECT_GT(panel->bottomHint()->chevronOffset(), 0.5);
    EXPECT_EQ(panel->topHint()->chevronOffset(), 0);
    advance(450);
    EXPECT_LT(panel->bottomHint()->chevronOffset(), 2.01);
    EXPECT_GT(panel->bottomHint()->chevronOffset(), 1.9);
    advance(900);
    EXPECT_LT(panel->bottomHint()->chevronOffset(), 0.1);

    // Closing stops it before the panel is even gone.
    QPointer<QVariantAnimation> bob = panel->bobAnimation();
    selector->setOpen(false);
    EXPECT_TRUE(!bob || bob->state() != QAbstractAnimation::Running);

    // Under reduce motion nothing moves, while the hints still fade.
    prefs.setReduceMotion(true);
    panel = open();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->bobAnimation()->state(), QAbstractAnimation::Running);
    bool faded = false;
    // Eight steps of 60 ms cover the whole fade. Each one checks that the chevron is still, and at
    // least one must see an opacity strictly between 0 and 1, which tells a fade from a sudden
    // switch.
    for (int i = 0; i < 8; ++i) {
        advance(60);
        EXPECT_EQ(panel->bottomHint()->chevronOffset(), 0);
        faded = faded || (panel->bottomHint()->opacity() > 0 && panel->bottomHint()->opacity() < 1);
    }
    EXPECT_TRUE(faded);
    EXPECT_EQ(panel->bottomHint()->opacity(), 1);
    // Switched back on while open, the bob starts.
    prefs.setReduceMotion(false);
    EXPECT_EQ(panel->bobAnimation()->state(), QAbstractAnimation::Running);
}

TEST_F(StageListHints, APickerClosedMidScrollOrBeforeItsOpeningScrollLeavesNothingRunning)
{
    onStage(8, 8);
    build();
    // Closed before the posted opening scroll ran.
    selector->setOpen(true);
    // No events run between opening and closing, so the opening scroll is still waiting in the
    // queue when the picker closes.
    selector->setOpen(false);
    // processEvents does not carry out deleteLater requests when called from outside an event
    // loop, so they are flushed by hand. Afterwards the queue and the animations run on without
    // the panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    advance(300);

    // Closed in the middle of a page.
    LessonPickerPanel* panel = open();
    ASSERT_NE(panel, nullptr);
    panel->scrollByPage(true);
    // 100 ms is inside the page animation. The 300 ms after closing would carry it past its end,
    // so an animation that outlived the panel would get its chance to run here.
    advance(100);
    selector->setOpen(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    advance(300);
    EXPECT_FALSE(selector->isOpen());
    EXPECT_EQ(selector->panel(), nullptr);
}
