// The two mode introduction cards of the main window.
#include "engine/CoordinatorFixture.h"
#include "engine/OverlayRouter.h"
#include "keyboard/views/UnlockKeyboardView.h"
#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationKeycapChip.h"
#include "kit/CelebrationScaffold.h"
#include "kit/KitText.h"
#include "onboarding/views/IntroCardParts.h"
#include "onboarding/views/LearnOnboardingCard.h"
#include "onboarding/views/OnboardingPageIndicator.h"
#include "onboarding/views/PracticeOnboardingCard.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Announcer.h"
#include "settings/LocalizationManager.h"
#include "support/ManualAnimationDriver.h"
#include "window/OverlayHost.h"

#include <QAccessible>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using IntroLearnCard = tavlo::LearnOnboardingCard;
using tavlo::LearnIntroStep;

const LearnIntroStep kIntroSteps[] = {LearnIntroStep::brief, LearnIntroStep::timing, LearnIntroStep::letters};

// The spring's settling time rounded up to whole milliseconds, plus 20 ms so that a step of this
// length lands past the end and not on it.
int introSpringMs()
{
    return int(std::ceil(IntroLearnCard::stepSpring().settlingDuration() * 1000)) + 20;
}

}  // namespace

// A coordinator in learn mode and the card over a 1150 × 680 window, with
// its own scheduler, announcer and accessibility switches.
class LearnOnboardingCard : public tavlo::test::CoordinatorFixture {
protected:
    void SetUp() override
    {
        make();
        app().setMode(tavlo::AppMode::learn);
    }
    // The window goes before the coordinator, scheduler, announcer and switches its card uses: a
    // destroyed card still sets the coordinator's step back to brief. After a test has deleted the
    // window itself, the QPointer is null and this does nothing.
    void TearDown() override { delete window; }

    tavlo::LearnOnboardingServices services()
    {
        tavlo::LearnOnboardingServices s;
        s.scheduler = &scheduler;
        s.announcer = &announcer;
        s.keyboard.prefs = &prefs;
        return s;
    }

    // Without letters the coordinator's own first lesson is shown; an empty list is a real value
    // and replaces it with no letters. The card type goes by its alias, because this fixture
    // carries the card's name. A test that calls this again deletes the earlier window first, as
    // the pointers here are simply overwritten.
    IntroLearnCard& show(std::optional<QStringList> letters = std::nullopt)
    {
        tavlo::SessionCoordinator::LearnIntroContent content = coordinator->learnIntroContent();
        if (letters)
            content.firstLessonLetters = *letters;
        window = new QWidget;
        window->resize(1150, 680);
        // The two callbacks go through the router, so a click changes the coordinator's step and
        // the card follows it from there, as it also does when a test sets the step directly.
        card = new IntroLearnCard(
            *coordinator, content, tavlo::SpeedUnit::wpm, [this] { coordinator->router().advanceLearnIntro(); },
            [this] { coordinator->router().retreatLearnIntro(); }, services(), window);
        card->setGeometry(window->rect());
        window->show();
        QCoreApplication::processEvents();
        return *card;
    }

    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    tavlo::AccessibilityPrefs prefs;
    tavlo::RecordingAnnouncer announcer;
    QPointer<QWidget> window;
    QPointer<IntroLearnCard> card;
};

// The card handles neither Return nor Escape itself: both keys leave the coordinator's step on
// brief and the card in place.
TEST_F(LearnOnboardingCard, AppearsOnBriefWithoutBackAnnouncesItAndLeavesReturnToTheRouter)
{
    IntroLearnCard& c = show();
    EXPECT_EQ(c.step(), LearnIntroStep::brief);
    EXPECT_EQ(c.actionRow()->backButton(), nullptr);
    EXPECT_EQ(c.actionRow()->primaryButton()->accessibleText(), QStringLiteral("Continue"));
    EXPECT_EQ(c.indicator()->pageCount(), 3);
    EXPECT_EQ(c.indicator()->currentIndex(), 0);
    EXPECT_EQ(announcer.announcements, QStringList{QStringLiteral("Welcome to Learn Mode")});
    EXPECT_FALSE(c.handsPending());
    EXPECT_FALSE(c.keyboard()->handsShown());

    // A minimise and a restore announce nothing more; the card has no keys.
    c.hide();
    c.show();
    QTest::keyClick(&c, Qt::Key_Return);
    QTest::keyClick(&c, Qt::Key_Escape);
    EXPECT_EQ(announcer.announcements.size(), 1);
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::brief);
    EXPECT_FALSE(c.hasLeft());
}

