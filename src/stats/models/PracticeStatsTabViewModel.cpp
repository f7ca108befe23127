/*
 * Turns the list of practice sessions and the language and layout filters into the figures of the
 * practice tab and publishes them as properties. The static `computeFigures` works from its
 * arguments alone, so `recomputePracticeStats` can run it in place and `requestPracticeRecompute`
 * on a worker; both publish through `applyFigures` and end with `figuresArrived`. The two share
 * one job slot, so older results cannot overwrite newer ones. Setting sessions or filters does not
 * compute anything: the caller settles the filters first, then asks for figures. The history is
 * paged separately, through callbacks that read the same filters.
 */
#include "stats/models/PracticeStatsTabViewModel.h"

#include "platform/Numeric.h"
#include "platform/Observable.h"

#include <QSet>
#include <algorithm>

namespace tavlo {
namespace {

// Every start, cancel and running check of the figures job uses this one name; a second name would
// let two computations land in either order.
const QString kPracticeFiguresSlot = QStringLiteral("figures");

// An empty list gives no value, which as a filter means no restriction. `first()` must not be
// called on an empty list.
std::optional<QString> firstOf(const QStringList& list)
{
    // The optional is spelled out because `std::nullopt` and a `QString` have no common type for
    // the conditional.
    return list.isEmpty() ? std::nullopt : std::optional<QString>(list.first());
}

}  // namespace

PracticeStatsTabViewModel::PracticeStatsTabViewModel(QObject* parent)
    : PracticeStatsTabViewModel(Dependencies{}, parent)
{
}

// `runner_` is a reference, so a runner passed in must outlive this object. It is also declared
// before `paging_` and `jobs_`, which are built from it. The callbacks given to `paging_` capture
// `this` and read the members when called, so a later store or filter is picked up without
// rebuilding the paging.
PracticeStatsTabViewModel::PracticeStatsTabViewModel(Dependencies d, QObject* parent)
    : QObject(parent),
      runner_(d.runner ? *d.runner : JobRunner::shared()),
      calendar_(d.calendar ? std::move(d.calendar) : std::function<Calendar()>(&Calendar::current)),
      practiceHistory_(new PracticeHistoryStore(this)),
      paging_(runner_,
              HistoryPaging::List{
                  HistoryPaging::Generation::raisedAtApply,
                  [this] { return sessionStore_.data(); },
                  [this] { return static_cast<PagedHistoryStore*>(practiceHistory_.data()); },
                  [this] {
                      HistoryPageQuery q;
                      q.mode = SessionModeFilter::practice;
                      q.language = practiceLanguageFilter_;
                      q.layout = practiceLayoutFilter_;
                      q.content = practiceHistory_->wordSetFilter();
                      q.sortColumn = practiceHistory_->sortColumn();
                      q.ascending = practiceHistory_->sortAscending();
                      return q;
                  },
                  [this] {
                      // The word-set menu follows the language, never the layout.
                      const auto language = practiceLanguageFilter_;
                      // The read holds its own copy of the language, so running it on a worker
                      // touches no member of this object. It is the only read in the list, hence
                      // `value(0)` below, which gives an empty list if there is no result.
                      return QList<HistoryPaging::ValueListRead>{[language](const SessionStore& s, Connection& c) {
                          return s.distinctContentIds(c, SessionModeFilter::practice, language);
                      }};
                  },
                  [this](const QList<QStringList>& lists) { practiceHistory_->setAvailableWordSets(lists.value(0)); },
              }),
      jobs_(runner_)
{
    // The aggregate is not stored, so its signal is forwarded from the signals of its inputs. A
    // new field in it needs its signal here. Consistency and the last-ten mean are left out
    // because the aggregate has no such fields. One apply that changes both the best and the
    // average speed fires it twice.
    for (auto input : {&PracticeStatsTabViewModel::totalPracticeSessionsChanged,
                       &PracticeStatsTabViewModel::totalPracticeTimeChanged, &PracticeStatsTabViewModel::bestWpmChanged,
                       &PracticeStatsTabViewModel::avgWpmChanged, &PracticeStatsTabViewModel::avgAccuracyChanged,
                       &PracticeStatsTabViewModel::practiceAccuracyByLetterChanged,
                       &PracticeStatsTabViewModel::practiceSampleCountsByLetterChanged,
                       &PracticeStatsTabViewModel::allPracticeTopTypoKeysChanged}) {
        connect(this, input, this, &PracticeStatsTabViewModel::allPracticeAggregateChanged);
    }
    // Chained to the loop above: a change of `bestWpm` reaches this signal through
    // `allPracticeAggregateChanged`, since the selected aggregate falls back to all practice.
    for (auto input :
         {&PracticeStatsTabViewModel::allPracticeAggregateChanged, &PracticeStatsTabViewModel::selectedWordSetIdChanged,
          &PracticeStatsTabViewModel::wordSetAggregatesChanged}) {
        connect(this, input, this, &PracticeStatsTabViewModel::selectedWordSetAggregateChanged);
    }
}

PracticeStatsTabViewModel::~PracticeStatsTabViewModel() = default;

void PracticeStatsTabViewModel::setPracticeSessions(const StatsSessionList& sessions)
{
    // Counts languages and layouts on the calling thread; the other overload spares a long list
    // that cost.
    setPracticeSessions(sessions, LanguageLayoutIndex::of(sessions));
}

// The index must have been counted from these same sessions, because `removePracticeSession` later
// subtracts single rows from it. The offered languages, the filters and the figures stay as they
// were until `refreshPracticeLanguages` and a recomputation follow.
void PracticeStatsTabViewModel::setPracticeSessions(const StatsSessionList& sessions, LanguageLayoutIndex index)
{
    practiceSessions_ = sessions;
    languageIndex_ = std::move(index);
    // Figures under way were asked for the rows before.
    jobs_.cancel(kPracticeFiguresSlot);
    // Lowered before the signal, so a listener that asks `figuresPending()` already gets true.
    figuresOfRowsShown_ = false;
    Q_EMIT practiceSessionsChanged();
}

// The id is not checked against `availableWordSetIds_`, and no figures are recomputed.
void PracticeStatsTabViewModel::setSelectedWordSetId(const std::optional<QString>& wordSetId)
{
    setIfChanged(this, selectedWordSetId_, wordSetId, &PracticeStatsTabViewModel::selectedWordSetIdChanged);
}

void PracticeStatsTabViewModel::setPracticeLanguageFilter(const std::optional<QString>& language)
{
    setIfChanged(this, practiceLanguageFilter_, language, &PracticeStatsTabViewModel::practiceLanguageFilterChanged);
    // Can also clear the layout filter, so one call may emit both filter signals.
    refreshPracticeLayouts();
}

void PracticeStatsTabViewModel::setPracticeLayoutFilter(const std::optional<QString>& layoutId)
{
    setIfChanged(this, practiceLayoutFilter_, layoutId, &PracticeStatsTabViewModel::practiceLayoutFilterChanged);
}

// The store replaced is not deleted, and the new one is not given a new parent: ownership stays
// where it was. The new store is not filled here; that takes `reloadPracticeHistory`.
void PracticeStatsTabViewModel::setPracticeHistory(PracticeHistoryStore* store)
{
    if (!store || store == practiceHistory_)
        return;
    // Pages asked for the store before never land in this one.
    paging_.cancel();
    practiceHistory_ = store;
    Q_EMIT practiceHistoryChanged();
}

void PracticeStatsTabViewModel::setAvailableWordSetIds(const QStringList& ids)
{
    setIfChanged(this, availableWordSetIds_, ids, &PracticeStatsTabViewModel::availableWordSetIdsChanged);
}

void PracticeStatsTabViewModel::refreshPracticeLayouts()
{
    // Without a language the layout filter stays as it is.
    if (!practiceLanguageFilter_) {
        setIfChanged(this, practiceAvailableLayouts_, QStringList(),
                     &PracticeStatsTabViewModel::practiceAvailableLayoutsChanged);
        return;
    }
    setIfChanged(this, practiceAvailableLayouts_, languageIndex_.layouts(*practiceLanguageFilter_),
                 &PracticeStatsTabViewModel::practiceAvailableLayoutsChanged);
    // Tests against the list assigned just above. With layouts "qwertz" and "neo" offered, a
    // filter of "qwerty" is cleared while "neo" stays. The setter does not call back into this
    // method, so there is no recursion.
    if (practiceLayoutFilter_ && !practiceAvailableLayouts_.contains(*practiceLayoutFilter_))
        setPracticeLayoutFilter(std::nullopt);
}

// The language is settled before the layout, because the layouts offered depend on it. With "en"
// and "de" offered and "fr" preferred, a filter already at "de" stays, and an unset one becomes
// "en".
void PracticeStatsTabViewModel::refreshPracticeLanguages(const std::optional<QString>& preferredLanguage,
                                                         const std::optional<QString>& preferredLayout)
{
    setIfChanged(this, practiceAvailableLanguages_, languageIndex_.languages(),
                 &PracticeStatsTabViewModel::practiceAvailableLanguagesChanged);
    // A set filter is kept even when none of its sessions is left.
    if (preferredLanguage && practiceAvailableLanguages_.contains(*preferredLanguage))
        setPracticeLanguageFilter(preferredLanguage);
    else if (!practiceLanguageFilter_ && !practiceAvailableLanguages_.isEmpty())
        setPracticeLanguageFilter(practiceAvailableLanguages_.first());
    // Needed when neither branch above ran: the language is unchanged, but the rows behind its
    // layouts may be new. It also clears a layout that no longer fits, which lets the last branch
    // below pick the first one offered.
    refreshPracticeLayouts();
    if (preferredLayout && practiceAvailableLayouts_.contains(*preferredLayout))
        setPracticeLayoutFilter(preferredLayout);
    else if (!practiceLayoutFilter_)
        setPracticeLayoutFilter(firstOf(practiceAvailableLayouts_));
}

void PracticeStatsTabViewModel::selectPracticeLanguage(const std::optional<QString>& language)
{
    setPracticeLanguageFilter(language);
    setPracticeLayoutFilter(std::nullopt);
    refreshPracticeLayouts();
    // A former layout is not kept even if the new language has it too. Without a language no
    // layouts are offered, so the filter ends up unset.
    setPracticeLayoutFilter(firstOf(practiceAvailableLayouts_));
    if (practiceHistory_)
        practiceHistory_->setWordSetFilter(std::nullopt);
    setSelectedWordSetId(std::nullopt);
    // These two come last: the job copies the filters at the moment it is requested, so a filter
    // set afterwards would not count.
    requestPracticeRecompute();
    reloadPracticeHistory();
}

// An unset filter lets any session pass, and both must hold. `filteredSessions` makes the same
// test on its own copies of the filters, so a change to one belongs in the other.
bool PracticeStatsTabViewModel::matchesPracticeFilters(const SessionStore::StatsSession& session) const
{
    return (!practiceLanguageFilter_ || *practiceLanguageFilter_ == session.language)
           && (!practiceLayoutFilter_ || *practiceLayoutFilter_ == session.layoutId);
}

// Narrows the list only. The totals, chart and other figures keep their old values until a
// recomputation, which replaces this list as well.
void PracticeStatsTabViewModel::applyPracticeFilters()
{
    filteredPracticeSessions_ = filteredSessions(practiceSessions_, practiceLanguageFilter_, practiceLayoutFilter_);
    Q_EMIT filteredPracticeSessionsChanged();
}

// Static, with the filters passed in, so that `computeFigures` can use it off the GUI thread.
StatsSessionList PracticeStatsTabViewModel::filteredSessions(const StatsSessionList& sessions,
                                                             const std::optional<QString>& language,
                                                             const std::optional<QString>& layout)
{
    // Unfiltered, the list is the one given, shared rather than copied.
    if (!language && !layout)
        return sessions;
    const auto keeps = [&](const SessionStore::StatsSession& s) {
        return (!language || *language == s.language) && (!layout || *layout == s.layoutId);
    };
    return sessions.filtered(keeps);
}

// Expects the sessions newest first; the last-ten mean, the ties between personal bests and the
// chart order rest on that. It must stay free of member access because it also runs on a worker.
// When nothing passes the filters, totals and means are 0 and the chart has no entries.
PracticeStatsTabViewModel::Figures PracticeStatsTabViewModel::computeFigures(const StatsSessionList& sessions,
                                                                             const std::optional<QString>& language,
                                                                             const std::optional<QString>& layout,
                                                                             const Calendar& calendar)
{
    Figures r;
    r.filtered = filteredSessions(sessions, language, layout);
    const StatsSessionList& f = r.filtered;
    const qint64 n = f.size();
    // The guard keeps an empty selection at 0 instead of NaN, which would count as a change at
    // every apply.
    const auto mean = [](double sum, qint64 count) { return count > 0 ? sum / static_cast<double>(count) : 0.0; };

    qint64 wpmSum = 0;
    qint64 recentWpmSum = 0;
    double accuracySum = 0;
    double consistencySum = 0;
    // With 25 sessions, indices 0 to 9 are summed and divided by 10; with 4, all four are divided
    // by 4, so the result equals `avgWpm`.
    const qint64 recent = std::min<qint64>(n, 10);
    for (qint64 i = 0; i < n; ++i) {
        const SessionStore::StatsSession& s = f.at(i);
        r.bestWpm = std::max(r.bestWpm, s.wpm);
        wpmSum = addSaturated(wpmSum, s.wpm);
        if (i < recent)
            recentWpmSum = addSaturated(recentWpmSum, s.wpm);
        r.totalTime += s.duration;
        accuracySum += s.accuracy;
        consistencySum += s.consistency;
    }
    r.totalSessions = n;
    r.avgWpm = mean(static_cast<double>(wpmSum), n);
    r.avgAccuracy = mean(accuracySum, n);
    r.avgConsistency = mean(consistencySum, n);
    r.avgWpmLast10 = mean(static_cast<double>(recentWpmSum), recent);

    // Newest first: a later session replaces the kept one only when faster.
    for (const SessionStore::StatsSession& s : f) {
        // A target such as 45 seconds is not in the table and earns no personal best, though it
        // still counts in the sums above.
        if (std::find(std::begin(kTimedDurations), std::end(kTimedDurations), s.targetDuration)
            == std::end(kTimedDurations))
            continue;
        // Looked up afresh for each session, as an insert may invalidate the iterator. For
        // 60-second runs of 80, 85 and 85 from newest to oldest, 80 is kept first, the newer 85
        // replaces it, and the older 85 does not, being no faster.
        const auto kept = r.personalBests.constFind(s.targetDuration);
        if (kept == r.personalBests.cend() || s.wpm > kept->wpm)
            r.personalBests.insert(s.targetDuration, s);
    }

    r.chartEntries.reserve(f.size());
    // Walked backwards to turn newest first into the oldest-first order of the chart.
    for (auto it = f.crbegin(); it != f.crend(); ++it)
        r.chartEntries.append({it->date, static_cast<double>(it->wpm), it->accuracy});
    if (!r.chartEntries.isEmpty())
        r.chartData = ProfileChartData::build(r.chartEntries, r.chartEntries.size(), calendar);

    // Built from the filtered sessions, so the per-key figures and the word sets obey the same
    // filters as the totals.
    const WordSetBreakdown breakdown = breakDownByWordSet(f);
    r.errorFrequency = ProfileLoader::errorFrequencyFromSums(breakdown.all.errors);
    std::tie(r.accuracyByLetter, r.sampleCountsByLetter) = ProfileLoader::letterStatsFromSums(breakdown.all);
    r.wordSets = wordSetFiguresOf(breakdown);
    return r;
}

// The members change one after another, each with its signal, so a slot on `bestWpmChanged` still
// reads the previous `avgWpm`. Code that needs figures that agree with each other should wait for
// `figuresArrived`, which the callers emit after this returns.
void PracticeStatsTabViewModel::applyFigures(Figures r)
{
    filteredPracticeSessions_ = std::move(r.filtered);
    Q_EMIT filteredPracticeSessionsChanged();
    setIfChanged(this, totalPracticeSessions_, r.totalSessions,
                 &PracticeStatsTabViewModel::totalPracticeSessionsChanged);
    setIfChanged(this, totalPracticeTime_, r.totalTime, &PracticeStatsTabViewModel::totalPracticeTimeChanged);
    setIfChanged(this, bestWpm_, r.bestWpm, &PracticeStatsTabViewModel::bestWpmChanged);
    setIfChanged(this, avgWpm_, r.avgWpm, &PracticeStatsTabViewModel::avgWpmChanged);
    setIfChanged(this, avgAccuracy_, r.avgAccuracy, &PracticeStatsTabViewModel::avgAccuracyChanged);
    setIfChanged(this, avgConsistency_, r.avgConsistency, &PracticeStatsTabViewModel::avgConsistencyChanged);
    setIfChanged(this, avgWpmLast10_, r.avgWpmLast10, &PracticeStatsTabViewModel::avgWpmLast10Changed);
    personalBests_ = std::move(r.personalBests);
    Q_EMIT personalBestsChanged();
    practiceChartData_ = std::move(r.chartData);
    Q_EMIT practiceChartDataChanged();
    practiceChartEntries_ = std::move(r.chartEntries);
    Q_EMIT practiceChartEntriesChanged();
    setIfChanged(this, practiceErrorFrequency_, std::move(r.errorFrequency),
                 &PracticeStatsTabViewModel::practiceErrorFrequencyChanged);
    setIfChanged(this, practiceAccuracyByLetter_, std::move(r.accuracyByLetter),
                 &PracticeStatsTabViewModel::practiceAccuracyByLetterChanged);
    setIfChanged(this, practiceSampleCountsByLetter_, std::move(r.sampleCountsByLetter),
                 &PracticeStatsTabViewModel::practiceSampleCountsByLetterChanged);
    applyWordSetFigures(std::move(r.wordSets));
}

void PracticeStatsTabViewModel::recomputePracticeStats()
{
    // A recomputation in flight was asked for older inputs.
    jobs_.cancel(kPracticeFiguresSlot);
    applyFigures(computeFigures(practiceSessions_, practiceLanguageFilter_, practiceLayoutFilter_, calendar_()));
    // Raised before the signal, so that listeners find the flag already up to date.
    figuresOfRowsShown_ = true;
    Q_EMIT figuresArrived();
}

void PracticeStatsTabViewModel::requestPracticeRecompute()
{
    // The captures are evaluated here, on the calling thread: sessions, filters and calendar are
    // fixed at the request, and the worker never reads the members. Only the second callback
    // touches `this`.
    jobs_.start(
        kPracticeFiguresSlot, {},
        [sessions = practiceSessions_, language = practiceLanguageFilter_, layout = practiceLayoutFilter_,
         calendar = calendar_()] { return computeFigures(sessions, language, layout, calendar); },
        [this](Figures figures) {
            applyFigures(std::move(figures));
            figuresOfRowsShown_ = true;
            Q_EMIT figuresArrived();
        });
}

// Two cases need two tests. New rows lower the flag even before a computation is requested; a
// filter change or a removed row leaves the flag up, and only the running job tells. A filter set
// without a request does not show as pending.
bool PracticeStatsTabViewModel::figuresPending() const
{
    return !figuresOfRowsShown_ || jobs_.isRunning(kPracticeFiguresSlot);
}

void PracticeStatsTabViewModel::reloadPracticeHistory()
{
    paging_.requestFirstPage();
}

void PracticeStatsTabViewModel::loadNextPracticeHistoryPage()
{
    paging_.requestNextPage();
}

// Works on the lists in memory only. An id that is not found still emits the signal and requests
// new figures. The filtered list keeps the row until those figures apply, and the offered
// languages and layouts are not refreshed, even if this was the last session of one.
void PracticeStatsTabViewModel::removePracticeSession(const QUuid& id)
{
    practiceSessions_.removeIf([this, &id](const SessionStore::StatsSession& s) {
        if (s.id != id)
            return false;
        // Done inside the predicate, while the session can still be read, to keep the index in
        // step with the list.
        languageIndex_.remove(s);
        return true;
    });
    Q_EMIT practiceSessionsChanged();
    // The history lists the row too; leaving it there would let it be
    // deleted a second time.
    if (practiceHistory_)
        practiceHistory_->removeSession(id);
    // The figures over tens of thousands of rows come from a worker; the
    // request supersedes any older one, so none brings the row back.
    requestPracticeRecompute();
}

}  // namespace tavlo
