// The end of a regular learn session: its grade, the stage's bests and
// last-session figures, the hints, and the unlock of the next stage.

#include "learn/LearnEngine.h"

#include "diagnostics/DiagnosticRecorder.h"
#include "learn/LearnEventText.h"
#include "learn/LearnLog.h"
#include "model/Curriculum.h"
#include "platform/Clock.h"
#include "platform/LocalizedFormat.h"
#include "platform/Numeric.h"

#include <QChar>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace tavlo {
namespace {

using namespace learn_text;

// Grades a finished learn session against the current stage and decides whether the next stage
// opens. The figures come from the typing session's result when there is one, otherwise from the
// tracker that the keystrokes filled. Data flows in a fixed order: differences to the last session
// and to the bests, then stars, then the bests themselves, then the unlock decision, which reads
// the freshly written bests. Progress is passed around as copies: each step reads the current
// track, changes it and writes it back, so a copy taken before another step's write must not be
// stored after it.
constexpr qint64 kMinimumKeystrokes = 10;
// Sessions in a row at the frontier that meet the accuracy goal but not the speed goal, after
// which the stage opens anyway.
constexpr qint64 kSoftUnlockCount = 5;
// In percent, and exclusive: 19 of 20 correct is 95 and passes, 18 of 20 is 90 and makes the
// letter weak.
constexpr double kWeakLetterThreshold = 95.0;
// A speed measured from the tracker alone is cut here.
constexpr double kWpmCap = 9999;
// The highest unlocked stage from which one more opens.
constexpr qint64 kLastUnlockingStage = 14;

const QString kWeakLetterSeparator = QStringLiteral(", ");

}  // namespace

// Speed plays no part here. The accuracy compared is the one applyBestRule keeps with the stars of
// the numbers stage, so it need not be the highest ever reached there. A stage without a stored
// accuracy counts as not complete.
bool LearnEngine::isCourseComplete(const LanguageLearnProgress& track)
{
    const auto numbers = track.bestAccuracy.constFind(Curriculum::phaseId(Curriculum::numbersStage));
    return track.highestUnlockedGroup >= Curriculum::numbersStage && numbers != track.bestAccuracy.cend()
           && *numbers >= kAccuracyGoal;
}