TEST_F(LearnOnboardingCard, ContinueSlidesOnASpringOrOnlyFadesUnderReduceMotion)
{
    struct Case {
        bool reduceMotion;
        int halfMs, endMs;
        double slide;
    };
    // With the spring, brief rests 40 to the left and letters 40 to the right of the current step.
    // Under reduce motion the slide is 0, so the steps stay in place and opacity alone changes,
    // being about half way after 110 ms.
    const Case cases[] = {{false, 100, introSpringMs(), 40}, {true, 110, 240, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reduceMotion ? "reduce motion" : "spring");
        // Made inside the loop and before the card, so each case runs its animations on a fresh
        // driver.
        tavlo::test::ManualAnimationDriver driver;
        prefs.setReduceMotion(k.reduceMotion);
        IntroLearnCard& c = show();
        click(c.actionRow()->primaryButton());
        EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::timing);
        EXPECT_EQ(c.indicator()->currentIndex(), 1);
        ASSERT_NE(c.actionRow()->backButton(), nullptr);
        EXPECT_EQ(announcer.announcements.last(), QStringLiteral("A little every day"));

        // The first advance stops in mid-move, where both steps must be partly shown; the second
        // runs past the end, where offsets and opacities must be exact.
        driver.advance(k.halfMs);
        EXPECT_TRUE(c.isMoving());
        if (k.reduceMotion) {
            EXPECT_EQ(c.stepOffset(LearnIntroStep::brief), 0.0);
            EXPECT_EQ(c.stepOffset(LearnIntroStep::timing), 0.0);
            EXPECT_NEAR(c.stepOpacity(LearnIntroStep::brief), 0.5, 0.05);
        } else {
            EXPECT_LT(c.stepOffset(LearnIntroStep::brief), -5.0);
            EXPECT_GT(c.stepOffset(LearnIntroStep::brief), -40.0);
            EXPECT_GT(c.stepOffset(LearnIntroStep::timing), 0.0);
            EXPECT_LT(c.stepOffset(LearnIntroStep::timing), 40.0);
        }
        EXPECT_GT(c.stepOpacity(LearnIntroStep::timing), 0.0);
        EXPECT_LT(c.stepOpacity(LearnIntroStep::timing), 1.0);

        driver.advance(k.endMs);
        EXPECT_FALSE(c.isMoving());
        EXPECT_EQ(c.stepView(LearnIntroStep::brief)->x(), int(-k.slide));
        EXPECT_EQ(c.stepView(LearnIntroStep::timing)->x(), 0);
        EXPECT_EQ(c.stepView(LearnIntroStep::letters)->x(), int(k.slide));
        EXPECT_EQ(c.stepOpacity(LearnIntroStep::brief), 0.0);
        EXPECT_EQ(c.stepOpacity(LearnIntroStep::timing), 1.0);
        EXPECT_EQ(c.stepOpacity(LearnIntroStep::letters), 0.0);
        // At rest the current step alone is there.
        EXPECT_FALSE(c.stepView(LearnIntroStep::brief)->isVisible());
        EXPECT_TRUE(c.stepView(LearnIntroStep::timing)->isVisible());
        EXPECT_FALSE(c.stepView(LearnIntroStep::letters)->isVisible());
        delete window;
        // A new card opens on the coordinator's step, so the next case needs it on brief for its
        // click to lead to timing.
        coordinator->setLearnIntroStep(LearnIntroStep::brief);
    }
}

// The delay is checked from both sides: nothing at 0.79 s, shown at 0.80 s. Leaving the step hides
// the hands and drops a reveal still waiting, and a new visit counts the full 0.8 s again.
TEST_F(LearnOnboardingCard, HandsComeEightTenthsOfASecondAfterLettersIsReachedAndNeverFromAnEarlierVisit)
{
    IntroLearnCard& c = show();
    click(c.actionRow()->primaryButton());
    click(c.actionRow()->primaryButton());
    ASSERT_EQ(c.step(), LearnIntroStep::letters);
    EXPECT_EQ(c.actionRow()->primaryButton()->accessibleText(), QStringLiteral("Start Learning"));
    EXPECT_EQ(c.indicator()->currentIndex(), 2);
    EXPECT_EQ(announcer.announcements.last(), QStringLiteral("Your first keys"));
    EXPECT_FALSE(c.keyboard()->handsShown());
    scheduler.advance(0.79);
    EXPECT_FALSE(c.handsShown());
    scheduler.advance(0.01);
    EXPECT_TRUE(c.handsShown());
    EXPECT_TRUE(c.keyboard()->handsShown());

    // Back to timing hides them; back to letters within 0.8 s of leaving
    // and the earlier reveal never fires.
    click(c.actionRow()->backButton());
    EXPECT_FALSE(c.handsShown());
    click(c.actionRow()->primaryButton());
    scheduler.advance(0.5);
    click(c.actionRow()->backButton());
    EXPECT_EQ(c.step(), LearnIntroStep::timing);
    // The visit just left had used 0.5 s of its 0.8 s, so one more second runs well past the
    // moment its reveal was due.
    scheduler.advance(1.0);
    EXPECT_FALSE(c.handsShown());
    click(c.actionRow()->primaryButton());
    scheduler.advance(0.5);
    EXPECT_FALSE(c.handsShown());
    // 0.5 s and 0.3 s make the full delay, counted from this visit's own start.
    scheduler.advance(0.3);
    EXPECT_TRUE(c.handsShown());
}

