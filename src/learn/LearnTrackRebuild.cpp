// The current track brought back in line with the history: mastery and
// bests rebuilt from the stored sessions, stage bests synchronised from the
// per-stage results, and the final test's claims checked against its
// sessions.

#include "learn/LearnEngine.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "learn/LearnEventText.h"
#include "learn/LearnLog.h"
#include "learn/LearnTrackFold.h"
#include "model/Curriculum.h"
#include "model/LearnCourse.h"

#include <algorithm>
#include <mutex>

namespace tavlo {
namespace {

using namespace learn_text;

// Stages with their own bests: the letter groups and the advanced phases.
constexpr qint64 kRegularStageCount = 16;
// By LearnEngine::stars this takes 95% accuracy at any speed: 94% gives 2.5 at most.
constexpr double kCompleteStars = 3.0;

void removeBests(LanguageLearnProgress& track, const QString& key)
{
    track.bestStars.remove(key);
    track.bestWpm.remove(key);
    track.bestAccuracy.remove(key);
    track.bestTypos.remove(key);
}

void removeLastSession(LanguageLearnProgress& track, const QString& key)
{
    track.lastSessionWpm.remove(key);
    track.lastSessionAccuracy.remove(key);
    track.lastSessionTypos.remove(key);
    track.lastSessionTyped.remove(key);
    track.lastSessionCorrect.remove(key);
}

}  // namespace

// Works on a copy of the current track, so what the fold does not carry, such as the graduation
// and the last-session figures, survives. The six maps are replaced whole: a letter, pair or stage
// that the fold lacks loses its entry.
void LearnEngine::rebuildLearnTrackFromFold(LearnTrackFold fold)
{
    // Kept unchanged to the end: the loop, the two stage comparisons and the diagnostic record
    // need the values from before the rebuild.
    const LanguageLearnProgress old = currentLanguageProgress();
    LanguageLearnProgress track = old;
    track.letterStats = std::move(fold.letterStats);
    track.bigramStats = std::move(fold.bigramStats);
    track.bestStars = std::move(fold.bestStars);
    track.bestWpm = std::move(fold.bestWpm);
    track.bestAccuracy = std::move(fold.bestAccuracy);
    track.bestTypos = std::move(fold.bestTypos);
    const qint64 maxGroup = fold.highestStage;

    for (auto it = track.letterStats.begin(); it != track.letterStats.end(); ++it) {
        LetterMastery& m = it.value();
        // Also keeps a zero total out of the division below.
        if (m.total < 1)
            continue;  // only a time was stored: the new entry's 100 stays
        // A lifetime figure in per cent: 45 correct of 50 gives 90.
        const double measured = double(m.correct) / double(m.total) * 100;
        const auto before = old.letterStats.constFind(it.key());
        if (before == old.letterStats.cend()) {
            m.recentAccuracy = measured;
            continue;
        }
        // An earlier value above 0 wins, since the fold cannot restore it: 97.5 stays 97.5 even if
        // the rows give 90. A stored 0 counts as not measured and takes the 90.
        m.recentAccuracy = before->recentAccuracy > 0 ? before->recentAccuracy : measured;
        m.drillSessions = before->drillSessions;
        m.watchRemaining = before->watchRemaining;
    }

    // Without a counted session (-1) both stage positions stay. Otherwise they only rise here: a
    // track holding stage 7 keeps it when the rows reach 5. A stage the user selected is not moved
    // at all.
    if (maxGroup >= 0) {
        track.highestUnlockedGroup = std::max(old.highestUnlockedGroup, maxGroup);
        if (!userSelectedRegularStage_)
            track.currentGroupIndex = std::max(old.currentGroupIndex, maxGroup);
    }
    // Comes before the unlocked letters are worked out, because they are derived from
    // currentGroupIndex.
    LearnCourse::keepWithinCourse(track);

    {
        // The track, the unlocked letters and the generator's words change under one lock, so code
        // that takes the same lock cannot meet the new track with the old letters.
        std::lock_guard lock(generatorLock());
        setCurrentLanguageProgress(track);
        setUnlockedLetters(Curriculum::unlockedLetters(track.currentGroupIndex, currentLanguage_));
        generator_.clearMatchingWords({.wordListCount = true});
    }
    LearnProgress::scheduleSave(progress_);

    // The map sizes come from the track because the fold's maps have been moved out; its plain
    // numbers are still valid.
    qCInfo(lcLearnEngine, "rebuildLearnTrackFromSessions: %ld sessions, maxGroup=%ld, letterStats=%ld, bigramStats=%ld",
           long(fold.sessions), long(maxGroup), long(track.letterStats.size()), long(track.bigramStats.size()));
    DiagnosticRecorder::record(DiagCategory::db, QStringLiteral("rebuild"),
                               {{QStringLiteral("lang"), currentLanguage_},
                                {QStringLiteral("layout"), currentLayoutId_},
                                {QStringLiteral("sessions"), QString::number(fold.sessions)},
                                {QStringLiteral("highest"), change(QString::number(old.highestUnlockedGroup),
                                                                   QString::number(track.highestUnlockedGroup))},
                                {QStringLiteral("curGroup"), change(QString::number(old.currentGroupIndex),
                                                                    QString::number(track.currentGroupIndex))},
                                {QStringLiteral("letterStats"), QString::number(track.letterStats.size())},
                                {QStringLiteral("bigram"), QString::number(track.bigramStats.size())},
                                {QStringLiteral("graduated"), flag(track.graduation && track.graduation->completed)}});
}

void LearnEngine::rebuildLearnTrackFromSessions(const QList<RebuildSession>& rows)
{
    rebuildLearnTrackFromFold(foldLearnTrack(rows));
}

void LearnEngine::rebuildLearnTrackFromRows(const QList<SessionStore::LearnRebuildRow>& rows)
{
    rebuildLearnTrackFromFold(foldLearnTrack(rows));
}

// Makes the stage's bests depend on these results alone, by clearing them and replaying each
// result through applyBestRule. An empty list also clears the last-session figures, while a filled
// one leaves those as they are.
void LearnEngine::applyStageResults(LanguageLearnProgress& track, qint64 stageIndex, const StageResults& results)
{
    const QString key = Curriculum::phaseId(stageIndex);
    removeBests(track, key);
    if (results.isEmpty()) {
        removeLastSession(track, key);
        return;
    }
    for (const SessionStore::StageResult& result : results)
        applyBestRule(track, key, result.wpm, result.typos, stars(result.wpm, result.accuracy), result.accuracy);
}

// A stage without a best counts as incomplete, so each of the first `count` stages needs its own
// entry of 3 stars or more.
bool LearnEngine::allStagesComplete(const LanguageLearnProgress& track, qint64 count)
{
    for (qint64 stage = 0; stage < count; ++stage) {
        const auto best = track.bestStars.constFind(Curriculum::phaseId(stage));
        if (best == track.bestStars.cend() || *best < kCompleteStars)
            return false;
    }
    return true;
}

// Expects one result list per stage, indexed by stage. With clearMissing off, a regular stage with
// an empty list keeps its bests and the highest stage can only rise. With it on, empty lists wipe
// their stages, and the highest stage is worked out afresh. A list count above 16 must also reach
// Curriculum::finalTestStage, which is read by index.
void LearnEngine::syncAllBestFromDB(const QList<StageResults>& lists, bool clearMissing)
{
    qCDebug(lcLearnEngine, "syncAllBestFromDB: totalPhases=%ld, lang=%s, layout=%s, clearMissing=%s",
            long(kRegularStageCount), qUtf8Printable(currentLanguage_), qUtf8Printable(currentLayoutId_),
            truth(clearMissing));
    LanguageLearnProgress track = currentLanguageProgress();
    // Stages beyond the lists given are left alone, even with clearMissing.
    const qint64 n = std::min<qint64>(lists.size(), kRegularStageCount);
    qint64 lastWithResults = -1;
    std::optional<qint64> passed;
    for (qint64 stage = 0; stage < n; ++stage) {
        const StageResults& results = lists.at(stage);
        if (!results.isEmpty()) {
            applyStageResults(track, stage, results);
            lastWithResults = std::max(lastWithResults, stage);
        } else if (clearMissing) {
            applyStageResults(track, stage, results);
        }
        // One session must meet both goals: enough speed in one and enough accuracy in another do
        // not pass the stage. The loop climbs, so `passed` ends as the highest stage passed.
        const bool reachedGoals = std::any_of(results.cbegin(), results.cend(), [](const auto& r) {
            return r.accuracy >= kAccuracyGoal && r.wpm >= kSpeedGoal;
        });
        if (reachedGoals)
            passed = stage;
    }

    std::optional<QSet<QString>> newLetters;
    if (!clearMissing) {
        // With highest 2 and results up to stage 6, the highest becomes 6. The current stage
        // follows only from 0 and only if the user has not selected one; a track at stage 3 stays
        // there.
        if (lastWithResults >= 0 && track.highestUnlockedGroup < lastWithResults) {
            track.highestUnlockedGroup = lastWithResults;
            if (!userSelectedRegularStage_ && lastWithResults != 0 && track.currentGroupIndex == 0)
                track.currentGroupIndex = lastWithResults;
            newLetters = Curriculum::unlockedLetters(track.currentGroupIndex, currentLanguage_);
        }
    } else {
        // After a deletion the highest stage follows the history, down too.
        qint64 highest = std::max<qint64>(0, lastWithResults);
        // A passed stage opens the next one, up to numbersStage: results up to 4 with 4 passed
        // give 5, but with only 2 passed they give 4.
        if (passed)
            highest = std::max(highest, std::min(*passed + 1, Curriculum::numbersStage));
        track.highestUnlockedGroup = highest;
        // Only ever lowered here, so a rise in the highest stage does not move the learner.
        track.currentGroupIndex = std::min(track.currentGroupIndex, highest);
        newLetters = Curriculum::unlockedLetters(track.currentGroupIndex, currentLanguage_);
        // Must follow the loop above, which has just rebuilt the bests it reads.
        if (!allStagesComplete(track, kRegularStageCount))
            track.graduation.reset();
    }
    // Runs after the graduation may have been dropped; with final test results it then builds a
    // new one that is not completed.
    if (lists.size() > kRegularStageCount)
        reconcileFinalTestSlot(track, lists.at(Curriculum::finalTestStage), Curriculum::finalTestStage);

    setCurrentLanguageProgress(track);
    if (newLetters)
        setUnlockedLetters(*newLetters);
    LearnProgress::scheduleSave(progress_);

    qCDebug(lcLearnEngine, "syncAllBestFromDB: allPhasesComplete=%s", truth(isCourseComplete(track)));
}

// Rebuilds the final test mission from its results, or wipes it when progress is claimed without
// any. Neither path can turn `completed` on; they can only keep it or clear it.
void LearnEngine::reconcileFinalTestSlot(LanguageLearnProgress& track, const StageResults& results, qint64 stageIndex)
{
    const QString key = Curriculum::phaseId(stageIndex);
    if (!results.isEmpty()) {
        applyStageResults(track, stageIndex, results);
        GraduationState graduation = track.graduation.value_or(GraduationState());
        // Starts empty, so a tier or best whose session is gone is not carried over. The best
        // speed and best accuracy may come from different attempts.
        GraduationMission test;
        // Each tier on its own: different attempts may reach them.
        for (const SessionStore::StageResult& r : results) {
            const FinalTestResult grade = finalTestGrade(r.wpm, r.accuracy);
            test.passed = test.passed || grade.passed;
            test.honors = test.honors || grade.honors;
            test.perfect = test.perfect || grade.perfect;
            test.bestWpm = std::max(test.bestWpm, r.wpm);
            test.bestAccuracy = std::max(test.bestAccuracy, r.accuracy);
        }
        graduation.finalTest = test;
        graduation.completed = graduation.completed && test.passed;
        track.graduation = graduation;
        return;
    }

    // Points into the track's graduation, so it must not be used once that is reassigned below.
    const GraduationMission* mission = track.graduation ? &track.graduation->finalTest : nullptr;
    // Any one of these is a claim. Without one the track is left untouched and nothing is logged.
    const bool claims =
        track.bestWpm.value(key, 0) > 0 || track.bestStars.contains(key)
        || (mission && (mission->passed || mission->honors || mission->perfect || mission->bestWpm > 0));
    if (!claims)
        return;
    qCCritical(lcLearnEngine,
               "reconcileFinalTestSlot: graduation/best claim Final Test progress but DB has 0 sessions — resetting");
    GraduationState graduation = track.graduation.value_or(GraduationState());
    graduation.finalTest = GraduationMission();
    graduation.completed = false;
    track.graduation = graduation;
    removeBests(track, key);
    removeLastSession(track, key);
}

}  // namespace tavlo