// Returns true only when a new stage was opened. Reaching the final test returns false, although
// it sets an unlock message and kind of its own.
bool LearnEngine::evaluateSession(const std::optional<SessionResult>& result)
{
    // On every way out, once the bests and the unlock are written.
    const auto announce = qScopeGuard([this] { Q_EMIT sessionEvaluated(); });
    ++evaluationCount_;
    // From here on cancelSession has nothing to roll back, so a cancel after the evaluation cannot
    // undo the bests and unlocks written below. It also keeps the next startSession from taking
    // itself for a restart.
    setProgressSnapshot(std::nullopt);
    setLastFinalTestResult(std::nullopt);
    // Taken before any unlock, because unlockNextStage moves currentGroupIndex on. Bests, hints
    // and diagnostics below belong to the stage that was typed.
    const qint64 group = currentLanguageProgress().currentGroupIndex;
    setLastEvaluatedGroupIndex(group);
    const double now = clock_.now();
    const SessionTracker& tracker = session_;
    const QString phase = Curriculum::phaseId(group);

    qint64 wpm = 0;
    if (result) {
        wpm = result->wpm;
    } else {
        // At least one second, so that an evaluation right after the start, or a clock that went
        // backwards, cannot divide by zero or give a negative speed.
        const double elapsed = std::max(1.0, now - tracker.startTime);
        // Five correct keystrokes count as one word: 150 correct in 60 seconds are 30 words in one
        // minute, so 30 WPM.
        const double measured = (double(tracker.correctCount) / 5.0) / (elapsed / 60.0);
        // The cap is tested before the conversion, since converting a double beyond the range of
        // qint64 is undefined. Fractions are dropped, so 29.8 becomes 29 and does not reach a goal
        // of 30.
        wpm = measured < kWpmCap ? qint64(std::trunc(measured)) : qint64(kWpmCap);
    }
    // Stays at 100 when there is neither a result nor a keystroke, which avoids a division by
    // zero. Such a session still earns no stars and no unlock, because enoughKeys is false.
    double rawAccuracy = 100;
    if (result)
        rawAccuracy = result->accuracy;
    else if (tracker.keystrokeCount > 0)
        rawAccuracy = double(tracker.correctCount) / double(tracker.keystrokeCount) * 100;
    qCDebug(lcLearnEngine, "=== Evaluating session: %ld keystrokes, %ld correct, WPM=%ld, accuracy=%s%%",
            long(tracker.keystrokeCount), long(tracker.correctCount), long(wpm),
            qUtf8Printable(oneDecimal(rawAccuracy)));

    // Has to come before updateStageBests: it measures against the old bests, and afterwards a new
    // record would be compared with itself.
    computeSessionDelta(result, phase);

    // The tracker and the stage are this session's: the blend is the one
    // the typing session's accuracy was given, applied to it once more.
    const std::optional<double> blend = blendedAccuracy(rawAccuracy);
    if (blend) {
        // The division is covered by the test on blend, which has a value only when targetCount is
        // above zero.
        const double targetAccuracy = double(tracker.targetCorrect) / double(tracker.targetCount) * 100;
        qCDebug(lcLearnEngine, "  Blended accuracy: %s%% (overall %s%% + target %s%%)",
                qUtf8Printable(oneDecimal(*blend)), qUtf8Printable(oneDecimal(rawAccuracy)),
                qUtf8Printable(oneDecimal(targetAccuracy)));
    }
    // For the stages from capitals to numbers this is the mean of both accuracies: 96 overall with
    // 18 of 20 target keys correct (90) gives 93. Elsewhere, or when no target key came up, the
    // raw accuracy stands. Stars, bests and the unlock all use this value.
    const double effectiveAccuracy = blend.value_or(rawAccuracy);

    // Counts the tracker's keystrokes even when a result was passed in. Below the minimum the
    // session gets zero stars, cannot unlock, and neither raises nor resets the soft unlock
    // counter.
    const bool enoughKeys = tracker.keystrokeCount >= kMinimumKeystrokes;
    const double stars = enoughKeys ? sessionStars(wpm, effectiveAccuracy) : 0;
    setLastSessionStars(stars);
    setLastSessionEffectiveAccuracy(blend);

    const qint64 typos = result ? result->incorrectChars : tracker.keystrokeCount - tracker.correctCount;
    // Read before the bests change. Together with the second reading further down it tells whether
    // this very session completed the course.
    const bool wasComplete = isCourseComplete(currentLanguageProgress());
    updateStageBests(wpm, typos, group, stars, effectiveAccuracy);
    qCDebug(lcLearnEngine, "  Stars: %f (best: %f)", stars, bestStarsForStage(group));

    QStringList weakLetters;
    // The keys are lower-case letters, so both cases of a letter share one count. Keystrokes that
    // recordKeystroke took for a cascade are not in these counts and cannot make a letter weak.
    for (auto it = tracker.letterStats.cbegin(); it != tracker.letterStats.cend(); ++it) {
        const double percent = it->total > 0 ? double(it->correct) / double(it->total) * 100 : 100;
        qCDebug(lcLearnEngine, "  Letter '%s': %ld/%ld = %s%%", qUtf8Printable(it.key()), long(it->correct),
                long(it->total), qUtf8Printable(oneDecimal(percent)));
        if (percent < kWeakLetterThreshold)
            weakLetters.append(it.key());
    }
    // Without weak letters the hint is left alone; startSession has already cleared it.
    if (!weakLetters.isEmpty()) {
        // Gives the hint a steady order, whatever order the counts are kept in.
        weakLetters.sort();
        const QString names = weakLetters.join(kWeakLetterSeparator);
        // Fixed English, like the log lines.
        setWeakLetterHint(weakLetters.size() == 1
                              ? QStringLiteral("Focus on %1 \u2014 it needs more practice").arg(names)
                              : QStringLiteral("Focus on %1 \u2014 they need more practice").arg(names));
        qCDebug(lcLearnEngine, "  Weak letters: %s", qUtf8Printable(names));
    }

    // Read again because updateStageBests has written the track since. Storing an older copy below
    // would throw the new bests away.
    LanguageLearnProgress track = currentLanguageProgress();
    // Only the highest unlocked stage can open another one; repeating an earlier stage updates its
    // bests and nothing more.
    const bool atFrontier = track.currentGroupIndex == track.highestUnlockedGroup;
    const bool complete = isCourseComplete(track);
    const bool accuracyMet = effectiveAccuracy >= kAccuracyGoal;
    const bool wpmMet = wpm >= kSpeedGoal;
    // A session that completes the course fails on complete, even with both goals met, and so
    // falls through to the final test branch.
    const bool shouldUnlock = atFrontier && accuracyMet && wpmMet && !complete && enoughKeys;
    qCDebug(lcLearnEngine, "  shouldUnlock=%s (accuracy %s%%>=%f? %s, WPM>=%ld? %s, atFrontier=%s)",
            truth(shouldUnlock), qUtf8Printable(oneDecimal(effectiveAccuracy)), kAccuracyGoal, truth(accuracyMet),
            long(kSpeedGoal), truth(wpmMet), truth(atFrontier));

    // Names the first condition that failed, in the order tested. The last branch can only mean
    // speed, since every other condition of shouldUnlock has been ruled out by then.
    QString reason;
    if (shouldUnlock)
        reason = QStringLiteral("unlocked");
    else if (!atFrontier)
        reason = QStringLiteral("not_frontier");
    else if (complete)
        reason = QStringLiteral("all_complete");
    else if (!enoughKeys)
        reason = QStringLiteral("under_10_keystrokes");
    else if (!accuracyMet)
        reason = QStringLiteral("low_accuracy");
    else
        reason = QStringLiteral("low_speed");

    const QString lang = currentLanguage_;
    const QString layout = currentLayoutId_;
    DiagnosticRecorder::record(
        DiagCategory::learn, QStringLiteral("evaluated"),
        {{QStringLiteral("lang"), lang},
         {QStringLiteral("layout"), layout},
         {QStringLiteral("phase"), phase},
         {QStringLiteral("advanced"), flag(group >= Curriculum::capitalsStage && group <= Curriculum::numbersStage)},
         {QStringLiteral("keys"), QString::number(tracker.keystrokeCount)},
         {QStringLiteral("wpm"), QString::number(wpm)},
         {QStringLiteral("accRaw"), oneDecimal(rawAccuracy)},
         {QStringLiteral("accEff"), oneDecimal(effectiveAccuracy)},
         {QStringLiteral("stars"), oneDecimal(stars)},
         {QStringLiteral("frontier"), flag(atFrontier)},
         {QStringLiteral("curGroup"), QString::number(group)},
         {QStringLiteral("highest"), QString::number(track.highestUnlockedGroup)}});
    DiagnosticRecorder::record(DiagCategory::unlock, QStringLiteral("decision"),
                               {{QStringLiteral("shouldUnlock"), flag(shouldUnlock)},
                                {QStringLiteral("reason"), reason},
                                {QStringLiteral("lang"), lang},
                                {QStringLiteral("layout"), layout},
                                {QStringLiteral("phase"), phase},
                                {QStringLiteral("acc"), oneDecimal(effectiveAccuracy)},
                                {QStringLiteral("needAcc"), oneDecimal(kAccuracyGoal)},
                                {QStringLiteral("wpm"), QString::number(wpm)},
                                {QStringLiteral("needWpm"), QString::number(kSpeedGoal)},
                                {QStringLiteral("frontier"), flag(atFrontier)},
                                {QStringLiteral("keysGE10"), flag(enoughKeys)},
                                {QStringLiteral("consec"), QString::number(track.consecutiveAccurateSessions)}});

    if (shouldUnlock) {
        track.consecutiveAccurateSessions = 0;
        setCurrentLanguageProgress(track);
        return unlockNextStage();
    }
    // True only for the session that tips the course into completion; later sessions find
    // wasComplete already set and do not announce the final test again.
    if (!wasComplete && complete) {
        setUnlockMessage(localized(QStringLiteral("learn.unlock.finalTest"), QStringLiteral("Final Test unlocked!")));
        setLastUnlockKind(LearnUnlockKind::finalTest());
        DiagnosticRecorder::record(DiagCategory::grad, QStringLiteral("final_unlocked"),
                                   {{QStringLiteral("lang"), lang}, {QStringLiteral("layout"), layout}});
        LearnProgress::save(progress_);
        return false;
    }
    // Sessions on an earlier stage or with too few keystrokes skip this block, so they do not
    // break a run of accurate sessions.
    if (atFrontier && !complete && enoughKeys) {
        // The soft unlock path. With the counter at 4, one more accurate but slow session makes it
        // 5 and opens the stage; a session below the accuracy goal sets it back to 0 instead.
        if (accuracyMet && wpm < kSpeedGoal) {
            // A count read from the file may stand at the largest.
            track.consecutiveAccurateSessions = addSaturated(track.consecutiveAccurateSessions, 1);
            setCurrentLanguageProgress(track);
            qCDebug(lcLearnEngine, "  Soft unlock counter: %ld/%ld", long(track.consecutiveAccurateSessions),
                    long(kSoftUnlockCount));
            if (track.consecutiveAccurateSessions >= kSoftUnlockCount) {
                track.consecutiveAccurateSessions = 0;
                setCurrentLanguageProgress(track);
                qCDebug(lcLearnEngine, "  Soft unlock triggered!");
                DiagnosticRecorder::record(DiagCategory::unlock, QStringLiteral("soft"),
                                           {{QStringLiteral("lang"), lang},
                                            {QStringLiteral("layout"), layout},
                                            {QStringLiteral("phase"), phase},
                                            {QStringLiteral("after"), QString::number(kSoftUnlockCount)}});
                // No save is needed on this path, as unlockNextStage saves once it has opened the
                // stage.
                return unlockNextStage();
            }
        } else {
            track.consecutiveAccurateSessions = 0;
            setCurrentLanguageProgress(track);
        }
        updateUnlockProgressHint(accuracyMet, wpmMet);
    }
    // Writes the bests, the last-session figures and the counter in one go for the sessions that
    // opened nothing.
    LearnProgress::save(progress_);
    return false;
}

