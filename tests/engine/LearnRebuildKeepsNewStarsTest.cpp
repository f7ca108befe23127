// A learn stage session finished while a catch-up of the learn track with
// the history is on its way: whatever order the read, the session's save and
// the answer take, the session's stars and bests stay on the results, in
// the lesson list and in the progress file.
#include "RouterFixture.h"

#include "db/ForwardingWriter.h"
#include "db/SessionStore.h"
#include "learn/views/LessonPickerRules.h"
#include "platform/SerialQueue.h"
#include "stats/models/ProfileViewModel.h"

#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

QString stage1()
{
    return Curriculum::phaseId(1);
}

class LearnRebuildKeepsNewStars : public LifecycleFixture {
protected:
    LearnRebuildKeepsNewStars() { launch(); }

    // The coordinator in learn mode past the introductions, its database
    // reads able to be held.
    void launch()
    {
        make([this](SessionCoordinatorServices& s) {
            useDoubles(s);
            s.dbProvider = [db = held]() -> std::shared_ptr<DatabaseWriter> { return db; };
        });
        lifecycle().installCallbacks();
        useText(QStringLiteral("hello world "));
        app().setMode(AppMode::learn);
        app().setHasSeenLearnOnboarding(true);
        app().setHasSeenPracticeOnboarding(true);
    }
    // As quitting does, the progress still waiting is written first.
    void relaunch()
    {
        LearnProgress::flushPendingSave();
        SerialQueue::drainAll();
        coordinator.reset();
        deliverQueued();
        learnReads.clear();
        launch();
    }
    SessionStore& store() { return coordinator->sessionStore(); }

    // An old stage 1 session in the history (12 WPM at 90 %: 1.5 stars),
    // which the track knows, and a letter only the track has, so a landed
    // rebuild shows.
    void arrangeHistory()
    {
        storeLearnSession(store(), 1, 12, 90);
        LanguageLearnProgress track = learn().currentLanguageProgress();
        track.highestUnlockedGroup = 3;
        track.currentGroupIndex = 1;
        track.bestStars.insert(stage1(), 1.5);
        track.bestWpm.insert(stage1(), 12);
        track.bestAccuracy.insert(stage1(), 90);
        track.letterStats.insert(QStringLiteral("q"), LetterMastery{.correct = 5, .total = 5});
        learn().setCurrentLanguageProgress(track);
    }

    // Keys as the key input hands them to the typing and the course.
    void typeLearnKeys(int correct, int wrong)
    {
        for (int i = 0; i < correct + wrong; ++i) {
            const QString expected = *engine().expectedCharacter();
            const QString typed = i < correct ? expected : QStringLiteral("#");
            learn().recordKeystroke(expected, typed, typed == expected, std::nullopt);
            engine().typeCharacter(typed);
        }
    }
    // A stage 1 session of 60 s: 200 right keys and 2 wrong ones, 40 WPM at
    // 99 %. Its save is held.
    void finishStageSession()
    {
        ASSERT_EQ(learn().currentLanguageProgress().currentGroupIndex, 1);
        lifecycle().startFromKeyboard();
        typeLearnKeys(200, 2);
        runOut();
        ASSERT_TRUE(app().showResults());
        ASSERT_EQ(results().result().wpm, 40);
        EXPECT_EQ(learn().makeResultsContext().sessionStars, 4.0) << "the results screen";
        EXPECT_EQ(lessonList(), figures(4, 40)) << "right after the session";
    }

    // Every held read and its answer ahead of the held saves and other
    // jobs, until nothing more is asked: a read waits for a save only when
    // the coordinator makes it.
    void settle()
    {
        do {
            runLearnReads();
            tasks.completeAll();
        } while (!learnReads.empty());
    }

