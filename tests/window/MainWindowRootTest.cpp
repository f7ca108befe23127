/*
 * Checks the main window's rules as plain functions first, then the root view that applies them.
 * The table tests pass sizes, screens and flags to free functions and compare numbers or short
 * texts. The MainRoot tests lay a ContentView over a coordinator with build(), change the app
 * model or the coordinator, and look at what the bar, the stage and the overlay make of it.
 * Whatever the view is to be given, such as another coordinator or a toolbar, must be in place
 * before build(). Queued work, deferred deletions and animations move on only when a test lets
 * them.
 */
#include "appmodel/FocusedValues.h"
#include "appmodel/ProfileService.h"
#include "db/DbTestSupport.h"
#include "engine/CoordinatorFixture.h"
#include "engine/KeyEventService.h"
#include "engine/OverlayRouter.h"
#include "engine/ResultsViewModel.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/views/KeyboardContainerView.h"
#include "kit/KeyboardHintButton.h"
#include "learn/LearnEngine.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/JobRunner.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"
#include "support/ManualAnimationDriver.h"
#include "window/CentreStage.h"
#include "window/ContentView.h"
#include "window/MainWindowRules.h"
#include "window/OverlayHost.h"
#include "window/TopBarZone.h"
#include "window/toolbar/ToolbarView.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Kept by hand: a screen missing here is passed over by the blur test. The order matters as well,
// since the list expected there follows it.
const ContentScreen kAllScreens[] = {ContentScreen::profile,           ContentScreen::results,
                                     ContentScreen::learnOnboarding,   ContentScreen::practiceOnboarding,
                                     ContentScreen::courseComplete,    ContentScreen::graduationCompletion,
                                     ContentScreen::unlockCelebration, ContentScreen::typing};

TEST(MainContentWidth, ThreeQuartersOfTheWindowAndAtLeast1060)
{
    // Three quarters of 1413 is 1059.75, still under the floor of 1060; of 1414 it is 1060.5,
    // which is rounded up to 1061. So the floor stops counting between these two widths.
    const std::pair<double, int> cases[] = {{1150, 1060}, {1413, 1060}, {1414, 1061}, {1600, 1200}, {2000, 1500}};
    for (const auto& [window, content] : cases)
        EXPECT_EQ(mainContentWidth(window), content) << window;
}

// A motion in one short string: "out 0.15", "inout 0.4", "spring 0.36/0.72".
std::string motionText(const Motion& m)
{
    // QString::number writes 0.36 as "0.36", where std::to_string would fill it up to six decimals
    // and the short texts would not match.
    if (m.kind == Motion::Kind::spring)
        return "spring " + QString::number(m.spring.response).toStdString() + "/"
               + QString::number(m.spring.dampingFraction).toStdString();
    if (m.kind == Motion::Kind::immediate)
        return "immediate";
    // The curves are told apart by the x of their first control point alone: 0 reads as "out", and
    // anything else as "inout".
    const QPointF c1 = m.curve.toCubicSpline().value(0);
    const std::string name = c1.x() == 0 ? "out" : "inout";
    return name + " " + QString::number(m.duration).toStdString();
}

