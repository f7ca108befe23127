// The tour view (pages, foot row, skip, transitions) and the presenter that
// puts the tour in place of the main window on a first launch.
#include "appmodel/AppViewModel.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/CelebrationActionRow.h"
#include "kit/KitControl.h"
#include "kit/WindowDragHandle.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingActionRow.h"
#include "onboarding/views/OnboardingPageIndicator.h"
#include "onboarding/views/OnboardingPresenter.h"
#include "onboarding/views/OnboardingTourView.h"
#include "onboarding/views/OnboardingWindowController.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/LocalizationManager.h"
#include "support/ManualAnimationDriver.h"
#include "support/WindowFocus.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

OnboardingFlowState::ProviderFactory tourProvider()
{
    return [](const QString& id) { return std::make_unique<KeyboardLayoutProvider>(id); };
}

// Only the preferred languages are set here; the other inputs keep their defaults. The tour
// fixture and the presenter's flow states both start from these inputs.
OnboardingFlowState::Inputs tourInputs()
{
    OnboardingFlowState::Inputs inputs;
    inputs.preferredLanguages = {QStringLiteral("en-US")};
    return inputs;
}

// A tour in a window of its own, as the controller shows it.
struct TourFixture {
    // Declared before the window on purpose: members go in reverse order, so the window and the
    // tour inside it are destroyed while the state and the list they refer to still exist.
    OnboardingFlowState state{tourInputs(), tourProvider()};
    QList<AppMode> finished;
    QWidget window;
    // A child of the window, which deletes it; the fixture must not.
    OnboardingTourView* tour;
    TourFixture()
    {
        // The finish callback only records the mode. Nothing closes the tour here, so a test can
        // still inspect the view after it has ended. The callback holds this fixture's address, so
        // the fixture must stay where it was built.
        tour = new OnboardingTourView(
            state, [this](AppMode mode) { finished << mode; }, {}, &window);
        window.resize(tour->size());
        window.show();
        // Lets the show and its layout events be handled before a test reads positions or sends
        // input.
        QCoreApplication::processEvents();
    }
    int dot() const { return tour->actionRow()->indicator()->currentIndex(); }
};

}  // namespace

TEST(OnboardingTourView, FootRowSkipAndDragStripSitWhereTheCardPutsThem)
{
    TourFixture f;
    EXPECT_EQ(f.tour->size(), QSize(880, 544));
    EXPECT_EQ(f.tour->pageArea()->geometry(), QRect(0, 0, 880, 484));
    OnboardingActionRow* row = f.tour->actionRow();
    // The row's rectangle is in the row's own coordinates, so its corner is mapped into the tour
    // before it is compared with the card's measures.
    const QRect foot(row->mapTo(f.tour, row->rowRect().topLeft()), row->rowRect().size());
    // The foot row starts at y 544 - 22 - 34 = 488 and ends 22 above the card's lower edge. With
    // 28 free on each side it is 880 - 56 = 824 wide. The page area stops at 484, just above it.
    EXPECT_EQ(foot, QRect(28, 544 - 22 - 34, 880 - 56, 34));
    EXPECT_EQ(f.tour->dragHandle()->geometry(), QRect(0, 0, 880, 44));
    // Nothing but the strip at the top left: Skip is in the foot row.
    EXPECT_EQ(f.tour->childAt(20, 20), f.tour->dragHandle());

    // The welcome page: no back button, the first of six dots, "Continue".
    EXPECT_EQ(row->backButton(), nullptr);
    EXPECT_EQ(f.dot(), 0);
    // There is one more dot than there are page indexes. Pages 0 to 2 have dots 0 to 2, the home
    // keys page with the hands revealed has dot 3, and pages 3 and 4 have dots 4 and 5.
    EXPECT_EQ(row->indicator()->pageCount(), 6);
    EXPECT_EQ(row->primaryButton()->accessibleText(), QStringLiteral("Continue"));
}

