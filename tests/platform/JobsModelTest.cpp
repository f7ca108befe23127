// Jobs proven by a seeded model. One seed draws owners, slots and sources,
// reads and writes started, restarted and cancelled, works that throw or
// never return, changes from outside, owners going and the quit; the steps
// run on the real Jobs, every work held on a thread of its own until a step
// lets it go. A small reference follows along and is checked at each
// landing and whenever the world is settled:
// - a result lands only for the newest request of its slot, while its owner
//   lives, at most once, and what it read of a settled source is current
//   (a change the user asked for lands however its reads moved);
// - the newest request of every slot lands, or something real overtook it
//   (a change, a write begun or landed; never for a change the user asked
//   for), or it threw, or gave up after its reruns;
// - a write is applied at most once, and one that is neither cancelled nor
//   overtaken is applied; a change the user asked for is made even when its
//   owner went or its slot started again, also while it waited for earlier
//   writes;
// - an owner's end returns only once every work of it inside a worker has
//   returned (a change the user asked for runs on);
// - the quit takes in what ended, makes and takes in every change the user
//   asked for that no worker took (also one the cancels past the bound
//   free), lets go of every write whose work has returned, and lands
//   nothing afterwards.
//
// A failing seed prints its steps. TAVLO_JOBS_SEED=<n> runs one seed
// (TAVLO_JOBS_TRACE=1 prints its steps as they run);
// JobsModel.DISABLED_ManySeeds runs TAVLO_JOBS_SEEDS seeds (from
// TAVLO_JOBS_FIRST_SEED), the first three failing in full:
//   TAVLO_JOBS_SEEDS=10000 tests/platform/tavlo_tests_platform
//     --gtest_also_run_disabled_tests --gtest_filter=JobsModel.DISABLED_ManySeeds
#include "platform/Jobs.h"
#include "support/SeededRng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tavlo;

namespace {

using ModelRng = tavlo::test::SeededRng;

// Runs Jobs gives up on: the same bound as the code's.
constexpr int kMostRuns = 8;

// One hand-over of a work to the runner, held on a thread of its own: the
// work waits inside until a step lets it return.
struct HeldRun {
    enum class State { queued, running, returned };
    int request = 0;
    std::function<void()> work;  // Jobs' wrapper around the request's work
    State state = State::queued;
    bool never = false;  // returns only at the end (a write that never settles)
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;                   // inside the request's work
    bool released = false;                  // let go by a step
    bool finished = false;                  // the wrapper returned
    std::atomic<bool> workReturned{false};  // the request's work returned (or threw)

    // From the request's work, on the run's thread.
    void waitForRelease()
    {
        std::unique_lock lock(mutex);
        if (released)
            return;
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    // The thread starts and runs until it is inside the work (or the
    // wrapper returned without calling it: the job was cancelled).
    void start();
    // Runs from start to end on the calling thread (a handover costs more
    // than the whole work).
    void runHere();
    // Lets the work return, from any thread.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    void finish()
    {
        release();
        if (thread.joinable())
            thread.join();
        state = State::returned;
    }
};

thread_local HeldRun* currentRun = nullptr;

void HeldRun::runHere()
{
    released = true;
    HeldRun* const outer = std::exchange(currentRun, this);
    work();
    currentRun = outer;
    finished = true;
    state = State::returned;
}

void HeldRun::start()
{
    state = State::running;
    thread = std::thread([this] {
        currentRun = this;
        work();
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return entered || finished; });
}

enum class Kind { read, write, step };

struct Request {
    int id = 0;
    int owner = 0;
    QString slot;
    Kind kind = Kind::read;
    std::vector<int> reads;
    int writes = -1;
    bool inWork = false;  // a write made by the work (else by done)
    bool afterWrites = false;
    bool rerun = false;
    bool runsToEnd = false;
    bool writesInDone = false;
    bool throws = false;
    bool runsAtOnce = false;  // its runner runs it as it is handed over (the quit's own save)
    int chain = -1;           // its done starts a read of this source

    // What became of it.
    bool overtaken = false;  // its slot started again, cancelled, its owner gone, the quit
    bool runsToEndHanded = false;
    int landed = 0;
    int applied = 0;              // its write made
    std::vector<int> dispatches;  // the model's clock at each hand-over
    int made = 0;

