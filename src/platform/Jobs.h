#pragma once

#include "platform/JobRunner.h"
#include "platform/Source.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tavlo {

// What a stale result does. `rerun`: the job runs again (the same work, with
// the revisions read anew; its work must then be callable more than once),
// while nothing newer stands in its slot, up to 8 runs, then gives up with
// one log line. `drop`: it is dropped; only for a job whose reads are its
// request's own keys (the list a page is read for, the query searched, the
// result shown), whose move is itself a newer request.
enum class WhenStale { drop, rerun };

// What a job states when it starts.
struct JobSpec {
    TaskPriority priority = TaskPriority::userInitiated;
    // The sources the work reads. Their revisions are taken when the work is
    // handed to the runner; the result lands only while all are current.
    QList<Source> reads = {};
    WhenStale whenStale = WhenStale::drop;
    // The work starts only once every source it reads is settled, so it sees
    // every write started before it (never waiting for its own).
    bool afterWrites = false;
    // The sources the job writes: each moves when the work is handed to the
    // runner, is unsettled while it runs, and moves again once its result is
    // taken in (just before `done` runs; it settles after). A job that ends
    // without landing (cancelled, dropped, thrown) moves them again when its
    // work has returned, since the work may have written, but not when its
    // work never ran. With `afterWrites` on a source it writes, the jobs
    // writing one source run one after another, in the order started.
    QList<Source> writes = {};
    // The writes are made by `done` alone, on the GUI thread (the work only
    // reads: a list shown, figures applied). The sources then move only when
    // the result is taken in: a job cancelled, dropped or thrown changed
    // nothing, moves nothing and, cancelled, settles at once.
    bool writesInDone = false;
    // Where the work runs; none: the owner's runner.
    std::optional<JobRunner> runner = std::nullopt;
    // The work is a change the user asked for (a session's save, a
    // deletion): once started it runs whatever becomes of its slot or owner,
    // also when it still waits for settled sources (it starts once they
    // settle), and its work is never asked to stop. Its result lands however
    // its reads moved (never dropped as stale nor run again); only its slot
    // starting again, its owner going or the process ending first drop it,
    // so what must outlast those is made in the work, never in `done`; its
    // owner's end does not wait for it, so the work holds, shared, all it
    // uses. The quit makes it on its own thread when no worker took it, and
    // takes it in.
    bool runsToEnd = false;
};

// What a running work asks to end early: its job was cancelled and its
// result will never land. Any thread.
class JobStop {
public:
    JobStop() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    bool requested() const { return flag_->load(); }
    void request() const { flag_->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

namespace detail {

using Delivery = std::function<void()>;
using ErasedWork = std::function<Delivery(const JobStop&)>;
struct JobsCore;

template <typename Work>
decltype(auto) invokeWork(Work& work, const JobStop& stop)
{
    if constexpr (std::is_invocable_v<Work&, const JobStop&>)
        return work(stop);
    else
        return work();
}

}  // namespace detail

// The one way to start background work and land its result. An owner (a
// view model, a service, a store) keeps one Jobs as a member; each job lives
// in one named slot of it:
//
// - starting a slot again cancels the job before (its result never lands);
// - the owner going (this object's destructor) cancels every job and waits
//   for the works a worker runs now, cancelled ones too: a work may read
//   its owner and what the owner was given to outlive it, never something
//   another owner may free meanwhile (that it holds, shared);
// - `done` runs on the GUI thread with the work's result, only while every
//   source the job read is still at the revision it read; otherwise the
//   result is dropped or the job runs again, as its JobSpec says, so the
//   newest request of a slot lands unless something newer overtook it;
// - only a change moves a source: a job whose work never ran, or whose
//   `done` alone writes and did not land, outdates nothing;
// - a change the user asked for (`runsToEnd`) is made once started,
//   whatever becomes of its slot or owner (holding what it uses), and lands
//   however its reads moved;
// - the quit (finishAllForQuit) first runs every owner's quit step, then
//   takes in each job that ends within the bound (and the writes of
//   cancelled ones whose work returned), makes and takes in the changes the
//   user asked for that no worker took, and cancels the rest.
//
// The work runs on the runner (the shared pool by default; tests hold the
// jobs). It may take a `const JobStop&` to end early once cancelled. A work
// that throws is logged and lands nothing. GUI thread.
class Jobs {
public:
    explicit Jobs(JobRunner runner = JobRunner::shared());
    ~Jobs();
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;

    // Runs `work` in `slot`, then `done(result)` (`done()` for a void work).
    template <typename Work, typename Done>
    void start(const QString& slot, JobSpec spec, Work work, Done done)
    {
        using Result =
            std::decay_t<decltype(detail::invokeWork(std::declval<Work&>(), std::declval<const JobStop&>()))>;
        struct Typed {
            Work work;
            Done done;
        };
        auto typed = std::make_shared<Typed>(Typed{std::move(work), std::move(done)});
        startErased(slot, std::move(spec), [typed](const JobStop& stop) -> detail::Delivery {
            if constexpr (std::is_void_v<Result>) {
                detail::invokeWork(typed->work, stop);
                return [typed] { typed->done(); };
            } else {
                auto result = std::make_shared<Result>(detail::invokeWork(typed->work, stop));
                return [typed, result] { typed->done(std::move(*result)); };
            }
        });
    }
    // A step on the GUI thread in `slot`, run once every one of `sources` is
    // settled (now, when they are): a read that must see earlier writes and
    // takes its input on the GUI thread. Cancelled like a job.
    void whenSettled(const QString& slot, const QList<Source>& sources, std::function<void()> step);

    // A slot of its own, for work nothing restarts (the save of one session,
    // each wait of a read that must run): `name` and a number no other slot
    // of this owner had.
    QString uniqueSlot(const QString& name);

    void cancel(const QString& slot);
    void cancelAll();
    // A job (or a waiting step) is in the slot: started and not yet landed,
    // dropped or cancelled.
    bool isRunning(const QString& slot) const;
    bool isIdle() const;
    QStringList runningSlots() const;

    // Waits for the work of the job in `slot` to end and takes it in now
    // (its `done` runs here, a rerun waited for as well): for an owner that
    // must not go with a change the user asked for half done. Returns at
    // once when the slot holds no job, or one still waiting for settled
    // sources (false). No bound: a held runner must run the work. GUI thread.
    bool finish(const QString& slot);

    // Jobs started from now on run here.
    void setRunner(JobRunner runner);
    // What this owner finishes on the GUI thread when the app quits, before
    // the wait for the jobs (store what is typed, save a place reached).
    void setQuitStep(std::function<void()> step);

    // The quit: every owner's quit step, then each job of every owner either
    // ends within `boundMilliseconds` and is taken in at once (its `done`
    // runs here, since the event loop that would deliver it has stopped) or
    // is cancelled. A change the user asked for (`runsToEnd`) that no worker
    // has taken runs here and is taken in, also one the cancels past the
    // bound free; only one still inside a worker then is dropped. True when
    // none had to be cancelled. GUI thread.
    static bool finishAllForQuit(int boundMilliseconds);

private:
    void startErased(const QString& slot, JobSpec spec, detail::ErasedWork work);

    std::shared_ptr<detail::JobsCore> core_;
};

}  // namespace tavlo
