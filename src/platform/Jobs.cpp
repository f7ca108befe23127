#include "platform/Jobs.h"

#include "platform/FirstPaintGate.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

TAVLO_LOGGING_CATEGORY(lcJobs, "com.tavlo.Jobs")

namespace tavlo {

namespace detail {

// The writes a job holds open, ended once. A write made by the work moves
// its sources when it starts, and when it ends unless the work never ran. A
// write made by `done` alone (`writesInDone`) moves them only when the
// result is taken in: a job cancelled or dropped changed nothing, and what
// was read meanwhile stays current.
struct WriteHold {
    QList<Source> sources;
    bool inDone = false;
    bool open = false;

    void begin()
    {
        for (Source& source : sources) {
            if (inDone)
                source.unsettle();
            else
                source.beginWrite();
        }
        open = true;
    }
    // The result is taken in: its change arrives, and every read taken
    // before is outdated. The sources stay unsettled until `end`.
    void announce()
    {
        if (!open)
            return;
        for (Source& source : sources)
            source.changed();
    }
    // `workRan`: the work may have made its change.
    void end(bool workRan)
    {
        if (!std::exchange(open, false))
            return;
        for (Source& source : sources) {
            if (workRan && !inDone)
                source.endWrite();
            else
                source.settle();
        }
    }
};

// One hand-over of the work to the runner; a rerun is a new one. Shared
// with the worker.
struct JobRun {
    JobStop stop;
    std::mutex mutex;
    // Kept until a worker (or the quit) takes it: the quit runs a change the
    // user asked for that no worker took yet.
    ErasedWork work;
    // The work once it ran: what it holds (a store, an engine) is let go on
    // the GUI thread, where it lives, with the result.
    ErasedWork spent;
    bool runsToEnd = false;
    bool started = false;
    std::thread::id worker;  // the thread that runs the work, once started
    bool abandoned = false;  // cancelled before the worker took it
    bool ended = false;
    bool taken = false;  // its delivery was looked at on the GUI thread
    Delivery delivery;   // none when the work threw
    // Set when the job was cancelled while this ran (or before a worker took
    // a work that runs to its end): ended when it returns.
    std::shared_ptr<WriteHold> holdUntilEnded;
};

struct JobsCore;

struct Job {
    std::weak_ptr<JobsCore> core;
    QString slot;
    JobSpec spec;
    std::optional<JobRunner> runner;  // the one the job named, else its owner's, once started
    ErasedWork work;
    std::function<void()> step;  // a waiting step instead of a work
    std::shared_ptr<WriteHold> writes = std::make_shared<WriteHold>();
    std::shared_ptr<JobRun> run;
    int runs = 0;  // hand-overs to the runner so far
    QList<Read> reads;
    // Names the current wait for settled sources; a wait that is not the
    // current one does nothing when it ends.
    std::shared_ptr<int> wait;
    bool over = false;
    // A change the user asked for, cancelled while it waited for settled
    // sources: it still starts once they settle, and its result is dropped.
    bool orphan = false;
};

struct JobsCore {
    explicit JobsCore(JobRunner r) : runner(std::move(r)) {}
    JobRunner runner;
    QHash<QString, std::shared_ptr<Job>> bySlot;
    // Every hand-over of this owner's jobs that may still run, cancelled
    // ones too: the owner's end waits for those under way.
    std::vector<std::weak_ptr<JobRun>> runs;
    std::function<void()> quitStep;
    quint64 slotsNamed = 0;
};

}  // namespace detail

namespace {

using detail::Job;
using detail::JobRun;
using detail::JobsCore;

// Every living owner's jobs, in the order the owners were made. Owners live
// on the GUI thread; the lock keeps one made elsewhere from tearing the list.
std::mutex livingMutex;

std::vector<JobsCore*>& livingList()
{
    static auto* cores = new std::vector<JobsCore*>;
    return *cores;
}

std::vector<JobsCore*> living()
{
    std::lock_guard lock(livingMutex);
    return livingList();
}

bool isLiving(JobsCore* core)
{
    std::lock_guard lock(livingMutex);
    const std::vector<JobsCore*>& cores = livingList();
    return std::find(cores.begin(), cores.end(), core) != cores.end();
}

// Work ending anywhere wakes the quit's wait.
std::mutex endedMutex;
std::condition_variable endedChanged;
quint64 endedCount = 0;

void noteWorkEnded()
{
    {
        std::lock_guard lock(endedMutex);
        ++endedCount;
    }
    endedChanged.notify_all();
}

quint64 workEndedSoFar()
{
    std::lock_guard lock(endedMutex);
    return endedCount;
}

// How many times a job that states `rerun` runs while what it reads keeps
// moving under it, before it gives up with a log line.
constexpr int kMostRuns = 8;

// The runs of cancelled jobs whose writes wait for their work to return: the
// quit takes them in too, when no event loop will deliver their end.
std::mutex heldMutex;

std::vector<std::weak_ptr<JobRun>>& heldList()
{
    static auto* runs = new std::vector<std::weak_ptr<JobRun>>;
    return *runs;
}

// Called with the run's mutex held.
void holdUntilEnded(const std::shared_ptr<JobRun>& run, const std::shared_ptr<detail::WriteHold>& writes)
{
    run->holdUntilEnded = writes;
    std::lock_guard lock(heldMutex);
    std::vector<std::weak_ptr<JobRun>>& runs = heldList();
    std::erase_if(runs, [](const std::weak_ptr<JobRun>& held) { return held.expired(); });
    runs.push_back(run);
}

// Takes the ended run's delivery and the writes it still holds, once.
struct Taken {
    bool first = false;
    detail::Delivery delivery;
    detail::ErasedWork spent;
    std::shared_ptr<detail::WriteHold> hold;