TEST(OnboardingTourView, ReturnRevealsTheHandsOnTheHomeKeysPageBeforeMovingOn)
{
    AccessibilityPrefs::shared().setReduceMotion(true);
    TourFixture f;
    test::focusWindow(f.window);
    // Two presses go from page 0 to page 2, the home keys page, whose hands are still hidden.
    QTest::keyClick(&f.window, Qt::Key_Return);
    QTest::keyClick(&f.window, Qt::Key_Return);
    EXPECT_EQ(f.state.pageIndex(), 2);
    EXPECT_EQ(f.dot(), 2);
    ASSERT_NE(f.tour->actionRow()->backButton(), nullptr);
    // Kept to show below that revealing the hands changes the page in place and does not build a
    // new one.
    QWidget* homeKeys = f.tour->currentPage();
    // The third press is used up by the reveal: the dot moves from 2 to 3 while the page index
    // stays at 2. Only the fourth press goes on to page 3.
    QTest::keyClick(&f.window, Qt::Key_Return);
    EXPECT_EQ(f.state.pageIndex(), 2);
    EXPECT_TRUE(f.state.handGuideRevealed());
    EXPECT_EQ(f.dot(), 3);
    EXPECT_EQ(f.tour->currentPage(), homeKeys);  // same page, no transition
    EXPECT_EQ(f.tour->actionRow()->primaryButton()->accessibleText(), QStringLiteral("Continue"));
    QTest::keyClick(&f.window, Qt::Key_Return);
    EXPECT_EQ(f.state.pageIndex(), 3);
    EXPECT_EQ(f.dot(), 4);
    EXPECT_TRUE(f.finished.isEmpty());
}

TEST(OnboardingTourView, SkipEndsWithPracticeFromAnyPage)
{
    TourFixture f;
    f.state.setPageIndex(1);
    // Learn is chosen first so that the result tells the two apart: skipping must report practice
    // whatever was picked on the way.
    f.state.setChosenMode(AppMode::learn);
    f.window.show();
    QTest::mouseClick(f.tour->skipButton(), Qt::LeftButton);
    EXPECT_EQ(f.finished, QList<AppMode>{AppMode::practice});
}

// The skip was an unlabelled red dot at the top left, and Escape did nothing:
// now a "Skip" beside the primary button on every page, pressed by Escape.
TEST(OnboardingTourView, SkipIsAWordInTheFootRowAndEscapePressesIt)
{
    AccessibilityPrefs::shared().setReduceMotion(true);
    for (int page = 0; page <= 4; ++page) {
        SCOPED_TRACE(page);
        // A fresh tour for each page, so the list of finished modes holds just the result of this
        // page's Escape and not those of earlier rounds.
        TourFixture f;
        f.state.setPageIndex(page);
        test::focusWindow(f.window);
        QTest::keyClick(&f.window, Qt::Key_Escape);
        EXPECT_EQ(f.finished, QList<AppMode>{AppMode::practice});

        OnboardingActionRow* row = f.tour->actionRow();
        CelebrationButton* skip = row->secondaryButton();
        ASSERT_NE(skip, nullptr);
        EXPECT_EQ(f.tour->skipButton(), skip);
        EXPECT_TRUE(skip->isVisible());
        EXPECT_EQ(skip->accessibleText(), QStringLiteral("Skip"));
        EXPECT_EQ(skip->toolTip(), QStringLiteral("Skip onboarding"));
        // In the row, before the primary button, clear of the step dots.
        const QRect skipRect = skip->geometry();
        // Strictly less, so Skip ends before the primary button begins and the two cannot overlap.
        EXPECT_LT(skipRect.right(), row->primaryButton()->geometry().left());
        EXPECT_FALSE(skipRect.intersects(row->indicator()->geometry()));
    }
}