// Compares the session with the stage's previous one and with its bests, then makes it the
// previous one. Without a result the delta is empty and the stored figures remain those of the
// last session that had one.
void LearnEngine::computeSessionDelta(const std::optional<SessionResult>& result, const QString& phaseKey)
{
    LearnSessionDelta delta;
    if (!result) {
        setSessionDelta(delta);
        return;
    }
    const qint64 wpm = result->wpm;
    const double accuracy = result->accuracy;
    const qint64 typos = result->incorrectChars;
    const qint64 typed = result->correctChars + result->incorrectChars;
    const qint64 correct = result->correctChars;

    LanguageLearnProgress track = currentLanguageProgress();
    // New value minus stored value, for whole numbers and doubles alike: 43 WPM after 40 gives 3,
    // 3 typos after 5 give -2. The first session of a stage has no difference, which is not the
    // same as a difference of 0.
    const auto since = [&phaseKey](const auto& stored, auto value) -> std::optional<decltype(value)> {
        const auto it = stored.constFind(phaseKey);
        if (it == stored.cend())
            return std::nullopt;
        return value - *it;
    };
    delta.wpm = since(track.lastSessionWpm, wpm);
    delta.accuracy = since(track.lastSessionAccuracy, accuracy);
    delta.typos = since(track.lastSessionTypos, typos);
    delta.typed = since(track.lastSessionTyped, typed);
    delta.correct = since(track.lastSessionCorrect, correct);
    delta.incorrect = delta.typos;

    // Against the bests before this session raises them.
    if (const auto bestWpm = track.bestWpm.constFind(phaseKey); bestWpm != track.bestWpm.cend()) {
        // The personal-best fields are filled only where the record is beaten, so a tie leaves
        // them empty. With no speed stored for the stage, none of the three is set.
        if (*bestWpm < wpm)
            delta.pbWpm = wpm - *bestWpm;
        const double bestAccuracy = track.bestAccuracy.value(phaseKey, 0);
        if (bestAccuracy < accuracy)
            delta.pbAcc = accuracy - bestAccuracy;
        // Fewer is better here, so the difference is negative: 1 typo against a best of 4 gives
        // -3.
        const auto bestTypos = track.bestTypos.constFind(phaseKey);
        if (bestTypos != track.bestTypos.cend() && *bestTypos > typos)
            delta.pbTypos = typos - *bestTypos;
    }
    setSessionDelta(delta);

    // Only after the differences are taken; stored earlier, the session would be compared with
    // itself and each difference would be 0.
    track.lastSessionWpm.insert(phaseKey, wpm);
    track.lastSessionAccuracy.insert(phaseKey, accuracy);
    track.lastSessionTypos.insert(phaseKey, typos);
    track.lastSessionTyped.insert(phaseKey, typed);
    track.lastSessionCorrect.insert(phaseKey, correct);
    setCurrentLanguageProgress(track);
}