// Leaving and being destroyed are two separate ends for a card. The host lets go of it at once but
// deletes it later, so the card must stop its work when it leaves, not in its destructor alone.
TEST_F(LearnOnboardingCard, TakenAwayByTheHostOrDestroyedItCancelsTheHandsAndGoesBackToBrief)
{
    tavlo::ScreenFactories factories;
    // The host supplies the callbacks here, so the test moves the card through the host's actions
    // and not through clicks.
    factories.learnOnboarding = [this](tavlo::SessionCoordinator& c, const tavlo::OverlayScreenActions& a,
                                       QWidget* host) -> QWidget* {
        return new IntroLearnCard(c, c.learnIntroContent(), tavlo::SpeedUnit::wpm, a.onContinue, a.onBack, services(),
                                  host);
    };
    tavlo::OverlayHost host(*coordinator, factories);
    host.resize(1150, 680);
    host.show();
    host.setScreen(tavlo::ContentScreen::learnOnboarding, tavlo::Motion::immediate());
    QPointer<IntroLearnCard> shown = qobject_cast<IntroLearnCard*>(host.screenWidget());
    ASSERT_NE(shown, nullptr);
    // Two continues lead from brief over timing to letters, which starts the wait for the hands.
    host.actions().onContinue();
    host.actions().onContinue();
    ASSERT_TRUE(shown->handsPending());
    host.setScreen(tavlo::ContentScreen::typing, tavlo::Motion::immediate());
    ASSERT_FALSE(shown.isNull());  // deleted later
    EXPECT_TRUE(shown->hasLeft());
    EXPECT_FALSE(shown->handsPending());
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::brief);
    scheduler.advance(1.0);
    EXPECT_FALSE(shown->handsShown());
    // A step set afterwards (the Help menu) reaches no leaving card.
    const qsizetype heard = announcer.announcements.size();
    coordinator->setLearnIntroStep(LearnIntroStep::timing);
    EXPECT_EQ(announcer.announcements.size(), heard);
    // Deferred deletes are not run by plain event processing here, so they are sent by hand. The
    // coordinator is on timing at this point and must stay there: the old card reset the step when
    // it left and may not do so again when it dies.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());

    // Destroyed while on timing (the window closes).
    IntroLearnCard& c = show();
    // The new card takes up the step set above, which also shows that the old card's deletion left
    // it alone.
    EXPECT_EQ(c.step(), LearnIntroStep::timing);
    delete window;
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::brief);
}

// Chips follow the list's positions, not its distinct letters: "a", "s", "a" gives three. With no
// letters there is no row at all, not an empty one.
TEST_F(LearnOnboardingCard, ChipsOnePerLetterByPositionAndNoneForNoLetters)
{
    struct Case {
        QStringList letters;
        int chips;
        QString name;
    };
    const Case cases[] = {
        {{}, 0, {}},
        {{"a", "s", "a"}, 3, QStringLiteral("Your first keys: a, s, a")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.letters.join(',').toStdString());
        IntroLearnCard& c = show(k.letters);
        EXPECT_EQ(c.findChildren<tavlo::CelebrationKeycapChip*>().size(), k.chips);
        if (k.chips == 0) {
            EXPECT_EQ(c.chipRow(), nullptr);
        } else {
            ASSERT_NE(c.chipRow(), nullptr);
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(c.chipRow());
            EXPECT_EQ(row->text(QAccessible::Name), k.name);
            // The row is read as one phrase, so its chips must not appear as children to assistive
            // tools.
            EXPECT_EQ(row->childCount(), 0);
        }
        // The rest of the step is there either way.
        EXPECT_NE(c.keyboard(), nullptr);
        delete window;
    }
}

