/*
 * Reads a profile's sessions and derives the figures the statistics views show. `load` runs the
 * large row read beside a chain of smaller reads and gathers the results in one bundle, with the
 * rows going straight into `computeStats`. After later changes, `mergeChanges` patches the held
 * rows and reports which ones came and went, and `updateStats` uses that report to carry the
 * earlier figures forward instead of starting over. Both ways share the same split and figure
 * helpers, and the row lists must be newest first throughout. The remaining functions sum
 * character counts and turn the sums into error frequencies and letter accuracies.
 */
#include "stats/models/ProfileLoader.h"

#include "db/DatabaseError.h"
#include "diagnostics/DiagnosticLogger.h"
#include "model/Curriculum.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Numeric.h"
#include "stats/models/StatsReads.h"

#include <QDate>
#include <QSet>
#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

TAVLO_LOGGING_CATEGORY(lcProfileLoader, "com.tavlo.ProfileLoader")

namespace tavlo {
namespace {

constexpr qint64 kHighestLetterGroup = 10;

// Adds `counts` into `sums` key by key. Both are in key order, so one walk
// over the two finds every key (the sums hold a few dozen characters).
template <typename Counts>
void addCounts(CharacterCounts& sums, const Counts& counts)
{
    // The position in `sums` only moves forward, so `counts` must ascend by the same key order.
    // With sums a:1, c:2 and counts b:4, c:1, the walk inserts b before c and then raises c to 3.
    auto at = sums.begin();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        while (at != sums.end() && at.key() < it.key())
            ++at;
        if (at == sums.end() || it.key() < at.key())
            at = sums.insert(at, it.key(), 0);
        at.value() = addSaturated(at.value(), it.value());
    }
}

bool isLearnRow(const ProfileLoader::StatsSession& row)
{
    // The word set id alone decides: any row with another id counts as practice.
    return row.wordSetId == QLatin1String("learn");
}

// The rows (newest first) split into learn and practice, in their order,
// with the learn time; the languages and layouts of each when `index`. The
// rows are shared, not copied: a copy of a row takes a cache miss for each
// of its texts and maps.
void splitRows(ProfileLoader::ComputedStats& stats, const StatsSessionList& rows, bool index)
{
    QList<StatsSessionList::Row> learn;
    QList<StatsSessionList::Row> practice;
    // Either list may end up holding every row, so both reserve the full size.
    learn.reserve(rows.size());
    practice.reserve(rows.size());
    for (const StatsSessionList::Row& row : rows.rows()) {
        if (isLearnRow(*row)) {
            learn.append(row);
            // `updateStats` passes false because it carries the earlier indexes over; adding the
            // rows here as well would count them twice.
            if (index)
                stats.learnIndex.add(*row);
            stats.totalLearnTime += row->duration;
        } else {
            practice.append(row);
            if (index)
                stats.practiceIndex.add(*row);
        }
    }
    stats.learnSessions = StatsSessionList(std::move(learn));
    stats.practiceSessions = StatsSessionList(std::move(practice));
}

// The learn figures of the course's progress.
void addLearnProgressFigures(ProfileLoader::ComputedStats& stats, const std::optional<LearnProgress>& learnProgress)
{
    if (!learnProgress)
        return;
    double starSum = 0;
    qint64 starCount = 0;
    // QMap visits tracks in key order, so the letter speed that a later
    // track replaces is the same at every run.
    for (const LanguageLearnProgress& track : learnProgress->languageProgress) {
        for (double stars : track.bestStars) {
            // Entries of 0 stay out of both the sum and the count, so 3, 0 and 2 average 2.5.
            if (stars > 0) {
                starSum += stars;
                ++starCount;
            }
        }
        for (auto it = track.letterStats.cbegin(); it != track.letterStats.cend(); ++it) {
            const LetterMastery& mastery = it.value();
            // A letter without samples has no accuracy, and skipping it keeps the division below
            // from a zero total.
            if (mastery.total < 1)
                continue;
            const double accuracy = static_cast<double>(mastery.correct) / static_cast<double>(mastery.total) * 100.0;
            // The best accuracy over the tracks wins, so 8 of 10 in one and 9 of 10 in another
            // give 90. A letter at 0 percent is not entered at all.
            if (accuracy > stats.learnAccuracyByLetter.value(it.key(), 0.0))
                stats.learnAccuracyByLetter.insert(it.key(), accuracy);
            if (mastery.avgTimeMs > 0)
                stats.learnSpeedByLetter.insert(it.key(), mastery.avgTimeMs);
        }
    }
    if (starCount > 0)
        stats.avgLearnStars = starSum / static_cast<double>(starCount);
}

// After the split: the progress's figures, the all-time best and the chart
// of every row.
void addFiguresOfRows(ProfileLoader::ComputedStats& stats, const StatsSessionList& rows,
                      const std::optional<LearnProgress>& learnProgress, const Calendar& calendar)
{
    addLearnProgressFigures(stats, learnProgress);
    // Without rows, the best speed and the chart keep their empty values, even when the learn
    // progress holds a best speed.
    if (rows.isEmpty())
        return;
    // Reads the practice rows out of `stats`, so `splitRows` must have filled them before.
    stats.allBestWpm = ProfileLoader::allTimeBestWpm(stats.practiceSessions, learnProgress);
    QList<ChartEntry> entries;
    entries.reserve(rows.size());
    // The rows are newest first and the chart builder wants the oldest first, hence the backward
    // walk.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        entries.append({it->date, static_cast<double>(it->wpm), it->accuracy});
    stats.allChartData = ProfileChartData::build(entries, entries.size(), calendar);
}

}  // namespace