    void endHold() const
    {
        if (hold)
            hold->end(true);
    }
};

Taken take(JobRun& run)
{
    std::lock_guard lock(run.mutex);
    Taken taken;
    if (run.taken)
        return taken;
    run.taken = true;
    taken.first = true;
    taken.delivery = std::exchange(run.delivery, {});
    taken.spent = std::exchange(run.spent, {});
    taken.hold = std::exchange(run.holdUntilEnded, nullptr);
    return taken;
}

void schedule(JobsCore* core, const std::shared_ptr<Job>& job);

// Ended runs whose delivery is posted to the GUI thread. The posted call
// holds them only weakly: an application torn down before it runs deletes
// the call under Qt's own lock of the event queue, and what the work holds
// (an engine whose end posts or removes events) must not be let go there.
// The application's post routine lets them go first, on the GUI thread.
std::mutex parkedMutex;

std::vector<std::shared_ptr<JobRun>>& parkedList()
{
    static auto* runs = new std::vector<std::shared_ptr<JobRun>>;
    return *runs;
}

void releaseParked()
{
    std::vector<std::shared_ptr<JobRun>> runs;
    {
        std::lock_guard lock(parkedMutex);
        runs.swap(parkedList());
    }
    for (const std::shared_ptr<JobRun>& run : runs)
        take(*run).endHold();
}

std::weak_ptr<JobRun> park(const std::shared_ptr<JobRun>& run, QCoreApplication* app)
{
    static QCoreApplication* releasedBy = nullptr;
    std::lock_guard lock(parkedMutex);
    if (releasedBy != app) {
        releasedBy = app;
        qAddPostRoutine(releaseParked);
    }
    parkedList().push_back(run);
    return run;
}

std::shared_ptr<JobRun> unpark(const std::weak_ptr<JobRun>& posted)
{
    std::shared_ptr<JobRun> run = posted.lock();
    if (!run)
        return nullptr;
    std::lock_guard lock(parkedMutex);
    std::vector<std::shared_ptr<JobRun>>& runs = parkedList();
    const auto it = std::find(runs.begin(), runs.end(), run);
    if (it == runs.end())
        return nullptr;  // let go by the teardown already
    runs.erase(it);
    return run;
}

// Leaves the slot (when still its job), then takes in the result: its
// sources move, the delivery runs, and only then do they settle, so work
// started by the delivery reads them as current and whatever waited for
// them sees the result taken in. Without a delivery (the work threw, or its
// result is dropped) the writes end as a work that ran.
void finish(JobsCore& core, const std::shared_ptr<Job>& job, const detail::Delivery& delivery = {})
{
    job->over = true;
    job->wait.reset();
    const auto it = core.bySlot.constFind(job->slot);
    if (it != core.bySlot.cend() && *it == job)
        core.bySlot.erase(it);
    if (delivery) {
        job->writes->announce();
        delivery();
        job->writes->end(false);
        return;
    }
    job->writes->end(true);
}

// Changes the user asked for whose job was cancelled while they waited for
// settled sources (their owner went, their slot started again): each starts
// once they settle. GUI thread.
std::vector<std::shared_ptr<Job>>& orphanList()
{
    static auto* jobs = new std::vector<std::shared_ptr<Job>>;
    return *jobs;
}

// A cancelled job that must still start: a change the user asked for whose
// work never ran and waits for settled sources.
bool keepsWaiting(const Job& job)
{
    return job.spec.runsToEnd && !job.step && !job.run && job.runs == 0 && job.wait;
}

void orphan(const std::shared_ptr<Job>& job)
{
    job->orphan = true;
    orphanList().push_back(job);
}

// A run no worker took will never run. Its work is let go here, on the GUI
// thread, with what it holds. Called with the run's mutex held.
void abandon(JobRun& run)
{
    run.abandoned = true;
    run.work = {};
}

// The second half of a cancel, once the job is marked over: its work is
// asked to stop (unless it runs to its end), and its writes end once no
// work of it runs, or at once when `done` alone would have made them.
void letGo(const std::shared_ptr<Job>& job)
{
    const std::shared_ptr<JobRun> run = std::exchange(job->run, nullptr);
    // A run before this one (a rerun waiting to start) ran its work.
    const bool ranBefore = job->runs > (run ? 1 : 0);
    if (!run) {
        job->writes->end(ranBefore);
        return;
    }
    std::lock_guard lock(run->mutex);
    if (!job->spec.runsToEnd)
        run->stop.request();
    if (job->writes->inDone) {
        if (!run->started && !job->spec.runsToEnd)
            abandon(*run);
        job->writes->end(false);
    } else if (run->ended) {
        // Its delivery, posted or not, is dropped.
        run->abandoned = true;
        job->writes->end(true);
    } else if (run->started || job->spec.runsToEnd) {
        // What it writes is under way until it returns (or, run to its end,
        // until a worker took it and it returned).
        holdUntilEnded(run, job->writes);
    } else {
        abandon(*run);
        job->writes->end(ranBefore);
    }
}

void cancelJob(const std::shared_ptr<Job>& job)
{
    if (job->over)
        return;
    job->over = true;
    if (keepsWaiting(*job)) {
        orphan(job);
        return;
    }
    job->wait.reset();
    letGo(job);
}

// GUI thread: the run of `job` ended; looked at once.
void land(JobsCore& core, const std::shared_ptr<Job>& job, const std::shared_ptr<JobRun>& run)
{
    const Taken taken = take(*run);
    if (!taken.first)
        return;
    taken.endHold();
    if (job->over || job->run != run)
        return;
    job->run.reset();
    if (!taken.delivery) {
        finish(core, job);
        return;
    }
    // A change the user asked for is made once, and its owner hears of it
    // whatever moved meanwhile: its reads only ordered it after the writes
    // before it.
    if (!job->spec.runsToEnd && !allCurrent(job->reads)) {
        if (job->spec.whenStale == WhenStale::rerun) {
            if (job->runs < kMostRuns) {
                schedule(&core, job);
                return;
            }
            qCWarning(lcJobs).noquote() << QStringLiteral(
                                               "what the job in slot \"%1\" reads moved under each of its %2 "
                                               "runs: it gives up, and its result is dropped")
                                               .arg(job->slot)
                                               .arg(kMostRuns);
        }
        finish(core, job);
        return;
    }
    finish(core, job, taken.delivery);
}

// Runs a hand-over's work once, on whichever thread takes it first: a
// worker, or the quit for a change the user asked for that no worker took.
// False when it was taken before, or abandoned.
bool perform(const std::shared_ptr<JobRun>& run)
{
    detail::ErasedWork work;
    {
        std::lock_guard lock(run->mutex);
        if (run->started || run->ended)
            return false;
        if (run->abandoned) {
            run->ended = true;
            return false;
        }
        work = std::exchange(run->work, {});
        run->started = true;
        run->worker = std::this_thread::get_id();
    }
    detail::Delivery delivery;
    try {
        delivery = work(run->stop);
    } catch (const std::exception& e) {
        qCWarning(lcJobs) << "a background job threw:" << e.what();
    } catch (...) {
        qCWarning(lcJobs) << "a background job threw";
    }
    {
        std::lock_guard lock(run->mutex);
        run->delivery = std::move(delivery);
        run->spent = std::move(work);
        run->ended = true;
    }
    noteWorkEnded();
    return true;
}

void dispatch(JobsCore* core, const std::shared_ptr<Job>& job)
{
    if (job->step) {
        if (core) {
            const std::function<void()> step = job->step;
            finish(*core, job, step);
        }
        return;
    }
    // Its writes begin as it goes to the runner (a rerun keeps them).
    if (!job->writes->open)
        job->writes->begin();
    job->reads.clear();
    for (const Source& source : std::as_const(job->spec.reads))
        job->reads.append(source.read());
    auto run = std::make_shared<JobRun>();
    run->work = job->work;
    run->runsToEnd = job->spec.runsToEnd;
    ++job->runs;
    if (job->orphan) {
        // No owner takes it in: its writes end once its work returns.
        std::erase(orphanList(), job);
        std::lock_guard lock(run->mutex);
        holdUntilEnded(run, job->writes);
    } else {
        job->run = run;
        if (core) {
            std::erase_if(core->runs, [](const std::weak_ptr<JobRun>& held) { return held.expired(); });
            core->runs.push_back(run);
        }
    }
    const std::weak_ptr<Job> weakJob = job;
    job->runner->run(job->spec.priority, [run, weakJob] {
        if (!perform(run))
            return;
        // Looked at on the GUI thread only, where owners live and go.
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [posted = park(run, app), weakJob] {
                    const std::shared_ptr<JobRun> run = unpark(posted);
                    if (!run)
                        return;
                    const std::shared_ptr<Job> job = weakJob.lock();
                    const std::shared_ptr<JobsCore> owner = job ? job->core.lock() : nullptr;
                    if (owner) {
                        land(*owner, job, run);
                        return;
                    }
                    // The owner is gone: only what the job wrote is let go.
                    take(*run).endHold();
                },
                Qt::QueuedConnection);
        }
    });
}

