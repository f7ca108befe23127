/*
 * Checks the settings window from the outside: tests open it through the static
 * SettingsWindowController, trigger its toolbar actions and read back title, checked item, size
 * and position. A tab change on an open window and a refit land in later turns of the event loop,
 * so turn() or settle() runs before the result is read. Expected window heights are added up from
 * the toolbar's and the content's size hints. The two plain TEST cases cover tab names and the
 * size rule without opening a window.
 */
#include "SettingsWindowTestSupport.h"
#include "settings/SettingsTab.h"
#include "settings/SettingsTabState.h"
#include "settings/views/GeneralSettingsTab.h"
#include "settings/views/SettingsWindowController.h"
#include "support/ManualAnimationDriver.h"
#include "support/WorkClock.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

using namespace tavlo;

namespace {

using SettingsWindowTest = test::SettingsWindowFixture;

// Several passes let work queued during one pass run in the next. No time is waited out, which is
// enough for a tab change but not for an animated refit.
void turn(int times = 3)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

// The window refits one turn after its view lays out, over a 200 ms
// animation: waits until its geometry has held still for longer than that.
void settle(const QWidget& window)
{
    // Both on a quiet machine's time: a busy one may stall the animation
    // for longer than it runs.
    test::WorkClock total;
    test::WorkClock still;
    QRect last = window.geometry();
    // Ends after 400 ms without a change (twice the 200 ms refit), or after 5 seconds in all. The
    // second limit returns silently, so a caller cannot tell it from a window at rest.
    while (still.elapsedMs() < 2 * SettingsWindow::kRefitMilliseconds && !total.passed(std::chrono::seconds(5))) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
        if (window.geometry() != last) {
            last = window.geometry();
            still.restart();
        }
    }
}

// Gives the object name of the first checked action in toolbar order, or an empty string when none
// is checked; tests compare it with a tab's toolbar identifier.
QString checkedItem(const SettingsWindow& window)
{
    for (QAction* action : window.toolBar()->actions()) {
        if (action->isChecked())
            return action->objectName();
    }
    return {};
}

int toolbarHeight(const SettingsWindow& window)
{
    return window.toolBar()->sizeHint().height();
}

}  // namespace

TEST(SettingsTab, RawValuesIdentifiersAndSymbols)
{
    struct Case {
        SettingsTab tab;
        const char* raw;
        const char* title;
        const char* identifier;
    };
    const Case cases[] = {
        {SettingsTab::general, "general", "General", "tavlo.settings.tab.general"},
        {SettingsTab::themes, "themes", "Themes", "tavlo.settings.tab.themes"},
        {SettingsTab::backup, "backup", "Backup", "tavlo.settings.tab.backup"},
    };
    QStringList identifiers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.tab.rawValue(), QLatin1String(c.raw));
        EXPECT_EQ(c.tab.title(), QLatin1String(c.title));
        EXPECT_EQ(c.tab.toolbarItemIdentifier(), QLatin1String(c.identifier));
        EXPECT_EQ(SettingsTab::fromRawValue(QLatin1String(c.raw)), c.tab);
        EXPECT_EQ(SettingsTab::fromToolbarItemIdentifier(QLatin1String(c.identifier)), c.tab);
        identifiers << QLatin1String(c.identifier);
    }
    EXPECT_EQ(settingsToolbarItemIdentifiers(), identifiers);
    // Lookups are exact: the title "General" is not the raw value "general", and a well-formed
    // identifier of an unknown tab gives nothing either.
    EXPECT_EQ(SettingsTab::fromRawValue(QStringLiteral("General")), std::nullopt);
    EXPECT_EQ(SettingsTab::fromToolbarItemIdentifier(QStringLiteral("tavlo.settings.tab.sync")), std::nullopt);
}