// Works on the caller's copy and stores nothing itself; the return value tells whether the copy is
// worth writing back. Stars with their accuracy, speed, and typos are judged separately, so the
// bests of a stage may come from different sessions.
bool LearnEngine::applyBestRule(LanguageLearnProgress& track, const QString& stageKey, qint64 wpm, qint64 typos,
                                double stars, double accuracy)
{
    const double oldStars = track.bestStars.value(stageKey, 0);
    // Kept aside because the star rule and the speed rule both need the speed from before this
    // session.
    const qint64 oldWpm = track.bestWpm.value(stageKey, 0);
    bool changed = false;
    // The accuracy goes with the stars: it is the one of the session that
    // set them, not the highest one.
    if (stars > oldStars || (stars == oldStars && oldWpm < wpm)) {
        // With equal stars the faster session wins, and its accuracy replaces the old one even if
        // lower: 4 stars at 50 WPM and 97%, then 4 stars at 55 WPM and 95%, leaves 95.
        track.bestStars.insert(stageKey, stars);
        track.bestAccuracy.insert(stageKey, accuracy);
        changed = true;
    }
    // Independent of the stars: a faster session with fewer stars raises the speed but leaves
    // stars and accuracy alone.
    if (oldWpm < wpm) {
        track.bestWpm.insert(stageKey, wpm);
        changed = true;
    }
    // A missing entry is tested for rather than read as 0, because no session could have fewer
    // typos than that.
    if (const auto best = track.bestTypos.constFind(stageKey); best == track.bestTypos.cend() || typos < *best) {
        track.bestTypos.insert(stageKey, typos);
        changed = true;
    }
    return changed;
}

