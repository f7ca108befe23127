/*
 * Drives the debounced save with a hand-moved clock and checks that a flush writes the waiting
 * progress once and leaves nothing due. Time moves only through scheduler.advance and writes go
 * through a named serial queue, so each test drains that queue before it looks at the file.
 */
#include "model/LearnProgress.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

class LearnProgressFlush : public ::testing::Test {
protected:
    void SetUp() override { LearnProgress::setSaveScheduler(&scheduler); }
    void TearDown() override
    {
        // Queued writes finish first, then the scheduler is detached, because it is a member of
        // the fixture and dies with it.
        queue().drain();
        LearnProgress::setSaveScheduler(nullptr);
    }

    static SerialQueue& queue() { return SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce")); }
    static QString path() { return *LearnProgress::filePath(QStringLiteral("default")); }
    static LearnProgress atStage(qint64 stage)
    {
        LearnProgress p = LearnProgress::defaultProgress(QStringLiteral("default"));
        p.languageProgress[QStringLiteral("en|qwerty_en")].currentGroupIndex = stage;
        return p;
    }
    // A missing file and an undecodable one both give nullopt, so neither can pass for stage 0.
    static std::optional<qint64> storedStage()
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const auto p = LearnProgress::decode(file.readAll());
        if (!p)
            return std::nullopt;
        return p->trackProgress(QStringLiteral("en"), QStringLiteral("qwerty_en")).currentGroupIndex;
    }

    // Declared before the scheduler, which is constructed from it.
    ManualClock clock{0};
    ManualScheduler scheduler{clock};
};

TEST_F(LearnProgressFlush, AWaitingSaveIsWrittenAtOnceAndOnlyOnce)
{
    LearnProgress::scheduleSave(atStage(1));
    LearnProgress::scheduleSave(atStage(2));
    // Shorter than the 0.5 after which a save is expected below, so the flush comes first.
    scheduler.advance(0.2);
    LearnProgress::flushPendingSave();
    queue().drain();
    EXPECT_EQ(storedStage(), 2);

    // The timer that was due would write it again over a newer file.
    ASSERT_TRUE(QFile::remove(path()));
    // With the file removed, any second write would show as its return.
    scheduler.advance(1);
    queue().drain();
    EXPECT_FALSE(QFile::exists(path()));
    LearnProgress::flushPendingSave();
    queue().drain();
    EXPECT_FALSE(QFile::exists(path()));

    // The debounce goes on working after a flush.
    LearnProgress::scheduleSave(atStage(3));
    scheduler.advance(0.5);
    queue().drain();
    EXPECT_EQ(storedStage(), 3);
}

TEST_F(LearnProgressFlush, NothingWaitingWritesNothing)
{
    LearnProgress::flushPendingSave();
    queue().drain();
    EXPECT_FALSE(QFile::exists(path()));

    // A save that replaced the waiting one leaves nothing to flush.
    LearnProgress::scheduleSave(atStage(1));
    // The direct save cancels the scheduled stage 1, so neither the flush nor the timer may bring
    // the file back.
    LearnProgress::save(atStage(2));
    queue().drain();
    ASSERT_TRUE(QFile::remove(path()));
    LearnProgress::flushPendingSave();
    scheduler.advance(1);
    queue().drain();
    EXPECT_FALSE(QFile::exists(path()));
}

}  // namespace
