// The figures around the typing screen that follow the history: whether the
// profile has sessions, the results screen's day figures, letter accuracies
// and stored bests, and the statistics window's model.
#include "engine/SessionCoordinator.h"

#include "appmodel/AppViewModel.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/SessionStore.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionLifecycleController.h"
#include "keyboard/KeyboardViewModel.h"
#include "learn/LearnEngine.h"
#include "model/LearnCourse.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "stats/models/ProfileViewModel.h"

#include <QLoggingCategory>
#include <limits>

namespace tavlo {
namespace {

Q_LOGGING_CATEGORY(lcStatsRefresh, "com.tavlo.SessionCoordinator.stats")

// After a session the statistics refresh waits, longer after a celebration.
constexpr int kRefreshDelayMs = 1900;
constexpr int kCelebrationRefreshDelayMs = 5600;

struct DayFigures {
    double totalTime = 0;
    qint64 sessions = 0;
    qint64 streak = 0;
};

// One read of its own through the store's database; `fallback` when it fails.
template <typename T, typename Read>
T readOrDefault(const SessionStore& store, const char* what, T fallback, Read read)
{
    try {
        const std::shared_ptr<DatabaseWriter> db = store.dbProvider()();
        if (!db)
            return fallback;
        return db->read([&](Connection& c) { return read(c); });
    } catch (const std::exception& e) {
        qCWarning(lcStatsRefresh, "%s not read: %s", what, qUtf8Printable(privatePayload(errorDescription(e))));
        return fallback;
    }
}

// A stored result's bests, its own figures counted too: the best figures
// of a PracticeResults, the rest absent.
PracticeResults withResult(const SessionResult& result, qint64 wpm, double accuracy, qint64 typos)
{
    PracticeResults bests;
    bests.pbWpm = std::max(wpm, result.wpm);
    bests.pbAccuracy = std::max(accuracy, result.accuracy);
    bests.pbTypos = std::min(typos, result.incorrectChars);
    return bests;
}

}  // namespace

void SessionCoordinator::afterHistoryWrites(const QString& slot, std::function<void()> action)
{
    jobs_.whenSettled(slot, {sessionStore_->history()}, std::move(action));
}

void SessionCoordinator::deleteStoredSession(const QUuid& id, const QString& profileId)
{
    // Held by the write: the coordinator may go while it runs, and the
    // deletion the user asked for is made all the same.
    // Started before the session's save is in, it waits for it: deleted
    // earlier, the insert would bring the row back.
    const std::shared_ptr<SessionStore> store = sessionStore_;
    jobs_.start(
        QStringLiteral("delete ") + id.toString(),
        {.reads = {store->history()}, .afterWrites = true, .writes = {store->history()}, .runsToEnd = true},
        [store, id, profileId] { store->deleteSession(id, profileId); }, [] {});
}

void SessionCoordinator::deleteOnceStored(const QUuid& id, const QString& profileId, std::function<void()> action)
{
    deletionsWaiting_.insert(id, profileId);
    afterHistoryWrites(QStringLiteral("delete shown ") + id.toString(), [this, id, action = std::move(action)] {
        deletionsWaiting_.remove(id);
        action();
    });
}

void SessionCoordinator::refreshHasAnySessions()
{
    // Held by the read: the coordinator may go while it runs. A session still
    // being saved would read as none; a read of another profile, or one a
    // session's save overtook, lands nothing.
    const std::shared_ptr<const SessionStore> store = sessionStore_;
    jobs_.start(
        QStringLiteral("has any sessions"), {.reads = {store->history()}, .afterWrites = true},
        [store] {
            // A failed read must not hide what the profile has.
            return readOrDefault(*store, "hasAnyCompletedSession", true,
                                 [store](Connection& c) { return store->hasAnyCompletedSession(c); });
        },
        [this](bool any) { appViewModel_->setHasAnySessions(any); });
}

void SessionCoordinator::markHasAnySessions()
{
    // No read started before this one counted the session.
    jobs_.cancel(QStringLiteral("has any sessions"));
    appViewModel_->setHasAnySessions(true);
}

void SessionCoordinator::refreshAfterSession(const QDateTime& date, bool afterSession)
{
    QMap<QString, double> accuracies;
    const LanguageLearnProgress track = learnEngine_->currentLanguageProgress();
    for (auto it = track.letterStats.cbegin(); it != track.letterStats.cend(); ++it) {
        if (it->total > 0)
            accuracies.insert(it.key().toUpper(), double(it->correct) / double(it->total) * 100.0);
    }
    ResultsViewModel& results = *resultsViewModel_;
    results.setLetterAccuracies(accuracies);
    results.setReferenceDate(date);
    // Read once the session's row is in (the read waits for the history's
    // writes), so the day counts it.
    loadTodayFigures(date);

    if (!profileViewModel_->isLoaded())
        return;  // the statistics window loads afresh when it opens
    if (!afterSession) {
        handleProfileOpen(false);
        return;
    }
    const std::optional<FinalTestResult> finalTest = learnEngine_->lastFinalTestResult();
    const bool celebrated = learnEngine_->lastUnlockKind() || (finalTest && finalTest->passed);
    scheduleStatisticsRefresh(celebrated ? kCelebrationRefreshDelayMs : kRefreshDelayMs);
}

void SessionCoordinator::loadTodayFigures(const QDateTime& date)
{
    // Held by the read: the coordinator may go while it runs.
    const std::shared_ptr<const SessionStore> store = sessionStore_;
    jobs_.start(
        QStringLiteral("day figures"), {.reads = {store->history(), resultsViewModel_->shown()}, .afterWrites = true},
        [store, date] {
            // Each its own read: one failure zeroes that figure only.
            DayFigures figures;
            figures.totalTime = readOrDefault(*store, "totalTimeOnDay", 0.0,
                                              [&](Connection& c) { return store->totalTimeOnDay(c, date); });
            figures.sessions = readOrDefault(*store, "sessionCountOnDay", qint64(0),
                                             [&](Connection& c) { return store->sessionCountOnDay(c, date); });
            try {
                figures.streak = store->currentStreakDays(date);
            } catch (const std::exception& e) {
                qCWarning(lcStatsRefresh, "currentStreakDays not read: %s",
                          qUtf8Printable(privatePayload(errorDescription(e))));
            }
            return figures;
        },
        [this](DayFigures figures) {
            ResultsViewModel& results = *resultsViewModel_;
            results.setTodayTotalTime(figures.totalTime);
            results.setSessionsToday(figures.sessions);
            results.setCurrentStreak(figures.streak);
        });
}

void SessionCoordinator::scheduleStatisticsRefresh(int delayMs)
{
    // Never replaces one waiting: every session's refresh runs.
    const QPointer<SessionCoordinator> weak(this);
    services_.scheduler->scheduleAfter(delayMs / 1000.0, [weak] {
        if (weak)
            weak->handleProfileOpen(false);
    });
}

template <typename Read>
void SessionCoordinator::loadHistoricalBests(const SessionResult& result, Read read)
{
    ResultsViewModel& results = *resultsViewModel_;
    results.setPracticeResults(PracticeResults{});
    // Held by the read: the coordinator may go while it runs. Shown only
    // while the results show the result it was read for.
    const std::shared_ptr<const SessionStore> store = sessionStore_;
    jobs_.start(
        QStringLiteral("stored bests"), {.reads = {results.shown()}},
        [store, result, read]() -> std::optional<PracticeResults> { return read(*store, result); },
        [this](std::optional<PracticeResults> best) {
            if (!best)
                return;
            ResultsViewModel& shown = *resultsViewModel_;
            PracticeResults figures = shown.practiceResults();
            figures.pbWpm = best->pbWpm;
            figures.pbAccuracy = best->pbAccuracy;
            figures.pbTypos = best->pbTypos;
            shown.setPracticeResults(figures);
        });
}

void SessionCoordinator::loadHistoricalLearnBests(const SessionResult& result)
{
    // A session of a stage the course lacks has no stage bests to stand by.
    const std::optional<qint64> stage = LearnCourse::sessionStage(result.learnGroupIndex, result.curriculumPhaseId);
    if (!stage) {
        jobs_.cancel(QStringLiteral("stored bests"));
        resultsViewModel_->setPracticeResults(PracticeResults{});
        return;
    }
    loadHistoricalBests(
        result,
        [stage = *stage](const SessionStore& store, const SessionResult& shown) -> std::optional<PracticeResults> {
            const std::optional<SessionStore::LearnStageBest> best = readOrDefault(
                store, "fetchLearnStageBest", std::optional<SessionStore::LearnStageBest>(), [&](Connection& c) {
                    return store.fetchLearnStageBest(c, shown.language, shown.layoutId, stage, shown.date);
                });
            if (!best)
                return std::nullopt;
            return withResult(shown, best->wpm, best->accuracy, best->typos);
        });
}

void SessionCoordinator::loadHistoricalPracticeBests(const SessionResult& result)
{
    loadHistoricalBests(
        result, [](const SessionStore& store, const SessionResult& shown) -> std::optional<PracticeResults> {
            const std::optional<PracticeBest> best =
                readOrDefault(store, "fetchPracticeBest", std::optional<PracticeBest>(), [&](Connection& c) {
                    return std::optional<PracticeBest>(store.fetchPracticeBest(c, shown.language, shown.targetDuration,
                                                                               shown.layoutId, shown.wordSetId,
                                                                               std::nullopt, shown.date));
                });
            if (!best)
                return std::nullopt;
            return withResult(shown, best->wpm, best->accuracy, best->typos);
        });
}

void SessionCoordinator::afterLearnBestsResync()
{
    if (!isCourseFinished())
        appViewModel_->setHasSeenCourseComplete(false);  // finishing again shows the screen again
    if (!profileViewModel_->isLoaded())
        return;
    profileViewModel_->setLearnProgress(learnEngine_->progress());
    if (appViewModel_->showProfile())
        profileViewModel_->setLearnSelectedStage(learnEngine_->currentLanguageProgress().currentGroupIndex);
}

QFuture<void> SessionCoordinator::loadStatistics(const StatisticsLoadContext& context)
{
    return profileViewModel_->load(*sessionStore_, context.learnProgress, context.layout, context.language,
                                   context.layoutId, appViewModel_->calendarYear());
}

}  // namespace tavlo