void LearnEngine::updateStageBests(qint64 wpm, qint64 typos, qint64 stage, double stars, double accuracy)
{
    const QString key = Curriculum::phaseId(stage);
    LanguageLearnProgress track = currentLanguageProgress();
    // The old values are for the diagnostic record only, and must be read before applyBestRule
    // changes the track in place.
    const double oldStars = track.bestStars.value(key, 0);
    const qint64 oldWpm = track.bestWpm.value(key, 0);
    if (!applyBestRule(track, key, wpm, typos, stars, accuracy))
        return;

    DiagnosticRecorder::record(
        DiagCategory::stars, QStringLiteral("pb"),
        {{QStringLiteral("lang"), currentLanguage_},
         {QStringLiteral("layout"), currentLayoutId_},
         {QStringLiteral("phase"), key},
         {QStringLiteral("stars"), change(oneDecimal(oldStars), oneDecimal(track.bestStars.value(key, 0)))},
         {QStringLiteral("wpm"), change(QString::number(oldWpm), QString::number(track.bestWpm.value(key, 0)))},
         {QStringLiteral("acc"), oneDecimal(track.bestAccuracy.value(key, 0))}});
    setCurrentLanguageProgress(track);
}

// Opens the stage after the highest unlocked one, makes it the current stage and saves. Both the
// regular and the soft unlock end here. Returns false, with nothing changed, when no further stage
// opens.
bool LearnEngine::unlockNextStage()
{
    LanguageLearnProgress track = currentLanguageProgress();
    const qint64 highest = track.highestUnlockedGroup;
    // A highest stage of 14 still opens 15; from 15 on there is nothing more to open.
    if (highest > kLastUnlockingStage)
        return false;
    const qint64 stage = highest + 1;
    const qint64 previousGroup = track.currentGroupIndex;
    track.currentGroupIndex = stage;
    track.highestUnlockedGroup = stage;
    track.consecutiveAccurateSessions = 0;
    {
        // The stage and its letters change together for a refill running
        // meanwhile; the matching words are computed again for them.
        std::lock_guard lock(generatorLock());
        setCurrentLanguageProgress(track);
        setUnlockedLetters(Curriculum::unlockedLetters(stage, currentLanguage_));
        generator_.clearCachedLetterSet();
    }

    // A stage with a phase name is announced by that name; otherwise it is a letter group and its
    // new letters are listed. A stage that is neither leaves message and kind as they were.
    if (const std::optional<QString> name = Curriculum::phaseName(stage)) {
        setUnlockMessage(
            localizedFormat(QStringLiteral("learn.unlock.phase"), QStringLiteral("%@ unlocked!"), {*name}));
        setLastUnlockKind(LearnUnlockKind::advancedPhase(*name));
        qCDebug(lcLearnEngine, "Unlocked phase %s", qUtf8Printable(*name));
    } else if (stage < Curriculum::letterGroups(currentLanguage_).size()) {
        const QStringList letters = Curriculum::groupLetters(stage, currentLanguage_);
        const QString joined = letters.join(QStringLiteral(", "));
        setUnlockMessage(localizedFormat(QStringLiteral("learn.unlock.newLetters"),
                                         QStringLiteral("New letters unlocked: %@!"), {joined}));
        // Stages count from 0, while the number passed here counts from 1: stage 3 is given as 4.
        setLastUnlockKind(LearnUnlockKind::letters(stage + 1, letters));
        qCDebug(lcLearnEngine, "Unlocked group %ld: %s", long(stage), qUtf8Printable(joined));
    }

    DiagnosticRecorder::record(
        DiagCategory::unlock, QStringLiteral("group"),
        {{QStringLiteral("lang"), currentLanguage_},
         {QStringLiteral("layout"), currentLayoutId_},
         {QStringLiteral("group"), change(QString::number(previousGroup), QString::number(stage))},
         {QStringLiteral("highest"), change(QString::number(highest), QString::number(stage))},
         {QStringLiteral("phase"), Curriculum::phaseId(stage)}});
    LearnProgress::save(progress_);
    return true;
}

// Names only the goals this session missed, joined by a plus sign when both were. With both met
// the hint is cleared.
void LearnEngine::updateUnlockProgressHint(bool accuracyMet, bool wpmMet)
{
    if (accuracyMet && wpmMet) {
        setUnlockProgressHint(std::nullopt);
        return;
    }
    QStringList parts;
    if (!accuracyMet)
        parts.append(localizedFormat(QStringLiteral("learn.progressHint.accuracy"), QStringLiteral("%lld%% accuracy"),
                                     {qint64(kAccuracyGoal)}));
    if (!wpmMet)
        parts.append(
            localizedFormat(QStringLiteral("learn.progressHint.wpm"), QStringLiteral("%lld WPM"), {kSpeedGoal}));
    setUnlockProgressHint(localizedFormat(QStringLiteral("learn.progressHint.full"),
                                          QStringLiteral("Need %@ to unlock next stage"),
                                          {parts.join(QStringLiteral(" + "))}));
}

}  // namespace tavlo