// Hands the job to its runner, or first waits for the sources it must see
// settled. `core` is none for an orphan, whose owner let go of it.
void schedule(JobsCore* core, const std::shared_ptr<Job>& job)
{
    const bool waits = job->spec.afterWrites || job->step;
    if (waits) {
        for (const Source& source : std::as_const(job->spec.reads)) {
            // Never for its own write (a rerun holds it).
            if (source.isSettled() || (job->writes->open && job->spec.writes.contains(source)))
                continue;
            auto token = std::make_shared<int>(0);
            job->wait = token;
            const std::weak_ptr<Job> weakJob = job;
            source.whenSettled([weakJob, token] {
                const std::shared_ptr<Job> waiting = weakJob.lock();
                if (!waiting || waiting->wait != token)
                    return;
                if (waiting->orphan) {
                    waiting->wait.reset();
                    schedule(nullptr, waiting);
                    return;
                }
                const std::shared_ptr<JobsCore> owner = waiting->core.lock();
                if (!owner || waiting->over)
                    return;
                waiting->wait.reset();
                schedule(owner.get(), waiting);
            });
            return;
        }
    }
    dispatch(core, job);
}

// Cancels every job of the owner, or (`keepChanges`) every one but the
// changes the user asked for; returns how many.
int cancelAllOf(JobsCore& core, bool keepChanges = false)
{
    QList<std::shared_ptr<Job>> jobs;
    for (auto it = core.bySlot.begin(); it != core.bySlot.end();) {
        if (keepChanges && (*it)->spec.runsToEnd && !(*it)->step) {
            ++it;
            continue;
        }
        jobs.append(*it);
        it = core.bySlot.erase(it);
    }
    // All are over before any write ends: a step of this owner waiting for
    // one must not run while the owner goes.
    for (const std::shared_ptr<Job>& job : jobs) {
        job->over = true;
        if (keepsWaiting(*job))
            orphan(job);
        else
            job->wait.reset();
    }
    for (const std::shared_ptr<Job>& job : jobs) {
        if (!job->orphan)
            letGo(job);
    }
    return int(jobs.size());
}

