/*
 * Drives typing sessions to their two ends, a cancel or a finish, and checks what each leaves in
 * the result view, the sessions table, the session files, the log, the event stream and the
 * pending review peak. The tests run on a fixture whose background jobs wait in a queue until a
 * test completes them, so state can be checked before, between and after the jobs. A practice
 * finish shows its result first and then queues two jobs: index 0 saves the row, index 1 reads the
 * earlier bests. Several tests change the profile, the stored rows or the shown result between
 * those points, which makes the order of calls part of the test.
 */
#include "LifecycleFixture.h"

#include "customtext/CustomTextReader.h"
#include "db/DatabaseHealth.h"
#include "db/StatisticsStore.h"
#include "engine/OverlayRouter.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Peak = ReviewPromptService::Peak;

// The constructor builds the lifecycle, so each test body starts with a coordinator in place. The
// aliases below give this one fixture three suite names, which groups the tests as cancel, finish
// or save without repeating the setup.
class SessionEndTest : public LifecycleFixture {
protected:
    SessionEndTest() { makeLifecycle(); }

    // QUuid prints lower-case hex while the log lines carry upper case, hence the conversion
    // before the cut to eight characters.
    QString firstEight(const QUuid& id) const { return id.toString(QUuid::WithoutBraces).toUpper().left(8); }
    // Gives bare file names, not paths. A directory that does not exist yet also gives an empty
    // list, so "no file" checks hold before the first write.
    QStringList sessionFiles() const
    {
        return QDir(coordinator->statisticsStore().sessionsURL()).entryList(QDir::Files);
    }
    // A completed session of the shown result's configuration, `wpm` fast.
    void storeEarlierBest(qint64 wpm)
    {
        // Starting from a copy of the shown result keeps its word set and other settings, so the
        // best-of read matches this row. A finish must therefore come first. The new id makes it a
        // separate session, and the lower accuracy and three typos keep the shown result ahead on
        // those counts.
        SessionResult earlier = results().result();
        earlier.id = QUuid::createUuid();
        earlier.wpm = wpm;
        earlier.accuracy = 90;
        earlier.incorrectChars = 3;
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(coordinator->sessionStore().saveSession(earlier));
    }
    // Joined into one string, so an empty result means no such line was logged and a prefix check
    // looks at the first one.
    QString learnLines() const { return linesStartingWith(QStringLiteral("[LEARN]")).join(u'|'); }
};

using SessionCancel = SessionEndTest;
using SessionFinish = SessionEndTest;
using SessionSave = SessionEndTest;

// The load generation changes when a text is loaded, so comparing it before and after shows
// whether a cancel happened. Backspace with nothing typed must end a running session just as a
// delete at the start does.
TEST_F(SessionCancel, DeleteAtTheStartCancelsOnlyARunningSession)
{
    quint64 loads = engine().loadGeneration();
    engine().onDeleteAtStart();
    EXPECT_EQ(engine().loadGeneration(), loads) << "no session: nothing to cancel";

    lifecycle().startFromKeyboard();
    loads = engine().loadGeneration();
    engine().backspace();
    EXPECT_FALSE(app().isSessionActive());
    EXPECT_FALSE(engine().isRunning());
    EXPECT_NE(engine().loadGeneration(), loads) << "a fresh text";
    EXPECT_FALSE(app().showResults());
}