    static QString figures(double stars, qint64 wpm) { return QStringLiteral("%1 stars, %2 WPM").arg(stars).arg(wpm); }
    QString lessonList()
    {
        const StageRowValues row = LessonPicker::stageRow(readLessonPickerSnapshot(learn()), 1, {});
        return figures(row.stars, row.bestWpm);
    }
    static LanguageLearnProgress savedTrack()
    {
        LearnProgress::flushPendingSave();
        SerialQueue::drainAll();
        return LearnProgress::load(QStringLiteral("default"))
            .trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en"));
    }
    static QString progressFile()
    {
        const LanguageLearnProgress track = savedTrack();
        return figures(track.bestStars.value(stage1()), track.bestWpm.value(stage1()));
    }
    void expectTheSessionKept()
    {
        EXPECT_EQ(lessonList(), figures(4, 40)) << "the lesson list";
        EXPECT_EQ(progressFile(), figures(4, 40)) << "the progress file";
    }

    std::shared_ptr<SteppedWriter> held = std::make_shared<SteppedWriter>(database);
};

TEST_F(LearnRebuildKeepsNewStars, AnInboundSyncsRebuildLandingAroundTheSession)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the sync first, its read run before the row is saved",
         [this] {
             coordinator->refreshAfterInboundSync();
             finishStageSession();
             runLearnReads();
         }},
        {"the sync first, its read begun before the session and landing after the row is saved",
         [this] {
             coordinator->refreshAfterInboundSync();
             EXPECT_EQ(learnReads.size(), 1u);
             std::vector<std::function<void()>> reads;
             reads.swap(learnReads);
             HeldRead heldRead;
             heldRead.install(*held);
             std::thread worker([&] {
                 for (const std::function<void()>& read : reads)
                     read();
             });
             EXPECT_TRUE(heldRead.held.wait());
             finishStageSession();
             tasks.completeAll();  // the row is in
             heldRead.released.open();
             worker.join();
             held->afterRead = {};
             QCoreApplication::sendPostedEvents();
         }},
        {"the sync first, its answer landing while the session runs",
         [this] {
             coordinator->refreshAfterInboundSync();
             lifecycle().startFromKeyboard();
             typeLearnKeys(100, 0);
             runLearnReads();
             typeLearnKeys(100, 2);
             runOut();
             EXPECT_EQ(learn().makeResultsContext().sessionStars, 4.0) << "the results screen";
         }},
        {"the session first, the sync's read run while the row is still being saved",
         [this] {
             finishStageSession();
             coordinator->refreshAfterInboundSync();
             runLearnReads();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        database->write([](Connection& db) { db.execute(QStringLiteral("DELETE FROM sessions")); });
        QFile::remove(*LearnProgress::filePath(QStringLiteral("default")));
        arrangeHistory();

        c.run();
        settle();

        expectTheSessionKept();
        const LanguageLearnProgress track = learn().currentLanguageProgress();
        EXPECT_FALSE(track.letterStats.contains(QStringLiteral("q"))) << "the rebuild from the history landed";
        const SessionResult& session = results().result();
        EXPECT_EQ(track.letterStats.value(QStringLiteral("l")).total,
                  session.correctByCharacter.value(QStringLiteral("l"))
                      + session.errorsByCharacter.value(QStringLiteral("l")))
            << "each key of the session counted once";
        EXPECT_FALSE(coordinator->learnRebuildInFlight());
    }
}

// Two sessions deleted one after the other in the statistics: each asks
// for the stage bests again, and those reads are still on their way when the
// session ends.
TEST_F(LearnRebuildKeepsNewStars, TwoQuickDeletionsBeforeTheSession)
{
    arrangeHistory();
    const SessionResult first = storeLearnSession(store(), 1, 30, 96);
    const SessionResult second = storeLearnSession(store(), 1, 32, 97);
    coordinator->handleProfileOpen(false);
    QCoreApplication::sendPostedEvents();  // the load starts a turn later
    tasks.completeAll();
    ASSERT_TRUE(coordinator->profileViewModel().isLoaded());

    coordinator->profileViewModel().deleteLearnSession(first.id, store());
    coordinator->profileViewModel().deleteLearnSession(second.id, store());
    tasks.completeAll();
    ASSERT_EQ(learnReads.size(), 2u) << "one resync per deletion";

    finishStageSession();
    runLearnReads();
    settle();

    expectTheSessionKept();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 2);
}