// The quit's wait: each job that ends by `deadline` is taken in at once,
// and the writes of cancelled ones whose work returned are let go.
void takeInUntil(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const quint64 seen = workEndedSoFar();
        bool tookIn = false;
        bool running = false;
        const std::vector<JobsCore*> cores = living();
        for (JobsCore* core : cores) {
            if (!isLiving(core))
                continue;
            const QList<std::shared_ptr<Job>> jobs = core->bySlot.values();
            for (const std::shared_ptr<Job>& job : jobs) {
                const std::shared_ptr<JobRun> run = job->run;
                // Held while its result lands: a delivery may let its owner go.
                const std::shared_ptr<JobsCore> owner = job->core.lock();
                if (!run || !owner || !isLiving(owner.get()))
                    continue;
                bool ended = false;
                {
                    std::lock_guard lock(run->mutex);
                    ended = run->ended;
                }
                if (ended) {
                    land(*owner, job, run);
                    tookIn = true;
                } else {
                    running = true;
                }
            }
        }
        // A cancelled job's writes end once its work returns: what waits
        // for them may still end in time.
        std::vector<std::weak_ptr<JobRun>> held;
        {
            std::lock_guard lock(heldMutex);
            held = heldList();
        }
        for (const std::weak_ptr<JobRun>& weakRun : held) {
            const std::shared_ptr<JobRun> run = weakRun.lock();
            if (!run)
                continue;
            bool ended = false;
            {
                std::lock_guard lock(run->mutex);
                if (run->taken || !run->holdUntilEnded)
                    continue;
                ended = run->ended;
            }
            if (ended) {
                take(*run).endHold();
                tookIn = true;
            } else {
                running = true;
            }
        }
        // A delivery may have started more work, or let waiting work go.
        if (tookIn)
            continue;
        // Nothing runs: what is left waits for what never comes.
        if (!running)
            break;
        std::unique_lock lock(endedMutex);
        if (!endedChanged.wait_until(lock, deadline, [seen] { return endedCount != seen; }))
            break;
    }
}