ProfileLoader::Bundle ProfileLoader::load(const SessionStore& store, const std::optional<LearnProgress>& learnProgress,
                                          qint64 pageSize, const Context& context)
{
    DiagnosticLogger& logger = context.logger ? *context.logger : DiagnosticLogger::shared();
    const Clock& clock = context.clock ? *context.clock : Clock::system();
    const Calendar calendar = context.calendar ? context.calendar() : Calendar::current();
    // Read once, from the copy any thread may read.
    const QString profileId = store.transactionProfileId();
    Bundle bundle;

    qCDebug(lcProfileLoader, "ProfileLoader.load start: profileId=%s", qUtf8Printable(privatePayload(profileId)));
    // The row list (read in chunks on the pool's readers, then its figures)
    // runs beside the smaller reads, which take one reader one after the
    // other. Each read raises its own flag.
    bool failed[6] = {false, false, false, false, false, false};
    // Asked before the jobs: the calendar is used by one thread at a time,
    // and the rows' job uses it.
    const QDate today = calendar.dayOf(clock.nowDate());
    // Filled by the activity job and copied into the bundle once the jobs are done.
    SessionStore::Streaks streaks;
    QList<std::function<void()>> jobs;
    jobs.append(
        statsReads::diagnosticCountsJob(store, logger, QStringLiteral("ProfileLoader.load"), profileId, failed[0]));
    // Inside the job, `failed` names this one element and not the array. Jobs that run at the same
    // time therefore never write to the same flag.
    jobs.append([&, &failed = failed[1]] {
        bundle.allStats = statsReads::orFallback(StatsSessionList{}, failed,
                                                 [&] { return StatsSessionList(store.fetchStatsSessions()); });
        // Belongs to the same job as the read because it needs the rows, and so it overlaps with
        // the smaller reads instead of following them.
        bundle.computed = computeStats(bundle.allStats, learnProgress, calendar);
    });
    jobs.append([&, &failed = failed[2]] {
        bundle.summaryRows = statsReads::readOr(store, SessionStore::SharedSummaryRows{}, failed,
                                                [&](Connection& c) { return store.fetchSummaryRows(c); });
        // The fallback for this read is a null pointer; the summary then keeps its default values.
        if (bundle.summaryRows)
            bundle.summary = bundle.summaryRows->stats();
    });
    jobs.append([&, &failed = failed[3]] {
        bundle.activity = statsReads::readOr(store, SessionStore::DailyCounts{}, failed,
                                             [&](Connection& c) { return store.fetchDailyCounts(c, std::nullopt); });
        // A zone lookup a day: beside the longer reads, not after them.
        streaks = SessionStore::computeStreaks(bundle.activity, today);
    });
    jobs.append([&, &failed = failed[4]] {
        bundle.languages = statsReads::readOr(store, QStringList{}, failed,
                                              [&](Connection& c) { return store.distinctLanguages(c, std::nullopt); });
    });
    jobs.append([&, &failed = failed[5]] {
        bundle.initialSessions = statsReads::readOr(store, QList<SessionSummary>{}, failed, [&](Connection& c) {
            return store.fetchFilteredSessions(c, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, false, SortColumn::date, pageSize, 0);
        });
    });
    // Index 1 is the row job, so a job appended ahead of it would shift this number. Taking it out
    // leaves the smaller reads in `jobs`, which the second function runs in turn.
    std::function<void()> rows = jobs.takeAt(1);
    statsReads::sideBySide({rows,
                            [&jobs] {
                                for (const std::function<void()>& read : jobs)
                                    read();
                            }},
                           bundle.readFailed);
    // Folded into the value `sideBySide` may already have set, so a failure noted there is not
    // lost.
    for (bool jobFailed : failed)
        bundle.readFailed = bundle.readFailed || jobFailed;
    // Both halves must have finished by now: the jobs write to this function's locals by
    // reference, and the lines from here on read them without any lock.
    bundle.currentStreak = streaks.current;
    bundle.longestStreak = streaks.longest;

    qCDebug(lcProfileLoader,
            "ProfileLoader.load done: profileId=%s, allStats=%ld, summary.totalSessions=%ld, languages=%ld, "
            "initialSessions=%ld",
            qUtf8Printable(privatePayload(profileId)), static_cast<long>(bundle.allStats.size()),
            static_cast<long>(bundle.summary.totalSessions), static_cast<long>(bundle.languages.size()),
            static_cast<long>(bundle.initialSessions.size()));
    logger.log(QStringLiteral("[STATS] ProfileLoader.load done: profileId=%1 allStats=%2 totalSessions=%3 "
                              "learnSessions=%4 languages=%5 initialSessions=%6")
                   .arg(profileId, QString::number(bundle.allStats.size()),
                        QString::number(bundle.summary.totalSessions), QString::number(bundle.summary.learnSessions),
                        QString::number(bundle.languages.size()), QString::number(bundle.initialSessions.size())));
    // A summary read that failed also ends up here with 0 sessions, so the message alone does not
    // prove an empty history.
    if (bundle.summary.totalSessions == 0) {
        logger.log(QStringLiteral("[STATS] ⚠️ totalSessions=0 — Stats will show empty state. Check profileId "
                                  "mismatch or wpm=0 filter."));
    }
    return bundle;
}