TEST(OnboardingTourView, PagesSlideInTheDirectionOfTheMoveOnASpring)
{
    // Animation time moves only when the test advances it, which makes the middle of a transition
    // observable. The driver is created before the tour, so it also outlives the tour's
    // animations.
    test::ManualAnimationDriver driver;
    TourFixture f;
    // Forward: the new page comes in from the right, the old one leaves to
    // the left.
    QWidget* welcome = f.tour->currentPage();
    f.tour->navigator().advance();
    QWidget* keyboard = f.tour->currentPage();
    EXPECT_EQ(f.tour->leavingPage(), welcome);
    driver.advance(60);
    EXPECT_GT(keyboard->x(), 0);
    EXPECT_LT(keyboard->x(), 880);
    // Both pages move as one strip, always one card width apart: with the new page at x 500 the
    // old one is at -380.
    EXPECT_EQ(keyboard->x() - welcome->x(), 880);
    // Long enough for the spring to settle. Only then is the leaving page let go and the new one
    // exactly at the origin.
    driver.advance(2000);
    EXPECT_EQ(keyboard->pos(), QPoint(0, 0));
    EXPECT_FALSE(f.tour->isTransitioning());
    EXPECT_EQ(f.tour->leavingPage(), nullptr);

    // Back from the starting path: the backup page comes in from the left.
    f.tour->navigator().goToPage(4);
    QWidget* path = f.tour->currentPage();
    // A change during a transition ends it first: the leaving page goes.
    QPointer<QWidget> oldKeyboard = keyboard;
    driver.advance(30);
    // Called while the starting path is still sliding in. The keyboard page, left over from that
    // cut-off transition, must be gone as soon as this returns, as no event is processed before
    // the check.
    f.tour->navigator().goBack();
    EXPECT_TRUE(oldKeyboard.isNull());
    QWidget* backup = f.tour->currentPage();
    EXPECT_EQ(f.state.pageIndex(), 3);
    EXPECT_EQ(f.tour->leavingPage(), path);
    driver.advance(60);
    EXPECT_LT(backup->x(), 0);
    EXPECT_GT(backup->x(), -880);
    // The mirror image of the forward move: the page being left is now one card width to the right
    // of the one coming in.
    EXPECT_EQ(path->x() - backup->x(), 880);
    driver.advance(2000);
    EXPECT_EQ(backup->pos(), QPoint(0, 0));
}

TEST(OnboardingTourView, ReduceMotionCrossFadesInPlace)
{
    AccessibilityPrefs::shared().setReduceMotion(true);
    test::ManualAnimationDriver driver;
    TourFixture f;
    f.window.show();
    QWidget* welcome = f.tour->currentPage();
    f.tour->navigator().advance();
    QWidget* keyboard = f.tour->currentPage();
    // Half way through the fade: both pages lie at the origin at about half opacity. The further
    // 120 below takes the total to 230, by which time the fade is over.
    driver.advance(110);
    ASSERT_TRUE(f.tour->isTransitioning());
    EXPECT_EQ(keyboard->pos(), QPoint(0, 0));
    EXPECT_EQ(welcome->pos(), QPoint(0, 0));
    auto* in = qobject_cast<QGraphicsOpacityEffect*>(keyboard->graphicsEffect());
    auto* out = qobject_cast<QGraphicsOpacityEffect*>(welcome->graphicsEffect());
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(in->opacity(), 0.5, 0.05);
    EXPECT_NEAR(out->opacity(), 0.5, 0.05);
    driver.advance(120);
    EXPECT_FALSE(f.tour->isTransitioning());
    EXPECT_EQ(f.tour->leavingPage(), nullptr);
    // The page that stays must lose its opacity effect once the fade ends, so that it is painted
    // directly again.
    EXPECT_EQ(keyboard->graphicsEffect(), nullptr);
}

TEST(OnboardingTourView, ALanguageSwitchRebuildsTheTourOnTheSamePage)
{
    // The state is shared with the controller and lives outside the view, which is how the page
    // and the revealed hands survive when the view is replaced.
    auto state = std::make_shared<OnboardingFlowState>(tourInputs(), tourProvider());
    OnboardingWindowController controller(state, [](AppMode) {});
    OnboardingTourView* before = controller.tourView();
    state->setPageIndex(2);
    state->setHandGuideRevealed(true);
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    // The view must be fetched again, since a language switch replaces it. The earlier pointer is
    // only compared as an address from here on.
    OnboardingTourView* after = controller.tourView();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(state->pageIndex(), 2);
    // Page 2 with the hands revealed is dot 3, so this shows that the reveal was carried over as
    // well as the page.
    EXPECT_EQ(after->actionRow()->indicator()->currentIndex(), 3);
    EXPECT_EQ(after->actionRow()->primaryButton()->accessibleText(), QStringLiteral("Weiter"));
    // The manager is shared by the whole process, and other tests here expect English labels.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("en"));
}