// The quit: runs here every change the user asked for that was handed to a
// runner and not yet taken by a worker. True when one ran.
bool runUntakenChangesHere()
{
    std::vector<std::shared_ptr<JobRun>> untaken;
    for (JobsCore* core : living()) {
        if (!isLiving(core))
            continue;
        for (const std::shared_ptr<Job>& job : std::as_const(core->bySlot)) {
            if (job->run && job->spec.runsToEnd)
                untaken.push_back(job->run);
        }
    }
    {
        std::lock_guard lock(heldMutex);
        for (const std::weak_ptr<JobRun>& weakRun : heldList()) {
            if (const std::shared_ptr<JobRun> run = weakRun.lock(); run && run->runsToEnd)
                untaken.push_back(run);
        }
    }
    bool ran = false;
    for (const std::shared_ptr<JobRun>& run : untaken)
        ran = perform(run) || ran;
    return ran;
}

// The owner's end: every work of it that a worker runs now (a cancelled one
// too) is waited for, so no work reads the owner, or what it was given,
// after they are gone. A work not yet taken never runs (the cancel let it
// go), and a change the user asked for runs on without its owner, holding
// what it uses. A work running on this very thread (its owner let go from
// inside it) is not waited for.
void waitForWorkUnderWay(JobsCore& core)
{
    const std::thread::id here = std::this_thread::get_id();
    std::vector<std::shared_ptr<JobRun>> underWay;
    for (const std::weak_ptr<JobRun>& weakRun : std::exchange(core.runs, {})) {
        const std::shared_ptr<JobRun> run = weakRun.lock();
        if (!run)
            continue;
        std::lock_guard lock(run->mutex);
        if (run->started && !run->ended && !run->runsToEnd && run->worker != here)
            underWay.push_back(run);
    }
    if (underWay.empty())
        return;
    std::unique_lock lock(endedMutex);
    endedChanged.wait(lock, [&underWay] {
        return std::all_of(underWay.begin(), underWay.end(), [](const std::shared_ptr<JobRun>& run) {
            std::lock_guard runLock(run->mutex);
            return run->ended;
        });
    });
}

}  // namespace

Jobs::Jobs(JobRunner runner) : core_(std::make_shared<JobsCore>(std::move(runner)))
{
    std::lock_guard lock(livingMutex);
    livingList().push_back(core_.get());
}

Jobs::~Jobs()
{
    {
        std::lock_guard lock(livingMutex);
        std::vector<JobsCore*>& cores = livingList();
        cores.erase(std::remove(cores.begin(), cores.end(), core_.get()), cores.end());
    }
    cancelAllOf(*core_);
    waitForWorkUnderWay(*core_);
}