TEST(OverlayAnimation, CurvesByReduceMotionAndScreenAndBlurOnlyUnderTheFiveScreens)
{
    struct Case {
        bool reduceMotion;
        ContentScreen screen;
        std::string backdrop, overlay;
    };
    // Reduced motion overrules the screen and gives one short fade for both parts. Without it the
    // two introductions ease backdrop and overlay alike, while the unlock celebration and the
    // return to typing fade the backdrop and let the overlay spring.
    const Case cases[] = {
        {true, ContentScreen::learnOnboarding, "out 0.15", "out 0.15"},
        {true, ContentScreen::typing, "out 0.15", "out 0.15"},
        {false, ContentScreen::learnOnboarding, "inout 0.4", "inout 0.4"},
        {false, ContentScreen::practiceOnboarding, "inout 0.4", "inout 0.4"},
        {false, ContentScreen::unlockCelebration, "out 0.22", "spring 0.36/0.72"},
        {false, ContentScreen::typing, "out 0.22", "spring 0.36/0.72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.screen));
        const OverlayAnimations curves = overlayAnimations(c.reduceMotion, c.screen);
        EXPECT_EQ(motionText(curves.backdrop), c.backdrop);
        EXPECT_EQ(motionText(curves.overlay), c.overlay);
    }
    // Gathers the screens with a radius of 5 in the order of the array above. The others must have
    // exactly 0, so a radius in between fails too.
    QList<int> blurred;
    for (ContentScreen screen : kAllScreens)
        if (columnBlurRadius(screen) == 5.0)
            blurred << int(screen);
        else
            EXPECT_EQ(columnBlurRadius(screen), 0.0);
    EXPECT_EQ(blurred, (QList<int>{int(ContentScreen::learnOnboarding), int(ContentScreen::practiceOnboarding),
                                   int(ContentScreen::courseComplete), int(ContentScreen::graduationCompletion),
                                   int(ContentScreen::unlockCelebration)}));
}

TEST(TypingStageLayout, InsetsHeightsAndCeilings)
{
    struct Case {
        double w, h;
        bool keyboard;
        int areaHeight, block, topInset, ceiling;
        double scale;
    };
    // With the keyboard shown and enough height, the insets agree with half of the height left
    // over, less 3% of the whole: at 760 that is (760 - 232 - 300) / 2 - 22.8 = 91.2, so 91. A
    // height of 900 turns both the area (232 to 284) and the ceiling (28 to 40). The inset falls
    // there from 157 to 131, because the taller area takes 52 more pixels.
    const Case cases[] = {
        {1280, 760, true, 232, 300, 91, 28, 1.0},
        {2000, 1000, true, 284, 465, 96, 40, 1.5},
        // Too short: no lift, the least inset, and the content scrolls.
        {1280, 480, true, 232, 300, 30, 28, 1.0},
        {1280, 760, false, 232, 300, 0, 28, 1.0},
        {1280, 899, true, 232, 300, 157, 28, 1.0},
        {1280, 900, true, 284, 300, 131, 40, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " keyboard " << c.keyboard);
        const TypingStageLayout layout = typingStageLayout(c.w, c.h, c.keyboard);
        EXPECT_EQ(layout.areaHeight, c.areaHeight);
        EXPECT_EQ(layout.keyboardBlock, c.block);
        EXPECT_EQ(layout.topInset, c.topInset);
        EXPECT_EQ(layout.fontCeiling, c.ceiling);
        EXPECT_DOUBLE_EQ(layout.keyboardScale, c.scale);
    }
}

// "1/yes|shown 1|0": toolbar opacity and clicks, timer row, label opacity,
// hint opacity.
std::string topBarText(const TopBarState& s)
{
    // The cast cuts off the fraction, so the text suits opacities of 0 and 1; a value part of the
    // way would read as 0.
    std::string text = std::to_string(int(s.toolbarOpacity)) + (s.toolbarClickable ? "/yes" : "/no");
    // While the timer row is hidden its label and hint cannot be seen, so their opacities are left
    // out of the text.
    if (!s.timerRowShown)
        return text + "|hidden";
    return text + "|shown " + std::to_string(int(s.timerLabelOpacity)) + "|" + std::to_string(int(s.hintOpacity));
}

TEST(TopBar, LayersByChromeScreenAndSessionWithNoClicksOnAnInvisibleToolbar)
{
    struct Case {
        const char* situation;
        ContentScreen screen;
        bool chromeVisible, sessionActive, showResults, typingActive;
        std::string expected;
    };
    // Opacity and clicks are separate: while typing, the toolbar keeps opacity 1 but takes no
    // clicks, and a pause gives them back. On the course's end the row is there only for its hint,
    // with the label at 0.
    const Case cases[] = {
        {"idle", ContentScreen::typing, true, false, false, false, "1/yes|hidden"},
        {"typing", ContentScreen::typing, false, true, false, true, "1/no|shown 1|0"},
        {"paused", ContentScreen::typing, false, true, false, false, "1/yes|shown 1|0"},
        // The session flag is still on: the invisible toolbar takes no clicks.
        {"results, session on", ContentScreen::results, false, true, true, true, "0/no|shown 1|1"},
        {"results", ContentScreen::results, false, false, true, false, "0/no|shown 1|1"},
        {"course complete", ContentScreen::courseComplete, true, false, false, false, "0/no|shown 0|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(topBarText(topBarState(c.screen, c.chromeVisible, c.sessionActive, c.showResults, c.typingActive)),
                  c.expected);
    }
}

TEST(TimerLabel, ColoursAndSizes)
{
    ThemeColors colors;
    // Unlike both other colours, so the results case cannot pass with the amber or the pink.
    colors.dashboardPrimary = QColor(1, 2, 3);
    const QColor pink(239, 135, 189), amber(255, 202, 128);
    struct Case {
        bool results;
        int total, remaining;
        QColor color;
    };
    // The colour turns at 10 seconds left: 11 is still amber, 10 is pink. On the results the
    // theme's colour holds even with 5 left.
    const Case cases[] = {
        {false, 60, 11, amber},
        {false, 60, 10, pink},
        {false, 60, 0, pink},
        // Untimed: always amber.
        {false, 0, 5, amber},
        {true, 60, 5, colors.dashboardPrimary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timerColor(c.results, c.total, c.remaining, colors), c.color)
            << c.results << " " << c.total << " " << c.remaining;
    EXPECT_EQ(timerFontPixelSize(true), 14);
    EXPECT_EQ(timerFontPixelSize(false), 15);
}

// A results view or a statistics panel that counts its making.
struct CountingFactories {
    int statistics = 0;
    int results = 0;
    // What each results view was made from, the latest last.
    QList<ResultsScreenInputs> inputs;

    // The factories returned here hold a pointer to this object, so it must outlive the view that
    // calls them.
    ScreenFactories make()
    {
        ScreenFactories f = ScreenFactories::standard();
        // An empty widget stands in for the statistics panel: the tests need only its making,
        // place and visibility.
        f.statistics = [this](SessionCoordinator&, QWidget* parent) {
            ++statistics;
            return new QWidget(parent);
        };
        // The standard factory is copied into the capture before the assignment replaces it, so
        // the wrapper calls the standard one and not itself. The results view is therefore a real
        // one.
        f.results = [this, made = f.results](SessionCoordinator& c, const ResultsScreenInputs& in, QWidget* parent) {
            ++results;
            inputs << in;
            return made(c, in, parent);
        };
        return f;
    }
};

// The root view over the fixture's coordinator (not set up until shown), on
// a manual clock for the blink, with its own accessibility switches.
class MainRoot : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        // The set-up's statistics load would read the fixture's absent
        // database: it is dropped here.
        static const JobRunner dropped{[](TaskPriority, std::function<void()>) {}};
        make([](SessionCoordinatorServices& s) { s.tasks = &dropped; });
        // With the practice introduction seen, a test starts on the typing screen unless it asks
        // for another.
        app().setHasSeenPracticeOnboarding(true);
        prefs.setReduceMotion(true);
    }

    void TearDown() override
    {
        // The view goes first, while the coordinator, the preferences and the factories it was
        // given still exist.
        delete view;
        // The preview theme belongs to a manager shared by the whole process and would otherwise
        // colour the tests that follow.
        ThemeManager::shared().setPreviewThemeId(std::nullopt);
    }

    // Makes the view but does not show it, so the coordinator is not set up yet. Call it once per
    // test, since TearDown deletes only the view held in the member. The services point to members
    // of the fixture, which therefore have to outlive the view.
    ContentView& build()
    {
        ContentViewServices services;
        services.screens = factories.make();
        // Empty unless a test has set it before build(); the standard toolbar then stays in use.
        if (toolbar)
            services.screens.toolbar = toolbar;
        services.stage.typingArea.scheduler = &scheduler;
        services.stage.reduceMotion = [] { return true; };
        services.prefs = &prefs;
        services.defaults = &defaults;
        services.requestReview = [this] { calls << "review"; };
        // Counts the calls only. The test of the first frame uses the count to show that a second
        // showing of the window does not run the hook again.
        services.windowReady = [this](QWindow*) { ++windowHooks; };
        view = new ContentView(*coordinator, std::move(services));
        view->resize(1150, 680);
        return *view;
    }

    // A new id each time, so two calls give two different results even with the same speed and
    // accuracy.
    SessionResult result(qint64 wpm = 62, double accuracy = 98.5)
    {
        SessionResult r;
        r.id = QUuid::createUuid();
        r.wpm = wpm;
        r.accuracy = accuracy;
        r.duration = 15;
        return r;
    }

    AccessibilityPrefs prefs;
    CountingFactories factories;
    ToolbarFactory toolbar;
    QPointer<ContentView> view;
    QStringList calls;
    int windowHooks = 0;
};

