#include "learn/LearnHistorySync.h"

#include "db/DatabaseError.h"
#include "db/DatabaseQueue.h"
#include "db/SessionStore.h"
#include "learn/LearnEngine.h"
#include "learn/LearnLog.h"
#include "learn/LearnTrackFold.h"

#include <exception>
#include <optional>

namespace tavlo {
namespace {

// What the read found: the rows' fold and the lists, each only when it was
// asked for, or the error that ended the read.
struct HistoryRead {
    std::optional<LearnTrackFold> rows;
    std::optional<QList<LearnEngine::StageResults>> stageLists;
    std::optional<QString> error;
};

HistoryRead readHistory(const SessionStore& store, const QString& language, const QString& layoutId,
                        LearnHistoryRead what)
{
    HistoryRead read;
    try {
        // The rows fold on the pool as they decode: no row is kept, and the
        // GUI thread only lays the engine's state over the figures.
        if (what.rows)
            read.rows = readLearnTrackFold(store, language, layoutId);
        if (what.stageLists) {
            read.stageLists = store.dbProvider()()->read(
                [&](Connection& db) { return store.fetchTrackStageResults(db, language, layoutId); });
        }
    } catch (const std::exception& e) {
        // An empty list would read as "no sessions" and wipe the track.
        read = HistoryRead{};
        read.error = errorDescription(e);
    }
    return read;
}

}  // namespace

void syncLearnTrackWithHistory(LearnEngine& engine, const SessionStore& store, const QString& language,
                               const QString& layoutId, LearnHistoryRead what,
                               std::function<void(LearnHistoryOutcome)> done, WorkRunner executor)
{
    const JobRunner runner =
        executor ? JobRunner::of(std::move(executor)) : JobRunner([](TaskPriority, std::function<void()> work) {
            DatabaseQueue::async(std::move(work), DatabaseQueue::Priority::userInteractive);
        });
    const SessionStore* source = &store;
    const QString profileId = store.profileId();
    // The read holds a reader of its own: the store goes with its
    // coordinator, perhaps while the read runs.
    const std::shared_ptr<const SessionStore> reader = store.readerFor(profileId);
    const quint64 evaluations = engine.evaluationCount();
    LearnEngine* target = &engine;
    // A job of the engine: its answer lands while the engine lives. Each
    // catch-up answers its caller, so none replaces another.
    Jobs& jobs = engine.historyJobs();
    jobs.start(
        jobs.uniqueSlot(QStringLiteral("history catch-up")), {.runner = runner},
        [reader, language, layoutId, what] { return readHistory(*reader, language, layoutId, what); },
        [target, source, language, layoutId, profileId, evaluations, what,
         done = std::move(done)](HistoryRead read) mutable {
            auto finish = [&done](LearnHistoryOutcome outcome) {
                if (done)
                    done(outcome);
            };
            // Another track or profile took over meanwhile: this history
            // would land in its statistics and bests.
            const QString submittedTrack = language + QLatin1Char('|') + layoutId;
            if (target->trackKey() != submittedTrack || source->profileId() != profileId) {
                qCWarning(lcLearnEngine, "Learn history of %s (profile %s) not applied: the engine is on %s now",
                          qUtf8Printable(submittedTrack), qUtf8Printable(privatePayload(profileId)),
                          qUtf8Printable(target->trackKey()));
                finish(LearnHistoryOutcome::skipped);
                return;
            }
            // A session graded since the call may be missing from what was
            // read: laid over the track, it would take back its stars. Laid
            // over a running one, it would lose the keys counted so far, and
            // a cancel would roll the track back to before this history.
            if (target->evaluationCount() != evaluations || target->progressSnapshot()) {
                qCInfo(lcLearnEngine, "Learn history of %s not applied: a session ran or ended since the read began",
                       qUtf8Printable(submittedTrack));
                finish(LearnHistoryOutcome::outdated);
                return;
            }
            if (read.error) {
                qCCritical(lcLearnEngine, "Learn history read failed, learn progress left as it was: %s",
                           qUtf8Printable(privatePayload(*read.error)));
                finish(LearnHistoryOutcome::skipped);
                return;
            }
            if (read.rows)
                target->rebuildLearnTrackFromFold(std::move(*read.rows));
            if (read.stageLists)
                target->syncAllBestFromDB(*read.stageLists, what.clearMissing);
            finish(LearnHistoryOutcome::applied);
        });
}

}  // namespace tavlo