// --- presenter ---------------------------------------------------------------

namespace {

// The main window: counts its show events.
class CountingWindow final : public QWidget {
public:
    // A count also catches a window that was shown briefly and hidden again, which a look at its
    // visibility afterwards would miss.
    int shows = 0;

protected:
    void showEvent(QShowEvent* event) override
    {
        ++shows;
        QWidget::showEvent(event);
    }
};

// Everything here belongs to one test except the presenter, which is the shared one. Its services
// are therefore replaced for each fixture. The order of the members matters: the scheduler is
// built from the clock and the model from the defaults.
struct PresenterFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults;
    AppViewModel model{defaults};
    CountingWindow main;
    QList<AppMode> applied;
    OnboardingPresenter& presenter = OnboardingPresenter::shared();

    PresenterFixture()
    {
        OnboardingPresenter::Services services;
        // The presenter gets a plain pointer to this fixture's scheduler, so delayed work runs
        // only when a test advances it.
        services.scheduler = &scheduler;
        services.makeFlowState = [](AppViewModel*) {
            return std::make_unique<OnboardingFlowState>(tourInputs(), tourProvider());
        };
        presenter.setServices(std::move(services));
        main.resize(400, 300);
    }
    void present()
    {
        // Records the mode before applying it, so a test can count how often the tour finished
        // apart from what the model ends up with.
        presenter.presentIfNeeded(&main, &model, [this](AppMode mode, OnboardingFlowState& state) {
            applied << mode;
            state.apply(model, mode);
        });
    }
    QWidget* tourWindow() const { return presenter.controller() ? presenter.controller()->window() : nullptr; }
    // Qt's event dispatcher emits this signal just before it waits for new events. Emitting it by
    // hand stands for the loop going idle, without a real wait.
    void idle() { Q_EMIT QAbstractEventDispatcher::instance()->aboutToBlock(); }
};

}  // namespace