ProfileLoader::ComputedStats ProfileLoader::computeStats(const StatsSessionList& rows,
                                                         const std::optional<LearnProgress>& learnProgress,
                                                         const Calendar& calendar)
{
    // The split has to come first, since the figures are computed from the lists it stores.
    ComputedStats stats = ComputedStats::empty();
    splitRows(stats, rows, true);
    addFiguresOfRows(stats, rows, learnProgress, calendar);
    return stats;
}

// Expects `before` to have been computed from the rows held earlier, and `rows` and `changes` to
// come from the same merge. If `changes` does not match the difference between the two lists, the
// indexes drift away from the rows.
ProfileLoader::ComputedStats ProfileLoader::updateStats(const ComputedStats& before, const Calendar& beforeCalendar,
                                                        const StatsSessionList& rows, const RowChanges& changes,
                                                        const std::optional<LearnProgress>& learnProgress,
                                                        const Calendar& calendar)
{
    // The chart's days and weeks are the calendar's: another one (a new
    // zone, another first weekday) computes it again.
    if (!(beforeCalendar == calendar))
        return computeStats(rows, learnProgress, calendar);
    ComputedStats stats = ComputedStats::empty();
    // With the same rows, the lists, indexes, learn time and chart can be taken over. The learn
    // progress may still have changed, so its figures and the best speed are computed again. They
    // start from empty stats because the letter accuracies keep a maximum, and an old higher value
    // would otherwise never go down.
    if (changes.isEmpty()) {
        stats.practiceSessions = before.practiceSessions;
        stats.learnSessions = before.learnSessions;
        stats.practiceIndex = before.practiceIndex;
        stats.learnIndex = before.learnIndex;
        stats.totalLearnTime = before.totalLearnTime;
        stats.allChartData = before.allChartData;
        addLearnProgressFigures(stats, learnProgress);
        if (!rows.isEmpty())
            stats.allBestWpm = allTimeBestWpm(stats.practiceSessions, learnProgress);
        return stats;
    }
    splitRows(stats, rows, false);
    stats.practiceIndex = before.practiceIndex;
    stats.learnIndex = before.learnIndex;
    // An edited session appears in `removed` with its old values and in `added` with its new ones.
    // The old version leaves the index before the new one enters.
    for (const StatsSession& row : changes.removed)
        (isLearnRow(row) ? stats.learnIndex : stats.practiceIndex).remove(row);
    for (const StatsSession& row : changes.added)
        (isLearnRow(row) ? stats.learnIndex : stats.practiceIndex).add(row);
    // The chart and the best speed are rebuilt from all rows, as a removed row may have been the
    // best or may have changed the chart's mode.
    addFiguresOfRows(stats, rows, learnProgress, calendar);
    return stats;
}

