/*
 * Sets a learn track in memory beside sessions in the database, asks the coordinator to reload the
 * track from that history, and checks what the answer changes. A request only queues a read in
 * learnReads. The track and the two rebuild flags move when runLearnReads() runs it and delivers
 * the answer, so a test can act in between.
 */
#include "RouterFixture.h"

#include "db/SessionStore.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class LearnTrackReload : public RouterFixture {
protected:
    SessionStore& store() { return coordinator->sessionStore(); }
    // "F" stands for a rebuild under way and "P" for another one waiting; a dash means the flag is
    // off.
    QString flags() const
    {
        return QStringLiteral("%1%2").arg(coordinator->learnRebuildInFlight() ? "F" : "-",
                                          coordinator->learnRebuildPending() ? "P" : "-");
    }
    // A passed final test claimed with no final-test session behind it:
    // only the bests resync takes it back.
    void claimGraduation()
    {
        LanguageLearnProgress track = learn().currentLanguageProgress();
        track.graduation = graduated(true, false, false, 1);
        learn().setCurrentLanguageProgress(track);
    }
};

TEST_F(LearnTrackReload, InboundSyncsRebuildOneAtATimeAndOnceMoreForTheRest)
{
    storeLearnSession(store(), 1, 31, 97, "e", 9, 10);
    claimGraduation();

    // The first call queues a read. The other two find it under way and only raise the pending
    // flag, so three syncs cost two reads.
    coordinator->refreshAfterInboundSync();
    coordinator->refreshAfterInboundSync();
    coordinator->refreshAfterInboundSync();
    EXPECT_EQ(flags(), "FP");
    ASSERT_EQ(learnReads.size(), 1u);

    // runLearnReads() swaps the queue out before it runs it, so the follow-up read queued by the
    // first completion stays for the second call.
    runLearnReads();
    EXPECT_EQ(flags(), "F-") << "one more for the two that waited";
    ASSERT_EQ(learnReads.size(), 1u);
    runLearnReads();
    EXPECT_EQ(flags(), "--");
    EXPECT_TRUE(learnReads.empty());

    // Rebuilt from the history, bests not resynced.
    const LanguageLearnProgress track = learn().currentLanguageProgress();
    EXPECT_EQ(track.letterStats.value("e").total, 10);
    EXPECT_EQ(track.bestWpm.value(Curriculum::phaseId(1)), 31);
    EXPECT_TRUE(track.graduation && track.graduation->finalTest.passed) << "the resync did not run";
}

TEST_F(LearnTrackReload, ADeletionsResyncClearsAStageWithoutSessions)
{
    storeLearnSession(store(), 1, 31, 97);
    LanguageLearnProgress track = learn().currentLanguageProgress();
    track.highestUnlockedGroup = 3;
    track.bestWpm.insert(Curriculum::phaseId(1), 31);
    track.bestWpm.insert(Curriculum::phaseId(2), 44);  // its only session was deleted
    track.bestStars.insert(Curriculum::phaseId(2), 3);
    learn().setCurrentLanguageProgress(track);
    bool completed = false;

    // Called directly rather than through refreshAfterInboundSync(), with a completion of its own.
    // Stage 1 keeps its best because a session of 31 is stored; stage 2 has none and loses both
    // its 44 and its stars.
    coordinator->loadLearnTrackFromHistory(false, store(), "en", "qwerty_en", true, true, [&] { completed = true; });
    runLearnReads();

    EXPECT_TRUE(completed);
    const LanguageLearnProgress after = learn().currentLanguageProgress();
    EXPECT_FALSE(after.bestWpm.contains(Curriculum::phaseId(2)));
    EXPECT_FALSE(after.bestStars.contains(Curriculum::phaseId(2)));
    EXPECT_EQ(after.bestWpm.value(Curriculum::phaseId(1)), 31);
    EXPECT_EQ(flags(), "--") << "a deletion's reload leaves the inbound flags alone";
}

TEST_F(LearnTrackReload, AFailedReadLeavesTheTrackAndStillCompletes)
{
    storeLearnSession(store(), 1, 31, 97);
    LanguageLearnProgress track = learn().currentLanguageProgress();
    // Neither value is in the history, so a rebuild applied from empty or partial data would show
    // as a difference from this track.
    track.letterStats.insert(QStringLiteral("e"), LetterMastery{.correct = 1, .total = 2});
    track.bestWpm.insert(Curriculum::phaseId(2), 44);
    learn().setCurrentLanguageProgress(track);
    // Counted after the track is set, so whatever that scheduled is already in the baseline.
    const size_t saves = scheduler.pendingCount();
    database->write([](Connection& db) { db.execute(QStringLiteral("DROP TABLE sessions")); });

    coordinator->refreshAfterInboundSync();
    runLearnReads();

    EXPECT_EQ(learn().currentLanguageProgress(), track);
    EXPECT_EQ(scheduler.pendingCount(), saves) << "nothing saved";
    EXPECT_EQ(flags(), "--") << "the completion ran";
}

TEST_F(LearnTrackReload, AnotherTrackOrProfileBeforeTheAnswerSkipsTheApply)
{
    storeLearnSession(store(), 1, 31, 97, "e", 9, 10);
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a layout change", [this] { learn().switchLayout(QStringLiteral("dvorak_en")); }},
        {"a profile switch", [this] { store().setProfileId(QStringLiteral("other")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same track and profile, since the previous one left another in
        // force.
        learn().switchLayout(QStringLiteral("qwerty_en"));
        store().setProfileId(QStringLiteral("default"));
        coordinator->refreshAfterInboundSync();
        // The change falls between the request and its answer, and the track is noted after it:
        // the comparison is with the track now current, not the one the read was for.
        c.change();
        const LanguageLearnProgress before = learn().currentLanguageProgress();
        // Created just before the read runs, so the one line counted comes from the skipped
        // answer.
        LogCapture log;
        runLearnReads();
        EXPECT_EQ(learn().currentLanguageProgress(), before);
        EXPECT_EQ(log.lines(QStringLiteral("com.tavlo.LearnEngine")).size(), 1);
        EXPECT_EQ(flags(), "--") << "the completion still ran";
    }
    learn().switchLayout(QStringLiteral("qwerty_en"));
    // The stored session has 10 keystrokes of "e", so letter counts here would mean that an answer
    // had been applied.
    EXPECT_TRUE(learn().currentLanguageProgress().letterStats.isEmpty()) << "nothing landed on the old track";
}

}  // namespace