TEST(OnboardingPresenter, AFirstLaunchShowsTheTourAndNeverTheMainWindow)
{
    PresenterFixture f;
    f.present();
    QCoreApplication::processEvents();
    ASSERT_NE(f.tourWindow(), nullptr);
    QWidget* tour = f.tourWindow();
    EXPECT_TRUE(tour->isVisible());
    EXPECT_TRUE(tour->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(tour->size(), QSize(880, 544));
    EXPECT_EQ(tour->windowTitle(), QStringLiteral("Welcome to Tavlo"));
    EXPECT_TRUE(f.model.isOnboardingActive());
    // Not even a short flash is allowed: the main window must not have had a single show event.
    EXPECT_EQ(f.main.shows, 0);
    EXPECT_TRUE(f.presenter.didBootstrap());

    // Shown by someone else meanwhile: the next report hides it again, and
    // no second tour comes up.
    f.main.show();
    f.present();
    EXPECT_FALSE(f.main.isVisible());
    EXPECT_EQ(f.tourWindow(), tour);
}

TEST(OnboardingPresenter, SkippingAppliesPracticeShowsTheMainWindowAndRevealsTheIntroAfterIdle)
{
    PresenterFixture f;
    f.present();
    QCoreApplication::processEvents();
    OnboardingTourView* view = f.presenter.controller()->tourView();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->skipButton(), Qt::LeftButton);
    EXPECT_EQ(f.applied, QList<AppMode>{AppMode::practice});
    // The presenter drops its controller within the click itself, so anything needed from it has
    // to be fetched before the tour ends.
    EXPECT_EQ(f.presenter.controller(), nullptr);
    EXPECT_TRUE(f.defaults.boolean(QStringLiteral("hasSeenFirstLaunchOnboarding")));
    EXPECT_TRUE(f.defaults.boolean(QStringLiteral("hasSeenBackupOnboarding")));
    EXPECT_EQ(f.model.mode(), AppMode::practice);
    EXPECT_FALSE(f.model.isOnboardingActive());
    EXPECT_TRUE(f.main.isVisible());
    EXPECT_EQ(f.main.shows, 1);

    // The suppression outlasts any wait until the loop goes idle once.
    EXPECT_TRUE(f.model.introRevealSuppressed());
    // Time alone must not lift the suppression. The delay starts counting at the first idle pass,
    // so this wait is not part of it.
    f.scheduler.advance(5);
    EXPECT_TRUE(f.model.introRevealSuppressed());
    f.idle();
    f.idle();  // one-shot: a second idle pass schedules nothing more
    EXPECT_EQ(f.scheduler.pendingCount(), 1u);
    // The reveal comes 0.5 after the idle pass: at 0.49 it is still held back, and the last 0.01
    // releases it.
    f.scheduler.advance(0.49);
    EXPECT_TRUE(f.model.introRevealSuppressed());
    f.scheduler.advance(0.01);
    EXPECT_FALSE(f.model.introRevealSuppressed());
    // The tour window goes once control is back in the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(OnboardingPresenter, FinishingWithLearnAppliesExactlyOnce)
{
    PresenterFixture f;
    f.present();
    QCoreApplication::processEvents();
    // State, view and window are all taken now, because the presenter has no controller left to
    // ask once the tour has finished.
    OnboardingFlowState& state = f.presenter.controller()->state();
    OnboardingTourView* view = f.presenter.controller()->tourView();
    QWidget* tour = f.tourWindow();
    state.setPageIndex(4);
    state.setChosenMode(AppMode::learn);
    CelebrationButton* start = view->actionRow()->primaryButton();
    QTest::mouseClick(start, Qt::LeftButton);
    // The window still exists until the loop turns: a second press and a
    // close request change nothing.
    QTest::mouseClick(start, Qt::LeftButton);
    QCloseEvent close;
    // Marks the event as coming from the window system, which is how a close by the window manager
    // differs from one made in code.
    QSpontaneKeyEvent::setSpontaneous(&close);
    // Delivered through notify because sendEvent would clear the spontaneous mark first.
    qApp->notify(tour, &close);
    EXPECT_EQ(f.applied, QList<AppMode>{AppMode::learn});
    EXPECT_EQ(f.model.mode(), AppMode::learn);
}

TEST(OnboardingPresenter, TheWindowManagersCloseEndsWithPracticeButQtsOwnCloseAppliesNothing)
{
    {
        PresenterFixture f;
        f.present();
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        qApp->notify(f.tourWindow(), &close);
        // The event is refused although the tour ends: the tour treats this close as a skip,
        // applies practice and brings up the main window itself.
        EXPECT_FALSE(close.isAccepted());
        EXPECT_EQ(f.applied, QList<AppMode>{AppMode::practice});
        EXPECT_TRUE(f.main.isVisible());
    }
}

TEST(OnboardingPresenter, AQuitsCloseAppliesNothingAndLeavesTheFlagFalse)
{
    PresenterFixture f;
    f.present();
    QWidget* tour = f.tourWindow();
    // A close made in code is not spontaneous, so it is accepted and hides the tour without
    // choosing a mode. The flag stays false, and with it unset a launch shows the tour.
    EXPECT_TRUE(tour->close());
    EXPECT_FALSE(tour->isVisible());
    EXPECT_TRUE(f.applied.isEmpty());
    EXPECT_FALSE(f.defaults.boolean(QStringLiteral("hasSeenFirstLaunchOnboarding")));
    EXPECT_EQ(f.main.shows, 0);
}

TEST(OnboardingPresenter, WithTheFlagSetThereIsNoTourAndTheMainWindowIsLeftAlone)
{
    PresenterFixture f;
    f.defaults.setBool(QStringLiteral("hasSeenFirstLaunchOnboarding"), true);
    // Shown before the presenter is asked, to prove that it does not hide a main window when there
    // is no tour to show.
    f.main.show();
    f.present();
    EXPECT_EQ(f.presenter.controller(), nullptr);
    EXPECT_TRUE(f.main.isVisible());
    EXPECT_FALSE(f.model.isOnboardingActive());
    EXPECT_TRUE(f.presenter.didBootstrap());
    // Decided once per process: a later report presents nothing either.
    f.defaults.setBool(QStringLiteral("hasSeenFirstLaunchOnboarding"), false);
    // Clearing the flag would call for a tour on a first report, but the decision has already been
    // made.
    f.present();
    EXPECT_EQ(f.presenter.controller(), nullptr);
}

}  // namespace tavlo
