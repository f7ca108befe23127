/*
 * Checks which screen the router puts up and what Return, Escape, Delete and closing the results
 * do there. The screen follows from flags in the app state, the learn state and the coordinator,
 * so the tests set those, send a key and look at the screen that results. Most key presses go
 * through one helper that sums up their effects in a short string. The tests at the end follow a
 * deleted result into the database, where saves and deletes are queued tasks: the tables change
 * when the tasks are run, so the order of key, profile change and run matters.
 */
#include "RouterFixture.h"

#include "engine/SessionLifecycleController.h"
#include "stats/models/ProfileViewModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Peak = ReviewPromptService::Peak;

// The fixture has the same name as the class it tests and hides it inside this namespace, which is
// why the tests write tavlo::OverlayRouter for the real one. The two aliases below it give the
// delete tests suite names of their own over the same set-up.
class OverlayRouter : public RouterFixture {
protected:
    // What a key did: the screen after it, whether a new text was loaded,
    // whether a session runs, and whether the armed review peak was used.
    QString outcome(void (tavlo::OverlayRouter::*key)())
    {
        // Armed anew before the key, so an empty peak afterwards can only mean that this key used
        // it.
        review.setPendingPeak(Peak::practiceHigh);
        const quint64 loads = engine().loadGeneration();
        (router().*key)();
        // Parts that did not happen add nothing: a key that ends on the typing screen with a new
        // text and the peak used, but no session, gives "typing text review".
        return QStringLiteral("%1%2%3%4")
            .arg(screenName(screen()))
            .arg(engine().loadGeneration() != loads ? " text" : "")
            .arg(app().isSessionActive() ? " session" : "")
            .arg(review.pendingPeak() ? "" : " review");
    }
};
using DeleteResult = OverlayRouter;
using DeleteAfterProfileSwitch = OverlayRouter;

