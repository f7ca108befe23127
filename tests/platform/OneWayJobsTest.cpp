// The one way background work starts and lands (platform/Jobs.h): a result
// lands only while what it read is current, else it is dropped or run again;
// a slot started again cancels the job before; the owner going cancels all;
// a read that must see earlier writes waits for its source to settle; the
// quit takes in what ended and cancels what does not end in time.
#include "platform/Jobs.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tavlo;
using tavlo::test::LogCapture;

namespace {

// Holds every job until the test runs it, on a worker thread; `deliver`
// then lets the GUI thread land the results.
struct HeldJobs {
    struct Held {
        TaskPriority priority;
        std::function<void()> work;
    };
    std::vector<Held> jobs;
    JobRunner runner()
    {
        return JobRunner([this](TaskPriority priority, std::function<void()> work) {
            jobs.push_back({priority, std::move(work)});
        });
    }
    void run(size_t i) { std::thread(std::exchange(jobs.at(i).work, {})).join(); }
    static void deliver() { QCoreApplication::sendPostedEvents(); }
    void complete(size_t i)
    {
        run(i);
        deliver();
    }
};

const QString kSlot = QStringLiteral("figures");

TEST(OneWayJobs, AResultLandsOnlyWhileWhatItReadIsCurrent)
{
    struct Case {
        const char* name;
        WhenStale whenStale;
        bool changeWhileRunning;
        std::vector<int> landed;  // the results done saw
        size_t runs;
    };
    const Case cases[] = {
        {"current: lands", WhenStale::drop, false, {1}, 1},
        {"stale, drop: nothing lands", WhenStale::drop, true, {}, 1},
        {"stale, rerun: the second run lands", WhenStale::rerun, true, {2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldJobs held;
        Jobs jobs(held.runner());
        Source history;
        int runs = 0;
        std::vector<int> landed;
        jobs.start(
            kSlot, {.reads = {history}, .whenStale = c.whenStale}, [&runs] { return ++runs; },
            [&landed](int value) { landed.push_back(value); });
        ASSERT_EQ(held.jobs.size(), 1u);
        held.run(0);
        if (c.changeWhileRunning)
            history.changed();  // a session saved, a sync page taken in
        HeldJobs::deliver();
        if (held.jobs.size() > 1)
            held.complete(1);
        EXPECT_EQ(landed, c.landed);
        EXPECT_EQ(size_t(runs), c.runs);
        EXPECT_EQ(held.jobs.size(), c.runs) << "a rerun is a new hand-over to the runner";
        EXPECT_FALSE(jobs.isRunning(kSlot));
    }
}

TEST(OneWayJobs, StartingASlotAgainCancelsTheJobBeforeAndAsksItsWorkToStop)
{
    HeldJobs held;
    Jobs jobs(held.runner());
    std::vector<QString> landed;
    const auto note = [&landed](QString value) { landed.push_back(value); };

    // The first is running on a worker when its slot starts again.
    std::promise<void> entered;
    std::promise<void> restarted;
    bool firstSawStop = false;
    jobs.start(
        kSlot, {},
        [&entered, &firstSawStop, gate = restarted.get_future().share()](const JobStop& stop) {
            entered.set_value();
            gate.wait();
            firstSawStop = stop.requested();
            return QStringLiteral("old profile");
        },
        note);
    std::thread worker(std::exchange(held.jobs.at(0).work, {}));
    entered.get_future().wait();

    jobs.start(
        QStringLiteral("other"), {}, [] { return QStringLiteral("other slot"); }, note);
    // The second is restarted before any worker took it: it never runs.
    bool secondRan = false;
    jobs.start(
        kSlot, {},
        [&secondRan] {
            secondRan = true;
            return QStringLiteral("between");
        },
        note);
    jobs.start(
        kSlot, {}, [] { return QStringLiteral("new profile"); }, note);
    restarted.set_value();
    worker.join();
    ASSERT_EQ(held.jobs.size(), 4u);
    held.complete(2);
    held.complete(3);
    held.complete(1);

    EXPECT_TRUE(firstSawStop);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(landed, (std::vector<QString>{QStringLiteral("new profile"), QStringLiteral("other slot")}));
    EXPECT_TRUE(jobs.isIdle());
}

TEST(OneWayJobs, TheOwnerGoingCancelsEveryJobAndItsWritesEndWhenTheWorkReturns)
{
    HeldJobs held;
    Source history;
    int landed = 0;
    auto owner = std::make_unique<Jobs>(held.runner());
    // The save's work is running on a worker when its owner goes: the
    // owner's end waits for it, let go meanwhile.
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> returned{false};
    owner->start(
        QStringLiteral("save"), {.writes = {history}},
        [&entered, &returned, gate = release.get_future().share()] {
            entered.set_value();
            gate.wait();
            returned = true;
            return 1;
        },
        [&landed](int) { ++landed; });
    owner->start(
        QStringLiteral("read"), {.reads = {history}, .afterWrites = true}, [] { return 2; },
        [&landed](int) { ++landed; });
    ASSERT_EQ(held.jobs.size(), 1u) << "the read waits for the save";
    std::thread worker(std::exchange(held.jobs.at(0).work, {}));
    entered.get_future().wait();
    std::thread releaser([&release] { release.set_value(); });
    owner.reset();
    EXPECT_TRUE(returned) << "the owner went while its work ran";
    EXPECT_FALSE(history.isSettled()) << "the row's end is taken in on the GUI thread";
    releaser.join();
    worker.join();
    HeldJobs::deliver();
    EXPECT_TRUE(history.isSettled());
    EXPECT_EQ(landed, 0);
    EXPECT_EQ(held.jobs.size(), 1u) << "the waiting read never started";

    // A job whose work never started lets go of its writes at once.
    Source library;
    {
        Jobs another(held.runner());
        another.start(
            QStringLiteral("import"), {.writes = {library}}, [] { return 3; }, [&landed](int) { ++landed; });
        EXPECT_FALSE(library.isSettled());
    }
    EXPECT_TRUE(library.isSettled());
    held.complete(1);  // a runner that runs it anyway: nothing happens
    EXPECT_EQ(landed, 0);
}

TEST(OneWayJobs, AChangeTheUserAskedForRunsWhenItsOwnerGoesFirstAndLandsNothing)
{
    HeldJobs held;
    Source history;
    bool deleted = false;
    int landed = 0;
    auto owner = std::make_unique<Jobs>(held.runner());
    owner->start(
        QStringLiteral("deletion"), {.writes = {history}, .runsToEnd = true},
        [&deleted](const JobStop& stop) {
            deleted = !stop.requested();
            return 1;
        },
        [&landed](int) { ++landed; });
    owner.reset();
    EXPECT_FALSE(history.isSettled()) << "the delete is still to run";
    held.complete(0);
    EXPECT_TRUE(deleted) << "it ran, and was not asked to stop";
    EXPECT_EQ(landed, 0);
    EXPECT_TRUE(history.isSettled());
}

// A change the user asked for that still waits for an earlier write when
// its owner goes, or its slot is started again, starts once the write is in.
TEST(OneWayJobs, AChangeTheUserAskedForWaitingForAnEarlierWriteStillRunsOnceItIsIn)
{
    for (const bool ownerGoes : {true, false}) {
        SCOPED_TRACE(ownerGoes ? "its owner goes" : "its slot is started again");
        HeldJobs held;
        Source history;
        Jobs saver(held.runner());
        saver.start(
            QStringLiteral("save"), {.writes = {history}}, [] { return 0; }, [](int) {});
        int deleted = 0;
        int landed = 0;
        auto owner = std::make_unique<Jobs>(held.runner());
        owner->start(
            QStringLiteral("deletion"),
            {.reads = {history}, .afterWrites = true, .writes = {history}, .runsToEnd = true},
            [&deleted] { return ++deleted; }, [&landed](int) { ++landed; });
        ASSERT_EQ(held.jobs.size(), 1u) << "the deletion waits for the save";
        if (ownerGoes)
            owner.reset();
        else
            owner->start(
                QStringLiteral("deletion"), {}, [] { return 0; }, [](int) {});

        held.complete(0);
        ASSERT_EQ(held.jobs.size(), ownerGoes ? 2u : 3u) << "the deletion starts once the save is in";
        held.complete(ownerGoes ? 1 : 2);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(landed, 0) << "its result is dropped";
        EXPECT_TRUE(history.isSettled());
    }
}

// The quit makes a change the user asked for that no worker took (the pool
// busy), here, and takes its result in; the worker that takes it later runs
// nothing.
TEST(OneWayJobs, TheQuitMakesAChangeTheUserAskedForThatNoWorkerTook)
{
    HeldJobs held;
    Source history;
    int saved = 0;
    int landed = 0;
    Jobs owner(held.runner());
    owner.start(
        QStringLiteral("save"), {.writes = {history}, .runsToEnd = true}, [&saved] { return ++saved; },
        [&landed](int) { ++landed; });
    owner.start(
        QStringLiteral("read"), {.reads = {history}}, [] { return 0; }, [](int) {});
    ASSERT_EQ(held.jobs.size(), 2u);
    LogCapture log;
    EXPECT_FALSE(Jobs::finishAllForQuit(0)) << "the read no worker took is cancelled";
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(history.isSettled());
    held.complete(0);
    held.complete(1);
    EXPECT_EQ(saved, 1) << "made twice";
    EXPECT_EQ(landed, 1);
}

// A change the user asked for is made once and its owner hears of it, also
// when what it read moved while it ran (a session saved beside a deletion),
// and whether it asks to run again or not.
TEST(OneWayJobs, AChangeTheUserAskedForLandsHoweverItsReadsMoved)
{
    for (const WhenStale whenStale : {WhenStale::drop, WhenStale::rerun}) {
        SCOPED_TRACE(whenStale == WhenStale::drop ? "drop" : "rerun");
        HeldJobs held;
        Source history;
        Source library;
        int made = 0;
        std::vector<int> landed;
        Jobs owner(held.runner());
        owner.start(
            QStringLiteral("deletion"),
            {.reads = {history}, .whenStale = whenStale, .writes = {library}, .runsToEnd = true},
            [&made] { return ++made; }, [&landed](int value) { landed.push_back(value); });
        held.run(0);
        history.changed();
        HeldJobs::deliver();
        EXPECT_EQ(held.jobs.size(), 1u) << "handed over again";
        EXPECT_EQ(made, 1);
        EXPECT_EQ(landed, std::vector<int>{1});
        EXPECT_TRUE(library.isSettled());
    }
}

// Past the quit's bound, a change the user asked for that waited for a write
// no worker took (cancelled then) is made and taken in, not left to go on
// without its owner.
TEST(OneWayJobs, TheQuitTakesInAChangeItsCancelsFree)
{
    HeldJobs held;
    Source text;
    int made = 0;
    int landed = 0;
    Jobs owner(held.runner());
    owner.start(
        QStringLiteral("rebuild"), {.writes = {text}}, [] { return 0; }, [](int) {});
    owner.start(
        QStringLiteral("save"), {.reads = {text}, .afterWrites = true, .writes = {text}, .runsToEnd = true},
        [&made] { return ++made; }, [&landed](int) { ++landed; });
    ASSERT_EQ(held.jobs.size(), 1u) << "the save waits for the rebuild";
    EXPECT_FALSE(Jobs::finishAllForQuit(0)) << "the rebuild is cancelled";
    EXPECT_EQ(made, 1);
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(owner.isIdle());
    EXPECT_TRUE(text.isSettled());
    held.complete(0);
    EXPECT_EQ(held.jobs.size(), 2u);
    held.complete(1);
    EXPECT_EQ(made, 1) << "made twice";
    EXPECT_EQ(landed, 1);
}

// What a work holds (a store, an engine) and what it returns are let go on
// the GUI thread, where they live, also when the owner went while the work
// ran or before a worker took it.
TEST(OneWayJobs, WhatAWorkHoldsIsLetGoOnTheGuiThread)
{
    enum class Then { lands, ownerGoesWhileItRuns, ownerGoesBeforeItRuns };
    for (const Then then : {Then::lands, Then::ownerGoesWhileItRuns, Then::ownerGoesBeforeItRuns}) {
        SCOPED_TRACE(int(then));
        std::mutex mutex;
        std::vector<std::thread::id> freedOn;
        const auto tracked = [&] {
            return std::shared_ptr<int>(new int(1), [&](int* value) {
                std::lock_guard lock(mutex);
                freedOn.push_back(std::this_thread::get_id());
                delete value;
            });
        };
        HeldJobs held;
        std::promise<void> entered;
        std::promise<void> release;
        auto owner = std::make_unique<Jobs>(held.runner());
        owner->start(
            kSlot, {},
            [holds = tracked(), returned = tracked(), &entered, gate = release.get_future().share()] {
                entered.set_value();
                gate.wait();
                return returned;
            },
            [](const std::shared_ptr<int>&) {});
        if (then == Then::ownerGoesBeforeItRuns) {
            owner.reset();
            release.set_value();
            HeldJobs::deliver();
            EXPECT_EQ(freedOn.size(), 2u) << "the work and what it holds went with its owner";
        } else {
            std::thread worker([&held] { held.run(0); });
            entered.get_future().wait();
            // The owner's end waits for the work, let go meanwhile.
            std::thread releaser([&release] { release.set_value(); });
            if (then == Then::ownerGoesWhileItRuns)
                owner.reset();
            releaser.join();
            worker.join();
            HeldJobs::deliver();
            EXPECT_EQ(freedOn.size(), 2u);
        }
        std::lock_guard lock(mutex);
        for (const std::thread::id id : freedOn)
            EXPECT_EQ(id, std::this_thread::get_id()) << "let go on a worker";
    }
}

// An owner that must not go with a deletion half done takes it in as it
// goes: the wait ends when the work does, and its result lands there, once.
TEST(OneWayJobs, FinishWaitsForASlotsWorkAndTakesItInAtOnce)
{
    HeldJobs held;
    Source history;
    int landed = 0;
    Jobs owner(held.runner());
    EXPECT_TRUE(owner.finish(QStringLiteral("nothing there")));

    owner.start(
        QStringLiteral("deletion"), {.writes = {history}, .runsToEnd = true}, [] { return 7; },
        [&landed](int value) { landed += value; });
    std::thread worker([&held] { held.run(0); });
    EXPECT_TRUE(owner.finish(QStringLiteral("deletion")));
    worker.join();
    EXPECT_EQ(landed, 7);
    EXPECT_TRUE(history.isSettled());
    EXPECT_TRUE(owner.isIdle());
    HeldJobs::deliver();
    EXPECT_EQ(landed, 7) << "landed a second time";

    // One still waiting for its sources has no work to wait for.
    history.beginWrite();
    owner.start(
        QStringLiteral("read"), {.reads = {history}, .afterWrites = true}, [] { return 1; },
        [&landed](int value) { landed += value; });
    EXPECT_FALSE(owner.finish(QStringLiteral("read")));
    history.endWrite();
}

TEST(OneWayJobs, AReadThatMustSeeEarlierWritesWaitsUntilItsSourceIsSettled)
{
    HeldJobs held;
    Jobs jobs(held.runner());
    Source history;
    int rows = 0;  // what the history holds, as the writes leave it
    std::vector<int> counted;
    jobs.start(
        QStringLiteral("save 1"), {.writes = {history}}, [] {}, [&rows] { ++rows; });
    jobs.start(
        QStringLiteral("save 2"), {.writes = {history}}, [] {}, [&rows] { ++rows; });
    jobs.start(
        QStringLiteral("count"), {.reads = {history}, .afterWrites = true}, [&rows] { return rows; },
        [&counted](int n) { counted.push_back(n); });
    // A step on the GUI thread that must see them too.
    std::vector<int> seenByStep;
    jobs.whenSettled(QStringLiteral("show"), {history}, [&] { seenByStep.push_back(rows); });
    ASSERT_EQ(held.jobs.size(), 2u);
    EXPECT_TRUE(seenByStep.empty());

    held.complete(1);
    EXPECT_EQ(held.jobs.size(), 2u) << "one save still runs";
    held.complete(0);
    ASSERT_EQ(held.jobs.size(), 3u);
    EXPECT_EQ(seenByStep, std::vector<int>{2});
    held.complete(2);
    EXPECT_EQ(counted, std::vector<int>{2});

    // A settled source starts the read at once.
    jobs.start(
        QStringLiteral("count"), {.reads = {history}, .afterWrites = true}, [&rows] { return rows; },
        [&counted](int n) { counted.push_back(n); });
    EXPECT_EQ(held.jobs.size(), 4u);
}

TEST(OneWayJobs, WritersOfOneSourceThatWaitForItsWritesRunOneAfterAnother)
{
    HeldJobs held;
    Jobs jobs(held.runner());
    Source file;  // one text's file, written by each save of it
    QStringList written;
    QStringList landed;
    const auto save = [&](const QString& text) {
        jobs.start(
            jobs.uniqueSlot(QStringLiteral("save")), {.reads = {file}, .afterWrites = true, .writes = {file}},
            [&written, text] { written.append(text); }, [&landed, text] { landed.append(text); });
    };
    save(QStringLiteral("first"));
    save(QStringLiteral("second"));
    // A read asked for between the saves sees the second too.
    QStringList seen;
    jobs.whenSettled(QStringLiteral("load"), {file}, [&] { seen = written; });
    save(QStringLiteral("third"));
    ASSERT_EQ(held.jobs.size(), 1u) << "one write of the file at a time";

    held.complete(0);
    ASSERT_EQ(held.jobs.size(), 2u);
    EXPECT_TRUE(seen.isEmpty());
    held.complete(1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    ASSERT_EQ(held.jobs.size(), 3u);
    held.complete(2);
    EXPECT_EQ(written, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(landed, written);
    EXPECT_TRUE(file.isSettled());
}

TEST(OneWayJobs, AJobThatThrowsLandsNothingAndFreesItsSlot)
{
    HeldJobs held;
    Jobs jobs(held.runner());
    Source history;
    bool landed = false;
    jobs.start(
        kSlot, {.writes = {history}}, []() -> int { throw std::runtime_error("disk full"); },
        [&landed](int) { landed = true; });
    held.complete(0);
    EXPECT_FALSE(landed);
    EXPECT_FALSE(jobs.isRunning(kSlot));
    EXPECT_TRUE(history.isSettled());
}

// The quit: what ended is taken in although the event loop has stopped, a
// job ending during the wait too, and one that does not end in time is
// cancelled for good.
TEST(OneWayJobs, TheQuitTakesInWhatEndsInTimeAndCancelsTheRest)
{
    HeldJobs held;
    std::vector<QString> landed;
    const auto note = [&landed](QString what) { landed.push_back(what); };

    Jobs library(held.runner());
    library.start(
        QStringLiteral("import"), {}, [] { return QStringLiteral("ended before the quit"); }, note);
    held.run(0);  // its delivery is posted, never delivered: the loop has stopped

    // A job on the pool that ends while the quit waits: the owner's quit
    // step is what lets it end.
    Jobs editor;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    editor.start(
        QStringLiteral("save"), {},
        [open] {
            open.wait();
            return QStringLiteral("ended during the wait");
        },
        note);
    editor.setQuitStep([&gate, &landed] {
        landed.push_back(QStringLiteral("quit step"));
        gate.set_value();
    });

    EXPECT_TRUE(Jobs::finishAllForQuit(600'000));
    ASSERT_EQ(landed.size(), 3u);
    EXPECT_EQ(landed.front(), QStringLiteral("quit step"));
    EXPECT_EQ(std::set<QString>(landed.begin() + 1, landed.end()),
              (std::set<QString>{QStringLiteral("ended before the quit"), QStringLiteral("ended during the wait")}));
    EXPECT_TRUE(library.isIdle());
    EXPECT_TRUE(editor.isIdle());
    HeldJobs::deliver();
    EXPECT_EQ(landed.size(), 3u) << "the posted delivery of a job taken in lands nothing";
    editor.setQuitStep({});

    // A job that does not end within the bound (a read stuck in the kernel).
    Source history;
    Jobs stuck(held.runner());
    stuck.start(
        QStringLiteral("read"), {.writes = {history}}, [] { return QStringLiteral("ran too late"); }, note);
    EXPECT_FALSE(Jobs::finishAllForQuit(0));
    EXPECT_TRUE(stuck.isIdle());
    EXPECT_TRUE(history.isSettled()) << "its work never started";
    held.complete(1);
    EXPECT_EQ(landed.size(), 3u);
}

// A job cancelled while its work reads, whose writes its result alone would
// make (the list a refresh shows): the newer job started meanwhile lands
// after the cancelled one's work returns. A work that may have written as
// it ran still outdates what was read beside it.
TEST(OneWayJobs, OnlyAChangeMovesASourceSoTheNewestRequestLands)
{
    struct Case {
        const char* name;
        bool writesInDone;
        bool workStarted;  // the cancelled work was running, not queued
        bool newestLands;
    };
    const Case cases[] = {
        {"its result alone writes, cancelled while its work runs", true, true, true},
        {"its result alone writes, cancelled before its work ran", true, false, true},
        {"its work writes, cancelled before it ran", false, false, true},
        {"its work writes, cancelled while it runs: what it wrote outdates the reads beside it", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldJobs held;
        Jobs jobs(held.runner());
        Source list;
        std::vector<int> landed;
        const JobSpec spec{.reads = {list}, .writes = {list}, .writesInDone = c.writesInDone};
        std::promise<void> entered;
        std::promise<void> release;
        jobs.start(
            kSlot, spec,
            [&entered, gate = release.get_future().share(), block = c.workStarted] {
                if (block) {
                    entered.set_value();
                    gate.wait();
                }
                return 1;
            },
            [&landed](int n) { landed.push_back(n); });
        std::thread first;
        if (c.workStarted) {
            first = std::thread(std::exchange(held.jobs.at(0).work, {}));
            entered.get_future().wait();
        }
        // The newer one cancels it; a reader in a slot of its own beside.
        jobs.start(
            kSlot, spec, [] { return 2; }, [&landed](int n) { landed.push_back(n); });
        int besideLanded = 0;
        jobs.start(
            QStringLiteral("beside"), {.reads = {list}}, [] { return 0; }, [&besideLanded](int) { ++besideLanded; });
        ASSERT_EQ(held.jobs.size(), 3u);
        // The cancelled work returns first.
        if (c.workStarted) {
            release.set_value();
            first.join();
            HeldJobs::deliver();
        } else {
            held.complete(0);
        }
        held.complete(2);
        held.complete(1);
        EXPECT_EQ(landed, c.newestLands ? std::vector<int>{2} : std::vector<int>{});
        EXPECT_EQ(besideLanded, c.newestLands ? 1 : 0);
        EXPECT_TRUE(list.isSettled());
    }
}

// Work a result starts as it lands reads what that result wrote as current.
TEST(OneWayJobs, WorkStartedAsAResultLandsReadsItsWritesAsCurrent)
{
    for (const bool writesInDone : {false, true}) {
        SCOPED_TRACE(writesInDone ? "the result writes" : "the work writes");
        HeldJobs held;
        Jobs jobs(held.runner());
        Source history;
        int rows = 0;
        std::vector<int> counted;
        jobs.start(
            QStringLiteral("save"), {.writes = {history}, .writesInDone = writesInDone}, [] {},
            [&] {
                ++rows;
                // The day's figures, asked for by the save's end.
                jobs.start(
                    QStringLiteral("count"), {.reads = {history}}, [&rows] { return rows; },
                    [&counted](int n) { counted.push_back(n); });
            });
        held.complete(0);
        ASSERT_EQ(held.jobs.size(), 2u);
        held.complete(1);
        EXPECT_EQ(counted, std::vector<int>{1});
    }
}

// The quit: a cancelled save whose work has returned lets go of the file,
// and the save waiting for it (what the editor stores at the quit) runs and
// is taken in within the bound.
TEST(OneWayJobs, TheQuitLetsGoOfACancelledWriteWhoseWorkReturned)
{
    HeldJobs held;
    Source file;
    std::vector<QString> saved;
    auto editor = std::make_unique<Jobs>(held.runner());
    std::promise<void> entered;
    std::promise<void> release;
    editor->start(
        QStringLiteral("save"), {.writes = {file}},
        [&entered, gate = release.get_future().share()] {
            entered.set_value();
            gate.wait();
            return QStringLiteral("typed before");
        },
        [&saved](QString text) { saved.push_back(text); });
    std::thread worker(std::exchange(held.jobs.at(0).work, {}));
    entered.get_future().wait();
    editor->cancelAll();  // the editor went with its save still writing
    release.set_value();
    worker.join();  // its end is posted; no event loop will deliver it

    // The library's own save at the quit waits for the file's writes.
    Jobs library(JobRunner([](TaskPriority, std::function<void()> work) { work(); }));
    library.setQuitStep([&] {
        library.start(
            QStringLiteral("save at quit"), {.reads = {file}, .afterWrites = true, .writes = {file}},
            [] { return QStringLiteral("typed last"); }, [&saved](QString text) { saved.push_back(text); });
    });
    EXPECT_TRUE(Jobs::finishAllForQuit(0));
    EXPECT_EQ(saved, std::vector<QString>{QStringLiteral("typed last")});
    EXPECT_TRUE(file.isSettled());
    library.setQuitStep({});
    HeldJobs::deliver();
    EXPECT_EQ(saved.size(), 1u);
}

// A job that states `rerun` runs again while what it reads moves under it,
// up to its bound; then it gives up with one log line, and its slot is free.
TEST(OneWayJobs, ARerunGivesUpAfterItsBoundWithOneLogLine)
{
    HeldJobs held;
    Jobs jobs(held.runner());
    Source history;
    LogCapture log;
    int landed = 0;
    jobs.start(
        kSlot, {.reads = {history}, .whenStale = WhenStale::rerun}, [] { return 1; }, [&landed](int) { ++landed; });
    size_t runs = 0;
    while (runs < held.jobs.size()) {
        held.run(runs++);
        history.changed();  // a sync pours in sessions without end
        HeldJobs::deliver();
        ASSERT_LT(runs, 100u) << "it never gives up";
    }
    EXPECT_EQ(runs, 8u);
    EXPECT_EQ(landed, 0);
    EXPECT_FALSE(jobs.isRunning(kSlot));
    EXPECT_EQ(log.lines(QStringLiteral("com.tavlo.Jobs")).size(), 1);

    // Once the sources rest, the next request lands at the first run.
    jobs.start(
        kSlot, {.reads = {history}, .whenStale = WhenStale::rerun}, [] { return 1; }, [&landed](int) { ++landed; });
    held.complete(runs);
    EXPECT_EQ(landed, 1);
}

}  // namespace