TEST_F(MainRoot, BackgroundOpacity)
{
    ContentView& root = build();
    // The app's own switch is turned off first, so that it cannot be the cause of the 1.0 that
    // follows under the first theme.
    AppSettings::setReduceTransparency(false, defaults);
    ThemeManager::shared().setPreviewThemeId(ThemeId(ThemeId::latte));
    EXPECT_EQ(root.backgroundOpacity(), 1.0);
    ThemeManager::shared().setPreviewThemeId(ThemeId(ThemeId::dracula));
    EXPECT_EQ(root.backgroundOpacity(), 0.8);
    // From here on one cause at a time makes the window opaque, and it is taken back before the
    // next is tried; otherwise one 1.0 could hide the other.
    root.setFullScreen(true);
    EXPECT_EQ(root.backgroundOpacity(), 1.0);
    root.setFullScreen(false);
    prefs.setReduceTransparency(true);
    EXPECT_EQ(root.backgroundOpacity(), 1.0);
    prefs.setReduceTransparency(false);
    // Absent is on.
    defaults.remove(QStringLiteral("reduceTransparency"));
    EXPECT_EQ(root.backgroundOpacity(), 1.0);
}

TEST_F(MainRoot, ContentViewBlursTheColumnOnlyUnderAnOverlayAndSetsUpOnceAfterTheFirstFrame)
{
    ContentView& root = build();
    EXPECT_EQ(root.blurEffect(), nullptr);
    root.show();
    // The content of a 1150 pixel window has the least width, 1060, and is centred: (1150 - 1060)
    // / 2 = 45.
    EXPECT_EQ(root.topBar()->width(), 1060);
    EXPECT_EQ(root.topBar()->x(), 45);

    // Queued: the first frame comes first.
    EXPECT_FALSE(coordinator->isSetUp());
    // Runs the queued set-up. The window's handle is known by then, so the key service and the
    // focused values can be tied to it.
    QApplication::processEvents();
    EXPECT_TRUE(coordinator->isSetUp());
    EXPECT_EQ(coordinator->keyEventService().mainWindow(), root.windowHandle());
    EXPECT_EQ(FocusedValues::of(root.windowHandle()).sessionCoordinator(), coordinator.get());
    EXPECT_EQ(FocusedValues::of(root.windowHandle()).appViewModel, &app());
    // Shows the window a second time and lets the queue run again: the hook must stay at its one
    // call.
    root.hide();
    root.show();
    QApplication::processEvents();
    EXPECT_EQ(windowHooks, 1);

    // The blur and the overlay move on the learn introduction's 0.4 s
    // ease; the effect is there only while the radius is above 0.
    ManualAnimationDriver driver;
    // The fixture starts with reduced motion, which would give the short fade instead of the 0.4 s
    // ease checked here.
    prefs.setReduceMotion(false);
    app().setMode(AppMode::learn);
    ASSERT_EQ(root.screen(), ContentScreen::learnOnboarding);
    EXPECT_EQ(root.blurTarget(), 5.0);
    EXPECT_TRUE(root.overlayHost()->isVisible());
    ASSERT_NE(root.overlayHost()->screenWidget(), nullptr);
    EXPECT_TRUE(root.centreStage()->typingLayer()->isVisible());
    EXPECT_TRUE(root.centreStage()->typingArea()->blinkSuppressed());
    // Half of the 400 ms. The wide bounds ask only that blur and overlay are on their way, not for
    // a point on the curve.
    driver.advance(200);
    ASSERT_NE(root.blurEffect(), nullptr);
    EXPECT_GT(root.blurRadius(), 0.5);
    EXPECT_LT(root.blurRadius(), 4.5);
    EXPECT_GT(root.overlayHost()->presence(), 0.0);
    EXPECT_LT(root.overlayHost()->presence(), 1.0);
    // 500 ms in all, past the end of the ease: the radius stands at its full 5, and the overlay,
    // now fully present, no longer carries an effect of its own.
    driver.advance(300);
    EXPECT_EQ(root.blurEffect()->blurRadius(), 5.0);
    EXPECT_EQ(root.overlayHost()->graphicsEffect(), nullptr);

    app().setMode(AppMode::practice);
    ASSERT_EQ(root.screen(), ContentScreen::typing);
    // The way back to typing moves the overlay on the spring, so the wait is the spring's settling
    // time in milliseconds and a little more.
    driver.advance(int(overlaySpring().settlingDuration() * 1000) + 50);
    EXPECT_EQ(root.blurEffect(), nullptr);
    // Both are checked: the root has forgotten the effect and the column no longer draws through
    // one.
    EXPECT_EQ(root.column()->graphicsEffect(), nullptr);
    EXPECT_FALSE(root.overlayHost()->isVisible());
}

