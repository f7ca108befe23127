// What the learn screens ask of the engine: the user's choice of a stage and
// the results of the session just evaluated.

#include "learn/LearnEngine.h"

#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "learn/LearnEventText.h"
#include "learn/LearnLog.h"
#include "model/Curriculum.h"
#include "model/Unicode.h"
#include "platform/LocalizedFormat.h"

#include <algorithm>
#include <mutex>

namespace tavlo {
namespace {

using namespace learn_text;

// The stages 0 to 16, the final test included.
constexpr qint64 kStageCount = 17;
constexpr qint64 kMaxResultsWeakLetters = 10;
// A letter is listed after more than this many attempts ...
constexpr qint64 kResultsMinimumAttempts = 9;
// ... while its moving accuracy stays below this.
constexpr double kResultsAccuracyGoal = 97;

}  // namespace

// Switches the track to an unlocked stage for the next session. A stage below 0, above the numbers
// stage or above the highest unlocked one changes nothing.
void LearnEngine::jumpToGroup(qint64 stage)
{
    // Held to the end: a refill must not see the stage without its letters.
    std::lock_guard lock(generatorLock());
    LanguageLearnProgress track = currentLanguageProgress();
    if (stage < 0 || stage > Curriculum::numbersStage || stage > track.highestUnlockedGroup)
        return;
    // Kept before the overwrite, so the diagnostic record can name both stages.
    const qint64 previous = track.currentGroupIndex;

    setUserSelectedRegularStage(true);
    setIsGraduationTestActive(false);
    track.currentGroupIndex = stage;
    setCurrentLanguageProgress(track);
    // Chosen for the next session: the open one's cancel rolls back what it
    // typed, not this choice.
    if (progressSnapshot_) {
        // Only the stage in the snapshot is changed, so the rest of what a cancel restores stays
        // as it was. A track the snapshot lacks is not added.
        const auto before = progressSnapshot_->languageProgress.find(trackKey_);
        if (before != progressSnapshot_->languageProgress.end())
            before->currentGroupIndex = stage;
    }
    // The matching words must be cleared as well: the generator compares only letters and pool
    // size to see whether its list is current, while its limits on word length and doubled letters
    // also depend on the stage.
    setUnlockedLetters(Curriculum::unlockedLetters(stage, currentLanguage_));
    // The pool the words are drawn from and its size stay.
    generator_.clearMatchingWords({.recentWords = true});
    LearnProgress::scheduleSave(progress_);

    qCDebug(lcLearnEngine, "Jumped to group %ld (highest=%ld)", long(stage), long(track.highestUnlockedGroup));
    liveLog().log(QStringLiteral("[SELECT] Lesson stage %1 (highest=%2, lang=%3, layout=%4)")
                      .arg(stage)
                      .arg(track.highestUnlockedGroup)
                      .arg(currentLanguage_, currentLayoutId_));
    DiagnosticRecorder::record(DiagCategory::nav, QStringLiteral("stage_switch"),
                               {{QStringLiteral("lang"), currentLanguage_},
                                {QStringLiteral("layout"), currentLayoutId_},
                                {QStringLiteral("group"), change(QString::number(previous), QString::number(stage))},
                                {QStringLiteral("userSelected"), flag(true)}});
}

// Gathers the values the last evaluation left behind and the saved bests of the evaluated stage. A
// best that is not stored is not assigned.
LearnResultsContext LearnEngine::makeResultsContext() const
{
    // The evaluated stage, not the track's current one, picks the bests and the labels, because
    // the two can differ by the time the results are shown.
    const qint64 stage = lastEvaluatedGroupIndex_;
    const QString stageKey = Curriculum::phaseId(stage);
    const LanguageLearnProgress track = currentLanguageProgress();

    LearnResultsContext context;
    context.unlockMessage = unlockMessage_;
    context.unlockKind = lastUnlockKind_;
    if (lastUnlockKind_) {
        if (const LearnUnlockKind::Letters* letters = lastUnlockKind_->asLetters())
            context.unlockedStageNumber = letters->stageNumber;
    }
    context.unlockProgressHint = unlockProgressHint_;
    if (const QStringList drill = currentWeakLetters(); !drill.isEmpty())
        context.drillKeys = drill.join(QStringLiteral("  "));
    context.graduationResult = lastFinalTestResult_;
    context.sessionStars = lastSessionStars_;
    context.effectiveAccuracy = lastSessionEffectiveAccuracy_;
    context.weakLetters = resultsWeakLetters();
    context.drillCount = resultsDrillCount();
    if (const auto wpm = track.bestWpm.constFind(stageKey); wpm != track.bestWpm.cend() && *wpm >= 1)
        context.pbWpm = *wpm;
    // Zero typos is a real best, so unlike speed and accuracy this value is taken whenever it is
    // stored.
    if (const auto typos = track.bestTypos.constFind(stageKey); typos != track.bestTypos.cend())
        context.pbTypos = *typos;
    if (const auto accuracy = track.bestAccuracy.constFind(stageKey);
        accuracy != track.bestAccuracy.cend() && *accuracy > 0)
        context.pbAccuracy = *accuracy;
    context.delta = sessionDelta_;
    // Stages count from 0 but are shown from 1: stage 0 reads "Stage 1 of 17" and stage 16 "Stage
    // 17 of 17".
    context.stageLabel = localizedFormat(QStringLiteral("learn.results.stageLabel"),
                                         QStringLiteral("Stage %lld of %lld"), {stage + 1, kStageCount});
    // The key labels of the stage come first; without them, or with an empty list, the letters of
    // the group are shown.
    const std::optional<QStringList> keyLabels = Curriculum::phaseKeyLabels(stage, currentLanguage_);
    context.stageNewLetters =
        keyLabels && !keyLabels->isEmpty() ? *keyLabels : Curriculum::groupLetters(stage, currentLanguage_);
    context.stageDrillLetters = sessionDrillLetters();
    context.drillNextWithAccuracy = resultsDrillNext();
    return context;
}

// Lists at most ten unlocked letters to work on: first those in the current weak set, then the
// others, each part from the lowest accuracy up. A weak letter at 95 therefore comes before
// another letter at 80.
QStringList LearnEngine::resultsWeakLetters() const
{
    const LanguageLearnProgress track = currentLanguageProgress();
    const QSet<QString> weak = weakLettersNow(track);
    QList<LetterAccuracy> sessionWeak;
    QList<LetterAccuracy> others;
    // In character order, so equal accuracies keep one order.
    for (const QString& letter : sortedLetters(unlockedLetters_)) {
        if (!text::isLetter(letter))
            continue;
        // A letter with 10 attempts at 96.9 is listed; one with 9 attempts at 50, or with 10 at
        // 97, is not.
        const auto entry = track.letterStats.constFind(letter);
        if (entry == track.letterStats.cend() || entry->total <= kResultsMinimumAttempts
            || entry->recentAccuracy >= kResultsAccuracyGoal)
            continue;
        (weak.contains(letter) ? sessionWeak : others).append({letter, entry->recentAccuracy});
    }
    const auto byAccuracy = [](const LetterAccuracy& a, const LetterAccuracy& b) { return a.accuracy < b.accuracy; };
    std::stable_sort(sessionWeak.begin(), sessionWeak.end(), byAccuracy);
    std::stable_sort(others.begin(), others.end(), byAccuracy);
    QStringList letters;
    for (const LetterAccuracy& entry : sessionWeak + others) {
        // The limit cuts the joined list, so letters outside the weak set drop out first.
        if (letters.size() == kMaxResultsWeakLetters)
            break;
        letters.append(entry.letter);
    }
    return letters;
}

// Counts the whole weak set, without the limits on attempts and accuracy in resultsWeakLetters, so
// the number can differ from the length of that list.
qint64 LearnEngine::resultsDrillCount() const
{
    return weakLettersNow(currentLanguageProgress()).size();
}

// Pairs the weak letters, in character order, with their accuracy. A letter without statistics is
// skipped, so the list can be shorter than resultsDrillCount.
QList<LetterAccuracy> LearnEngine::resultsDrillNext() const
{
    const LanguageLearnProgress track = currentLanguageProgress();
    QList<LetterAccuracy> next;
    for (const QString& letter : sortedLetters(weakLettersNow(track))) {
        if (const auto entry = track.letterStats.constFind(letter); entry != track.letterStats.cend())
            next.append({letter, entry->recentAccuracy});
    }
    return next;
}

}  // namespace tavlo
