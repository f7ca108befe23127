// The practice tab's figures per word set and its most mistyped keys.
#include "stats/models/PracticeStatsTabViewModel.h"

#include "model/WordSet.h"
#include "platform/Localized.h"
#include "platform/Numeric.h"
#include "stats/SessionFormatters.h"

#include <QHash>
#include <algorithm>

namespace tavlo {

// The first two steps work from their arguments alone; only the last one writes members and emits
// signals.
void PracticeStatsTabViewModel::recomputeWordSetAggregates()
{
    applyWordSetFigures(wordSetFiguresOf(breakDownByWordSet(filteredPracticeSessions_)));
}

PracticeStatsTabViewModel::WordSetBreakdown
PracticeStatsTabViewModel::breakDownByWordSet(const StatsSessionList& sessions)
{
    WordSetBreakdown breakdown;
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        const SessionStore::StatsSession& s = *it;
        // Each group keeps the sessions' order (newest first), sharing them.
        WordSetGroup& group = breakdown.groups[s.wordSetId];
        group.sessions.append(it.row());
        group.sums.add(s.correctByCharacter, s.errorsByCharacter);
    }
    // Adding the finished group sums gives the totals of all practice without walking every
    // session's character maps a second time.
    for (const WordSetGroup& group : std::as_const(breakdown.groups))
        breakdown.all.add(group.sums);
    return breakdown;
}

PracticeStatsTabViewModel::WordSetFigures PracticeStatsTabViewModel::wordSetFiguresOf(const WordSetBreakdown& breakdown)
{
    WordSetFigures r;
    r.allTopTypoKeys = topTypoKeysFromSums(breakdown.all, kTopTypoKeyLimit);
    for (auto it = breakdown.groups.cbegin(); it != breakdown.groups.cend(); ++it) {
        const StatsSessionList& group = it.value().sessions;
        PracticeWordSetAggregate a;
        a.wordSetId = it.key();
        a.sortOrder = WordSet::sortOrderForId(it.key());
        // A group comes into being only when a session is appended to it, so this count is at
        // least 1 and can serve as the divisor of both averages below.
        a.sessions = group.size();
        qint64 wpmSum = 0;
        double accuracySum = 0;
        for (const SessionStore::StatsSession& s : group) {
            a.bestWpm = std::max(a.bestWpm, s.wpm);
            wpmSum = addSaturated(wpmSum, s.wpm);
            accuracySum += s.accuracy;
            a.totalTime += s.duration;
        }
        a.avgWpm = static_cast<double>(wpmSum) / static_cast<double>(a.sessions);
        a.avgAccuracy = accuracySum / static_cast<double>(a.sessions);
        // The letter accuracies are fractions, while a typo key's accuracy is a percentage: 9
        // correct and 1 error give 0.9 here and 90.0 in `topTypoKeys`.
        std::tie(a.accuracyByLetter, a.sampleCountsByLetter) = ProfileLoader::letterStatsFromSums(it.value().sums);
        a.topTypoKeys = topTypoKeysFromSums(it.value().sums, kTopTypoKeyLimit);
        r.aggregates.insert(a.wordSetId, std::move(a));
    }

    // The pointers refer into `r.aggregates`, so nothing may be inserted there until the ids have
    // been read from them.
    QList<const PracticeWordSetAggregate*> order;
    for (const PracticeWordSetAggregate& a : std::as_const(r.aggregates))
        order.append(&a);
    // Equal sort keys (two languages' lists of one size) fall back to the id,
    // so an unchanged list never reorders.
    std::sort(order.begin(), order.end(), [](const PracticeWordSetAggregate* x, const PracticeWordSetAggregate* y) {
        return std::tie(x->sortOrder, x->wordSetId) < std::tie(y->sortOrder, y->wordSetId);
    });
    for (const PracticeWordSetAggregate* a : std::as_const(order))
        r.ids.append(a->wordSetId);
    return r;
}