TEST_F(MainRoot, TheWindowsSetGainsTheProfileServiceOnceTheDatabaseOpens)
{
    static const JobRunner dropped{[](TaskPriority, std::function<void()>) {}};
    std::vector<std::function<void()>> whenOpen;
    ManualClock migrationClock{1'700'000'000.0};
    const std::shared_ptr<DatabaseWriter> database = migratedMemoryDatabase(migrationClock);
    // Takes the place of the coordinator made by SetUp, and so must come before build(), which
    // hands the present one to the view.
    make([&whenOpen, database](SessionCoordinatorServices& s) {
        s.tasks = &dropped;
        s.dbProvider = [database] { return database; };
        // Keeps what is to follow the opening instead of running it, so that the test itself
        // decides when the database counts as open.
        s.whenDatabaseOpen = [&whenOpen](Jobs&, const QString&, std::function<void()> then) {
            whenOpen.push_back(std::move(then));
        };
    });
    ContentView& root = build();
    root.show();
    QApplication::processEvents();
    ASSERT_TRUE(coordinator->isSetUp());
    EXPECT_EQ(FocusedValues::of(root.windowHandle()).profileService(), nullptr);

    // One continuation is waiting. Running it stands for the opening, and the profile service
    // exists from then on.
    ASSERT_EQ(whenOpen.size(), 1u);
    whenOpen.front()();
    ASSERT_NE(coordinator->profileService(), nullptr);
    // The set of the window already shown gains the service without a new view, and the
    // coordinator stays in it.
    EXPECT_EQ(FocusedValues::of(root.windowHandle()).profileService(), coordinator->profileService());
    EXPECT_EQ(FocusedValues::of(root.windowHandle()).sessionCoordinator(), coordinator.get());
}

TEST_F(MainRoot, ContentViewMakesItsZonesAnewForALanguageButNotTheCentreStage)
{
    ContentView& root = build();
    // Brings up the practice introduction, so that the overlay has a screen which must be made
    // anew as well.
    app().setHasSeenPracticeOnboarding(false);
    // Guarded pointers turn null when their widget is deleted, which is how the test tells a new
    // zone from an old one that was only updated.
    const QPointer<QWidget> topBar = root.topBar(), status = root.statusZone(), overlay = root.overlayHost(),
                            stage = root.centreStage();
    const QPointer<QWidget> screen = root.overlayHost()->screenWidget();
    // Setting no language of the app's own is enough to make the zones anew, so the test needs no
    // second language.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
    // The old zones are only marked for deletion, and without a running event loop that has to be
    // carried out by hand before the pointers are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(topBar.isNull());
    EXPECT_TRUE(status.isNull());
    EXPECT_TRUE(overlay.isNull());
    EXPECT_TRUE(screen.isNull());
    EXPECT_EQ(root.centreStage(), stage.data());
    // The new zones show the same screen, at once.
    EXPECT_NE(root.topBar(), nullptr);
    EXPECT_NE(root.overlayHost()->screenWidget(), nullptr);
    // The remade overlay stands at full presence straight away; it does not fade in a second time
    // for a screen that was already open.
    EXPECT_EQ(root.overlayHost()->presence(), 1.0);
    EXPECT_EQ(root.topBar()->width(), 1060);
    EXPECT_EQ(root.statusZone()->parentWidget(), root.column());
}

TEST_F(MainRoot, TopBarFollowsTheSessionAndTheHintRunsItsKey)
{
    // A toolbar that is one control from edge to edge.
    QPointer<QWidget> control;
    ToolbarInputs inputs;
    toolbar = [&control, &inputs](SessionCoordinator&, const ToolbarInputs& given, QWidget* parent) {
        // Kept so that the test can ask the inputs the same questions a toolbar would.
        inputs = given;
        auto* layer = new QWidget(parent);
        control = new QWidget(layer);
        // Larger than the bar, so that the bar's middle falls on the control whenever the toolbar
        // lets clicks through.
        control->resize(2000, 100);
        return layer;
    };
    ContentView& root = build();
    // Callbacks that only note their key, so that a click on the hint can be told by the key it
    // stands for.
    KeyEventCallbacks keys;
    keys.onEnterPressed = [this] { calls << "return"; };
    keys.onEscPressed = [this] { calls << "escape"; };
    coordinator->keyEventService().setCallbacks(keys);
    TopBarZone* bar = root.topBar();
    // isVisibleTo asks whether the widget would show if the bar did, so the window itself need not
    // be shown yet.
    EXPECT_TRUE(bar->toolbar()->isVisibleTo(bar));
    EXPECT_FALSE(bar->timerRow()->isVisibleTo(bar));

    // A timed session, typing: the clock over a toolbar that takes no clicks.
    engine().start(60);
    app().setIsSessionActive(true);
    coordinator->setIsTypingActive(true);
    EXPECT_TRUE(bar->timerRow()->isVisibleTo(bar));
    EXPECT_EQ(bar->timerLabel()->text(), "60");
    EXPECT_EQ(bar->timerLabel()->fontPixelSize(), 15);
    EXPECT_FALSE(bar->hintButton()->isVisibleTo(bar));
    EXPECT_FALSE(bar->state().toolbarClickable);
    EXPECT_TRUE(inputs.isSessionActive());
    EXPECT_FALSE(inputs.showSessionEscHint());
    EXPECT_FALSE(inputs.escEndsSession());
    // A click lands on something else.
    const QPoint middle = bar->rect().center();
    // childAt finds what a click would reach. The control is still visible beneath, but the point
    // must not lead to it.
    EXPECT_NE(bar->childAt(middle), control.data());
    // A mouse move (typing no longer active) gives the toolbar its clicks.
    coordinator->setIsTypingActive(false);
    EXPECT_TRUE(bar->state().toolbarClickable);
    EXPECT_EQ(bar->childAt(middle), control.data());
    EXPECT_TRUE(inputs.showSessionEscHint());

    // A stored session on the results: its date and "esc — close".
    SessionResult stored = result();
    stored.date = QDateTime(QDate(2024, 3, 7), QTime(9, 30), Qt::UTC);
    coordinator->resultsViewModel().setResult(stored, std::nullopt, std::nullopt);
    coordinator->setHistoricalResult(stored);
    app().setIsSessionActive(false);
    // Set last, after the result and its mark as a stored one, so that the results open with both
    // in place.
    app().setShowResults(true);
    bar = root.topBar();
    EXPECT_FALSE(bar->toolbar()->isVisibleTo(bar));
    ASSERT_TRUE(bar->hintButton()->isVisibleTo(bar));
    EXPECT_TRUE(bar->hintIsEscape());
    EXPECT_EQ(bar->hintButton()->accessibleText(), "esc — close");
    EXPECT_EQ(bar->timerLabel()->fontPixelSize(), 14);
    EXPECT_EQ(bar->timerLabel()->text(), coordinator->timerText());
    // Shown only now, for the mouse clicks that follow.
    root.show();
    QTest::mouseClick(bar->hintButton(), Qt::LeftButton);
    // The results stay open, but the result no longer counts as a stored one, so the same button
    // now stands for Enter instead of Esc.
    coordinator->setHistoricalResult(std::nullopt);
    EXPECT_EQ(bar->hintButton()->accessibleText(), "Enter — continue");
    QTest::mouseClick(bar->hintButton(), Qt::LeftButton);
    // Each click ran the callback of the key named on the button at that moment, in the order of
    // the clicks.
    EXPECT_EQ(calls, (QStringList{"escape", "return"}));
}

TEST_F(MainRoot, TopBarsPickersStepAsideForTheClock)
{
    ContentView& root = build();
    // Hides the fixture's member of the same name, which is left empty here so that the view makes
    // its standard toolbar. The cast and the check after it confirm that.
    auto* toolbar = qobject_cast<ToolbarView*>(root.topBar()->toolbar());
    ASSERT_NE(toolbar, nullptr);
    QWidget* pickers = toolbar->leftRow();
    EXPECT_TRUE(pickers->isVisibleTo(root.topBar()));
    app().setIsSessionActive(true);
    EXPECT_FALSE(pickers->isVisibleTo(root.topBar()));
    app().setIsSessionActive(false);
    EXPECT_TRUE(pickers->isVisibleTo(root.topBar()));
}

TEST_F(MainRoot, TimerLabelIsSilentWhileNoSessionRuns)
{
    ContentView& root = build();
    root.show();
    TimerLabel* label = root.topBar()->timerLabel();
    // Fetched once and asked again after the session starts: the state, name and value are read
    // from the label at the time of asking.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().invisible);
    engine().start(30);
    app().setIsSessionActive(true);
    coordinator->setIsTypingActive(true);
    EXPECT_FALSE(element->state().invisible);
    EXPECT_EQ(element->text(QAccessible::Name), "Time remaining");
    // The seconds are the value and not part of the name, so the name stays the same while the
    // clock runs.
    EXPECT_EQ(element->text(QAccessible::Value), "30");
}

TEST_F(MainRoot, CentreStageLayoutCeilingAndLayers)
{
    ContentView& root = build();
    root.show();
    CentreStage* stage = root.centreStage();
    QSignalSpy ceiling(&app(), &AppViewModel::maxFontSizeChanged);
    // Tall enough to leave the viewport at least 900 high, although the other zones take their
    // share. The check below confirms it before the numbers rest on it.
    root.resize(1280, 1100);
    const int h = root.centreStage()->typingLayer()->viewport()->height();
    ASSERT_GE(h, 900);
    EXPECT_EQ(app().maxFontSize(), 40);
    EXPECT_EQ(stage->typingArea()->height(), 284);
    // The expected places come from the rule tested above, given the viewport's real size, so this
    // checks that the stage applies the rule.
    const TypingStageLayout layout = typingStageLayout(stage->typingLayer()->viewport()->width(), h, true);
    EXPECT_EQ(stage->typingArea()->y(), layout.topInset);
    // The keyboard begins 30 pixels above the lower edge of the 284 pixel area, so the two
    // overlap.
    EXPECT_EQ(stage->keyboard()->y(), layout.topInset + 284 - 30);
    // Another height on the same side of 900 sets nothing.
    const int before = int(ceiling.size());
    root.resize(1280, root.height() + 20);
    EXPECT_EQ(int(ceiling.size()), before);
    // The viewport is h + 20 high by now, so taking off the difference to 899 lands just below the
    // turn. With h at 1000, for example, 121 comes off 1020.
    root.resize(1280, root.height() - (h + 20 - 899));
    EXPECT_EQ(app().maxFontSize(), 28);
    EXPECT_EQ(stage->typingArea()->height(), 232);

    // Hidden, the area takes the whole height.
    app().setShowKeyboard(false);
    EXPECT_EQ(stage->typingArea()->y(), 0);
    // Without the keyboard there is no inset either, so the area fills the viewport from the top.
    EXPECT_EQ(stage->typingArea()->height(), stage->typingLayer()->viewport()->height());
}

TEST_F(MainRoot, CentreStageMakesAResultsViewPerResultAndTheStatisticsOncePerUnseenLanguage)
{
    ContentView& root = build();
    CentreStage* stage = root.centreStage();
    // Made at their first opening.
    EXPECT_EQ(factories.statistics, 0);
    EXPECT_EQ(stage->statisticsLayer(), nullptr);
    app().setShowProfile(true);
    EXPECT_EQ(factories.statistics, 1);
    // Closing hides the panel but keeps it, so a later opening can use it again.
    app().setShowProfile(false);
    EXPECT_FALSE(stage->statisticsLayer()->isVisibleTo(stage));

    // A language change while the statistics are hidden waits for their opening.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
    EXPECT_EQ(factories.statistics, 1);
    app().setShowProfile(true);
    // The panel made before the language change is replaced when it is next opened, not while it
    // is out of sight.
    EXPECT_EQ(factories.statistics, 2);
    EXPECT_TRUE(stage->statisticsLayer()->isVisibleTo(stage));
    EXPECT_EQ(stage->statisticsLayer()->width(), 1060);
    app().setShowProfile(false);
    app().setShowProfile(true);
    // Closing and opening without a language change in between makes nothing new.
    EXPECT_EQ(factories.statistics, 2);
    // While they show: at once.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
    EXPECT_EQ(factories.statistics, 3);
    EXPECT_EQ(root.centreStage(), stage);

    // A stored session from the statistics: its own stars, no learn context.
    app().setMode(AppMode::learn);
    const SessionResult stored = result(40, 96);
    coordinator->resultsViewModel().setResult(stored, std::nullopt, std::nullopt);
    coordinator->setHistoricalResult(stored);
    // The result and its mark as a stored session come first, so that the single view made here
    // gets the right inputs from the start.
    app().setShowResults(true);
    // The test has not closed the profile, yet the results take the place of the statistics.
    EXPECT_FALSE(stage->statisticsLayer()->isVisibleTo(stage));
    ASSERT_EQ(factories.results, 1);
    EXPECT_TRUE(factories.inputs.last().isHistorical);
    EXPECT_EQ(factories.inputs.last().historicalStars, LearnEngine::stars(40, 96));
    // The mode is learn, but a stored session gets no learn context: it is shown by its own stars
    // instead.
    EXPECT_FALSE(factories.inputs.last().learn.has_value());
    const QPointer<QWidget> first = stage->resultsView();
    EXPECT_EQ(stage->resultsLayer()->widget(), first.data());
    EXPECT_TRUE(stage->resultsLayer()->isVisibleTo(stage));
    EXPECT_FALSE(stage->typingLayer()->isVisibleTo(stage));

    // A fresh session's result: a new view, with the learn context.
    coordinator->setHistoricalResult(std::nullopt);
    coordinator->resultsViewModel().setResult(result(), std::nullopt, std::nullopt);
    // Clearing the stored session and setting the new result make one view between them, not two.
    EXPECT_EQ(factories.results, 2);
    EXPECT_NE(stage->resultsView(), first.data());
    // The replaced view is deleted later, so the deletion is carried out here before the pointer
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(factories.inputs.last().learn.has_value());
    EXPECT_FALSE(factories.inputs.last().historicalStars.has_value());
}

TEST_F(MainRoot, OverlayHostWiresTheScreensButtons)
{
    ContentView& root = build();
    // The learn introduction: Back on the first page does nothing, Continue
    // on the third closes it.
    app().setMode(AppMode::learn);
    OverlayHost* host = root.overlayHost();
    ASSERT_EQ(host->screen(), ContentScreen::learnOnboarding);
    EXPECT_TRUE(root.centreStage()->typingArea()->blinkSuppressed());
    host->actions().onBack();
    // The step is still the first one, so Back can neither leave the introduction nor move before
    // its beginning.
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::brief);
    host->actions().onContinue();
    host->actions().onContinue();
    EXPECT_NE(coordinator->learnIntroStep(), LearnIntroStep::brief);
    // Two presses have reached the last page, but the introduction does not count as seen until
    // the third.
    EXPECT_FALSE(app().hasSeenLearnOnboarding());
    host->actions().onContinue();
    EXPECT_TRUE(app().hasSeenLearnOnboarding());

    // The practice introduction's Start.
    app().setMode(AppMode::practice);
    // The mode is already practice, so clearing the flag is enough to bring up its introduction.
    app().setHasSeenPracticeOnboarding(false);
    ASSERT_EQ(host->screen(), ContentScreen::practiceOnboarding);
    host->actions().onContinue();
    EXPECT_TRUE(app().hasSeenPracticeOnboarding());
    EXPECT_EQ(host->screen(), ContentScreen::typing);

    // The unlock celebration: nothing without one pending; Back shows the
    // results again.
    host->setScreen(ContentScreen::unlockCelebration, Motion::immediate());
    EXPECT_EQ(host->screenWidget(), nullptr);
    EXPECT_FALSE(host->isVisible());
    // Setting a pending celebration is enough for the host to change its screen; the test does not
    // call setScreen this time.
    coordinator->setPendingUnlock(UnlockCelebration{.id = QUuid::createUuid(),
                                                    .message = {},
                                                    .unlockKind = std::nullopt,
                                                    .unlockedStageNumber = std::nullopt,
                                                    .newLetters = {},
                                                    .focusKeys = {},
                                                    .priorKeys = {},
                                                    .layout = coordinator->layoutProvider().layoutDefinition(
                                                        app().selectedLogicalLayoutId(), app().physicalLayout())});
    ASSERT_EQ(host->screen(), ContentScreen::unlockCelebration);
    ASSERT_NE(host->screenWidget(), nullptr);
    host->actions().onBack();
    // The celebration must be cleared as well as the results shown, or it would still be pending
    // behind them.
    EXPECT_FALSE(coordinator->pendingUnlock());
    EXPECT_TRUE(app().showResults());
}