// Merges the changed sessions into the held list without reading the whole history again. The
// result stays newest first and within the store's row limit, and `changes` tells how it differs
// from `held`. Both the held and the fetched rows must arrive newest first, because they are
// merged in a single pass.
ProfileLoader::MergedRows ProfileLoader::mergeChanges(const SessionStore& store, const StatsSessionList& held,
                                                      const SessionStore::StatsChanges& changes)
{
    QSet<QUuid> touched(changes.saved.cbegin(), changes.saved.cend());
    touched.unite(QSet<QUuid>(changes.deleted.cbegin(), changes.deleted.cend()));
    if (touched.isEmpty())
        return {held, {}};
    // The set drops repeated ids, so a session saved several times is asked for once.
    const QSet<QUuid> savedSet(changes.saved.cbegin(), changes.saved.cend());
    const StatsSessionList fresh =
        savedSet.isEmpty()
            ? StatsSessionList{}
            : StatsSessionList(store.fetchStatsSessions(QList<QUuid>(savedSet.cbegin(), savedSet.cend())));

    // The merged list's rows (held, fresh or read below), each marked
    // whether it is held; the rows are shared.
    MergedRows merged;
    StatsSessionList& removed = merged.changes.removed;
    QList<StatsSessionList::Row> plan;
    std::vector<bool> wasHeld;
    plan.reserve(held.size() + fresh.size());
    wasHeld.reserve(static_cast<size_t>(plan.capacity()));
    const auto append = [&](const StatsSessionList::Row& row, bool fromHeld) {
        plan.append(row);
        wasHeld.push_back(fromHeld);
    };
    // Only a held row counts as removed. A fresh row that falls off again was never in the earlier
    // list, so it appears in neither change list.
    const auto dropLast = [&] {
        if (wasHeld.back())
            removed.append(plan.constLast());
        plan.removeLast();
        wasHeld.pop_back();
    };
    auto next = fresh.rows().cbegin();
    const auto freshEnd = fresh.rows().cend();
    for (const StatsSessionList::Row& row : held.rows()) {
        // Saved and deleted sessions both leave the held list here. A saved one comes back through
        // `fresh` with its current values, at the place its current date calls for.
        if (touched.contains(row->id)) {
            removed.append(row);
            continue;
        }
        // The comparison is strict, so a fresh row goes behind the held rows of the same date.
        // With held rows at 10:00 and 9:00, a fresh one at 9:30 lands between them.
        while (next != freshEnd && (*next)->date > row->date)
            append(*next++, false);
        append(row, true);
    }
    while (next != freshEnd)
        append(*next++, false);

    const auto size = [&plan] { return static_cast<qint64>(plan.size()); };
    const qint64 limit = store.statsRowLimit();
    // A list as long as the limit may have been cut, so the store can hold older rows that are not
    // in it. A shorter list has nothing below it to continue with.
    const bool heldWasCut = !held.isEmpty() && held.size() >= limit;
    // Below the oldest held date of a cut list lie rows the window never
    // read: a saved row there is placed by the read below, if at all.
    const QDateTime oldest = heldWasCut ? held.last().date : QDateTime();
    while (heldWasCut && !plan.isEmpty() && plan.constLast()->date < oldest)
        dropLast();
    if (size() > limit) {
        // With a limit of 1000 and a full list, two new sessions make 1002 rows, and the two
        // oldest are dropped again.
        while (size() > limit)
            dropLast();
    } else if (heldWasCut && size() < limit) {
        // The list continues from the oldest held date, past the rows it
        // has.
        QSet<QUuid> present;
        // The read below starts at the oldest held date itself and can return rows that are
        // already in the plan. They can only sit at its end, so the walk stops at the first other
        // date.
        for (auto it = plan.crbegin(); it != plan.crend() && (*it)->date == oldest; ++it)
            present.insert((*it)->id);
        // Asks for as many extra rows as may be repeats. With a limit of 1000, 998 rows in the
        // plan and 3 of them at the oldest date, 5 rows are read so that 2 new ones remain after
        // skipping 3.
        const qint64 need = limit - size();
        const StatsSessionList older(store.fetchStatsSessionsUpTo(oldest, need + present.size()));
        for (const StatsSessionList::Row& row : older.rows()) {
            if (size() >= limit)
                break;
            if (!present.contains(row->id))
                append(row, false);
        }
    }
    // Collected only now because the trimming above may have dropped fresh rows again. It must
    // also run before the plan is moved into the result.
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (!wasHeld[static_cast<size_t>(i)])
            merged.changes.added.append(plan.at(i));
    }
    merged.rows = StatsSessionList(std::move(plan));
    return merged;
}