void Jobs::startErased(const QString& slot, JobSpec spec, detail::ErasedWork work)
{
    if (!isGuiThread()) {
        qCWarning(lcJobs) << "a job started off the GUI thread runs nothing:" << slot;
        return;
    }
    cancel(slot);
    auto job = std::make_shared<Job>();
    job->core = core_;
    job->slot = slot;
    job->spec = std::move(spec);
    job->work = std::move(work);
    job->runner = job->spec.runner ? *job->spec.runner : core_->runner;
    job->writes->sources = job->spec.writes;
    job->writes->inDone = job->spec.writesInDone;
    core_->bySlot.insert(slot, job);
    schedule(core_.get(), job);
}

void Jobs::whenSettled(const QString& slot, const QList<Source>& sources, std::function<void()> step)
{
    if (!isGuiThread()) {
        qCWarning(lcJobs) << "a step asked for off the GUI thread runs nothing:" << slot;
        return;
    }
    cancel(slot);
    auto job = std::make_shared<Job>();
    job->core = core_;
    job->slot = slot;
    job->spec.reads = sources;
    job->step = std::move(step);
    core_->bySlot.insert(slot, job);
    schedule(core_.get(), job);
}

QString Jobs::uniqueSlot(const QString& name)
{
    return name + QLatin1Char('#') + QString::number(++core_->slotsNamed);
}

void Jobs::cancel(const QString& slot)
{
    if (const std::shared_ptr<Job> job = core_->bySlot.take(slot))
        cancelJob(job);
}

void Jobs::cancelAll()
{
    cancelAllOf(*core_);
}

bool Jobs::isRunning(const QString& slot) const
{
    return core_->bySlot.contains(slot);
}

bool Jobs::isIdle() const
{
    return core_->bySlot.isEmpty();
}

QStringList Jobs::runningSlots() const
{
    QStringList bySlot = core_->bySlot.keys();
    bySlot.sort();
    return bySlot;
}

bool Jobs::finish(const QString& slot)
{
    // Work held for the first frame would never come.
    FirstPaintGate::open();
    for (;;) {
        const auto it = core_->bySlot.constFind(slot);
        if (it == core_->bySlot.cend())
            return true;
        const std::shared_ptr<Job> job = *it;
        const std::shared_ptr<JobRun> run = job->run;
        if (!run)
            return false;
        {
            std::unique_lock lock(endedMutex);
            endedChanged.wait(lock, [&run] {
                std::lock_guard runLock(run->mutex);
                return run->ended;
            });
        }
        // Lands it, drops it as stale, or hands it to the runner again.
        land(*core_, job, run);
    }
}

void Jobs::setRunner(JobRunner runner)
{
    core_->runner = std::move(runner);
}

void Jobs::setQuitStep(std::function<void()> step)
{
    core_->quitStep = std::move(step);
}

bool Jobs::finishAllForQuit(int boundMilliseconds)
{
    // Work held for the first frame would never come.
    FirstPaintGate::open();
    const std::vector<JobsCore*> owners = living();
    for (JobsCore* core : owners) {
        if (isLiving(core) && core->quitStep)
            core->quitStep();
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, boundMilliseconds));
    for (;;) {
        takeInUntil(deadline);
        // A change the user asked for that no worker took (the pool busy, or
        // held) is made here rather than lost with the process; what it
        // lets go may start more.
        if (!runUntakenChangesHere())
            break;
    }

    // Past the bound the rest is cancelled, the changes the user asked for
    // last: one the cancels free (it waited for their writes) is made here
    // and taken in while its owner lives.
    int cancelled = 0;
    for (JobsCore* core : living()) {
        if (isLiving(core))
            cancelled += cancelAllOf(*core, true);
    }
    for (;;) {
        takeInUntil(deadline);
        if (!runUntakenChangesHere())
            break;
    }
    // Those still inside a worker, or waiting for one, go on without an
    // owner to hear of them.
    for (JobsCore* core : living()) {
        if (isLiving(core))
            cancelled += cancelAllOf(*core);
    }
    while (runUntakenChangesHere())
        takeInUntil(deadline);
    if (cancelled > 0)
        qCWarning(lcJobs) << cancelled << "background jobs did not end in time at quit; their results are dropped";
    return cancelled == 0;
}

}  // namespace tavlo