// The graduation a passed final test brings is kept the same way: the
// stage lists read before its row would say no final test was ever taken.
TEST_F(LearnRebuildKeepsNewStars, AFinalTestPassedWhileADeletionsResyncIsOnItsWay)
{
    LanguageLearnProgress track = learn().currentLanguageProgress();
    track.highestUnlockedGroup = Curriculum::numbersStage;
    track.currentGroupIndex = Curriculum::numbersStage;
    track.bestAccuracy.insert(Curriculum::phaseId(Curriculum::numbersStage), 97);
    learn().setCurrentLanguageProgress(track);
    const SessionResult deleted = storeLearnSession(store(), 14, 30, 96);
    store().deleteSession(deleted.id);
    coordinator->handleLearnSessionDeleted(store());
    ASSERT_EQ(learnReads.size(), 1u);

    learn().setIsGraduationTestActive(true);
    lifecycle().startFromKeyboard();
    typeLearnKeys(300, 2);  // 90 s: 40 WPM at 99 %
    runOut();
    ASSERT_TRUE(learn().lastFinalTestResult());
    ASSERT_TRUE(learn().lastFinalTestResult()->passed);
    runLearnReads();
    settle();

    const LanguageLearnProgress after = learn().currentLanguageProgress();
    ASSERT_TRUE(after.graduation);
    EXPECT_TRUE(after.graduation->finalTest.passed) << "the graduation stays";
    EXPECT_EQ(after.bestWpm.value(Curriculum::phaseId(Curriculum::finalTestStage)), 40);
    const LanguageLearnProgress saved = savedTrack();
    EXPECT_TRUE(saved.graduation && saved.graduation->finalTest.passed) << "the progress file";
}

// A session synced from another computer, its rebuild landing while a
// session here runs, which the user then cancels: the cancel takes back the
// session's keys, not the synced stars.
TEST_F(LearnRebuildKeepsNewStars, ASyncedSessionsStarsOutlastASessionCancelledMeanwhile)
{
    arrangeHistory();
    storeLearnSession(store(), 2, 30, 97);  // the synced one: 3.5 stars
    coordinator->refreshAfterInboundSync();
    lifecycle().startFromKeyboard();
    typeLearnKeys(20, 0);

    runLearnReads();
    lifecycle().cancelSession();
    settle();

    const StageRowValues stage2 = LessonPicker::stageRow(readLessonPickerSnapshot(learn()), 2, {});
    EXPECT_EQ(figures(stage2.stars, stage2.bestWpm), figures(3.5, 30)) << "the lesson list";
    const LanguageLearnProgress saved = savedTrack();
    EXPECT_EQ(figures(saved.bestStars.value(Curriculum::phaseId(2)), saved.bestWpm.value(Curriculum::phaseId(2))),
              figures(3.5, 30))
        << "the progress file";
    EXPECT_EQ(lessonList(), figures(1.5, 12)) << "stage 1 as the history has it";
    EXPECT_FALSE(learn().currentLanguageProgress().letterStats.contains(QStringLiteral("q")));
}

// Quitting once the stale answer has landed, then launching again: the
// progress file the new launch reads, and the track after its own reload.
TEST_F(LearnRebuildKeepsNewStars, ARelaunchAfterwardsReadsTheSessionsStars)
{
    arrangeHistory();
    coordinator->refreshAfterInboundSync();
    finishStageSession();
    runLearnReads();
    tasks.completeAll();

    relaunch();
    EXPECT_EQ(lessonList(), figures(4, 40)) << "read from the progress file";
    coordinator->syncLearnFromDatabase(true, QStringLiteral("en"), QStringLiteral("qwerty_en"));
    settle();
    expectTheSessionKept();
}

}  // namespace
