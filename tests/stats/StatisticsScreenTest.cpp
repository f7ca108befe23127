// The statistics screen's content: which face shows for the window model's
// load and session count, the arguments each tab is made with, the fades,
// the speed unit, and the empty state; over recording tab factories, then
// over the real tabs.
#include "StatsTabsTestSupport.h"

#include "kit/KitTestSupport.h"
#include "stats/models/HistoryStores.h"
#include "stats/views/AllHistoryTab.h"
#include "stats/views/LearnProgressTab.h"
#include "stats/views/PracticeStatsTab.h"
#include "stats/views/ProfileView.h"
#include "support/ManualAnimationDriver.h"
#include "text/WordListProvider.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QStackedLayout>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// What one tab factory was called with.
struct ScreenTabCall {
    // The defaults stand for an argument the factory was not given: a null pointer, a gap of -1 or
    // no unit. A test can thus tell "not passed" from a real value.
    ProfileTab tab = ProfileTab::allHistory;
    ProfileViewModel* model = nullptr;
    AppViewModel* app = nullptr;
    SessionStore* store = nullptr;
    WordListProvider* words = nullptr;
    int blockGap = -1;
    std::optional<SpeedUnit> unit;
    // Reads as null once the screen has deleted the widget, so a kept call never holds a dangling
    // pointer.
    QPointer<QWidget> widget;
};

// Tab factories that make plain widgets and keep every call, and the units
// handed to each Learn tab in place.
struct RecordingScreenTabs {
    QList<ScreenTabCall> calls;
    QList<std::pair<QWidget*, SpeedUnit>> learnUnits;
    // Filled together with calls, so the callback at an index belongs to the call at the same
    // index.
    QList<OnViewSession> opens;

    // The widget becomes a child of the parent the screen passes in, so it is deleted with it; the
    // recorder keeps only a guarded pointer.
    QWidget* record(ScreenTabCall call, OnViewSession open, QWidget* parent)
    {
        call.widget = new QWidget(parent);
        calls << call;
        opens << std::move(open);
        return call.widget;
    }

    // The lambdas capture this object, so it has to outlive the screen that holds them.
    // ScreenFixture sees to that by declaring its tabs before its view.
    ProfileTabFactories factories()
    {
        ProfileTabFactories f;
        f.allHistory = [this](ProfileViewModel& vm, AppViewModel& app, SessionStore& store, OnViewSession open, int gap,
                              QWidget* parent) {
            return record({ProfileTab::allHistory, &vm, &app, &store, nullptr, gap, std::nullopt, {}}, std::move(open),
                          parent);
        };
        f.learnProgress = [this](ProfileViewModel& vm, SessionStore& store, OnViewSession open, SpeedUnit unit,
                                 QWidget* parent) {
            QWidget* tab = record({ProfileTab::learnProgress, &vm, nullptr, &store, nullptr, -1, unit, {}},
                                  std::move(open), parent);
            // The Learn tab comes with a function that takes a new unit. Here it only notes the
            // widget and the unit, which shows whether the screen changed the unit in place or
            // asked for another tab.
            return ProfileTabFactories::LearnTab{tab, [this, tab](SpeedUnit u) { learnUnits << std::pair{tab, u}; }};
        };
        f.practiceStats = [this](ProfileViewModel& vm, SessionStore& store, WordListProvider* words, OnViewSession open,
                                 SpeedUnit unit, QWidget* parent) {
            return record({ProfileTab::practiceStats, &vm, nullptr, &store, words, -1, unit, {}}, std::move(open),
                          parent);
        };
        return f;
    }
};

// The window model driven by hand (no history read), a settings model and
// a screen over recording tabs.
struct ScreenFixture : test::TabsFixture {
    // Members are destroyed in reverse order, so the view goes first, while the animation driver,
    // the recording tabs and the word list it may refer to still exist. Keep the view last.
    test::ManualAnimationDriver animations;
    RecordingScreenTabs tabs;
    WordListProvider words{QStringLiteral("none")};
    std::unique_ptr<ProfileView> view;