TEST_F(LearnOnboardingCard, OnlyTheCurrentStepIsReadAndClickedAndTheCardKeepsItsHeight)
{
    tavlo::test::ManualAnimationDriver driver;
    IntroLearnCard& c = show();
    // Measured on brief, then compared on each step, so that moving between steps never makes the
    // card jump.
    const int cardHeight = c.scaffold()->cardGeometry().height();
    QWidget* stack = c.content();
    // The letters step decides the frame.
    EXPECT_EQ(c.stepView(LearnIntroStep::letters)->height(), stack->height());
    // Starts with the step already shown, goes forward to letters and ends with one move back, so
    // both directions are covered.
    for (const LearnIntroStep s :
         {LearnIntroStep::brief, LearnIntroStep::timing, LearnIntroStep::letters, LearnIntroStep::timing}) {
        SCOPED_TRACE(int(s));
        coordinator->setLearnIntroStep(s);
        // Runs the move to its end, since a leaving step may still be visible while it is in
        // motion.
        driver.advance(introSpringMs());
        for (const LearnIntroStep k : kIntroSteps) {
            QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(c.stepView(k));
            // A resting pane that is not current must be marked invisible and also have no
            // children, or a screen reader could still walk into its text.
            EXPECT_EQ(bool(pane->state().invisible), k != s) << int(k);
            EXPECT_EQ(pane->childCount() == 0, k != s) << int(k);
            EXPECT_EQ(c.stepView(k)->isVisible(), k == s) << int(k);
        }
        // The panes share one stack, so a hidden one lying on top would take clicks meant for the
        // current step; the widget at the centre must belong to that step.
        QWidget* hit = stack->childAt(stack->rect().center());
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == c.stepView(s) || c.stepView(s)->isAncestorOf(hit));
        EXPECT_EQ(c.scaffold()->cardGeometry().height(), cardHeight);
    }
}

// --- practice ----------------------------------------------------------------

namespace tavlo {

// The block keeps one height in both languages, so longer German text must fit without pushing it
// taller. The rows then sit midway between the header and the block's lower edge, to within one
// pixel.
TEST(PracticeOnboardingCard, TheBlockIs394HighInEnglishAndGermanWithTheRowsMidwayBelowTheHeader)
{
    const std::pair<QString, QString> languages[] = {{QStringLiteral("en"), QStringLiteral("Welcome to Practice")},
                                                     {QStringLiteral("de"), QStringLiteral("Willkommen beim Üben")}};
    for (const auto& [language, title] : languages) {
        SCOPED_TRACE(language.toStdString());
        LocalizationManager::shared().setAppLanguage(language);
        RecordingAnnouncer announcer;
        QWidget window;
        window.resize(1150, 680);
        // The window owns the card and is destroyed before the announcer, which was declared
        // first, so the card never outlives the object it speaks through.
        auto* card = new PracticeOnboardingCard([] {}, &announcer, &window);
        card->setGeometry(window.rect());
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(card->block()->height(), PracticeOnboardingCard::kBlockHeight);
        EXPECT_EQ(announcer.announcements, QStringList{title});

        // Direct children alone are the two header texts; a deeper search would also bring in the
        // texts inside the rows.
        const QList<KitText*> texts = card->block()->findChildren<KitText*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(texts.size(), 2);
        auto* rows = card->block()->findChild<IntroRowsColumn*>();
        ASSERT_NE(rows, nullptr);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a header ending
        // at 119 with rows starting at 140 leaves 140 - 119 - 1 = 20 free pixels.
        const int above = rows->y() - texts[1]->geometry().bottom() - 1;
        const int below = card->block()->height() - rows->geometry().bottom() - 1;
        EXPECT_GE(above, 16);
        EXPECT_NEAR(above, below, 1);
        EXPECT_LE(rows->column()->width(), IntroRowsColumn::kMaxWidth);
    }
    // The language is held by a shared manager, and later tests compare English texts.
    LocalizationManager::shared().setAppLanguage(QStringLiteral("en"));
}

// This introduction is a single step, so it has neither a back button nor page dots, and its one
// way on is the primary button.
TEST(PracticeOnboardingCard, StartPracticeCallsOnStartOnceAndThereIsNoBackAndNoDots)
{
    RecordingAnnouncer announcer;
    int starts = 0;
    QWidget window;
    window.resize(1150, 680);
    auto* card = new PracticeOnboardingCard([&] { ++starts; }, &announcer, &window);
    card->setGeometry(window.rect());
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->actionRow()->backButton(), nullptr);
    EXPECT_EQ(card->findChild<OnboardingPageIndicator*>(), nullptr);
    CelebrationButton* start = card->actionRow()->primaryButton();
    EXPECT_EQ(start->accessibleText(), QStringLiteral("Start Practice"));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(starts, 1);
    // No keys of its own, and a restore after a minimise says nothing more.
    QTest::keyClick(card, Qt::Key_Return);
    card->hide();
    card->show();
    // The count is still the click's: Return, hiding and showing again add no start.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(announcer.announcements.size(), 1);
}

}  // namespace tavlo