TEST_F(OverlayRouter, TheScreenIsTheFirstRuleThatHolds)
{
    // The defaults describe a learner at stage 3 with the introductions and the course screen
    // behind them, for whom no overlay is due. A row therefore names just the fields that matter
    // to it. Designated initializers must follow the order of the members, so moving a field here
    // breaks the rows that name it.
    struct Case {
        const char* name;
        bool results = false;
        bool profile = false;
        bool unlock = false;
        bool practice = false;
        bool seenIntro = true;
        bool suppressed = false;
        bool seenComplete = true;
        qint64 highest = 3;
        std::optional<double> numbers = std::nullopt;
        std::optional<GraduationState> graduation = std::nullopt;
        bool chosenStage = false;
        bool testActive = false;
        ContentScreen expected;
    };
    // The last argument is the rank already celebrated. A pass counts as 1, honours as 2 and
    // perfect as 3, and the graduation screen is due while the rank reached is above the
    // celebrated one: honours over 1 shows it, honours over 2 does not.
    const auto g = [](bool passed, bool honors, bool perfect, qint64 rank) {
        return graduated(passed, honors, perfect, rank);
    };
    // The rows go from the strongest rule to the weakest, and several sit in pairs on either side
    // of a limit: 95 against 94.99, stage 15 against 14, rank 2 with and without perfect. A row
    // that sets several flags at once shows which rule wins.
    const Case cases[] = {
        {.name = "results over statistics",
         .results = true,
         .profile = true,
         .unlock = true,
         .expected = ContentScreen::results},
        {.name = "statistics over the celebration",
         .profile = true,
         .unlock = true,
         .expected = ContentScreen::profile},
        {.name = "the celebration", .unlock = true, .expected = ContentScreen::unlockCelebration},
        {.name = "practice introduction",
         .practice = true,
         .seenIntro = false,
         .expected = ContentScreen::practiceOnboarding},
        {.name = "practice introduction suppressed",
         .practice = true,
         .seenIntro = false,
         .suppressed = true,
         .expected = ContentScreen::typing},
        {.name = "practice never shows the course screens",
         .practice = true,
         .seenComplete = false,
         .highest = 15,
         .numbers = 100,
         .graduation = g(true, true, true, 0),
         .expected = ContentScreen::typing},
        {.name = "learn introduction", .seenIntro = false, .expected = ContentScreen::learnOnboarding},
        {.name = "suppressed introduction, finished course",
         .seenIntro = false,
         .suppressed = true,
         .seenComplete = false,
         .highest = 15,
         .numbers = 95,
         .expected = ContentScreen::courseComplete},
        {.name = "exactly 95 finishes",
         .seenComplete = false,
         .highest = 15,
         .numbers = 95,
         .expected = ContentScreen::courseComplete},
        {.name = "94.99 does not",
         .seenComplete = false,
         .highest = 15,
         .numbers = 94.99,
         .expected = ContentScreen::typing},
        {.name = "stage 14 does not",
         .seenComplete = false,
         .highest = 14,
         .numbers = 100,
         .expected = ContentScreen::typing},
        {.name = "no numbers entry", .seenComplete = false, .highest = 15, .expected = ContentScreen::typing},
        {.name = "rank 1 under honours",
         .highest = 15,
         .numbers = 96,
         .graduation = g(true, true, false, 1),
         .expected = ContentScreen::graduationCompletion},
        {.name = "rank 2 with honours",
         .highest = 15,
         .numbers = 96,
         .graduation = g(true, true, false, 2),
         .expected = ContentScreen::typing},
        {.name = "rank 2 under perfect",
         .highest = 15,
         .numbers = 96,
         .graduation = g(true, true, true, 2),
         .expected = ContentScreen::graduationCompletion},
        {.name = "rank 3 with perfect",
         .highest = 15,
         .numbers = 96,
         .graduation = g(true, true, true, 3),
         .expected = ContentScreen::typing},
        {.name = "a chosen regular stage",
         .highest = 15,
         .numbers = 96,
         .graduation = g(true, false, false, 0),
         .chosenStage = true,
         .expected = ContentScreen::typing},
        {.name = "the final test running",
         .highest = 15,
         .numbers = 96,
         .graduation = g(true, false, false, 0),
         .testActive = true,
         .expected = ContentScreen::typing},
        {.name = "a failed final test",
         .highest = 15,
         .numbers = 96,
         .graduation = g(false, false, false, 0),
         .expected = ContentScreen::typing},
    };
    // The rows share one coordinator, so the loop writes every input each time, also those at
    // their default. A flag left out here would carry over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().setShowResults(c.results);
        app().setShowProfile(c.profile);
        coordinator->setPendingUnlock(c.unlock ? std::optional(someCelebration()) : std::nullopt);
        app().setMode(c.practice ? AppMode::practice : AppMode::learn);
        app().setHasSeenLearnOnboarding(c.seenIntro);
        app().setHasSeenPracticeOnboarding(c.seenIntro);
        app().setIntroRevealSuppressed(c.suppressed);
        app().setHasSeenCourseComplete(c.seenComplete);
        setCourse(c.highest, c.numbers, c.graduation);
        learn().setUserSelectedRegularStage(c.chosenStage);
        learn().setIsGraduationTestActive(c.testActive);
        EXPECT_STREQ(screenName(screen()), screenName(c.expected));
        // Results, statistics and typing let input through; the introductions, the celebration and
        // the two course screens hold it back.
        EXPECT_EQ(isInputBlockingScreen(screen()), c.expected != ContentScreen::results
                                                       && c.expected != ContentScreen::profile
                                                       && c.expected != ContentScreen::typing);
    }
    // Without a coordinator the router falls back to the typing screen. This has to stay at the
    // end, since the steps above work through the coordinator that is destroyed here.
    coordinator.reset();
    EXPECT_EQ(tavlo::OverlayRouter(nullptr).currentScreen(), ContentScreen::typing);
}

TEST_F(OverlayRouter, TheIntroductionsStepAndEnd)
{
    app().setHasSeenLearnOnboarding(false);
    router().handleEscape();  // at the first page: nothing
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::brief);
    // The pages run brief, timing, letters. Two Returns reach the last one, Escape goes back a
    // single page, and the next Return only makes up for that, so it takes one more to finish.
    router().handleReturn();
    router().handleReturn();
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::letters);
    router().handleEscape();
    EXPECT_EQ(coordinator->learnIntroStep(), LearnIntroStep::timing);
    router().handleReturn();
    EXPECT_STREQ(screenName(screen()), "learnOnboarding");
    router().handleReturn();  // on the last page: seen
    EXPECT_TRUE(app().hasSeenLearnOnboarding());
    EXPECT_STREQ(screenName(screen()), "typing");

    app().setMode(AppMode::practice);
    app().setHasSeenPracticeOnboarding(false);
    // This introduction has no page to go back to: Escape leaves it up and a single Return ends
    // it. The plain strings also show that neither key loads a text or uses the review peak.
    EXPECT_EQ(outcome(&tavlo::OverlayRouter::handleEscape), "practiceOnboarding");
    EXPECT_EQ(outcome(&tavlo::OverlayRouter::handleReturn), "typing");
    EXPECT_TRUE(app().hasSeenPracticeOnboarding());
}