    ScreenFixture() { test::pinKitLook(); }

    // The screen starts from whatever the model holds at this moment, so a test chooses the first
    // face by setting the tab, the count and the load before the call. It passes no word list.
    ProfileView& build()
    {
        view = std::make_unique<ProfileView>(*model, app, *s.store, nullptr, onViewSession(), tabs.factories());
        test::showAt(*view, {1100, 600});
        return *view;
    }
    void loadedWith(qint64 sessions)
    {
        // The count is set before the load is reported. The other way round, a built screen would
        // first show the face for the old count and then switch.
        model->allHistory().setTotalSessionCount(sessions);
        model->setIsLoaded(true);
    }
    // The pages in the screen's stack.
    QList<QWidget*> pages() const
    {
        // One page at rest, two while a cross-fade runs: the tests use the size of this list to
        // tell whether a page was left behind.
        QList<QWidget*> list;
        for (int i = 0; i < view->pages()->count(); ++i)
            list << view->pages()->widget(i);
        return list;
    }
    static qreal opacityOf(QWidget* page)
    {
        // Without an effect the result is -1, which cannot be mistaken for the 0 at the start of a
        // fade.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
        return effect ? effect->opacity() : -1;
    }
};

}  // namespace

TEST(StatisticsScreen, FacesFollowTheLoadAndTheSessionCount)
{
    struct Case {
        const char* what;
        bool loaded;
        qint64 sessions;
        ProfileTab tab;
        ProfileView::Face face;
    };
    // The first case has 300 sessions and is still blank, so the load is decided before the count.
    // With no sessions the empty state shows whichever tab is selected.
    const Case cases[] = {
        {"not loaded, with sessions", false, 300, ProfileTab::allHistory, ProfileView::Face::blank},
        {"loaded, none (all history)", true, 0, ProfileTab::allHistory, ProfileView::Face::empty},
        {"loaded, none (learn)", true, 0, ProfileTab::learnProgress, ProfileView::Face::empty},
        {"loaded, none (practice)", true, 0, ProfileTab::practiceStats, ProfileView::Face::empty},
        {"loaded, with sessions", true, 3, ProfileTab::practiceStats, ProfileView::Face::tab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenFixture f;
        f.model->setSelectedTab(c.tab);
        f.model->allHistory().setTotalSessionCount(c.sessions);
        f.model->setIsLoaded(c.loaded);
        ProfileView& view = f.build();
        EXPECT_EQ(view.face(), c.face);
        // A screen made over a model in its final state has no earlier page to fade from, so there
        // is exactly one.
        ASSERT_EQ(f.pages().size(), 1);
        EXPECT_EQ(f.pages().first(), view.currentPage());
        // Blank shows nothing at all; only the tab face asks for a tab.
        if (c.face == ProfileView::Face::blank) {
            EXPECT_TRUE(view.currentPage()->findChildren<QWidget*>().isEmpty());
        }
        EXPECT_EQ(qobject_cast<ProfileEmptyState*>(view.currentPage()) != nullptr, c.face == ProfileView::Face::empty);
        EXPECT_EQ(f.tabs.calls.size(), c.face == ProfileView::Face::tab ? 1 : 0);
    }
}

TEST(StatisticsScreen, TheFirstAndTheLastSessionSwitchAtOnceTheFirstLoadFadesIn)
{
    ScreenFixture f;
    // A tab other than all history, so that the tab built after the first session shows that the
    // selection was followed.
    f.model->setSelectedTab(ProfileTab::learnProgress);
    ProfileView& view = f.build();
    ASSERT_EQ(view.face(), ProfileView::Face::blank);

    // The load fades the empty state in.
    f.loadedWith(0);
    EXPECT_EQ(view.face(), ProfileView::Face::empty);
    EXPECT_TRUE(view.isFading());
    // The manual driver has not moved yet, so the fade stands at its very start. Advancing by 150
    // completes it, and the opacity effect is then taken off the page.
    EXPECT_EQ(f.opacityOf(view.currentPage()), 0);
    f.animations.advance(150);
    EXPECT_FALSE(view.isFading());
    EXPECT_EQ(view.currentPage()->graphicsEffect(), nullptr);
    // A guarded pointer, to see the page deleted later. It leaves the stack at once, but the
    // object goes only when the deferred deletes run.
    QPointer<QWidget> empty = view.currentPage();

    // 0 → 1: the selected tab at once, the empty state gone.
    f.model->allHistory().setTotalSessionCount(1);
    // Nothing is advanced after the count changes, so the new face must be in place within the
    // call itself.
    EXPECT_EQ(view.face(), ProfileView::Face::tab);
    EXPECT_FALSE(view.isFading());
    EXPECT_EQ(view.currentPage()->graphicsEffect(), nullptr);
    EXPECT_EQ(f.pages(), QList<QWidget*>{view.currentTab()});
    ASSERT_EQ(f.tabs.calls.size(), 1);
    EXPECT_EQ(f.tabs.calls.first().tab, ProfileTab::learnProgress);
    test::runDeferredDeletes();
    EXPECT_TRUE(empty.isNull());

    // More sessions change nothing; 1 → 0 brings the empty state back.
    QPointer<QWidget> tab = view.currentTab();
    f.model->allHistory().setTotalSessionCount(2);
    // The same widget is still there: going from 1 to 2 sessions keeps the face, so the tab is not
    // rebuilt and loses no state.
    EXPECT_EQ(view.currentTab(), tab.data());
    f.model->allHistory().setTotalSessionCount(0);
    EXPECT_EQ(view.face(), ProfileView::Face::empty);
    EXPECT_FALSE(view.isFading());
    EXPECT_EQ(f.pages().size(), 1);
    test::runDeferredDeletes();
    EXPECT_TRUE(tab.isNull());
    // Still the single call from the first session, so going back to the empty state asked for no
    // tab.
    EXPECT_EQ(f.tabs.calls.size(), 1);

    // A reload that unloads the window model (another profile) blanks it.
    f.model->allHistory().setTotalSessionCount(4);
    QPointer<QWidget> shown = view.currentTab();
    f.model->setIsLoaded(false);
    EXPECT_EQ(view.face(), ProfileView::Face::blank);
    EXPECT_EQ(f.pages().size(), 1);
    test::runDeferredDeletes();
    EXPECT_TRUE(shown.isNull());
}

TEST(StatisticsScreen, GoingAwayDuringACrossFadeLeavesNothingRunning)
{
    ScreenFixture f;
    f.loadedWith(5);
    f.build();
    f.model->setSelectedTab(ProfileTab::learnProgress);
    // A third of the way into the fade, when the old page and the new tab both exist.
    f.animations.advance(50);
    QPointer<QWidget> leaving = f.view->leavingPage();
    QPointer<QWidget> coming = f.view->currentTab();
    ASSERT_FALSE(leaving.isNull());
    // Both pages are gone right after the reset, before any deferred deletes run, so the screen
    // may not leave their deletion to the event loop.
    f.view.reset();
    EXPECT_TRUE(leaving.isNull());
    EXPECT_TRUE(coming.isNull());
    // The fade's remaining ticks find nothing to touch.
    f.animations.advance(150);
    test::runDeferredDeletes();
}

TEST(StatisticsScreen, EachTabIsMadeWithItsArguments)
{
    // The flags app and words tell whether the factory receives that object; where one is false,
    // the recorded pointer must be null.
    struct Case {
        ProfileTab tab;
        int blockGap;
        std::optional<SpeedUnit> unit;
        bool app;
        bool words;
    };
    const Case cases[] = {
        {ProfileTab::allHistory, 12, std::nullopt, true, false},
        {ProfileTab::learnProgress, -1, SpeedUnit::cpm, false, false},
        {ProfileTab::practiceStats, -1, SpeedUnit::cpm, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab.rawValue().toStdString());
        ScreenFixture f;
        f.app.setSpeedUnit(SpeedUnit::cpm);
        f.model->setSelectedTab(c.tab);
        f.loadedWith(5);
        // Built here and not through build(), which passes no word list. The list's address is
        // needed to check that the practice tab, and only that one, receives it.
        f.view =
            std::make_unique<ProfileView>(*f.model, f.app, *f.s.store, &f.words, f.onViewSession(), f.tabs.factories());
        ASSERT_EQ(f.tabs.calls.size(), 1);
        const ScreenTabCall& call = f.tabs.calls.first();
        EXPECT_EQ(call.tab, c.tab);
        EXPECT_EQ(call.model, f.model.get());
        EXPECT_EQ(call.store, f.s.store.get());
        EXPECT_EQ(call.blockGap, c.blockGap);
        EXPECT_EQ(call.unit, c.unit);
        EXPECT_EQ(call.app, c.app ? &f.app : nullptr);
        EXPECT_EQ(call.words, c.words ? &f.words : nullptr);
        EXPECT_EQ(f.view->currentTab(), call.widget.data());
        // The tab opens sessions through the screen's callback.
        SessionResult opened;
        // The fixture records the ids of opened sessions, so an id is all this result needs.
        opened.id = QUuid::createUuid();
        f.tabs.opens.first()(opened);
        EXPECT_EQ(f.opened, QList<QUuid>{opened.id});
    }
}

TEST(StatisticsScreen, ATabChangeCrossFadesThenOnlyTheNewTabIsLeft)
{
    ScreenFixture f;
    f.loadedWith(5);
    ProfileView& view = f.build();
    QPointer<QWidget> history = view.currentTab();
    ASSERT_EQ(f.tabs.calls.last().tab, ProfileTab::allHistory);

    f.model->setSelectedTab(ProfileTab::practiceStats);
    QPointer<QWidget> practice = view.currentTab();
    ASSERT_EQ(f.tabs.calls.last().tab, ProfileTab::practiceStats);
    EXPECT_EQ(f.tabs.calls.last().widget, practice);
    EXPECT_EQ(view.leavingPage(), history.data());
    // Halfway through the 150 of a fade: both tabs are in the stack and visible, each at about
    // half opacity.
    f.animations.advance(75);
    EXPECT_EQ(f.pages().size(), 2);
    EXPECT_TRUE(history->isVisible());
    EXPECT_TRUE(practice->isVisible());
    EXPECT_NEAR(f.opacityOf(history), 0.5, 0.05);
    EXPECT_NEAR(f.opacityOf(practice), 0.5, 0.05);
    f.animations.advance(75);
    EXPECT_EQ(f.pages(), QList<QWidget*>{practice.data()});
    EXPECT_EQ(practice->graphicsEffect(), nullptr);
    EXPECT_EQ(view.leavingPage(), nullptr);
    test::runDeferredDeletes();
    EXPECT_TRUE(history.isNull());

    // A change in the middle of a fade ends it first; the last session's
    // deletion mid-fade leaves the empty state alone, without an effect.
    f.model->setSelectedTab(ProfileTab::learnProgress);
    f.animations.advance(50);
    // The fade from practice to learn is at 50 of 150. Ending it first drops the practice tab, so
    // the stack holds learn and all history, two pages and not three.
    f.model->setSelectedTab(ProfileTab::allHistory);
    // The old tab may already be deleted or only be waiting for it, so the pointer is tested for
    // null first.
    EXPECT_TRUE(practice.isNull() || !f.pages().contains(practice.data()));
    EXPECT_EQ(f.pages().size(), 2);
    f.animations.advance(50);
    // This lands inside the second fade. Both of its pages have to go at once, leaving a page that
    // was never given an opacity effect.
    f.model->allHistory().setTotalSessionCount(0);
    ASSERT_EQ(f.pages().size(), 1);
    EXPECT_NE(qobject_cast<ProfileEmptyState*>(f.pages().first()), nullptr);
    EXPECT_EQ(f.pages().first()->graphicsEffect(), nullptr);
    EXPECT_FALSE(view.isFading());
    // The same tab again is no change.
    f.model->allHistory().setTotalSessionCount(1);
    // Counted after the return from the empty state, which builds a tab of its own. Selecting the
    // tab that is already selected must then add nothing.
    const qsizetype made = f.tabs.calls.size();
    f.model->setSelectedTab(ProfileTab::allHistory);
    EXPECT_EQ(f.tabs.calls.size(), made);
}

TEST(StatisticsScreen, AUnitChangeGoesToTheLearnTabInPlaceAndRebuildsThePracticeTab)
{
    ScreenFixture f;
    f.loadedWith(5);
    ProfileView& view = f.build();
    // All history follows the unit itself.
    f.app.setSpeedUnit(SpeedUnit::cpm);
    // Still only the call from building the screen: with all history showing, a unit change
    // neither rebuilds the tab nor reaches the Learn setter.
    EXPECT_EQ(f.tabs.calls.size(), 1);
    EXPECT_TRUE(f.tabs.learnUnits.isEmpty());

    f.model->setSelectedTab(ProfileTab::learnProgress);
    // Runs the fade to its end, so that the checks below see the Learn tab alone and no page still
    // leaving.
    f.animations.advance(150);
    QWidget* learn = view.currentTab();
    ASSERT_EQ(f.tabs.calls.last().unit, SpeedUnit::cpm);
    f.app.setSpeedUnit(SpeedUnit::wpm);
    EXPECT_EQ(view.currentTab(), learn);
    // Exactly one entry: the first unit, cpm, came as a factory argument, and only the later
    // change to wpm went through the setter.
    EXPECT_EQ(f.tabs.learnUnits, (QList<std::pair<QWidget*, SpeedUnit>>{{learn, SpeedUnit::wpm}}));

    f.model->setSelectedTab(ProfileTab::practiceStats);
    f.animations.advance(150);
    QPointer<QWidget> wpmTab = view.currentTab();
    const qsizetype made = f.tabs.calls.size();
    f.app.setSpeedUnit(SpeedUnit::cpm);
    // One more call, made with the new unit. The new tab replaces the old one without a fade, so a
    // single page is left straight away.
    EXPECT_EQ(f.tabs.calls.size(), made + 1);
    EXPECT_EQ(f.tabs.calls.last().tab, ProfileTab::practiceStats);
    EXPECT_EQ(f.tabs.calls.last().unit, SpeedUnit::cpm);
    EXPECT_NE(view.currentTab(), wpmTab.data());
    EXPECT_FALSE(view.isFading());
    EXPECT_EQ(f.pages().size(), 1);
    // The Learn tab shown earlier has been replaced, and its setter is not called for this change.
    EXPECT_EQ(f.tabs.learnUnits.size(), 1);
    test::runDeferredDeletes();
    EXPECT_TRUE(wpmTab.isNull());
}

TEST(StatisticsScreen, TheEmptyStateIsOneElementReadingTitleAndMessage)
{
    ScreenFixture f;
    f.loadedWith(0);
    ProfileView& view = f.build();
    auto* empty = qobject_cast<ProfileEmptyState*>(view.currentPage());
    ASSERT_NE(empty, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(empty);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "No sessions yet, Start typing to see your stats here.");
    EXPECT_EQ(element->childCount(), 0);
    // Centred in the whole face: the stack's middle is the face's middle.
    QRect stack;
    // The children's rectangles are united into one, starting from a null rectangle, which adds
    // nothing to the union. The centre is compared with a tolerance of 2 for rounding to whole
    // pixels.
    for (QWidget* child : empty->findChildren<QWidget*>())
        stack |= child->geometry();
    EXPECT_EQ(empty->size(), view.size());
    EXPECT_NEAR(stack.center().y(), empty->height() / 2, 2);
    EXPECT_NEAR(stack.center().x(), empty->width() / 2, 2);
}

// Over the real tabs and the real window model, loaded from a history.
TEST(StatisticsScreen, RealTabsNothingBeforeTheLoadThenTheSelectedTab)
{
    test::TabsFixture f;
    ProfileView view(*f.model, f.app, *f.s.store, nullptr, f.onViewSession());
    EXPECT_EQ(view.currentTab(), nullptr);
    f.loadHistory(
        {test::practiceAt(test::berlinTime(2025, 3, 1), 40), test::practiceAt(test::berlinTime(2025, 5, 2), 52)});
    QPointer<QWidget> first = view.currentTab();
    ASSERT_NE(qobject_cast<AllHistoryTab*>(first), nullptr);
    // The screen itself is never shown in this test, so isVisible() would be false. isVisibleTo
    // asks whether the tab would be visible if the screen were.
    EXPECT_TRUE(first->isVisibleTo(&view));

    // Each tab change builds the new tab; the old one is gone after the fade.
    f.model->setSelectedTab(ProfileTab::learnProgress);
    auto* learn = qobject_cast<LearnProgressTab*>(view.currentTab());
    ASSERT_NE(learn, nullptr);
    // Marks this Learn tab's hover state, so that the tab built further down would show stage 3 if
    // the state were shared or carried over.
    learn->hoverState().setHoveredStage(3);
    f.model->setSelectedTab(ProfileTab::practiceStats);
    ASSERT_NE(qobject_cast<PracticeStatsTab*>(view.currentTab()), nullptr);
    // The fades are not driven here. The second tab change ends the first fade, which releases the
    // all history tab, and this call then deletes it.
    test::runDeferredDeletes();
    EXPECT_TRUE(first.isNull());

    // A new Learn tab starts with a hover state of its own, with no stage.
    f.model->setSelectedTab(ProfileTab::learnProgress);
    auto* again = qobject_cast<LearnProgressTab*>(view.currentTab());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->hoverState().hoveredStage(), std::nullopt);
    // The tab is the parent of its hover state, so the state is deleted with it.
    EXPECT_EQ(again->hoverState().parent(), again);
}