TEST_F(SessionCancel, ACancelThatCountsIsStoredAtOnceWithItsKeystrokesAndTheEventHasTheCursor)
{
    lifecycle().startFromKeyboard();
    typeKeys(8);
    lifecycle().cancelSession();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0) << "8 keys do not count";
    EXPECT_TRUE(events(QStringLiteral("session"), QStringLiteral("cancel")).isEmpty());

    lifecycle().startFromKeyboard();
    // 25 right and 5 wrong keys make 30 keystrokes. The two backspaces below move the cursor to 28
    // but take no keystroke back, so the row must hold 30 and the event 28.
    typeKeys(25, 5);
    engine().backspace();
    engine().backspace();
    ASSERT_EQ(engine().currentIndex(), 28);
    lifecycle().cancelSession();

    // Stored on the spot, on this thread: no job, no file, no line.
    EXPECT_EQ(tasks.size(), 0u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE cancelled = 1 AND charsBeforeCancel = 30 "
                                   "AND profileId = 'default'")),
              1);
    // The speed depends on elapsed time, so it is read from the row and the event is required to
    // agree. The table holds a single row here because the 8-key cancel stored none.
    const qint64 wpm = count(QStringLiteral("SELECT wpm FROM sessions"));
    const QList<DiagEvent> cancel = events(QStringLiteral("session"), QStringLiteral("cancel"));
    ASSERT_EQ(cancel.size(), 1);
    EXPECT_EQ(
        fieldTexts(cancel.first().fields),
        (QStringList{QStringLiteral("mode=practice"), QStringLiteral("lang=en"), QStringLiteral("layout=qwerty_en"),
                     QStringLiteral("charsBeforeCancel=28"), QStringLiteral("wpm=%1").arg(wpm)}));
    EXPECT_TRUE(linesStartingWith(QStringLiteral("[DB]")).isEmpty());
    deliverQueued();
    EXPECT_TRUE(sessionFiles().isEmpty());
    EXPECT_FALSE(app().showResults());
    EXPECT_FALSE(coordinator->isTypingActive());
}