TEST_F(OverlayRouter, ReturnAndEscapeOnTheOtherScreens)
{
    // The arrange step runs right before the key, and the key is a pointer to a router method, so
    // one loop can serve both Return and Escape.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        void (tavlo::OverlayRouter::*key)();
        const char* outcome;
    };
    const auto returnKey = &tavlo::OverlayRouter::handleReturn;
    const auto escapeKey = &tavlo::OverlayRouter::handleEscape;
    // Shared by two rows that differ in the key: Return leaves the running session alone, while
    // Escape cancels it and loads a new text.
    const auto timed = [this] {
        app().setMode(AppMode::practice);
        app().setSelectedDuration(30);
        lifecycle().startFromKeyboard();
    };
    const Case cases[] = {
        {"statistics, Return", [this] { app().setShowProfile(true); }, returnKey, "typing"},
        {"statistics, Escape", [this] { app().setShowProfile(true); }, escapeKey, "typing"},
        {"typing, Return", [] {}, returnKey, "typing text"},
        {"typing, Escape", [] {}, escapeKey, "typing text"},
        {"a session, Return", timed, returnKey, "typing session"},
        {"a timed session, Escape cancels", timed, escapeKey, "typing text"},
        {"course complete, Escape: a text, the screen stays",
         [this] {
             app().setHasSeenCourseComplete(false);
             setCourse(15, 97);
         },
         escapeKey, "courseComplete text"},
        {"graduation, Escape: a text, the screen stays",
         [this] { setCourse(15, 97, graduated(true, false, false, 0)); }, escapeKey, "graduationCompletion text"},
        {"celebration, Escape continues", [this] { coordinator->setPendingUnlock(someCelebration()); }, escapeKey,
         "typing review"},
        {"celebration, Return continues", [this] { coordinator->setPendingUnlock(someCelebration()); }, returnKey,
         "typing review"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(outcome(c.key), QString::fromLatin1(c.outcome));
        // Return leaves its session running, and without this the next row would start inside it.
        // The course is emptied as well, so that no course screen covers the next row. The
        // statistics flag and the pending celebration need no reset, because the keys in those
        // rows clear them.
        if (app().isSessionActive())
            lifecycle().cancelSession();
        app().setMode(AppMode::learn);
        app().setHasSeenCourseComplete(true);
        setCourse(0, std::nullopt);
    }
}

TEST_F(OverlayRouter, CourseCompleteAndGraduationLeadOnByTheChoice)
{
    app().setHasSeenCourseComplete(false);
    setCourse(15, 97);
    router().selectGraduationChoice(false);  // the arrows belong to the graduation screen
    EXPECT_EQ(coordinator->graduationChoice(), GraduationChoice::practice);
    // Return on this screen marks it as seen and starts the final test with a new text, without
    // touching the review peak.
    EXPECT_EQ(outcome(&tavlo::OverlayRouter::handleReturn), "typing text");
    EXPECT_TRUE(app().hasSeenCourseComplete());
    EXPECT_TRUE(learn().isGraduationTestActive());

    struct Case {
        GraduationChoice choice;
        const char* outcome;
        AppMode mode;
        bool testActive;
    };
    // To keep learning starts the final test again, with a new text. To practise switches the mode
    // and loads none. Both use the review peak.
    const Case cases[] = {
        {GraduationChoice::keepLearning, "typing text review", AppMode::learn, true},
        {GraduationChoice::practice, "typing review", AppMode::practice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.choice));
        app().setMode(AppMode::learn);
        // Set to unseen so that the check at the end can tell the two ways apart. Choosing
        // practice must mark the introduction as seen, or it would come up in place of the typing
        // screen.
        app().setHasSeenPracticeOnboarding(false);
        learn().setIsGraduationTestActive(false);
        setCourse(15, 97, graduated(true, true, false, 0));
        ASSERT_STREQ(screenName(screen()), "graduationCompletion");
        // The case's side, then the same again: one change only.
        QSignalSpy choices(coordinator.get(), &SessionCoordinator::graduationChoiceChanged);
        // True selects practice. The first row starts from practice and the second from the first
        // row's choice, so in both the first call changes the side and the second finds it already
        // set.
        router().selectGraduationChoice(c.choice == GraduationChoice::practice);
        router().selectGraduationChoice(c.choice == GraduationChoice::practice);
        EXPECT_EQ(choices.size(), 1);

        EXPECT_EQ(outcome(&tavlo::OverlayRouter::handleReturn), QString::fromLatin1(c.outcome));
        EXPECT_EQ(app().mode(), c.mode);
        EXPECT_EQ(learn().isGraduationTestActive(), c.testActive);
        // Honours without perfect is rank 2. Storing it is what keeps the graduation screen from
        // coming back, since the rank reached is no longer above the celebrated one.
        EXPECT_EQ(learn().currentLanguageProgress().graduation->celebratedRank, 2);
        EXPECT_EQ(app().hasSeenPracticeOnboarding(), c.mode == AppMode::practice);
    }
}