void PracticeStatsTabViewModel::applyWordSetFigures(WordSetFigures figures)
{
    allPracticeTopTypoKeys_ = std::move(figures.allTopTypoKeys);
    Q_EMIT allPracticeTopTypoKeysChanged();

    // Names here: a custom text's comes from the library, a GUI-thread object.
    for (PracticeWordSetAggregate& a : figures.aggregates)
        a.displayName = wordSetShortLabel(a.wordSetId);
    // The aggregates are stored before the ids are handed on, so code that reacts to the new ids
    // can already look them up.
    wordSetAggregates_ = std::move(figures.aggregates);
    Q_EMIT wordSetAggregatesChanged();
    setAvailableWordSetIds(figures.ids);

    // A filter can leave the selected word set without sessions. The selection is then cleared,
    // which brings back the figures of all practice.
    if (selectedWordSetId_ && !wordSetAggregates_.contains(*selectedWordSetId_))
        setSelectedWordSetId(std::nullopt);
}

TopTypoKeyList PracticeStatsTabViewModel::topTypoKeys(const StatsSessionList& sessions, qsizetype limit)
{
    return topTypoKeysFromSums(ProfileLoader::characterSums(sessions), limit);
}

// Turns summed counts into the worst keys first: lowest accuracy, then most typos. A key typed
// correctly 18 times with 2 typos has 20 as `typed` and an accuracy of 90.0.
TopTypoKeyList PracticeStatsTabViewModel::topTypoKeysFromSums(const ProfileLoader::CharacterSums& sums, qsizetype limit)
{
    const CharacterCounts& correct = sums.correct;
    // A key without typos is no typo key, so the error sums list every one.
    TopTypoKeyList keys;
    for (auto it = sums.errors.cbegin(); it != sums.errors.cend(); ++it) {
        const qint64 typos = it.value();
        if (typos <= 0)
            continue;
        PracticeWordSetAggregate::TopTypoKey key;
        key.key = it.key();
        key.typos = typos;
        key.typed = addSaturated(correct.value(it.key(), 0), typos);
        // With at least one typo, the divisor can only fail to be positive if the correct count is
        // negative.
        key.accuracy = key.typed > 0
                           ? static_cast<double>(correct.value(it.key(), 0)) / static_cast<double>(key.typed) * 100.0
                           : 0.0;
        keys.append(std::move(key));
    }
    // Ties of accuracy and typos by key, so an unchanged list never reorders.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        if (a.accuracy != b.accuracy)
            return a.accuracy < b.accuracy;
        if (a.typos != b.typos)
            return a.typos > b.typos;
        return a.key < b.key;
    });
    // A negative limit is treated as 0 and keeps no key.
    if (keys.size() > limit)
        keys.resize(std::max<qsizetype>(limit, 0));
    return keys;
}

// Packs the overall figures already held in members into the shape of a word set's aggregate.
// Nothing is computed here, so the result is only as current as those members.
PracticeWordSetAggregate PracticeStatsTabViewModel::allPracticeAggregate() const
{
    PracticeWordSetAggregate a;
    a.wordSetId = QString();
    a.displayName = localized(QStringLiteral("session.practice.allWordSets"), QStringLiteral("All Practice"));
    a.sortOrder = -1;
    a.sessions = totalPracticeSessions_;
    a.bestWpm = bestWpm_;
    a.avgWpm = avgWpm_;
    a.avgAccuracy = avgAccuracy_;
    a.totalTime = totalPracticeTime_;
    a.accuracyByLetter = practiceAccuracyByLetter_;
    a.sampleCountsByLetter = practiceSampleCountsByLetter_;
    a.topTypoKeys = allPracticeTopTypoKeys_;
    return a;
}

PracticeWordSetAggregate PracticeStatsTabViewModel::selectedWordSetAggregate() const
{
    if (selectedWordSetId_) {
        // The id can be missing while `applyWordSetFigures` is under way: it announces the new
        // aggregates before it clears a selection they no longer contain. A reader at that moment
        // gets the figures of all practice.
        const auto it = wordSetAggregates_.constFind(*selectedWordSetId_);
        if (it != wordSetAggregates_.cend())
            return *it;
    }
    return allPracticeAggregate();
}

}  // namespace tavlo
