// From the first launch to a mode introduction: the real presenter puts the
// tour in place of the main window; the choice on the path page decides the
// mode; after the tour the main window's overlay host shows that mode's
// card once the loop has gone idle and half a second has passed.
#include "app/MenuRules.h"
#include "engine/CoordinatorFixture.h"
#include "engine/KeyEventService.h"
#include "engine/OverlayRouter.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/CelebrationActionRow.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/LearnOnboardingCard.h"
#include "onboarding/views/OnboardingActionRow.h"
#include "onboarding/views/OnboardingPathScreen.h"
#include "onboarding/views/OnboardingPresenter.h"
#include "onboarding/views/OnboardingTourView.h"
#include "onboarding/views/OnboardingWindowController.h"
#include "onboarding/views/PracticeOnboardingCard.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/JobRunner.h"
#include "window/ContentView.h"
#include "window/OverlayHost.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using tavlo::AppMode;
using tavlo::ContentScreen;

// A fresh store: no "hasSeenFirstLaunchOnboarding". The main window is the
// root view over the coordinator; the presenter's half-second step runs on
// the fixture's manual scheduler.
class FirstLaunchToIntro : public tavlo::test::CoordinatorFixture {
protected:
    void SetUp() override
    {
        // The set-up's statistics load would read an absent database.
        static const tavlo::JobRunner dropped{[](tavlo::TaskPriority, std::function<void()>) {}};
        make([](tavlo::SessionCoordinatorServices& s) { s.tasks = &dropped; });
        prefs.setReduceMotion(true);
        tavlo::AccessibilityPrefs::shared().setReduceMotion(true);

        tavlo::ContentViewServices services;
        services.stage.typingArea.scheduler = &scheduler;
        services.stage.reduceMotion = [] { return true; };
        services.prefs = &prefs;
        services.defaults = &defaults;
        services.requestReview = [] {};
        root = new tavlo::ContentView(*coordinator, std::move(services));
        root->resize(1150, 680);

        tavlo::OnboardingPresenter::Services tour;
        tour.scheduler = &scheduler;
        tour.makeFlowState = [](tavlo::AppViewModel*) {
            tavlo::OnboardingFlowState::Inputs inputs;
            inputs.preferredLanguages = {QStringLiteral("en-US")};
            return std::make_unique<tavlo::OnboardingFlowState>(
                inputs, [](const QString& id) { return std::make_unique<tavlo::KeyboardLayoutProvider>(id); });
        };
        presenter().setServices(std::move(tour));
    }

    void TearDown() override
    {
        delete root;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tavlo::AccessibilityPrefs::shared().setReduceMotion(false);
    }

    static tavlo::OnboardingPresenter& presenter() { return tavlo::OnboardingPresenter::shared(); }

    // Starts the app's way: the root's first appearance runs hidden, then the
    // presenter decides.
    void launch()
    {
        root->winId();
        root->runWindowHookIfNeeded();
        QCoreApplication::processEvents();
        presenter().presentIfNeeded(
            root, &app(), [this](AppMode mode, tavlo::OnboardingFlowState& state) { state.apply(app(), mode); });
        QCoreApplication::processEvents();
        ASSERT_NE(presenter().controller(), nullptr);
        EXPECT_FALSE(root->isVisible());
    }

    // Page 4, the chosen card clicked, then the tour's primary button.
    void finishWith(AppMode mode)
    {
        tavlo::OnboardingWindowController* controller = presenter().controller();
        controller->state().setPageIndex(4);
        QCoreApplication::processEvents();
        auto* path = controller->tourView()->findChild<tavlo::OnboardingPathScreen*>();
        ASSERT_NE(path, nullptr);
        QTest::mouseClick(mode == AppMode::learn ? path->learnCard() : path->practiceCard(), Qt::LeftButton);
        tavlo::CelebrationButton* start = controller->tourView()->actionRow()->primaryButton();
        EXPECT_EQ(start->accessibleText(),
                  mode == AppMode::learn ? QStringLiteral("Start Learning") : QStringLiteral("Start Practice"));
        QTest::mouseClick(start, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QWidget* card() const { return root->overlayHost()->screenWidget(); }

    // The main window shows no card until one idle pass and 0.5 s.
    void awaitReveal()
    {
        EXPECT_TRUE(root->isVisible());
        EXPECT_EQ(card(), nullptr);
        scheduler.advance(5);
        EXPECT_EQ(card(), nullptr);
        Q_EMIT QAbstractEventDispatcher::instance()->aboutToBlock();
        scheduler.advance(0.49);
        EXPECT_EQ(card(), nullptr);
        scheduler.advance(0.01);
        QCoreApplication::processEvents();
    }

    void pressEscape()
    {
        keys.setWindow(root->windowHandle());
        keys.tap(tavlo::KeyEventService::kEscape);
        QCoreApplication::processEvents();
    }

    tavlo::AccessibilityPrefs prefs;
    QPointer<tavlo::ContentView> root;
    tavlo::test::KeyDriver keys;
};

}  // namespace

TEST_F(FirstLaunchToIntro, LearnChosenOnThePathPageGivesTheLearnCardOnBriefAfterTheIdleStep)
{
    launch();
    finishWith(AppMode::learn);
    EXPECT_EQ(app().mode(), AppMode::learn);
    EXPECT_EQ(presenter().controller(), nullptr);
    awaitReveal();
    ASSERT_EQ(root->screen(), ContentScreen::learnOnboarding);
    QPointer<tavlo::LearnOnboardingCard> learn = qobject_cast<tavlo::LearnOnboardingCard*>(card());
    ASSERT_NE(learn, nullptr);
    EXPECT_EQ(learn->step(), tavlo::LearnIntroStep::brief);

    // Escape on brief leaves it where it is.
    pressEscape();
    EXPECT_EQ(card(), learn.data());
    EXPECT_EQ(coordinator->learnIntroStep(), tavlo::LearnIntroStep::brief);

    // Through to the end; the Help menu brings it back on brief.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(learn->actionRow()->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(app().hasSeenLearnOnboarding());
    EXPECT_EQ(root->screen(), ContentScreen::typing);
    EXPECT_EQ(coordinator->learnIntroStep(), tavlo::LearnIntroStep::brief);
    tavlo::MenuRules::showLearnIntro(&app(), coordinator.get());
    ASSERT_EQ(root->screen(), ContentScreen::learnOnboarding);
    auto* again = qobject_cast<tavlo::LearnOnboardingCard*>(card());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->step(), tavlo::LearnIntroStep::brief);
}

TEST_F(FirstLaunchToIntro, PracticeChosenOnThePathPageGivesThePracticeCardWhichEscapeLeavesInPlace)
{
    launch();
    finishWith(AppMode::practice);
    EXPECT_EQ(app().mode(), AppMode::practice);
    awaitReveal();
    ASSERT_EQ(root->screen(), ContentScreen::practiceOnboarding);
    QPointer<tavlo::PracticeOnboardingCard> practice = qobject_cast<tavlo::PracticeOnboardingCard*>(card());
    ASSERT_NE(practice, nullptr);
    pressEscape();
    EXPECT_EQ(card(), practice.data());
    EXPECT_FALSE(app().hasSeenPracticeOnboarding());
    QTest::mouseClick(practice->actionRow()->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(app().hasSeenPracticeOnboarding());
    EXPECT_EQ(root->screen(), ContentScreen::typing);
}
