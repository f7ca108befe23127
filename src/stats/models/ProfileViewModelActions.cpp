#include "stats/models/ProfileViewModel.h"

#include "diagnostics/DiagnosticLogger.h"
#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "model/LearnCourse.h"
#include "stats/models/StatsReads.h"

#include <algorithm>

namespace tavlo {

// One deletion's background part.
struct ProfileViewModel::Deletion {
    QUuid id;
    // The store's profile when the delete was asked for: the task may run
    // after a switch.
    QString profile;
    // The handler learns of it.
    bool notifyHandler = false;
    // A stage whose remaining sessions are read from the database after the
    // delete, because the lists were cut at the row limit.
    std::optional<qint64> stageFromDatabase;
    QString language;
    QString layoutId;
};

void ProfileViewModel::deleteSession(const QUuid& id, SessionStore& store)
{
    // The learn record is looked up before any list loses the row.
    std::optional<SessionStore::StatsSession> record;
    const StatsSessionList& learnSessions = learn_->learnSessions();
    const auto it = std::find_if(learnSessions.cbegin(), learnSessions.cend(),
                                 [&id](const SessionStore::StatsSession& s) { return s.id == id; });
    if (it != learnSessions.cend())
        record = *it;

    if (SessionFilterStore* f = filter())
        f->removeSession(id);
    practice_->removePracticeSession(id);
    learn_->removeLearnSession(id);
    if (allHistory_->totalSessionCount() > 0)
        allHistory_->setTotalSessionCount(allHistory_->totalSessionCount() - 1);

    Deletion deletion{id, store.profileId(), record.has_value(), rebuildAfterRemoval(record), {}, {}};
    if (record) {
        deletion.language = record->language;
        deletion.layoutId = record->layoutId;
    }
    updateAllBestWpm();
    startDeletion(std::move(deletion), store);
}

void ProfileViewModel::deleteLearnSession(const QUuid& id, SessionStore& store)
{
    const std::optional<SessionStore::StatsSession> record = learn_->removeLearnSession(id);
    // Every list that shows the session loses it, whatever the tab.
    if (SessionFilterStore* f = filter())
        f->removeSession(id);
    const StatsSessionList& practiceSessions = practice_->practiceSessions();
    if (std::any_of(practiceSessions.cbegin(), practiceSessions.cend(),
                    [&id](const SessionStore::StatsSession& s) { return s.id == id; })) {
        practice_->removePracticeSession(id);
    } else if (PracticeHistoryStore* history = practiceHistory()) {
        history->removeSession(id);
    }
    if (allHistory_->totalSessionCount() > 0)
        allHistory_->setTotalSessionCount(allHistory_->totalSessionCount() - 1);

    Deletion deletion{id, store.profileId(), true, rebuildAfterRemoval(record), {}, {}};
    if (record) {
        deletion.language = record->language;
        deletion.layoutId = record->layoutId;
    }
    updateAllBestWpm();
    startDeletion(std::move(deletion), store);
}

std::optional<qint64> ProfileViewModel::rebuildAfterRemoval(const std::optional<SessionStore::StatsSession>& record)
{
    // A session of a stage the course lacks moved no stage: its going
    // rebuilds none.
    if (!record || !record->learnGroupIndex || !LearnCourse::isStage(*record->learnGroupIndex) || !learnProgress_)
        return std::nullopt;
    if (statsRowsAtLimit_)
        return record->learnGroupIndex;
    rebuildLearnStage(record->language, record->layoutId, *record->learnGroupIndex);
    return std::nullopt;
}

void ProfileViewModel::updateAllBestWpm()
{
    allHistory_->setAllBestWpm(ProfileLoader::allTimeBestWpm(practice_->practiceSessions(), learnProgress_));
}

void ProfileViewModel::startDeletion(Deletion deletion, SessionStore& store)
{
    QPointer<SessionStore> guarded = &store;
    // The stage's figures are the deleted session's profile's, whatever the
    // store switches to meanwhile.
    std::shared_ptr<const SessionStore> reader;
    if (deletion.stageFromDatabase)
        reader = store.readerFor(deletion.profile);
    // The delete runs even when the window's model goes first; while it runs
    // the deletions are written. The store is held by the work: the window,
    // and the store with it, may go meanwhile.
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("deletion")), {.writes = {deletions_}, .runsToEnd = true},
        [store = store.shared_from_this(), reader, deletion] {
            store->deleteSession(deletion.id, deletion.profile);
            std::optional<QList<SessionStore::StageFigures>> remaining;
            if (!deletion.stageFromDatabase)
                return remaining;
            // The whole track, not the newest rows: a stage whose sessions
            // are older than the lists' limit keeps its bests. A failed read
            // rebuilds nothing.
            bool failed = false;
            // The figures alone: the track's maps are not read.
            auto figures = statsReads::orFallback(QList<SessionStore::StageFigures>{}, failed, [&] {
                return reader->fetchLearnStageFigures(deletion.language, deletion.layoutId,
                                                      *deletion.stageFromDatabase);
            });
            if (!failed)
                remaining = std::move(figures);
            return remaining;
        },
        [this, guarded, deletion](std::optional<QList<SessionStore::StageFigures>> remaining) {
            // The row is gone (or stays for good): a refresh held back for it
            // reads once this lands.
            if (!guarded)
                return;
            allHistory_->reloadFromStore(*guarded, [this, guarded, deletion, remaining] {
                allHistory_->reloadTrends();
                // After a switch the progress held is, or soon will be,
                // another profile's (also when switched back before that
                // profile's progress is handed over again): the figures must
                // not land in it, nor in that profile's file.
                const bool ownProgress = showsProfile(guarded, deletion.profile) && learnProgress_
                                         && learnProgress_->activeProfileId == deletion.profile;
                if (remaining && !ownProgress) {
                    logger_.log(QStringLiteral("[STATS] deleteSession: profileId=%1 is no longer the one shown — "
                                               "its stage is not rebuilt")
                                    .arg(deletion.profile));
                } else if (remaining) {
                    applyStageRebuild(deletion.language, deletion.layoutId, *deletion.stageFromDatabase, *remaining);
                    updateAllBestWpm();
                }
                if (deletion.notifyHandler && onLearnSessionDeleted_ && guarded)
                    onLearnSessionDeleted_(*guarded);
            });
        });
    // A refresh under way may have read the row: it reads again once the
    // deletion is in.
    if (jobs_.isRunning(kRefreshSlot) && refreshWanted_)
        startRefresh();
}