TEST_F(SettingsWindowTest, OneWindowPerProcessFollowsRequestedTabs)
{
    SettingsWindowController::show();
    SettingsWindow* window = SettingsWindowController::window();
    ASSERT_TRUE(window);
    turn();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo General"));
    EXPECT_EQ(checkedItem(*window), QStringLiteral("tavlo.settings.tab.general"));
    ASSERT_TRUE(window->windowHandle());
    EXPECT_EQ(window->windowHandle()->objectName(), QStringLiteral("TavloSettingsWindow"));
    // Closing must only hide the window: the same pointer is used after each close() below.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    SettingsWindowController::show();
    EXPECT_EQ(SettingsWindowController::window(), window);

    // Closed on Backup, brought back on Themes by a request.
    window->actionFor(SettingsTab::backup)->trigger();
    // The triggered tab change lands a turn later; it is run here so that the window closes while
    // on Backup.
    turn();
    window->close();
    EXPECT_FALSE(window->isVisible());
    SettingsWindowController::show(SettingsTab::themes);
    turn();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo Themes"));
    EXPECT_EQ(window->content()->shownTab(), SettingsTab::themes);

    // Closed on Backup, brought back without a request: Backup, same place.
    window->actionFor(SettingsTab::backup)->trigger();
    turn();
    const QPoint where = window->pos();
    window->close();
    SettingsWindowController::show();
    turn();
    EXPECT_EQ(SettingsWindowController::window(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo Backup"));
    EXPECT_EQ(checkedItem(*window), QStringLiteral("tavlo.settings.tab.backup"));
    EXPECT_EQ(window->pos(), where);
}

TEST_F(SettingsWindowTest, FirstShowOnThemesAndAClickOnTheCheckedItem)
{
    SettingsWindowController::show(SettingsTab::themes);
    SettingsWindow* window = SettingsWindowController::window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo Themes"));
    EXPECT_EQ(checkedItem(*window), QStringLiteral("tavlo.settings.tab.themes"));
    // A refit still running would change the geometry recorded below and fail the comparison after
    // the click.
    settle(*window);

    int applied = 0;
    // Shows that the click was handled: the checks for an unchanged view, geometry and title would
    // also pass if it were dropped.
    QObject::connect(window, &SettingsWindow::tabApplied, window, [&] { ++applied; });
    QWidget* view = window->content()->content();
    const QRect geometry = window->geometry();
    auto* button =
        qobject_cast<QToolButton*>(window->toolBar()->widgetForAction(window->actionFor(SettingsTab::themes)));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);
    button->click();
    EXPECT_EQ(applied, 0);  // one event-loop turn later
    turn();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(window->content()->content(), view);
    EXPECT_EQ(window->geometry(), geometry);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo Themes"));
    EXPECT_EQ(checkedItem(*window), QStringLiteral("tavlo.settings.tab.themes"));
}

TEST_F(SettingsWindowTest, PlacedAboveTheAnchorOrCentredOnTheScreen)
{
    // An anchor on the test's 800 × 800 screen. The window's decorations are
    // not known before it shows: their width is the slack.
    QWindow main;
    main.setGeometry(40, 60, 720, 680);
    // The services handed over by the fixture read this field when asked, so it can still be set
    // here, as long as show() comes later.
    anchor = &main;
    SettingsWindowController::show();
    const QRect placed = SettingsWindowController::window()->geometry();
    // The anchor's centre is (399, 399): x runs from 40 to 759 and y from 60 to 739, halved and
    // rounded down. The window belongs around (399, 379), 20 pixels higher, within 2 pixels.
    EXPECT_NEAR(placed.center().x(), main.geometry().center().x(), 2);
    EXPECT_NEAR(placed.center().y(), main.geometry().center().y() - 20, 2);

    // Starts over so that the next show() places the window anew. The services are handed over
    // again first, and the anchor is null before main goes out of scope.
    SettingsWindowController::resetForTests();
    anchor = nullptr;
    SettingsWindowController::setServices(services());
    SettingsWindowController::show();
    const QRect centred = SettingsWindowController::window()->geometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(centred.center().x(), screen.center().x(), 2);
    EXPECT_NEAR(centred.center().y(), screen.center().y(), 2);
}

TEST(SettingsWindow, FittedContentSizeReplacesCollapsedSides)
{
    struct Case {
        QSize fitting, fitted;
    };
    // A side of 50 or less counts as collapsed and takes its default, 440 wide or 260 high,
    // independently of the other: 51 × 50 becomes 51 × 260, while 440 × 51 stays.
    const Case cases[] = {
        {{0, 0}, {440, 260}},   {{50, 50}, {440, 260}},   {{51, 50}, {51, 260}},
        {{440, 51}, {440, 51}}, {{440, 600}, {440, 600}}, {{-1, -1}, {440, 260}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsWindow::fittedContentSize(c.fitting), c.fitted)
            << c.fitting.width() << "x" << c.fitting.height();
}

TEST_F(SettingsWindowTest, RefitKeepsTheTopLeftAndGrowsDownwardsOverAFifthOfASecond)
{
    accessibility.setReduceMotion(true);
    SettingsWindowController::show(SettingsTab::backup);
    SettingsWindow* window = SettingsWindowController::window();
    turn();
    // The Backup tab, shorter than Themes, fits its own height.
    const int backupHeight = window->content()->sizeHint().height();
    // A content height of 50 or less would be replaced by 260, and the sum expected below would
    // not hold.
    ASSERT_GT(backupHeight, 50);
    EXPECT_EQ(window->size(), QSize(440, toolbarHeight(*window) + backupHeight));
    const QPoint topLeft = window->geometry().topLeft();

    accessibility.setReduceMotion(false);
    // Has to exist before the trigger, so that the refit started there runs on the driver's time.
    test::ManualAnimationDriver driver;
    window->actionFor(SettingsTab::themes)->trigger();
    turn();
    const int target = toolbarHeight(*window) + window->content()->sizeHint().height();
    ASSERT_GT(target, window->height());
    const int start = window->height();
    // At 100 of the 200 ms the height lies strictly between both ends. The 120 ms added later make
    // 220, past the end, so the height must then equal the target.
    driver.advance(100);
    EXPECT_GT(window->height(), start);
    EXPECT_LT(window->height(), target);
    EXPECT_EQ(window->geometry().topLeft(), topLeft);
    driver.advance(120);
    EXPECT_EQ(window->height(), target);
    EXPECT_EQ(window->geometry().topLeft(), topLeft);
    // Fixed again: the user cannot resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    accessibility.setReduceMotion(true);
    window->actionFor(SettingsTab::backup)->trigger();
    turn();
    EXPECT_EQ(window->height(), toolbarHeight(*window) + backupHeight);
    EXPECT_EQ(window->geometry().topLeft(), topLeft);
}

TEST_F(SettingsWindowTest, RelabelsAndRefitsWhileHidden)
{
    accessibility.setReduceMotion(true);
    SettingsWindowController::show();
    SettingsWindow* window = SettingsWindowController::window();
    turn();
    const int englishHeight = window->height();
    window->close();

    localization.setAppLanguage(QStringLiteral("de"));
    // The title and the labels are checked without a turn in between: they change at once, while
    // the new height needs the turn() below.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavlo Allgemein"));
    QStringList labels;
    for (SettingsTab tab : SettingsTab::allCases())
        labels << window->actionFor(tab)->text();
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Allgemein"), QStringLiteral("Themen"), QStringLiteral("Sicherung")}));
    turn();
    EXPECT_FALSE(window->isVisible());
    // The German description wraps: the hidden window took the new height.
    EXPECT_EQ(window->height(), toolbarHeight(*window) + window->content()->sizeHint().height());
    // Without this, the check above would also pass if the content had simply kept its English
    // height.
    EXPECT_NE(window->height(), englishHeight);
    // And keeps it when it comes back.
    const QSize german = window->size();
    SettingsWindowController::show();
    turn();
    EXPECT_EQ(window->size(), german);
}
