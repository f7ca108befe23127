// The result of a session, built from the typing engine's counters, maps and
// histories and the settings captured when it ended.
#include "engine/SessionConfig.h"
#include "engine/TypingSessionViewModel.h"
#include "model/Curriculum.h"
#include "model/SessionResult.h"
#include "model/SharedValues.h"
#include "platform/Clock.h"

#include <QTimeZone>
#include <algorithm>

namespace tavlo {
namespace {

// The engine counts in hashes; a result keeps ordered maps.
tavlo::CharacterCounts orderedCounts(const TypingSessionViewModel::CharacterCounts& counts)
{
    tavlo::CharacterCounts out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// Truncated toward zero, as every speed of a result is.
qint64 perMinute(double count, double minutes)
{
    return static_cast<qint64>(count / minutes);
}

}  // namespace

SessionResult TypingSessionViewModel::makeResult(bool cancelled, const SessionConfig& config) const
{
    const Clock& clock = scheduler_.clock();
    const double now = clock.now();
    double raw = now - sessionStartTime_;
    // A timed session lasts its length, however late its clock ran out or
    // its finish came: the keys after it were refused.
    if (totalDuration_ > 0 && (timeRemaining_ <= 0 || raw > totalDuration_))
        raw = static_cast<double>(totalDuration_);
    // A session shorter than a second is measured over a whole one.
    const double minutes = std::max(1.0, raw) / 60.0;
    const bool practice = config.mode == AppMode::practice;

    SessionResult r;
    r.id = QUuid::createUuid();
    r.date = clock.nowDate();
    r.duration = raw;
    r.targetDuration = totalDuration_;
    // The speeds count the characters that stand correct now; accuracy and
    // the character counts every correct keystroke, deleted ones too.
    r.wpm = perMinute(static_cast<double>(correctCharCount_) / 5.0, minutes);
    r.rawWpm = perMinute(static_cast<double>(totalTypedCount_) / 5.0, minutes);
    r.cpm = perMinute(static_cast<double>(correctCharCount_), minutes);
    r.accuracy = totalTypedCount_ >= 1
                     ? static_cast<double>(cumulativeCorrect_) / static_cast<double>(totalTypedCount_) * 100.0
                     : 100.0;
    r.consistency = SessionResult::computeConsistency(rawHistory_);
    r.correctChars = cumulativeCorrect_;
    r.incorrectChars = totalTypedCount_ - cumulativeCorrect_;

    r.wpmHistory = wpmHistory_;
    r.rawHistory = rawHistory_;
    r.errorHistory = errorHistory_;
    r.errorsByCharacterHistory.reserve(errorsByCharacterHistory_.size());
    for (const TypingSessionViewModel::CharacterCounts& second : errorsByCharacterHistory_)
        r.errorsByCharacterHistory.append(orderedCounts(second));
    r.errorsByCharacter = orderedCounts(errorsByCharacter_);
    r.correctByCharacter = orderedCounts(correctByCharacter_);
    r.avgTimeByCharacter = averageTimes(letterTimings_);
    r.bigramCorrect = orderedCounts(bigramCorrect_);
    r.bigramTotal = orderedCounts(bigramTotal_);
    r.bigramAvgMs = averageTimes(bigramTimings_);

    r.weakLettersAtStart = QStringList(config.weakLetters.cbegin(), config.weakLetters.cend());
    // Code-point order: QString's own order is by UTF-16 units.
    std::sort(r.weakLettersAtStart.begin(), r.weakLettersAtStart.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    r.drilledLetters = practice ? config.practiceDrillLetters : r.weakLettersAtStart;

    r.cancelled = cancelled;
    if (cancelled)
        r.charsBeforeCancel = totalTypedCount_;

    r.language = config.languageCode;
    r.layoutId = config.layoutId;
    r.wordSetId = practice ? config.wordSetId : QStringLiteral("learn");
    r.punctuation = config.punctuation;
    r.numbers = config.numbers;
    r.capitals = config.capitals;
    if (!practice) {
        const qint64 stage = config.finalTestActive ? Curriculum::finalTestStage : config.currentGroupIndex;
        r.learnGroupIndex = stage;
        r.curriculumVersion = Curriculum::version(config.languageCode);
        r.curriculumPhaseId = Curriculum::phaseId(stage);
    }

    r.metricsVersion = 1;
    r.charCountingMode = QStringLiteral("grapheme");
    r.backspaceCount = backspaceCount_;
    r.deviceTimeZoneAtStart = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    r.appBuildNumber = currentAppBuildNumber();
    return r;
}

QMap<QString, double> TypingSessionViewModel::averageTimes(const Timings& timings)
{
    QMap<QString, double> means;
    for (auto it = timings.cbegin(); it != timings.cend(); ++it) {
        if (it->count >= 1)
            means.insert(it.key(), it->sumMs / static_cast<double>(it->count));
    }
    return means;
}

}  // namespace tavlo