TEST_F(OverlayRouter, ClosingTheResultsTakesOneOfThreeWays)
{
    // A stored result: back to the statistics, nothing else.
    app().setShowProfile(true);
    // Results win over statistics, so with both flags set the stored result is on top and closing
    // it uncovers the statistics.
    app().setShowResults(true);
    coordinator->setHistoricalResult(SessionResult{});
    EXPECT_EQ(outcome(&tavlo::OverlayRouter::closeResults), "profile");
    EXPECT_FALSE(coordinator->historicalResult());
    app().setShowProfile(false);

    // A learn session that opened a stage: its celebration follows.
    setCourse(2, std::nullopt);
    // Closing the results builds the celebration from what the learn state holds about the last
    // unlock, so this has to be in place before the close.
    learn().setUnlockMessage(QStringLiteral("Stage 3 unlocked!"));
    learn().setLastUnlockKind(LearnUnlockKind::letters(3, {QStringLiteral("r")}));
    app().setShowResults(true);
    EXPECT_EQ(outcome(&tavlo::OverlayRouter::closeResults), "unlockCelebration text");
    const QUuid first = coordinator->pendingUnlock()->id;
    // Going back drops the pending celebration but keeps the unlock it was built from. That is why
    // closing the results again can bring up another one, with a new id.
    router().backFromUnlockCelebration();
    EXPECT_STREQ(screenName(screen()), "results");
    EXPECT_FALSE(coordinator->pendingUnlock());
    router().closeResults();  // built anew
    EXPECT_NE(coordinator->pendingUnlock()->id, first);
    EXPECT_EQ(outcome(&tavlo::OverlayRouter::continueFromUnlockCelebration), "typing review");
    // The helper has armed the peak again, so the missing " review" shows that a second continue
    // leaves it alone.
    EXPECT_EQ(outcome(&tavlo::OverlayRouter::continueFromUnlockCelebration), "typing") << "nothing pending";

    // A final test: passed and not yet graduated, the graduation screen
    // follows; failed, or graduated already, the test again.
    struct Case {
        const char* name;
        bool passed;
        bool completed;
        const char* outcome;
        bool testActive;
    };
    const Case cases[] = {
        {"passed", true, false, "graduationCompletion text", false},
        {"failed", false, false, "typing text", true},
        {"passed, graduated before", true, true, "typing text", true},
    };
    // Stage 15 with 97 also meets the rule for the course-complete screen. Marked as seen, that
    // screen cannot stand in for the outcomes below.
    app().setHasSeenCourseComplete(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A learner who graduated before has rank 1 celebrated, and a plain pass reaches no more
        // than 1, so no graduation screen is due. Without it the celebrated rank is 0 and the same
        // pass is news.
        setCourse(15, 97, graduated(c.passed, false, false, c.completed ? 1 : 0, c.completed));
        learn().setLastFinalTestResult(FinalTestResult{.passed = c.passed, .wpm = 35, .accuracy = 98});
        // A running final test keeps the graduation screen away, so closing after a first pass has
        // to clear this flag for the screen to appear. In the other two rows it ends up set, for
        // the next attempt.
        learn().setIsGraduationTestActive(true);
        // Set beforehand so that the check after the close shows it being cleared.
        coordinator->setIsTypingActive(true);
        app().setShowResults(true);
        EXPECT_EQ(outcome(&tavlo::OverlayRouter::closeResults), QString::fromLatin1(c.outcome));
        EXPECT_EQ(learn().isGraduationTestActive(), c.testActive);
        EXPECT_FALSE(coordinator->isTypingActive());
        EXPECT_FALSE(coordinator->pendingUnlock());
    }
}