TEST(StatisticsScreen, RealTabsAUnitChangeRebuildsThePracticeTabOnly)
{
    test::TabsFixture f;
    f.loadHistory({test::practiceAt(test::berlinTime(2025, 3, 1), 40)});
    ProfileView view(*f.model, f.app, *f.s.store, nullptr, f.onViewSession());
    auto* allHistory = qobject_cast<AllHistoryTab*>(view.currentTab());
    ASSERT_NE(allHistory, nullptr);
    f.app.setSpeedUnit(SpeedUnit::cpm);
    // The same widget stays, and its chart section reports the new unit: this tab takes the change
    // by itself.
    EXPECT_EQ(view.currentTab(), allHistory);
    EXPECT_EQ(allHistory->chartSection()->speedUnit(), SpeedUnit::cpm);

    f.model->setSelectedTab(ProfileTab::learnProgress);
    auto* learn = qobject_cast<LearnProgressTab*>(view.currentTab());
    ASSERT_NE(learn, nullptr);
    // The tab is built after the change to cpm, so it must start with the current unit; the next
    // change then reaches the same widget.
    EXPECT_EQ(learn->speedUnit(), SpeedUnit::cpm);
    f.app.setSpeedUnit(SpeedUnit::wpm);
    EXPECT_EQ(view.currentTab(), learn);
    EXPECT_EQ(learn->speedUnit(), SpeedUnit::wpm);

    f.model->setSelectedTab(ProfileTab::practiceStats);
    // Guarded, because the unit change below replaces this tab. The new one is compared with it
    // before the deferred deletes run, and the old one is expected to be gone after them.
    QPointer<PracticeStatsTab> wpmTab = qobject_cast<PracticeStatsTab*>(view.currentTab());
    ASSERT_FALSE(wpmTab.isNull());
    EXPECT_EQ(wpmTab->speedUnit(), SpeedUnit::wpm);
    f.app.setSpeedUnit(SpeedUnit::cpm);
    auto* rebuilt = qobject_cast<PracticeStatsTab*>(view.currentTab());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, wpmTab.data());
    EXPECT_EQ(rebuilt->speedUnit(), SpeedUnit::cpm);
    test::runDeferredDeletes();
    EXPECT_TRUE(wpmTab.isNull());
}
