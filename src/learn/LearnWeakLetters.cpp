/*
 * Chooses at most two letters to drill, either from statistics handed in or from the current
 * track's practice figures. Both ways ignore letters with fewer than 10 attempts and hold a letter
 * drilled last time to a higher mark than a new one. Practice figures can sit in two places, the
 * saved track and the pending overrides; readers let the overrides win, and a flush writes them
 * into the track. The methods that use the shared state take generatorLock_, while findWeakLetters
 * works on its arguments alone.
 */
#include "learn/LearnTextGenerator.h"

#include "learn/LearnEngineState.h"
#include "model/Unicode.h"

#include <algorithm>

namespace tavlo {
namespace {

constexpr qsizetype kMaxLetters = 2;
constexpr qint64 kMinimumAttempts = 10;
// Per cent: a letter not drilled last time is weak below this; one drilled
// last time stays until it reaches the higher mark, so the choice does not
// flicker around a single threshold.
constexpr double kWeakBelow = 93;
constexpr double kDrilledUntil = 97;
// Accuracy alone does not release a drilled letter in findWeakLetters: at 98% after one drill
// session it stays, after two it goes.
constexpr qint64 kDrillSessionsToLetGo = 2;

// The lower priority comes first: 0 for drilled letters, 1 for those with watchRemaining left, 2
// for the rest. Practice drills give 0 to all, leaving accuracy to decide.
struct Candidate {
    QString letter;
    int priority = 0;
    double accuracy = 0;
};

// The first two candidates by priority, then accuracy; a stable sort, so
// ties keep the order in which the candidates were met.
QSet<QString> firstCandidates(QList<Candidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.accuracy < b.accuracy;
    });
    QSet<QString> letters;
    for (qsizetype i = 0; i < std::min(kMaxLetters, candidates.size()); ++i)
        letters.insert(candidates.at(i).letter);
    return letters;
}

}  // namespace

// Letters without a record are passed over, not treated as weak. The result may be empty.
QSet<QString> LearnTextGenerator::findWeakLetters(const QSet<QString>& letters,
                                                  const QMap<QString, LetterMastery>& statistics,
                                                  const QSet<QString>& drilled)
{
    // A set has no order of its own: walking it sorted breaks ties the same
    // way on every run.
    QStringList ordered(letters.begin(), letters.end());
    ordered.sort();
    QList<Candidate> candidates;
    for (const QString& letter : ordered) {
        const auto record = statistics.constFind(letter);
        if (!text::isLetter(letter) || record == statistics.cend() || record->total < kMinimumAttempts)
            continue;
        if (drilled.contains(letter)) {
            if (record->recentAccuracy >= kDrilledUntil && record->drillSessions >= kDrillSessionsToLetGo)
                continue;
            // Priority outranks accuracy: a drilled letter at 96% is taken before an undrilled one
            // at 70%.
            candidates.append({letter, 0, record->recentAccuracy});
        } else if (record->recentAccuracy < kWeakBelow) {
            candidates.append({letter, record->watchRemaining > 0 ? 1 : 2, record->recentAccuracy});
        }
    }
    return firstCandidates(candidates);
}

// Unlike findWeakLetters, this looks at accuracy only: drillSessions and watchRemaining play no
// part.
QSet<QString> LearnTextGenerator::practiceDrillLetters()
{
    std::lock_guard lock(generatorLock_);
    const QString key = state_.trackKey();
    QSet<QString> previous;
    // Reduced to a lower-case first grapheme, the same form the candidates get below, or the
    // lookup in `previous` would miss.
    for (const QString& entry : state_.session().practiceDrillLetters) {
        if (!entry.isEmpty())
            previous.insert(text::graphemes(entry).first().toLower());
    }

    QMap<QString, LetterMastery> statistics;
    const auto& tracks = state_.progress().languageProgress;
    if (const auto track = tracks.constFind(key); track != tracks.cend())
        statistics = track->practiceLetterStats;
    // A pending record replaces the saved one for the same key; the two are not added together.
    const auto& overrides = state_.practiceEMAOverrides();
    if (const auto pending = overrides.constFind(key); pending != overrides.cend()) {
        for (auto it = pending->cbegin(); it != pending->cend(); ++it)
            statistics.insert(it.key(), *it);
    }

    QList<Candidate> candidates;
    for (auto it = statistics.cbegin(); it != statistics.cend(); ++it) {
        // The check for an empty key must precede first(), which needs a non-empty list.
        if (it->total < kMinimumAttempts || it.key().isEmpty())
            continue;
        const QString first = text::graphemes(it.key()).first();
        if (!text::isLetter(first))
            continue;
        const QString letter = first.toLower();
        // At 95% a letter stays if it was drilled last time but is not picked up anew.
        const double threshold = previous.contains(letter) ? kDrilledUntil : kWeakBelow;
        if (it->recentAccuracy >= threshold)
            continue;
        // Keys differing only in case are one letter: it keeps the lower accuracy.
        const auto met = std::find_if(candidates.begin(), candidates.end(),
                                      [&](const Candidate& candidate) { return candidate.letter == letter; });
        if (met != candidates.end())
            met->accuracy = std::min(met->accuracy, it->recentAccuracy);
        else
            candidates.append({letter, 0, it->recentAccuracy});
    }
    return firstCandidates(candidates);
}

// Looks in the pending overrides, then the saved track, and falls back to a new entry. The record
// is returned by value, so it stays valid after the lock is released.
LetterMastery LearnTextGenerator::practiceMastery(const QString& trackKey, const QString& letter)
{
    std::lock_guard lock(generatorLock_);
    const auto& overrides = state_.practiceEMAOverrides();
    if (const auto pending = overrides.constFind(trackKey); pending != overrides.cend()) {
        if (const auto record = pending->constFind(letter); record != pending->cend())
            return *record;
    }
    const auto& tracks = state_.progress().languageProgress;
    if (const auto track = tracks.constFind(trackKey); track != tracks.cend()) {
        if (const auto record = track->practiceLetterStats.constFind(letter);
            record != track->practiceLetterStats.cend())
            return *record;
    }
    return LetterMastery{};
}

// Without a key, every track with pending records is flushed.
void LearnTextGenerator::flushPracticeEMAOverrides(const std::optional<QString>& trackKey)
{
    std::lock_guard lock(generatorLock_);
    QStringList keys = state_.practiceEMAOverrides().keys();
    // A track with nothing pending is skipped, so no empty track gets stored for it.
    if (trackKey)
        keys = keys.contains(*trackKey) ? QStringList{*trackKey} : QStringList();
    for (const QString& key : keys) {
        const QMap<QString, LetterMastery> pending = state_.takePracticeEMAOverrides(key);
        // A key without a saved track yields a default one, which the flush then stores. Practice
        // records not among the pending ones are kept.
        LanguageLearnProgress track = state_.progress().languageProgress.value(key);
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            track.practiceLetterStats.insert(it.key(), *it);
        state_.setLanguageProgress(key, track);
    }
}

}  // namespace tavlo