TEST_F(MainRoot, OverlayHostGraduationChoicesInOrder)
{
    ContentView& root = build();
    OverlayHost* host = root.overlayHost();
    // Makes a recorder for one signal; the name is taken by value, so each connection keeps its
    // own.
    auto note = [this](const char* name) { return [this, name] { calls << name; }; };
    QObject::connect(&coordinator->learnEngine(), &LearnEngine::progressChanged, note("complete"));
    QObject::connect(&coordinator->learnEngine(), &LearnEngine::isGraduationTestActiveChanged, note("finalTest"));
    QObject::connect(&app(), &AppViewModel::hasSeenPracticeOnboardingChanged, note("practiceSeen"));
    QObject::connect(&app(), &AppViewModel::modeChanged, note("mode"));
    app().setMode(AppMode::learn);
    app().setHasSeenPracticeOnboarding(false);
    // Setting the mode and the flag has itself sent signals that are recorded, so the list is
    // emptied before the first choice.
    calls.clear();

    host->keepLearning();
    // A signal may be sent more than once for a choice. Only the first of each name is kept, so
    // what is compared is the order in which they first came.
    calls.removeDuplicates();
    EXPECT_EQ(calls, (QStringList{"complete", "finalTest", "review"}));
    calls.clear();
    host->goToPractice();
    calls.removeDuplicates();
    // The introduction is marked as seen before the mode changes. In the other order the switch to
    // practice would find the flag still false, as set above, and bring the introduction up. The
    // request for a review comes last in both choices.
    EXPECT_EQ(calls, (QStringList{"complete", "practiceSeen", "mode", "review"}));
    EXPECT_EQ(app().mode(), AppMode::practice);
    // Straight to practice: no introduction.
    EXPECT_EQ(host->screen(), ContentScreen::typing);
}

}  // namespace