    QString describe() const;
};

QString Request::describe() const
{
    QStringList parts;
    const auto sources = [](const std::vector<int>& list) {
        QStringList names;
        for (int s : list)
            names << QStringLiteral("s%1").arg(s);
        return names.join(u'+');
    };
    if (kind == Kind::step)
        parts << QStringLiteral("step after %1").arg(sources(reads));
    else if (kind == Kind::read)
        parts << QStringLiteral("read %1").arg(sources(reads));
    else
        parts << QStringLiteral("write s%1 %2")
                     .arg(writes)
                     .arg(inWork ? QStringLiteral("in work") : QStringLiteral("in done"));
    if (kind == Kind::write && !reads.empty())
        parts << QStringLiteral("reading %1").arg(sources(reads));
    if (rerun)
        parts << QStringLiteral("rerun");
    if (afterWrites)
        parts << QStringLiteral("after writes");
    if (writesInDone)
        parts << QStringLiteral("writesInDone");
    if (runsToEnd)
        parts << QStringLiteral("runs to end");
    if (throws)
        parts << QStringLiteral("throws");
    if (chain >= 0)
        parts << QStringLiteral("then reads s%1").arg(chain);
    return QStringLiteral("#%1 o%2 \"%3\": %4").arg(id).arg(owner).arg(slot, parts.join(QStringLiteral(", ")));
}

struct Outcome {
    std::vector<int> values;
};

class World {
public:
    explicit World(quint64 seed) : rng_(seed), seed_(seed) {}
    ~World() { cleanUp(); }

    // Runs the seed's steps; false once a check failed.
    bool run(int steps);
    const QStringList& steps() const { return log_; }
    const QStringList& failures() const { return failures_; }

private:
    struct SourceState {
        Source source;
        std::atomic<int> value{0};
        std::vector<int> overtakes;  // clock of each change, write begun or write ended
    };
    struct Owner {
        int id = 0;
        std::unique_ptr<Jobs> jobs;
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        std::map<QString, int> lastInSlot;  // slot → newest request
        int quitSave = -1;                  // the source its quit step saves, if any
    };

    void note(const QString& line)
    {
        log_ << line;
        static const bool trace = qEnvironmentVariableIsSet("TAVLO_JOBS_TRACE");
        if (trace)
            std::fprintf(stderr, "  %s\n", qPrintable(line));
    }
    void fail(const QString& what) { failures_ << QStringLiteral("after step %1: %2").arg(log_.size()).arg(what); }

    Owner* owner(int id)
    {
        for (Owner& o : owners_) {
            if (o.id == id && o.jobs)
                return &o;
        }
        return nullptr;
    }
    std::vector<Owner*> living()
    {
        std::vector<Owner*> list;
        for (Owner& o : owners_) {
            if (o.jobs)
                list.push_back(&o);
        }
        return list;
    }
    std::vector<HeldRun*> pending(bool includeNever)
    {
        std::vector<HeldRun*> list;
        for (auto& run : runs_) {
            if (run->state != HeldRun::State::returned && (includeNever || !run->never))
                list.push_back(run.get());
        }
        return list;
    }

    void drawStep();
    void makeOwner();
    void dropOwner(Owner& o);
    Request& newRequest(Owner& o, const QString& slot, Kind kind);
    void start(Request& r);
    void overtakeSlot(Owner& o, const QString& slot);
    void dispatched(int request, std::function<void()> work);
    Outcome perform(int request, const JobStop& stop);
    void landed(int request, const Outcome& outcome);
    void stepRan(int request);
    void deliver();
    void returnRun(HeldRun& run);
    void settleAll();
    void checkEachStep();
    void checkSettled(const QString& when);
    void quit();
    void cleanUp();
    bool overtakenSince(const Request& r, int since) const;

