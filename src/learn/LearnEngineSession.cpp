// The learn engine over one learn session: its start and cancel, and the
// keystrokes in between (learn and practice).

#include "learn/LearnEngine.h"

#include "diagnostics/DiagnosticLogger.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "learn/LearnLog.h"
#include "model/Curriculum.h"
#include "model/Unicode.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"

#include <QLatin1Char>

namespace tavlo {
namespace {

// A letter that leaves the drill set stays under watch this many starts.
constexpr qint64 kWatchStarts = 3;
// The moving accuracy keeps nine tenths of the past and adds a tenth of 100
// for a correct key; times move a tenth of the way to the new interval.
constexpr double kKeep = 0.9;
constexpr double kStep = 0.1;
constexpr double kCorrectStep = 10;
const QString kSpace = QStringLiteral(" ");

double movedAverage(double average, double sample)
{
    return average == 0 ? sample : kStep * sample + kKeep * average;
}

}  // namespace

// ---------------------------------------------------------------- start and cancel

void LearnEngine::startSession()
{
    // Started again before any keystroke: begin from what the open session
    // began from, or its drill and watch counts would be taken twice and a
    // cancel would no longer restore the state from before it.
    const bool restart = progressSnapshot_ && session_.keystrokeCount == 0;
    const QSet<QString> previousDrill = restart ? openSessionPreviousDrill_ : session_.weakLetters;
    openSessionPreviousDrill_ = previousDrill;
    LanguageLearnProgress track = currentLanguageProgress();
    if (restart)
        track.letterStats = progressSnapshot_->trackProgress(currentLanguage_, currentLayoutId_).letterStats;
    QSet<QString> drill;
    if (groupIndex_ >= kFirstDrillStage)
        drill = findWeakLetters(unlockedLetters_, track.letterStats, previousDrill);

    DiagnosticLogger& logger = liveLog();
    if (logger.isActive()) {
        logger.log(QStringLiteral("[DRILL/startSession] previousDrill.count=%1 newWeakLetters.count=%2 stage=%3 "
                                  "unlockedLetters=%4")
                       .arg(previousDrill.size())
                       .arg(drill.size())
                       .arg(groupIndex_)
                       .arg(unlockedLetters_.size()));
    }
    DiagnosticRecorder::record(DiagCategory::drill, QStringLiteral("weak_selected"),
                               {{QStringLiteral("lang"), currentLanguage_},
                                {QStringLiteral("layout"), currentLayoutId_},
                                {QStringLiteral("phase"), Curriculum::phaseId(groupIndex_)},
                                {QStringLiteral("prevCount"), QString::number(previousDrill.size())},
                                {QStringLiteral("newCount"), QString::number(drill.size())},
                                {QStringLiteral("unlocked"), QString::number(unlockedLetters_.size())}});

    SessionTracker fresh;
    fresh.startTime = clock_.now();
    fresh.weakLetters = drill;
    setSession(fresh);

    setUnlockMessage(std::nullopt);
    setLastUnlockKind(std::nullopt);
    setWeakLetterHint(std::nullopt);
    setUnlockProgressHint(std::nullopt);
    setLastSessionStars(std::nullopt);
    setLastSessionEffectiveAccuracy(std::nullopt);
    setSessionDelta(LearnSessionDelta());

    // Taken before the drill bookkeeping, which a cancel must undo too.
    setProgressSnapshot(restart ? *progressSnapshot_ : progress_);

    QMap<QString, LetterMastery>& stats = track.letterStats;
    for (const QString& letter : previousDrill - drill) {
        if (const auto it = stats.find(letter); it != stats.end()) {
            it->drillSessions = 0;
            it->watchRemaining = kWatchStarts;
        }
    }
    for (const QString& letter : drill) {
        if (const auto it = stats.find(letter); it != stats.end())
            it->drillSessions = addSaturated(it->drillSessions, 1);
    }
    // After both: a letter that just left the drill set counts down already.
    for (auto it = stats.begin(); it != stats.end(); ++it) {
        if (it->watchRemaining >= 1 && !drill.contains(it.key()) && text::isSingleCharacter(it.key()))
            --it->watchRemaining;
    }
    setCurrentLanguageProgress(track);

    qCDebug(lcLearnEngine, "=== Learn session started. Group %ld, unlocked: %s, weak: %s", long(groupIndex_),
            qUtf8Printable(sortedLetters(unlockedLetters_).join(QString())),
            qUtf8Printable(sortedLetters(drill).join(QString())));
}

void LearnEngine::cancelSession()
{
    if (progressSnapshot_) {
        setProgress(*progressSnapshot_);
        qCDebug(lcLearnEngine, "=== Learn session cancelled \u2014 progress rolled back");
    }
    setProgressSnapshot(std::nullopt);
}

// ---------------------------------------------------------------- keystrokes

void LearnEngine::recordKeystroke(const QString& expected, const QString& actual, bool isCorrect,
                                  const std::optional<QString>& nextExpected)
{
    const double now = clock_.now();
    SessionTracker& tracker = session_;
    ++tracker.keystrokeCount;
    if (isCorrect)
        ++tracker.correctCount;

    // Typing the character that comes next, again and again, means the
    // typist is one ahead of the text: from the second such key on, the
    // errors are not the letters' fault.
    bool isCascade = false;
    if (isCorrect || !nextExpected || text::nfc(actual) != text::nfc(*nextExpected)) {
        tracker.cascade.count = 0;
    } else {
        ++tracker.cascade.count;
        isCascade = tracker.cascade.count >= 2;
    }

    // Mastery keeps the case; the session counts letters in lower case.
    const QString key = text::nfc(expected);
    const QString lower = key.toLower();
    const bool trackable =
        key == kSpace || text::isLetter(key) || text::isNumber(key) || text::isPunctuation(key) || text::isSymbol(key);
    if (!isCascade && text::isLetter(lower)) {
        SessionTracker::Counts& counts = tracker.letterStats[lower];
        ++counts.total;
        if (isCorrect)
            ++counts.correct;
    }

    // In place: writing through a copy of the track would copy its maps on
    // every key. The track's counts may come from a file at the largest
    // count: each key adds through addSaturated.
    auto track = progress_.languageProgress.find(trackKey_);
    if (track == progress_.languageProgress.end())
        track = progress_.languageProgress.insert(trackKey_, LanguageLearnProgress());

    const bool timed = tracker.lastKeystrokeTime > 0;
    const double intervalMs = (now - tracker.lastKeystrokeTime) * 1000;
    if (isCascade) {
        if (trackable) {
            qCDebug(lcLearnEngine, "Cascade: skipping mastery update for '%s' (actual='%s', count=%ld)",
                    qUtf8Printable(expected), qUtf8Printable(actual), long(tracker.cascade.count));
        }
    } else {
        if (trackable) {
            LetterMastery& mastery = track->letterStats[key];
            mastery.total = addSaturated(mastery.total, 1);
            if (isCorrect)
                mastery.correct = addSaturated(mastery.correct, 1);
            mastery.recentAccuracy = kKeep * mastery.recentAccuracy + (isCorrect ? kCorrectStep : 0);
            if (timed)
                mastery.avgTimeMs = movedAverage(mastery.avgTimeMs, intervalMs);
        }
        const std::optional<QString>& previous = tracker.previousExpectedChar;
        if (previous && text::isLetter(*previous) && text::isLetter(key)) {
            const QString pair = text::nfc((*previous + key).toLower());
            SessionTracker::Counts& counts = tracker.bigramStats[pair];
            ++counts.total;
            if (isCorrect)
                ++counts.correct;
            BigramMastery& mastery = track->bigramStats[pair];
            mastery.total = addSaturated(mastery.total, 1);
            if (isCorrect)
                mastery.correct = addSaturated(mastery.correct, 1);
            if (timed)
                mastery.avgTransitionMs = movedAverage(mastery.avgTransitionMs, intervalMs);
        }
    }

    if (isTargetKeyAt(groupIndex_, key)) {
        ++tracker.targetCount;
        if (isCorrect)
            ++tracker.targetCorrect;
    }
    tracker.previousExpectedChar = key;
    tracker.lastKeystrokeTime = now;
    Q_EMIT progressChanged();
    Q_EMIT sessionChanged();
}

void LearnEngine::recordPracticeKeystroke(const QString& expected, bool isCorrect)
{
    const QString letter = expected.toLower();
    if (!text::isSingleCharacter(letter) || !text::isLetter(letter))
        return;
    LetterMastery mastery = practiceMastery(trackKey_, letter);
    mastery.total = addSaturated(mastery.total, 1);
    if (isCorrect)
        mastery.correct = addSaturated(mastery.correct, 1);
    mastery.recentAccuracy = kKeep * mastery.recentAccuracy + (isCorrect ? kCorrectStep : 0);
    setPracticeEMAOverride(trackKey_, letter, mastery);
}

bool LearnEngine::isTargetKey(const QString& character) const
{
    return isTargetKeyAt(groupIndex_, text::nfc(character));
}

bool LearnEngine::isTargetKeyAt(qint64 stage, const QString& character) const
{
    if (stage == Curriculum::capitalsStage)
        return text::isUppercase(character);
    if (stage == Curriculum::numbersStage)
        return text::isNumber(character);
    if (stage <= Curriculum::capitalsStage || stage >= Curriculum::numbersStage)
        return false;
    if (targetMarks_.stage != stage || targetMarks_.language != currentLanguage_)
        targetMarks_ = {stage, currentLanguage_, Curriculum::stageCharacters(stage, currentLanguage_)};
    return targetMarks_.characters.contains(character);
}

std::optional<double> LearnEngine::blendedAccuracy(double overall) const
{
    if (groupIndex_ < Curriculum::capitalsStage || groupIndex_ > Curriculum::numbersStage || session_.targetCount <= 0)
        return std::nullopt;
    const double targetAccuracy = double(session_.targetCorrect) / double(session_.targetCount) * 100;
    return (overall + targetAccuracy) * 0.5;
}

}  // namespace tavlo