void ProfileViewModel::rebuildLearnStage(const QString& language, const QString& layoutId, qint64 stage)
{
    if (!learnProgress_ || statsRowsAtLimit_)
        return;
    QList<SessionStore::StageFigures> remaining;
    for (const SessionStore::StatsSession& s : learn_->learnSessions()) {
        if (s.language == language && s.layoutId == layoutId && s.learnGroupIndex == stage)
            remaining.append({s.wpm, s.accuracy, s.incorrectChars});
    }
    applyStageRebuild(language, layoutId, stage, remaining);
}

void ProfileViewModel::applyStageRebuild(const QString& language, const QString& layoutId, qint64 stage,
                                         const QList<SessionStore::StageFigures>& remaining)
{
    if (!learnProgress_)
        return;
    LearnProgress progress = *learnProgress_;
    const QString key = language + QLatin1Char('|') + layoutId;
    LanguageLearnProgress track = progress.languageProgress.value(key);
    rebuildStage(track, stage, remaining);
    progress.languageProgress.insert(key, track);
    setLearnProgress(progress);
    // The stars changed: the tab's figures again, on a worker.
    learn_->requestLearnFilters();
    LearnProgress::scheduleSave(progress);
}

void ProfileViewModel::rebuildStage(LanguageLearnProgress& track, qint64 stage,
                                    const QList<SessionStore::StageFigures>& remaining)
{
    if (!LearnCourse::isStage(stage))
        return;
    if (stage == Curriculum::finalTestStage) {
        GraduationState graduation = track.graduation.value_or(GraduationState{});
        qint64 bestWpm = 0;
        double bestAccuracy = 0;
        for (const SessionStore::StageFigures& s : remaining) {
            bestWpm = std::max(bestWpm, s.wpm);
            bestAccuracy = std::max(bestAccuracy, s.accuracy);
        }
        GraduationMission& test = graduation.finalTest;
        test.bestWpm = bestWpm;
        test.bestAccuracy = bestAccuracy;
        test.passed = bestWpm >= 30 && bestAccuracy >= 97;
        test.honors = bestWpm >= 40 && bestAccuracy >= 98;
        test.perfect = bestWpm >= 40 && bestAccuracy >= 100;
        graduation.completed = graduation.completed && test.passed;
        track.graduation = graduation;
        return;
    }

    const QString phase = Curriculum::phaseId(stage);
    if (remaining.isEmpty()) {
        track.bestStars.remove(phase);
        track.bestWpm.remove(phase);
        track.bestAccuracy.remove(phase);
        track.bestTypos.remove(phase);
        return;
    }
    double stars = 0;
    qint64 wpm = 0;
    double accuracy = 0;
    qint64 typos = remaining.first().typos;
    for (const SessionStore::StageFigures& s : remaining) {
        stars = std::max(stars, LearnEngine::stars(s.wpm, s.accuracy));
        wpm = std::max(wpm, s.wpm);
        accuracy = std::max(accuracy, s.accuracy);
        typos = std::min(typos, s.typos);
    }
    track.bestStars.insert(phase, stars);
    track.bestWpm.insert(phase, wpm);
    track.bestAccuracy.insert(phase, accuracy);
    track.bestTypos.insert(phase, typos);
}