    ModelRng rng_;
    quint64 seed_;
    int clock_ = 0;
    std::vector<std::unique_ptr<SourceState>> sources_;
    std::deque<Owner> owners_;
    std::deque<Request> requests_;
    std::deque<std::unique_ptr<HeldRun>> runs_;
    // Writes whose work returned and whose end moves what they write once
    // Jobs looks at them (the next delivery or the quit).
    std::set<int> movingEnds_;
    QStringList log_;
    QStringList failures_;
    bool quit_ = false;
    int nextOwner_ = 0;
};

bool World::run(int steps)
{
    const int sourceCount = 2 + rng_.below(3);
    for (int i = 0; i < sourceCount; ++i)
        sources_.push_back(std::make_unique<SourceState>());
    makeOwner();
    const int quitAt = rng_.percent(30) ? rng_.below(steps) : -1;
    for (int i = 0; i < steps && failures_.isEmpty(); ++i) {
        if (i == quitAt) {
            quit();
            break;
        }
        drawStep();
        checkEachStep();
    }
    if (!quit_ && failures_.isEmpty()) {
        settleAll();
        checkSettled(QStringLiteral("settled"));
        // Then the quit, with what never returned still held.
        if (failures_.isEmpty() && rng_.percent(50))
            quit();
    }
    cleanUp();
    return failures_.isEmpty();
}

void World::makeOwner()
{
    Owner& o = owners_.emplace_back();
    o.id = nextOwner_++;
    // Every request states its own runner; the owner's is never used.
    o.jobs = std::make_unique<Jobs>(
        JobRunner([](TaskPriority, std::function<void()>) { ADD_FAILURE() << "a job ran on its owner's runner"; }));
    // An editor: at the quit it saves what is typed, once the file's writes
    // before are in.
    if (rng_.percent(40)) {
        o.quitSave = rng_.below(int(sources_.size()));
        o.jobs->setQuitStep([this, id = o.id] {
            Owner* owner = this->owner(id);
            if (!owner)
                return;
            Request& r = newRequest(*owner, QStringLiteral("quit save"), Kind::write);
            r.writes = owner->quitSave;
            r.reads = {owner->quitSave};
            r.afterWrites = true;
            r.writesInDone = true;
            r.runsAtOnce = true;
            start(r);
        });
    }
    note(QStringLiteral("owner o%1 made%2")
             .arg(o.id)
             .arg(o.quitSave >= 0 ? QStringLiteral(", saving s%1 at the quit").arg(o.quitSave) : QString()));
}

void World::dropOwner(Owner& o)
{
    note(QStringLiteral("owner o%1 goes").arg(o.id));
    for (const auto& [slot, id] : o.lastInSlot)
        requests_[size_t(id)].overtaken = true;
    *o.alive = false;
    // Its works inside a worker, cancelled ones too, are waited for: they
    // return meanwhile, let go from another thread (also one that would
    // never return). A change the user asked for runs on.
    std::vector<HeldRun*> waited;
    for (HeldRun* run : pending(true)) {
        const Request& r = requests_[size_t(run->request)];
        if (r.owner == o.id && !r.runsToEnd && run->state == HeldRun::State::running && run->entered)
            waited.push_back(run);
    }
    std::thread releaser([waited] {
        for (HeldRun* run : waited)
            run->release();
    });
    o.jobs.reset();
    for (HeldRun* run : waited) {
        if (!run->workReturned)
            fail(QStringLiteral("o%1 went while the work of #%2 still ran").arg(o.id).arg(run->request));
    }
    releaser.join();
    for (HeldRun* run : waited) {
        run->never = false;
        returnRun(*run);
    }
}

Request& World::newRequest(Owner& o, const QString& slot, Kind kind)
{
    Request& r = requests_.emplace_back();
    r.id = int(requests_.size()) - 1;
    r.owner = o.id;
    r.slot = slot;
    r.kind = kind;
    r.made = ++clock_;
    return r;
}

void World::overtakeSlot(Owner& o, const QString& slot)
{
    const auto it = o.lastInSlot.find(slot);
    if (it != o.lastInSlot.end())
        requests_[size_t(it->second)].overtaken = true;
}

void World::start(Request& r)
{
    Owner& o = *owner(r.owner);
    overtakeSlot(o, r.slot);
    o.lastInSlot[r.slot] = r.id;
    note(QStringLiteral("start ") + r.describe());
    const int id = r.id;
    if (r.kind == Kind::step) {
        QList<Source> sources;
        for (int s : r.reads)
            sources.append(sources_[size_t(s)]->source);
        o.jobs->whenSettled(r.slot, sources, [this, id, alive = o.alive] {
            if (!*alive)
                fail(QStringLiteral("a step ran for a gone owner: #%1").arg(id));
            stepRan(id);
        });
        return;
    }
    JobSpec spec;
    for (int s : r.reads)
        spec.reads.append(sources_[size_t(s)]->source);
    if (r.writes >= 0)
        spec.writes = {sources_[size_t(r.writes)]->source};
    spec.whenStale = r.rerun ? WhenStale::rerun : WhenStale::drop;
    spec.afterWrites = r.afterWrites;
    spec.runsToEnd = r.runsToEnd;
    spec.writesInDone = r.writesInDone;
    spec.runner = JobRunner([this, id](TaskPriority, std::function<void()> work) { dispatched(id, std::move(work)); });
    o.jobs->start(
        r.slot, std::move(spec), [this, id](const JobStop& stop) { return perform(id, stop); },
        [this, id, alive = o.alive](Outcome outcome) {
            if (!*alive)
                fail(QStringLiteral("a result reached a gone owner: #%1").arg(id));
            landed(id, outcome);
        });
}

// GUI thread: Jobs hands a run of the request to the runner.
void World::dispatched(int id, std::function<void()> work)
{
    Request& r = requests_[size_t(id)];
    r.dispatches.push_back(++clock_);
    if (r.runsToEnd)
        r.runsToEndHanded = true;
    if (r.afterWrites) {
        for (int s : r.reads) {
            if (s != r.writes && !sources_[size_t(s)]->source.isSettled())
                fail(QStringLiteral("#%1 started while s%2, which it must see written, was still being written")
                         .arg(id)
                         .arg(s));
        }
    }
    // A write that moves its source when it starts.
    if (r.writes >= 0 && r.dispatches.size() == 1 && !r.writesInDone)
        sources_[size_t(r.writes)]->overtakes.push_back(clock_);
    auto run = std::make_unique<HeldRun>();
    run->request = id;
    run->work = std::move(work);
    runs_.push_back(std::move(run));
    note(QStringLiteral("  #%1 handed to the runner as run %2").arg(id).arg(runs_.size() - 1));
    if (r.runsAtOnce)
        returnRun(*runs_.back());
}

// On the run's thread, while the GUI thread waits for it.
Outcome World::perform(int id, const JobStop& stop)
{
    HeldRun* const run = currentRun;
    if (run)
        run->waitForRelease();
    const struct Returned {
        HeldRun* run;
        ~Returned()
        {
            if (run)
                run->workReturned = true;
        }
    } returned{run};
    Request& r = requests_[size_t(id)];
    Outcome outcome;
    for (int s : r.reads)
        outcome.values.push_back(sources_[size_t(s)]->value.load());
    if (r.throws)
        throw std::runtime_error("the disk is full");
    // A cancelled work is asked to stop: it makes no change, unless the
    // user asked for it.
    if (r.kind == Kind::write && r.inWork && (r.runsToEnd || !stop.requested())) {
        ++sources_[size_t(r.writes)]->value;
        ++r.applied;
    }
    return outcome;
}

void World::landed(int id, const Outcome& outcome)
{
    Request& r = requests_[size_t(id)];
    note(QStringLiteral("  #%1 landed").arg(id));
    if (r.overtaken)
        fail(QStringLiteral("a result landed for a request that is not its slot's newest: #%1").arg(id));
    if (++r.landed > 1)
        fail(QStringLiteral("#%1 landed twice").arg(id));
    for (size_t i = 0; i < r.reads.size() && !r.runsToEnd; ++i) {
        SourceState& source = *sources_[size_t(r.reads[i])];
        if (r.reads[i] != r.writes && source.source.isSettled() && outcome.values[i] != source.value.load())
            fail(QStringLiteral("#%1 landed what it read of s%2 (%3), which is now %4")
                     .arg(id)
                     .arg(r.reads[i])
                     .arg(outcome.values[i])
                     .arg(source.value.load()));
    }
    if (r.kind == Kind::write) {
        if (!r.inWork) {
            ++sources_[size_t(r.writes)]->value;
            ++r.applied;
        }
        sources_[size_t(r.writes)]->overtakes.push_back(++clock_);
        if (r.applied > 1)
            fail(QStringLiteral("the write of #%1 was made %2 times").arg(id).arg(r.applied));
    }
    Owner* o = owner(r.owner);
    if (r.chain >= 0 && o) {
        Request& next = newRequest(*o, QStringLiteral("chain"), Kind::read);
        next.reads = {r.chain};
        next.rerun = rng_.percent(50);
        start(next);
    }
    // A window closed by what it was shown.
    if (o && rng_.percent(3))
        dropOwner(*o);
}

void World::stepRan(int id)
{
    Request& r = requests_[size_t(id)];
    note(QStringLiteral("  #%1 step ran").arg(id));
    if (r.overtaken)
        fail(QStringLiteral("a step ran for a request that is not its slot's newest: #%1").arg(id));
    if (++r.landed > 1)
        fail(QStringLiteral("step #%1 ran twice").arg(id));
    for (int s : r.reads) {
        if (!sources_[size_t(s)]->source.isSettled())
            fail(QStringLiteral("step #%1 ran while s%2 was being written").arg(id).arg(s));
    }
}

void World::deliver()
{
    note(QStringLiteral("deliver"));
    QCoreApplication::sendPostedEvents();
    // The writes whose work returned ended in it, moving what they write
    // (after anything the deliveries started, at the latest).
    const int at = ++clock_;
    for (int id : std::exchange(movingEnds_, {}))
        sources_[size_t(requests_[size_t(id)].writes)]->overtakes.push_back(at);
}

void World::returnRun(HeldRun& run)
{
    if (run.state == HeldRun::State::queued)
        run.runHere();
    else
        run.finish();
    Request& r = requests_[size_t(run.request)];
    // Its end moves what it writes when Jobs looks at it, unless the write
    // comes only with the result or the job was cancelled before its work
    // started (a work that runs to its end always starts).
    if (r.writes >= 0 && !r.writesInDone)
        movingEnds_.insert(r.id);
}

bool World::overtakenSince(const Request& r, int since) const
{
    for (int s : r.reads) {
        for (int at : sources_[size_t(s)]->overtakes) {
            if (at > since)
                return true;
        }
    }
    return false;
}

void World::drawStep()
{
    std::vector<Owner*> owners = living();
    const int roll = rng_.below(100);
    if (owners.empty() || (roll < 4 && owners.size() < 3)) {
        makeOwner();
        return;
    }
    Owner& o = *owners[size_t(rng_.below(int(owners.size())))];
    const int sourceCount = int(sources_.size());
    const auto someSources = [&] {
        std::vector<int> list{rng_.below(sourceCount)};
        if (rng_.percent(35)) {
            const int other = rng_.below(sourceCount);
            if (other != list.front())
                list.push_back(other);
        }
        return list;
    };
    static const QString kSlots[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    if (roll < 7) {
        dropOwner(o);
    } else if (roll < 27) {
        Request& r = newRequest(o, kSlots[rng_.below(3)], Kind::read);
        r.reads = someSources();
        r.rerun = rng_.percent(50);
        r.afterWrites = rng_.percent(40);
        r.throws = rng_.percent(5);
        if (rng_.percent(15))
            r.chain = rng_.below(sourceCount);
        start(r);
    } else if (roll < 42) {
        const bool unique = rng_.percent(60);
        Request& r = newRequest(o, unique ? o.jobs->uniqueSlot(QStringLiteral("w")) : QStringLiteral("w"), Kind::write);
        r.writes = rng_.below(sourceCount);
        r.inWork = rng_.percent(50);
        r.writesInDone = !r.inWork && rng_.percent(70);
        r.runsToEnd = r.inWork && rng_.percent(30);
        if (rng_.percent(40)) {
            // One after another with the other writes of its source.
            r.reads = {r.writes};
            r.afterWrites = true;
        }
        // A change the user asked for that also reads what others write.
        if (r.runsToEnd && rng_.percent(40)) {
            const int other = rng_.below(sourceCount);
            if (other != r.writes)
                r.reads.push_back(other);
        }
        r.throws = rng_.percent(5);
        if (rng_.percent(25))
            r.chain = rng_.percent(50) ? r.writes : rng_.below(sourceCount);
        start(r);
    } else if (roll < 46) {
        Request& r = newRequest(o, kSlots[rng_.below(3)], Kind::step);
        r.reads = someSources();
        start(r);
    } else if (roll < 52) {
        const QString slot = rng_.percent(80) ? kSlots[rng_.below(3)] : QStringLiteral("w");
        note(QStringLiteral("cancel o%1 \"%2\"").arg(o.id).arg(slot));
        overtakeSlot(o, slot);
        o.jobs->cancel(slot);
    } else if (roll < 54) {
        note(QStringLiteral("cancel all of o%1").arg(o.id));
        for (const auto& [slot, id] : o.lastInSlot)
            requests_[size_t(id)].overtaken = true;
        o.jobs->cancelAll();
    } else if (roll < 62) {
        const int s = rng_.below(sourceCount);
        note(QStringLiteral("s%1 changes").arg(s));
        ++sources_[size_t(s)]->value;
        sources_[size_t(s)]->source.changed();
        sources_[size_t(s)]->overtakes.push_back(++clock_);
    } else if (roll < 90) {
        std::vector<HeldRun*> list = pending(false);
        if (list.empty()) {
            deliver();
            return;
        }
        HeldRun& run = *list[size_t(rng_.below(int(list.size())))];
        const int index =
            int(std::find_if(runs_.begin(), runs_.end(), [&run](const auto& held) { return held.get() == &run; })
                - runs_.begin());
        const int what = rng_.below(10);
        if (what < 1) {
            run.never = true;
            note(QStringLiteral("run %1 never returns").arg(index));
            if (run.state == HeldRun::State::queued)
                run.start();
        } else if (what < 4 && run.state == HeldRun::State::queued) {
            note(QStringLiteral("run %1 starts").arg(index));
            run.start();
        } else {
            note(QStringLiteral("run %1 returns").arg(index));
            returnRun(run);
        }
    } else if (roll < 97) {
        deliver();
    } else {
        settleAll();
        checkSettled(QStringLiteral("settled midway"));
    }
}

// After every step: a slot holds a job only while its newest request is
// neither landed nor overtaken.
void World::checkEachStep()
{
    for (Owner* o : living()) {
        for (const auto& [slot, id] : o->lastInSlot) {
            const Request& r = requests_[size_t(id)];
            if (o->jobs->isRunning(slot) && (r.landed > 0 || r.overtaken))
                fail(QStringLiteral("o%1 \"%2\" still holds a job, though its newest request %3")
                         .arg(QString::number(o->id), slot,
                              r.landed > 0 ? QStringLiteral("landed") : QStringLiteral("was cancelled")));
        }
    }
}

// Runs and delivers everything that may return, until nothing moves.
void World::settleAll()
{
    note(QStringLiteral("everything that returns returns"));
    for (int round = 0; round < 1000; ++round) {
        std::vector<HeldRun*> list = pending(false);
        if (list.empty()) {
            deliver();
            if (pending(false).empty())
                return;
            continue;
        }
        for (HeldRun* run : list)
            returnRun(*run);
        deliver();
    }
    fail(QStringLiteral("the work never came to rest"));
}

// Whenever nothing more can move: the newest request of every slot landed,
// or something explains why not; every source nothing holds is settled.
void World::checkSettled(const QString& when)
{
    const bool anyNever = !pending(true).empty();
    for (Owner* o : living()) {
        for (const auto& [slot, id] : o->lastInSlot) {
            const Request& r = requests_[size_t(id)];
            if (r.overtaken || r.landed > 0)
                continue;
            if (o->jobs->isRunning(slot)) {
                if (!anyNever)
                    fail(QStringLiteral("%1: the newest request of o%2 \"%3\" still waits, and nothing holds it: %4")
                             .arg(when, QString::number(o->id), slot, r.describe()));
                continue;
            }
            if (r.throws && !r.dispatches.empty())
                continue;
            if (r.rerun && int(r.dispatches.size()) >= kMostRuns)
                continue;
            if (!r.runsToEnd && !r.dispatches.empty() && overtakenSince(r, r.dispatches.back()))
                continue;
            fail(QStringLiteral("%1: the newest request of o%2 \"%3\" never landed, and nothing overtook it: %4")
                     .arg(when, QString::number(o->id), slot, r.describe()));
        }
    }
    // Writes: made once when handed over and not stopped; a change the user
    // asked for is made, whatever became of its slot or owner.
    for (const Request& r : requests_) {
        if (r.kind != Kind::write || r.throws)
            continue;
        if (r.applied > 1 || (r.landed > 0 && r.applied != 1))
            fail(QStringLiteral("the write of #%1 was made %2 times").arg(r.id).arg(r.applied));
        if (r.runsToEnd && r.applied == 0 && !anyNever)
            fail(QStringLiteral("%1: the change #%2 the user asked for was never made%3")
                     .arg(when)
                     .arg(r.id)
                     .arg(r.runsToEndHanded ? QStringLiteral(", though handed over") : QString()));
    }
    std::set<int> held;
    for (HeldRun* run : pending(true)) {
        const Request& r = requests_[size_t(run->request)];
        if (r.writes >= 0)
            held.insert(r.writes);
    }
    for (size_t s = 0; s < sources_.size(); ++s) {
        if (!held.count(int(s)) && !sources_[s]->source.isSettled() && !anyNever)
            fail(QStringLiteral("%1: s%2 is still being written, though no work that writes it runs").arg(when).arg(s));
    }
}

void World::quit()
{
    note(QStringLiteral("quit"));
    quit_ = true;
    // The newest requests whose work returned, their results not yet
    // delivered: the quit takes them in.
    std::map<int, const HeldRun*> lastRun;
    for (const auto& run : runs_)
        lastRun[run->request] = run.get();
    std::vector<std::pair<int, int>> ended;  // request, its last hand-over
    for (Owner* o : living()) {
        for (const auto& [slot, id] : o->lastInSlot) {
            const Request& r = requests_[size_t(id)];
            const auto run = lastRun.find(id);
            if (!r.overtaken && r.landed == 0 && r.kind != Kind::step && run != lastRun.end()
                && run->second->state == HeldRun::State::returned)
                ended.emplace_back(id, r.dispatches.back());
        }
    }
    Jobs::finishAllForQuit(0);
    const int at = ++clock_;
    for (int id : std::exchange(movingEnds_, {}))
        sources_[size_t(requests_[size_t(id)].writes)]->overtakes.push_back(at);
    // What never returned holds only the sources it writes.
    std::set<int> held;
    for (HeldRun* run : pending(true)) {
        const Request& r = requests_[size_t(run->request)];
        if (r.writes >= 0)
            held.insert(r.writes);
    }
    // A change the user asked for is made by the quit, unless its work is
    // still inside a worker (the bound here is none) or it waits for a
    // source such a work still writes.
    for (const Request& r : requests_) {
        if (!r.runsToEnd || r.throws || r.applied > 0)
            continue;
        const bool inAWorker = std::any_of(runs_.begin(), runs_.end(), [&r](const auto& run) {
            return run->request == r.id && run->state == HeldRun::State::running;
        });
        const bool waits =
            r.afterWrites && std::any_of(r.reads.begin(), r.reads.end(), [&held](int s) { return held.count(s) > 0; });
        if (!inAWorker && !waits)
            fail(QStringLiteral("the quit lost the change #%1 the user asked for").arg(r.id));
    }
    // And takes it in, while its owner lives and its slot held it.
    for (const Request& r : requests_) {
        if (!r.runsToEnd || r.throws || r.overtaken || r.landed > 0 || !owner(r.owner))
            continue;
        const bool inAWorker = std::any_of(runs_.begin(), runs_.end(), [&r](const auto& run) {
            return run->request == r.id && run->state == HeldRun::State::running;
        });
        const bool waits =
            r.afterWrites && std::any_of(r.reads.begin(), r.reads.end(), [&held](int s) { return held.count(s) > 0; });
        if (!inAWorker && !waits)
            fail(QStringLiteral("the quit made the change #%1 the user asked for but did not take it in").arg(r.id));
    }
    // Each quit step's save is taken in, unless a write that never returns
    // held its source.
    for (const Request& r : requests_) {
        if (r.runsAtOnce && r.landed == 0 && !r.overtaken && !held.count(r.writes))
            fail(QStringLiteral("the quit step's save #%1 was not taken in").arg(r.id));
    }
    for (const auto& [id, handedOver] : ended) {
        const Request& r = requests_[size_t(id)];
        if (r.landed == 0 && !r.throws && !r.overtaken && !overtakenSince(r, handedOver))
            fail(QStringLiteral("the quit did not take in #%1, whose work had returned").arg(id));
    }
    for (Owner* o : living()) {
        if (!o->jobs->isIdle())
            fail(
                QStringLiteral("the quit left o%1 with work in %2").arg(o->id).arg(o->jobs->runningSlots().join(u',')));
        for (const auto& [slot, id] : o->lastInSlot)
            requests_[size_t(id)].overtaken = true;
    }
    // Every write whose work returned is let go.
    for (size_t s = 0; s < sources_.size(); ++s) {
        if (!held.count(int(s)) && !sources_[s]->source.isSettled())
            fail(QStringLiteral("after the quit s%1 is still being written, though every work that writes it returned")
                     .arg(s));
    }
}

void World::cleanUp()
{
    // The works inside a worker return first: an owner's end waits for its own.
    for (auto& run : runs_) {
        if (run->state == HeldRun::State::running)
            run->finish();
    }
    for (Owner* o : living()) {
        for (const auto& [slot, id] : o->lastInSlot)
            requests_[size_t(id)].overtaken = true;
        *o->alive = false;
        o->jobs.reset();
    }
    for (auto& run : runs_) {
        if (run->state == HeldRun::State::queued)
            run->runHere();
    }
    QCoreApplication::sendPostedEvents();
    runs_.clear();
}

struct SeedResult {
    bool passed = true;
    QString report;
};

SeedResult runSeed(quint64 seed, int steps)
{
    World world(seed);
    SeedResult result;
    result.passed = world.run(steps);
    if (!result.passed) {
        result.report =
            QStringLiteral("seed %1 failed:\n  %2\nsteps:\n  %3")
                .arg(seed)
                .arg(world.failures().join(QStringLiteral("\n  ")), world.steps().join(QStringLiteral("\n  ")));
    }
    return result;
}

constexpr int kSteps = 60;

// Jobs warns of every work that throws and every rerun it gives up; a run
// of many seeds prints none of them.
struct QuietJobs {
    QuietJobs() { QLoggingCategory::setFilterRules(QStringLiteral("com.tavlo.Jobs.warning=false")); }
    ~QuietJobs() { QLoggingCategory::setFilterRules(QString()); }
};

TEST(JobsModel, FixedSeeds)
{
    QuietJobs quiet;
    if (qEnvironmentVariableIsSet("TAVLO_JOBS_SEED")) {
        const SeedResult one = runSeed(qEnvironmentVariable("TAVLO_JOBS_SEED").toULongLong(), kSteps);
        EXPECT_TRUE(one.passed) << one.report.toStdString();
        return;
    }
    for (quint64 seed = 1; seed <= 300; ++seed) {
        const SeedResult one = runSeed(seed, kSteps);
        ASSERT_TRUE(one.passed) << one.report.toStdString();
    }
}

TEST(JobsModel, DISABLED_ManySeeds)
{
    QuietJobs quiet;
    const quint64 first = qEnvironmentVariable("TAVLO_JOBS_FIRST_SEED", QStringLiteral("1")).toULongLong();
    const quint64 count = qEnvironmentVariable("TAVLO_JOBS_SEEDS", QStringLiteral("10000")).toULongLong();
    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    for (quint64 seed = first; seed < first + count; ++seed) {
        const SeedResult one = runSeed(seed, kSteps);
        if (one.passed)
            continue;
        // The first three in full, then a line each.
        if (++failed <= 3)
            ADD_FAILURE() << one.report.toStdString();
        else
            std::printf("%s\n", qPrintable(one.report.section(u'\n', 0, 1)));
    }
    std::printf("%llu seeds from %llu, %d failed, %.1f s\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(first), failed, double(timer.elapsed()) / 1000.0);
    EXPECT_EQ(failed, 0);
}

}  // namespace