qint64 ProfileLoader::allTimeBestWpm(const StatsSessionList& practiceRows,
                                     const std::optional<LearnProgress>& learnProgress)
{
    qint64 practiceBest = 0;
    for (const StatsSession& row : practiceRows)
        practiceBest = std::max(practiceBest, row.wpm);

    qint64 learnBest = 0;
    if (learnProgress) {
        const auto& tracks = learnProgress->languageProgress;
        // One phase for every track: the furthest track's group, and for a
        // negative one the curriculum's "idx_" name.
        qint64 group = 0;
        if (!tracks.isEmpty()) {
            // Starts from the first track and not from 0, so that a negative group survives when
            // all tracks have one.
            qint64 highest = tracks.first().highestUnlockedGroup;
            for (const LanguageLearnProgress& track : tracks)
                highest = std::max(highest, track.highestUnlockedGroup);
            group = std::min(highest, kHighestLetterGroup);
        }
        const QString phase = Curriculum::phaseId(group);
        // Tracks at groups 3 and 12 are both looked up under the phase of group 10, the cap. A
        // track without a best speed for that phase counts as 0.
        for (const LanguageLearnProgress& track : tracks)
            learnBest = std::max(learnBest, track.bestWpm.value(phase, 0));
    }
    return std::max(practiceBest, learnBest);
}