void ProfileViewModel::reloadTrends()
{
    allHistory_->reloadTrends();
}

void ProfileViewModel::selectLearnLanguage(const QString& language)
{
    learn_->setLearnLanguageFilter(language);
    learn_->refreshLearnLayouts(std::nullopt, LearnProgressTabViewModel::FiguresTiming::onWorker);
    SessionFilterStore* f = filter();
    if (!f || f->languageFilter() == language)
        return;
    f->setLanguageFilter(language);
    f->setLayoutFilter(std::nullopt);
    f->setLessonFilter(std::nullopt);
    allHistory_->reloadHistory();
}

std::optional<StatsExportInputs> ProfileViewModel::exportContext() const
{
    const StatsSessionList& practiceSessions = practice_->practiceSessions();
    const StatsSessionList& learnSessions = learn_->learnSessions();
    if ((practiceSessions.isEmpty() && learnSessions.isEmpty()) || selectedTab_ == ProfileTab::allHistory)
        return std::nullopt;
    StatsExportInputs inputs;
    // The export reads plain lists: the rows are copied once, here.
    inputs.practiceSessions = practiceSessions.toList();
    inputs.learnSessions = learnSessions.toList();
    if (selectedTab_ == ProfileTab::learnProgress) {
        inputs.initialMode = learnSessions.isEmpty() ? StatsExportMode::practice : StatsExportMode::learn;
        inputs.initialLanguage = learn_->learnLanguageFilter();
        inputs.initialLayoutId = learn_->learnLayoutFilter();
        if (learnSelectedStage_)
            inputs.initialContentId = QString::number(*learnSelectedStage_);
        inputs.initialPeriod = learnChartPeriod_;
    } else {
        inputs.initialMode = practiceSessions.isEmpty() ? StatsExportMode::learn : StatsExportMode::practice;
        inputs.initialLanguage = practice_->practiceLanguageFilter();
        inputs.initialLayoutId = practice_->practiceLayoutFilter();
        inputs.initialContentId = practice_->selectedWordSetId();
        inputs.initialPeriod = practiceChartPeriod_;
    }
    return inputs;
}

}  // namespace tavlo