TEST_F(DeleteResult, CommandDeleteAsksOnTheResultsOnly)
{
    app().setMode(AppMode::practice);
    finishPractice(15, 12);
    tasks.completeAll();  // saved
    app().setShowResults(false);
    app().setShowProfile(true);
    // False means the key was not taken and no question was asked. The result is already saved at
    // this point, so it is the screen alone that decides.
    EXPECT_FALSE(router().handleDeleteOnResults()) << "the statistics screen lets the key pass";
    app().setShowProfile(false);
    app().setShowResults(true);

    // The box for not asking again is ticked, but the answer is Cancel: the tick counts only
    // together with a confirmed delete.
    alert->answer = {.confirmed = false, .suppress = true};
    EXPECT_TRUE(router().handleDeleteOnResults());
    EXPECT_EQ(alert->asked, 1);
    EXPECT_TRUE(app().showResults());
    EXPECT_FALSE(defaults.boolean(QStringLiteral("skipDeleteResultConfirmation"))) << "Cancel stores nothing";
    // Runs whatever might have been queued before counting, so a delete started in spite of Cancel
    // would show as a missing row.
    tasks.completeAll();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 1);

    alert->answer = {.confirmed = true, .suppress = true};
    const quint64 loads = engine().loadGeneration();
    // The results close and a new text loads before any task runs; the row itself goes with the
    // run further down.
    EXPECT_TRUE(router().handleDeleteOnResults());
    EXPECT_FALSE(app().showResults());
    EXPECT_NE(engine().loadGeneration(), loads);
    EXPECT_TRUE(defaults.boolean(QStringLiteral("skipDeleteResultConfirmation")));
    tasks.completeAll();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);

    // Told not to ask, the next one goes straight through.
    finishPractice(15, 12);
    tasks.completeAll();
    EXPECT_TRUE(router().handleDeleteOnResults());
    // Still 2 from the questions above, so the stored choice was followed without asking a third
    // time.
    EXPECT_EQ(alert->asked, 2);
    tasks.completeAll();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
}

TEST_F(DeleteResult, ADeleteRightAfterTheFinishWaitsForTheSave)
{
    // Skips the question, so the delete is asked for while the save is still held.
    defaults.setBool(QStringLiteral("skipDeleteResultConfirmation"), true);
    app().setMode(AppMode::practice);
    finishPractice(15, 12);
    ASSERT_EQ(lifecycle().pendingSaves().size(), 1);

    EXPECT_TRUE(router().handleDeleteOnResults());
    EXPECT_FALSE(app().showResults()) << "the screen changes at once";
    // Taken before the run: a higher count afterwards means that a task was queued during it.
    const size_t held = tasks.size();
    // Run everything now held: the save lands first, then the delete starts.
    tasks.completeAll();
    EXPECT_GT(tasks.size(), held) << "the delete started once the save reported";
    // The delete was queued during the first run, so it takes a second one to carry it out.
    tasks.completeAll();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0) << "the row does not come back";
}

// The user deletes the result while its row is still being written, then
// switches profile before the save lands: the delete belongs to the profile
// the result was shown under.
TEST_F(DeleteAfterProfileSwitch, TheDeleteKeepsTheProfileItWasAskedUnder)
{
    defaults.setBool(QStringLiteral("skipDeleteResultConfirmation"), true);
    app().setMode(AppMode::practice);
    finishPractice(15, 12);
    ASSERT_EQ(lifecycle().pendingSaves().size(), 1);
    ASSERT_TRUE(router().handleDeleteOnResults());

    // Switched while both the save and the delete are outstanding. A delete that looked up the
    // profile only when it started would search under "second" and leave the row behind.
    coordinator->sessionStore().setProfileId(QStringLiteral("second"));
    // The first run lands the save, which lets the delete start; the second run carries the delete
    // out.
    tasks.completeAll();
    tasks.completeAll();
    // The queries do not filter by profile, so a row left under either one would be counted.
    // Besides the missing session, the delete must leave one tombstone and no day that still
    // counts a session.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0) << "the deleted result does not come back";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM session_tombstones")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM dailyStats WHERE sessionCount > 0")), 0);
}

}  // namespace