QMap<QString, double> ProfileLoader::errorFrequency(const StatsSessionList& rows)
{
    CharacterCounts sums;
    for (const StatsSession& row : rows)
        addCounts(sums, row.errorsByCharacter);
    return errorFrequencyFromSums(sums);
}

// Scales the counts to the most frequent error, which gets 1.0: counts of 4 and 1 become 1.0 and
// 0.25.
QMap<QString, double> ProfileLoader::errorFrequencyFromSums(const CharacterCounts& sums)
{
    if (sums.isEmpty())
        return {};
    const qint64 largest = *std::max_element(sums.cbegin(), sums.cend());
    // Without a positive count there is nothing to scale by, and a largest value of 0 would be a
    // zero divisor.
    if (largest < 1)
        return {};
    QMap<QString, double> frequency;
    // The sums are walked in key order, so each new entry belongs at the end and the hint spares a
    // search.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        frequency.insert(frequency.cend(), it.key(), static_cast<double>(it.value()) / static_cast<double>(largest));
    return frequency;
}

ProfileLoader::CharacterSums ProfileLoader::characterSums(const StatsSessionList& rows)
{
    CharacterSums sums;
    for (const StatsSession& row : rows)
        sums.add(row.correctByCharacter, row.errorsByCharacter);
    return sums;
}

void ProfileLoader::CharacterSums::add(const CharacterCounts& moreCorrect, const CharacterCounts& moreErrors)
{
    // Adds to what is already there, so one object can collect sessions one by one and then take
    // in the sums of other groups.
    addCounts(correct, moreCorrect);
    addCounts(errors, moreErrors);
}

void ProfileLoader::CharacterSums::add(const FlatCharacterCounts& moreCorrect, const FlatCharacterCounts& moreErrors)
{
    addCounts(correct, moreCorrect);
    addCounts(errors, moreErrors);
}

std::pair<QMap<QString, double>, QMap<QString, qint64>> ProfileLoader::letterStats(const StatsSessionList& rows)
{
    return letterStatsFromSums(characterSums(rows));
}

// Returns, per character, the share typed correctly as a fraction from 0 to 1 and the number of
// samples behind it. With 9 correct and 1 error, the maps hold 0.9 and 10.
std::pair<QMap<QString, double>, QMap<QString, qint64>> ProfileLoader::letterStatsFromSums(const CharacterSums& sums)
{
    const CharacterCounts& correct = sums.correct;
    const CharacterCounts& errors = sums.errors;
    // Every character of either map; one walk over both, in key order.
    std::pair<QMap<QString, double>, QMap<QString, qint64>> result;
    const auto add = [&result](const QString& key, qint64 c, qint64 e) {
        const qint64 total = addSaturated(c, e);
        // A character whose counts add up to 0 is left out of both maps, which also rules out a
        // zero divisor.
        if (total <= 0)
            return;
        result.first.insert(result.first.cend(), key, static_cast<double>(c) / static_cast<double>(total));
        result.second.insert(result.second.cend(), key, total);
    };
    auto c = correct.cbegin();
    auto e = errors.cbegin();
    while (c != correct.cend() || e != errors.cend()) {
        // The end checks come before the key comparisons because an end iterator has no key to
        // read. The smaller key goes first with 0 for the missing count, and equal keys advance
        // both sides; this keeps the output ascending, as the end hints in `add` expect.
        if (e == errors.cend() || (c != correct.cend() && c.key() < e.key())) {
            add(c.key(), c.value(), 0);
            ++c;
        } else if (c == correct.cend() || e.key() < c.key()) {
            add(e.key(), 0, e.value());
            ++e;
        } else {
            add(c.key(), c.value(), e.value());
            ++c;
            ++e;
        }
    }
    return result;
}

}  // namespace tavlo
