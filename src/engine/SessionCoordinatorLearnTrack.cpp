// The learn track caught up with the history: the one reload every caller
// uses, and the one-at-a-time reloads after sessions arrived from the cloud.
#include "engine/SessionCoordinator.h"

#include "appmodel/AppViewModel.h"
#include "db/SessionStore.h"
#include "learn/LearnEngine.h"
#include "learn/LearnHistorySync.h"
#include "stats/models/ProfileViewModel.h"

#include <QPointer>
#include <memory>
#include <utility>

namespace tavlo {

void SessionCoordinator::loadLearnTrackFromHistory(bool rebuild, SessionStore& store, const QString& language,
                                                   const QString& layoutId, bool resyncBests, bool clearMissing,
                                                   std::function<void()> completion)
{
    // The completion runs after a failed read or a skipped apply as well.
    const QPointer<SessionCoordinator> weak(this);
    const QPointer<SessionStore> source(&store);
    const LearnHistoryRead what{.rows = rebuild, .stageLists = resyncBests, .clearMissing = clearMissing};
    auto done = [weak, source, language, layoutId, what, completion](LearnHistoryOutcome outcome) {
        if (outcome == LearnHistoryOutcome::outdated && weak && source) {
            // A session runs or ended meanwhile: read again once it is over
            // and its row is stored.
            weak->afterLearnSession([weak, source, language, layoutId, what, completion] {
                if (weak && source)
                    weak->loadLearnTrackFromHistory(what.rows, *source, language, layoutId, what.stageLists,
                                                    what.clearMissing, completion);
                else if (completion)
                    completion();
            });
            return;
        }
        // The statistics' Learn tab shows the rebuilt track, also when
        // the rebuild ends while the statistics are still loading.
        if (outcome == LearnHistoryOutcome::applied && weak)
            weak->profileViewModel_->setLearnProgress(weak->learnEngine_->progress());
        if (completion)
            completion();
    };
    // Read before a finished session's row is in, the history would lack it.
    afterHistoryWrites(jobs_.uniqueSlot(QStringLiteral("learn track")),
                       [this, source, language, layoutId, what, done = std::move(done)]() mutable {
                           if (!source) {
                               done(LearnHistoryOutcome::skipped);
                               return;
                           }
                           syncLearnTrackWithHistory(*learnEngine_, *source, language, layoutId, what, std::move(done),
                                                     services_.learnTrackExecutor);
                       });
}

void SessionCoordinator::afterLearnSession(std::function<void()> action)
{
    if (!learnEngine_->progressSnapshot()) {
        action();
        return;
    }
    afterLearnSession_.append(std::move(action));
    if (afterLearnSession_.size() > 1)
        return;  // already watching
    // The session is over once its rollback point goes (evaluated or
    // cancelled); what waits runs a turn later, after the rest of its end.
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = connect(learnEngine_.get(), &LearnEngine::progressSnapshotChanged, this, [this, watch] {
        if (learnEngine_->progressSnapshot())
            return;
        disconnect(*watch);
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Another session may have started meanwhile.
                for (std::function<void()>& waiting : std::exchange(afterLearnSession_, {}))
                    afterLearnSession(std::move(waiting));
            },
            Qt::QueuedConnection);
    });
}

void SessionCoordinator::refreshAfterInboundSync()
{
    if (learnRebuildInFlight_) {
        learnRebuildPending_ = true;
        return;
    }
    learnRebuildInFlight_ = true;
    const QPointer<SessionCoordinator> weak(this);
    loadLearnTrackFromHistory(true, *sessionStore_, appViewModel_->language().rawValue(),
                              appViewModel_->selectedLogicalLayoutId(), false, false, [weak] {
                                  if (weak)
                                      weak->finishLearnTrackRefresh();
                              });
}

void SessionCoordinator::finishLearnTrackRefresh()
{
    learnRebuildInFlight_ = false;
    if (learnRebuildPending_) {
        // One more for every sync that arrived meanwhile.
        learnRebuildPending_ = false;
        refreshAfterInboundSync();
    }
}

}  // namespace tavlo
