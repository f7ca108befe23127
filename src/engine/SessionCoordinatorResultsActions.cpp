// Moving between the results and the statistics, and what feeds the
// statistics model: a stored session's results, the Stats chip, the
// model's preparation on each opening, its first load and the reaction to
// a deleted learn session.
#include "engine/SessionCoordinator.h"

#include "db/SessionStore.h"
#include "diagnostics/DiagnosticLogger.h"
#include "engine/OverlayRouter.h"
#include "keyboard/KeyboardViewModel.h"
#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "settings/AppSettings.h"
#include "stats/models/ProfileViewModel.h"

namespace tavlo {
namespace {

// Moves between results and statistics and keeps the statistics model supplied. A stored result is
// put into the results model before the results are shown. Opening the statistics sets tab and
// stage, then either queues the first load, refreshes a loaded model whose store is marked dirty,
// or leaves it as it is. The first-load path also installs the callback through which a deleted
// learn session leads to a resync of the learn bests.
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

void SessionCoordinator::showHistoricalResult(const SessionResult& result)
{
    setHistoricalResult(result);
    resultsViewModel_->setResult(result, std::nullopt, ResultsViewModel::makeCustomTextProgress(result));
    refreshAfterSession(result.date, false);
    if (result.wordSetId == QLatin1String("learn"))
        loadHistoricalLearnBests(result);
    else
        loadHistoricalPracticeBests(result);
    // Comes last, so the results open with this session's data already set and its bests
    // requested.
    appViewModel_->setShowResults(true);
}

void SessionCoordinator::openStatisticsFromResults()
{
    // A stored result only needs closing through the router. For other results the steps below
    // hide them, prepare a new text and leave typing mode before the statistics open.
    if (historicalResult_) {
        router().closeResults();
        return;
    }
    AppViewModel& app = *appViewModel_;
    app.setShowResults(false);
    prepareFreshText();
    exitTypingMode();
    app.setShowProfile(true);
}

ProfileTab SessionCoordinator::defaultStatsTab() const
{
    switch (AppSettings::statsOpenBehavior(*defaults_)) {
    case StatsOpenBehavior::allHistory:
        return ProfileTab::allHistory;
    case StatsOpenBehavior::learn:
        return ProfileTab::learnProgress;
    case StatsOpenBehavior::practice:
        return ProfileTab::practiceStats;
    case StatsOpenBehavior::currentMode:
        // Leaves the choice to the app's mode below: learn mode opens learnProgress, otherwise
        // practiceStats.
        break;
    }
    return appViewModel_->mode() == AppMode::learn ? ProfileTab::learnProgress : ProfileTab::practiceStats;
}

void SessionCoordinator::handleProfileOpen(bool resetTab)
{
    const AppViewModel& app = *appViewModel_;
    ProfileViewModel& statistics = *profileViewModel_;
    DiagnosticLogger& log = logger();
    const ProfileTab tab = defaultStatsTab();
    log.log(QStringLiteral("[STATS] handleProfileOpen isLoaded=%1 dirty=%2 tab=%3 resetTab=%4")
                .arg(flag(statistics.isLoaded()), flag(sessionStore_->isStatsDirty()), tab.rawValue(), flag(resetTab)));
    statistics.setLayoutProvider(layoutProvider_.get());
    statistics.setPhysicalLayout(app.physicalLayout());
    if (resetTab) {
        statistics.setSelectedTab(tab);
        const LearnEngine& learn = *learnEngine_;
        qint64 stage = learn.currentLanguageProgress().currentGroupIndex;
        // The final test outranks an unlock message, and both outrank the current group. With a
        // message present, an evaluated index of 3 is selected even if the current group is
        // already 4.
        if (learn.isGraduationTestActive())
            stage = Curriculum::finalTestStage;
        else if (learn.unlockMessage())
            stage = learn.lastEvaluatedGroupIndex();
        statistics.setLearnSelectedStage(stage);
    }
    // Until the model reports itself loaded, each opening takes this path and never reaches the
    // refresh.
    if (!statistics.isLoaded()) {
        connectStatistics();
        return;
    }
    if (!sessionStore_->isStatsDirty()) {
        log.log(QStringLiteral("[STATS] handleProfileOpen: clean cache, skipping refreshContext"));
        return;
    }
    const QString language = app.language().rawValue();
    log.log(QStringLiteral("[STATS] refreshContext: profileId=%1 lang=%2 layout=%3")
                .arg(sessionStore_->profileId(), language, app.selectedLogicalLayoutId()));
    statistics.refreshContext(learnEngine_->progress(), keyboardViewModel_->layout(), language,
                              app.selectedLogicalLayoutId(), app.mode(), app.calendarYear());
}

void SessionCoordinator::connectStatistics()
{
    const AppViewModel& app = *appViewModel_;
    // Progress, layout and language are captured now and passed by value to the queued load, so a
    // change before that turn does not alter them.
    const StatisticsLoadContext context{learnEngine_->progress(), keyboardViewModel_->layout(),
                                        app.language().rawValue(), app.selectedLogicalLayoutId()};
    const QPointer<SessionCoordinator> weak(this);
    profileViewModel_->setOnLearnSessionDeleted([weak](SessionStore& store) {
        if (weak)
            weak->handleLearnSessionDeleted(store);
    });
    // A later turn: the year is read when the load starts.
    QMetaObject::invokeMethod(
        this, [this, context] { loadStatistics(context); }, Qt::QueuedConnection);
}

void SessionCoordinator::handleLearnSessionDeleted(SessionStore& store)
{
    const QPointer<SessionCoordinator> weak(this);
    // Asks for no rebuild, but for a resync of the bests with clearing turned on, unlike the
    // reloads after a layout or language choice. The completion runs after a failed read too, so
    // the follow-up does not depend on success.
    loadLearnTrackFromHistory(false, store, appViewModel_->language().rawValue(),
                              appViewModel_->selectedLogicalLayoutId(), true, true, [weak] {
                                  if (weak)
                                      weak->afterLearnBestsResync();
                              });
}

}  // namespace tavlo