TEST_F(SessionCancel, ALearnCancelRollsTheCourseBackButNotAfterASwitchFromPractice)
{
    // A learn session: whatever it recorded goes.
    app().setMode(AppMode::learn);
    // A copy taken before the start, which is the state the cancel has to restore.
    const LearnProgress before = learn().progress();
    lifecycle().startFromKeyboard();
    learn().recordKeystroke(QStringLiteral("e"), QStringLiteral("e"), true, std::nullopt);
    // Without a real change here, the comparison after the cancel would pass even if nothing were
    // rolled back.
    ASSERT_NE(learn().progress(), before);
    typeKeys(12);
    lifecycle().cancelSession();
    EXPECT_EQ(learn().progress(), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE wordSetId = 'learn' AND cancelled = 1")), 1);
    EXPECT_FALSE(app().showResults());

    // A practice session that ends in learn mode leaves alone a rollback
    // point an earlier learn start left behind (it stays a practice session,
    // here without Smart Drill: nothing of the course is written).
    learn().startSession();
    learn().recordKeystroke(QStringLiteral("e"), QStringLiteral("e"), true, std::nullopt);
    const LearnProgress kept = learn().progress();
    // Makes sure the stale rollback point exists; otherwise the last check would prove nothing. If
    // the cancel went by the current mode instead of the mode the session began in, it would
    // restore this snapshot and lose the keystroke just kept.
    ASSERT_TRUE(learn().progressSnapshot());
    app().setMode(AppMode::practice);
    app().setSmartDrillEnabled(false);
    lifecycle().startFromKeyboard();
    typeKeys(3);
    app().setMode(AppMode::learn);
    lifecycle().cancelSession();
    EXPECT_EQ(learn().progress(), kept);
    EXPECT_FALSE(learnFileWritten());
}

TEST_F(SessionFinish, TheResultsShowBeforeTheSaveJobRunsWhichReportsWhenTheRowIsIn)
{
    // Cleared first, so that the true value checked below must come from the finish itself.
    app().setHasAnySessions(false);
    QSignalSpy saved(&lifecycle(), &SessionLifecycleController::resultSaved);
    finishPractice(30, 100);

    const SessionResult& result = results().result();
    EXPECT_TRUE(app().showResults());
    EXPECT_FALSE(app().isSessionActive());
    // 100 correct keys are 20 words of five characters; in half a minute that gives 40 wpm.
    EXPECT_EQ(result.wpm, 40);
    EXPECT_EQ(results().practiceResults().stars, 5.0);
    EXPECT_TRUE(app().hasAnySessions());
    EXPECT_EQ(lifecycle().pendingSaves(), QSet<QUuid>{result.id});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0) << "nothing written on this pass";
    EXPECT_TRUE(sessionFiles().isEmpty());
    // Taken from the header to the end of the log, so an extra line after the finish fails the
    // test too. At this point the save has not run and must not have logged anything.
    EXPECT_EQ(lines().mid(lines().indexOf(QStringLiteral("========== SESSION END =========="))),
              (QStringList{QStringLiteral("========== SESSION END =========="),
                           QStringLiteral("  result: wpm=40 acc=100.0% correct=100 errors=0 duration=30.0s"),
                           QStringLiteral("  context: mode=practice lang=en layout=qwerty_en wordSet=en_200 stage=-"),
                           QStringLiteral("[REVIEW] peak armed: practiceHigh")}));
    const QList<DiagEvent> end = events(QStringLiteral("session"), QStringLiteral("end"));
    ASSERT_EQ(end.size(), 1);
    EXPECT_EQ(fieldTexts(end.first().fields),
              (QStringList{QStringLiteral("mode=practice"), QStringLiteral("lang=en"),
                           QStringLiteral("layout=qwerty_en"), QStringLiteral("wordSet=en_200"),
                           QStringLiteral("stage=-"), QStringLiteral("wpm=40"), QStringLiteral("acc=100.0"),
                           QStringLiteral("correct=100"), QStringLiteral("errors=0"), QStringLiteral("dur=30.0")}));
    EXPECT_EQ(review.pendingPeak(), Peak::practiceHigh);

    // The save and the read of earlier bests. Completing index 0 alone shows that the report and
    // the cleared pending set depend on the save, not on the read.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks.priority(0), TaskPriority::userInitiated);
    tasks.complete(0);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first(), (QVariantList{QVariant::fromValue(result.id), true}));
    EXPECT_TRUE(lifecycle().pendingSaves().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE id = ? AND wpm = 40 AND correctChars = 100"),
                    {result.id}),
              1);
    deliverQueued();
    EXPECT_EQ(sessionFiles(), QStringList{result.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tvl")});
}

TEST_F(SessionFinish, ClosingTheResultsLeavesTheSpentTextForAFreshOne)
{
    finishPractice(30, 100);
    // Confirms a peak is waiting before the close; the check at the end then shows that closing
    // the results uses it up.
    ASSERT_EQ(review.pendingPeak(), Peak::practiceHigh);
    const quint64 loads = engine().loadGeneration();
    coordinator->router().closeResults();
    EXPECT_FALSE(app().showResults());
    EXPECT_NE(engine().loadGeneration(), loads);
    EXPECT_EQ(engine().currentIndex(), 0);
    EXPECT_FALSE(review.pendingPeak());
}

TEST_F(SessionSave, TheSavedLineNamesTheProfileTheSessionEndedUnder)
{
    // The profile gets a real row so that a save under the wrong profile would succeed and show up
    // in the counts, instead of failing on the foreign key.
    database->write([&](Connection& c) { coordinator->sessionStore().ensureProfileRow(c, QStringLiteral("anna")); });
    finishPractice(30, 100);
    const QUuid id = results().result().id;
    coordinator->sessionStore().setProfileId(QStringLiteral("anna"));  // a switch before the save runs
    tasks.completeAll();

    EXPECT_EQ(
        linesStartingWith(QStringLiteral("[DB]")),
        QStringList{QStringLiteral("[DB] Session saved id=") + firstEight(id) + QStringLiteral(" profileId=default")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'default'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM dailyStats WHERE profileId = 'default'")), 1);
}

TEST_F(SessionSave, AFailedSaveSaysSoAndRaisesTheIncident)
{
    // Set before the finish, because the save uses the profile current when the session ended. The
    // row's foreign key then has no parent and the insert is refused.
    coordinator->sessionStore().setProfileId(QStringLiteral("ghost"));  // no profiles row
    QSignalSpy saved(&lifecycle(), &SessionLifecycleController::resultSaved);
    finishPractice(30, 100);
    const QUuid id = results().result().id;
    tasks.completeAll();
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(linesStartingWith(QStringLiteral("[DB]")),
              QStringList{QStringLiteral("[DB] Session save FAILED id=") + firstEight(id)
                          + QStringLiteral(" profileId=ghost")});
    ASSERT_EQ(saved.size(), 1);
    // The second signal argument is the success flag: a failed save still reports, so a listener
    // is not left waiting.
    EXPECT_EQ(saved.first().at(1), false);
    ASSERT_TRUE(DatabaseHealth::shared().pendingIncident());
    EXPECT_TRUE(DatabaseHealth::shared().pendingIncident()->reason.contains(QStringLiteral("FOREIGN KEY")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
}

TEST_F(SessionFinish, PracticeBestsReachOnlyTheResultTheyWereReadFor)
{
    finishPractice(30, 100);
    const SessionResult first = results().result();
    tasks.complete(0);  // its own row, which the read leaves out
    // Has to be stored before job 1 runs, or the read would find no earlier session and there
    // would be no delta. With 30 wpm stored and 40 shown, the best stays 40 and the delta is 10.
    storeEarlierBest(30);
    tasks.complete(1);
    const PracticeResults shown = results().practiceResults();
    EXPECT_EQ(shown.stars, 5.0);
    EXPECT_EQ(shown.pbWpm, 40);
    EXPECT_EQ(shown.pbAccuracy, 100.0);
    EXPECT_EQ(shown.pbTypos, 0);
    ASSERT_TRUE(shown.delta);
    EXPECT_EQ(shown.delta->wpm, 10);
    EXPECT_EQ(shown.delta->pbWpm, 10);

    // A newer result is on screen before the next read returns.
    finishPractice(30, 60);
    // Puts another result on screen while the read for the 60-key session is still queued. The
    // read must compare ids and drop its answer.
    results().setResult(first, 2.0, std::nullopt);
    tasks.completeAll();
    // Everything but the stars keeps its default, so the equality check catches any best or delta
    // that slipped in from the late read.
    PracticeResults expected;
    expected.stars = 2.0;
    EXPECT_EQ(results().practiceResults(), expected);
}

// The best is known only after the read job, when the finish has already armed its own peak. The
// table shows which pending peaks then give way: none, practiceHigh and learnUnlock do,
// learnGraduation does not, and a tie at 40 wpm changes nothing.
TEST_F(SessionFinish, AFastPracticeBestUpgradesOnlyAWeakerPendingPeak)
{
    struct Case {
        const char* wordSet;
        qint64 storedBest;  // 0: no earlier session
        std::optional<Peak> pending;
        std::optional<Peak> after;
    };
    // Each case has its own word set, so rows saved by one case are not earlier bests for the
    // next.
    const Case cases[] = {
        {"set_a", 0, Peak::practiceHigh, Peak::practiceHigh},
        {"set_b", 30, std::nullopt, Peak::practicePB},
        {"set_c", 30, Peak::practiceHigh, Peak::practicePB},
        {"set_d", 30, Peak::learnUnlock, Peak::practicePB},
        {"set_e", 30, Peak::practicePB, Peak::practicePB},
        {"set_f", 30, Peak::learnGraduation, Peak::learnGraduation},
        {"set_g", 40, Peak::practiceHigh, Peak::practiceHigh},  // equal: no new best
    };
    int upgrades = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wordSet);
        app().setSelectedWordSetId(QString::fromLatin1(c.wordSet));
        finishPractice(30, 100);  // 40 wpm, 5 stars
        if (c.storedBest > 0)
            storeEarlierBest(c.storedBest);
        // Replaces the peak the finish has just armed, and must happen before the jobs run, since
        // the read decides on the upgrade from what is pending at that time.
        review.setPendingPeak(c.pending);
        tasks.completeAll();
        EXPECT_EQ(review.pendingPeak(), c.after);
        upgrades += c.pending != c.after;
    }
    // Three cases change the peak (set_b, set_c and set_d), so three lines are expected. set_e
    // stays at practicePB and must not log an upgrade.
    EXPECT_EQ(linesStartingWith(QStringLiteral("[REVIEW] peak upgraded")).size(), upgrades);
}

TEST_F(SessionFinish, TheReviewPromptHearsWhetherTheSessionWasPoorAndItsHighPoint)
{
    using Facts = SessionLifecycleController::FinishFacts;
    using Change = SessionLifecycleController::LearnChange;
    const FinalTestResult failed{.passed = false, .wpm = 50, .accuracy = 99};
    const FinalTestResult passed{.passed = true, .wpm = 35, .accuracy = 97.5};
    struct Case {
        const char* name;
        Facts facts;
        bool poor;
        std::optional<Peak> peak;
    };
    // The rows sit on both sides of each limit. Poor means under 85 % or under 12 wpm, so 85.0 %
    // at 12 wpm passes. A practice high needs 30 wpm, 97 % and more than 3.0 stars together, and
    // three rows each miss one of these. A learn unlock needs the first pair of numbers to rise,
    // here 1 to 2, and 2.0 stars. A final test goes by its verdict: 50 wpm at 99 % is still poor
    // when failed.
    const Case cases[] = {
        {"84.9 %", {.wpm = 40, .accuracy = 84.9, .stars = 1.0}, true, std::nullopt},
        {"85.0 % at 12 wpm", {.wpm = 12, .accuracy = 85.0, .stars = 1.0}, false, std::nullopt},
        {"11 wpm", {.wpm = 11, .accuracy = 99, .stars = 4.0}, true, std::nullopt},
        {"practice high", {.wpm = 30, .accuracy = 97, .stars = 3.5}, false, Peak::practiceHigh},
        {"3.0 stars", {.wpm = 30, .accuracy = 97, .stars = 3.0}, false, std::nullopt},
        {"96.9 %", {.wpm = 30, .accuracy = 96.9, .stars = 3.5}, false, std::nullopt},
        {"29 wpm", {.wpm = 29, .accuracy = 97, .stars = 3.5}, false, std::nullopt},
        {"unlock with 2.0 stars",
         {.mode = AppMode::learn, .wpm = 30, .accuracy = 96, .learnChange = Change{1, 2, 1.5, 2.0}},
         false,
         Peak::learnUnlock},
        {"unlock with 1.5 stars",
         {.mode = AppMode::learn, .wpm = 30, .accuracy = 96, .learnChange = Change{1, 2, 1.0, 1.5}},
         false,
         std::nullopt},
        {"better stars, no unlock",
         {.mode = AppMode::learn, .wpm = 30, .accuracy = 96, .learnChange = Change{2, 2, 2.0, 4.0}},
         false,
         std::nullopt},
        {"a learn session never evaluated", {.mode = AppMode::learn, .wpm = 30, .accuracy = 96}, false, std::nullopt},
        {"failed final test",
         {.mode = AppMode::learn, .finalTest = true, .wpm = 50, .accuracy = 99, .finalTestResult = failed},
         true,
         std::nullopt},
        {"passed final test",
         {.mode = AppMode::learn, .finalTest = true, .wpm = 35, .accuracy = 97.5, .finalTestResult = passed},
         false,
         Peak::learnGraduation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = SessionLifecycleController::reviewInput(c.facts);
        EXPECT_EQ(input.wasPoor, c.poor);
        EXPECT_EQ(input.peak, c.peak);
    }
}

TEST_F(SessionFinish, AResumedCustomTextStoresItsProgressToTheEnd)
{
    const QString id = addText(1, 200, 150, QStringLiteral("resume"));
    app().setSelectedWordSetId(id);
    ASSERT_TRUE(coordinator->customTextReader(id));
    useText(QStringLiteral("a "));
    app().setSelectedDuration(0);
    app().setHasSeenPracticeOnboarding(true);  // Escape reaches the session
    lifecycle().startFromKeyboard();
    // Each word is "a" plus a space, two keys, so 160 keys make 80 words. From word 150 that would
    // reach 230, past the 200 words of the text, so the stored cursor stops at 200 while the typed
    // count stays 80.
    typeKeys(160);                         // 80 words
    coordinator->router().handleEscape();  // an untimed session ended by hand
    EXPECT_FALSE(engine().isRunning());

    const SessionResult& result = results().result();
    EXPECT_EQ(result.customTextEndCursor, 200);
    EXPECT_EQ(result.customTextWordCount, 200);
    EXPECT_EQ(result.customTextWordsTyped, 80);
    EXPECT_EQ(results().customTextProgress(),
              (CustomTextResultProgress{
                  .name = store().entry(id)->name, .fraction = 1.0, .wordsTyped = 80, .completed = true}));
    // The finish lets go of the reader as well as storing the cursor.
    EXPECT_FALSE(coordinator->activeCustomTextReader());
    EXPECT_EQ(store().entry(id)->cursorIndex, 200);
}

TEST_F(SessionFinish, ACustomTextDeletedDuringTheSessionLeavesNoProgress)
{
    const QString id = addText(1, 200, 0, QStringLiteral("resume"));
    app().setSelectedWordSetId(id);
    ASSERT_TRUE(coordinator->customTextReader(id));
    useText(QStringLiteral("a "));
    app().setSelectedDuration(30);
    lifecycle().startFromKeyboard();
    typeKeys(40);
    // Deleted while keys are already counted, so the finish finds no entry to write progress to.
    // The result must still appear and keep the word set id, with the progress fields empty rather
    // than zero.
    store().deleteText(id);
    runOut();

    ASSERT_TRUE(app().showResults());
    EXPECT_EQ(results().result().wordSetId, id);
    EXPECT_FALSE(results().result().customTextEndCursor);
    EXPECT_FALSE(results().result().customTextWordCount);
    EXPECT_FALSE(results().customTextProgress());
}

TEST_F(SessionFinish, OnlySmartDrillLetsAPracticeFinishWriteTheLearnProgress)
{
    // The run without Smart Drill goes first, before a finish in this test has had reason to write
    // the progress.
    app().setSmartDrillEnabled(false);
    finishPractice(15, 50);
    EXPECT_FALSE(learnFileWritten());

    app().setSmartDrillEnabled(true);
    // Gives the finish something to flush; with no override recorded, the emptiness check below
    // would hold trivially.
    learn().recordPracticeKeystroke(QStringLiteral("e"), true);
    finishPractice(15, 50);
    EXPECT_TRUE(learn().practiceEMAOverrides().isEmpty()) << "flushed into the progress";
    EXPECT_TRUE(learnFileWritten());
}

TEST_F(SessionFinish, OnlyALearnSessionTheLearnEngineStartedIsEvaluated)
{
    // Started in practice, ended in learn mode: a practice result (the
    // session keeps what it began with), the course untouched.
    app().setSmartDrillEnabled(false);
    // Read before the mode switch, because learn sessions are stored under the set "learn". The
    // result must carry this earlier value.
    const QString practiceSet = app().effectiveWordSetId();
    lifecycle().startFromKeyboard();
    app().setMode(AppMode::learn);
    typeKeys(50);
    runOut();
    ASSERT_TRUE(app().showResults());
    EXPECT_EQ(results().result().wordSetId, practiceSet);
    EXPECT_EQ(learnLines(), QString());
    EXPECT_FALSE(learn().lastSessionStars());
    EXPECT_TRUE(results().practiceResults().stars);
    // The jobs run before the file check, so a write queued by the finish would be seen as well.
    tasks.completeAll();
    EXPECT_FALSE(learnFileWritten());

    // Started in learn: evaluated, and its stage's bests logged.
    lifecycle().startFromKeyboard();
    // The mode is still learn from the switch above, so this second start is a true learn session.
    typeKeys(50);
    runOut();
    EXPECT_TRUE(learn().lastSessionStars());
    EXPECT_TRUE(learnLines().startsWith(QStringLiteral("[LEARN] Stage 0 PB now: stars=")));
    EXPECT_TRUE(learnFileWritten());

    // The final test is graded as such (90 s, 100 keys).
    tasks.completeAll();
    learn().setIsGraduationTestActive(true);
    // Earlier learn lines stay in the log; the count lets the comparison below look at the new
    // ones alone.
    const qsizetype before = linesStartingWith(QStringLiteral("[LEARN]")).size();
    lifecycle().startFromKeyboard();
    typeKeys(100);
    runOut();
    // 100 keys are 20 words in 1.5 minutes, 13.3 wpm, shown as 13. That earns five stars on stage
    // 16 yet does not pass the final test, so stars and verdict are checked separately and no
    // graduation peak may be pending.
    EXPECT_EQ(linesStartingWith(QStringLiteral("[LEARN]")).mid(before),
              (QStringList{QStringLiteral("[LEARN] Final Test evaluation: wpm=13 acc=100.0%"),
                           QStringLiteral("[LEARN] \u2B50 New best stars on stage 16: 0.0 -> 5.0"),
                           QStringLiteral("[LEARN] Stage 16 PB now: stars=5.0 wpm=13 acc=100.0%")}));
    ASSERT_TRUE(learn().lastFinalTestResult());
    EXPECT_FALSE(learn().lastFinalTestResult()->passed);
    EXPECT_FALSE(review.pendingPeak());
}

}  // namespace
