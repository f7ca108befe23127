#include "stats/models/PracticeStatsTabViewModel.h"

#include "platform/Observable.h"

#include <QSet>
#include <algorithm>

namespace tavlo {
namespace {

QStringList sortedDistinct(QSet<QString> values)
{
    QStringList list(values.cbegin(), values.cend());
    std::sort(list.begin(), list.end());
    return list;
}

std::optional<QString> firstOf(const QStringList& list)
{
    return list.isEmpty() ? std::nullopt : std::optional<QString>(list.first());
}

}  // namespace

PracticeStatsTabViewModel::PracticeStatsTabViewModel(QObject* parent)
    : PracticeStatsTabViewModel(Dependencies{}, parent)
{
}

PracticeStatsTabViewModel::PracticeStatsTabViewModel(Dependencies d, QObject* parent)
    : QObject(parent),
      runner_(d.runner ? *d.runner : TaskRunner::shared()),
      calendar_(d.calendar ? std::move(d.calendar) : std::function<Calendar()>(&Calendar::current)),
      practiceHistory_(new PracticeHistoryStore(this)),
      paging_(this, runner_,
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
                      return QList<HistoryPaging::ValueListRead>{[language](const SessionStore& s, Connection& c) {
                          return s.distinctContentIds(c, SessionModeFilter::practice, language);
                      }};
                  },
                  [this](const QList<QStringList>& lists) {
                      practiceHistory_->setAvailableWordSets(lists.value(0));
                  },
              })
{
    for (auto input : {&PracticeStatsTabViewModel::totalPracticeSessionsChanged,
                       &PracticeStatsTabViewModel::totalPracticeTimeChanged, &PracticeStatsTabViewModel::bestWpmChanged,
                       &PracticeStatsTabViewModel::avgWpmChanged, &PracticeStatsTabViewModel::avgAccuracyChanged,
                       &PracticeStatsTabViewModel::practiceAccuracyByLetterChanged,
                       &PracticeStatsTabViewModel::practiceSampleCountsByLetterChanged,
                       &PracticeStatsTabViewModel::allPracticeTopTypoKeysChanged}) {
        connect(this, input, this, &PracticeStatsTabViewModel::allPracticeAggregateChanged);
    }
    for (auto input : {&PracticeStatsTabViewModel::allPracticeAggregateChanged,
                       &PracticeStatsTabViewModel::selectedWordSetIdChanged,
                       &PracticeStatsTabViewModel::wordSetAggregatesChanged}) {
        connect(this, input, this, &PracticeStatsTabViewModel::selectedWordSetAggregateChanged);
    }
}

PracticeStatsTabViewModel::~PracticeStatsTabViewModel() = default;

void PracticeStatsTabViewModel::setPracticeSessions(const StatsSessionList& sessions)
{
    practiceSessions_ = sessions;
    Q_EMIT practiceSessionsChanged();
}

void PracticeStatsTabViewModel::setSelectedWordSetId(const std::optional<QString>& wordSetId)
{
    setIfChanged(this, selectedWordSetId_, wordSetId, &PracticeStatsTabViewModel::selectedWordSetIdChanged);
}

void PracticeStatsTabViewModel::setPracticeLanguageFilter(const std::optional<QString>& language)
{
    setIfChanged(this, practiceLanguageFilter_, language, &PracticeStatsTabViewModel::practiceLanguageFilterChanged);
    refreshPracticeLayouts();
}

void PracticeStatsTabViewModel::setPracticeLayoutFilter(const std::optional<QString>& layoutId)
{
    setIfChanged(this, practiceLayoutFilter_, layoutId, &PracticeStatsTabViewModel::practiceLayoutFilterChanged);
}

void PracticeStatsTabViewModel::setPracticeHistory(PracticeHistoryStore* store)
{
    if (!store || store == practiceHistory_)
        return;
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
    QSet<QString> layouts;
    for (const SessionStore::StatsSession& s : std::as_const(practiceSessions_)) {
        if (s.language == *practiceLanguageFilter_)
            layouts.insert(s.layoutId);
    }
    setIfChanged(this, practiceAvailableLayouts_, sortedDistinct(std::move(layouts)),
                 &PracticeStatsTabViewModel::practiceAvailableLayoutsChanged);
    if (practiceLayoutFilter_ && !practiceAvailableLayouts_.contains(*practiceLayoutFilter_))
        setPracticeLayoutFilter(std::nullopt);
}

void PracticeStatsTabViewModel::refreshPracticeLanguages(const std::optional<QString>& preferredLanguage,
                                                         const std::optional<QString>& preferredLayout)
{
    QSet<QString> languages;
    for (const SessionStore::StatsSession& s : std::as_const(practiceSessions_))
        languages.insert(s.language);
    setIfChanged(this, practiceAvailableLanguages_, sortedDistinct(std::move(languages)),
                 &PracticeStatsTabViewModel::practiceAvailableLanguagesChanged);
    // A set filter is kept even when none of its sessions is left.
    if (preferredLanguage && practiceAvailableLanguages_.contains(*preferredLanguage))
        setPracticeLanguageFilter(preferredLanguage);
    else if (!practiceLanguageFilter_ && !practiceAvailableLanguages_.isEmpty())
        setPracticeLanguageFilter(practiceAvailableLanguages_.first());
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
    setPracticeLayoutFilter(firstOf(practiceAvailableLayouts_));
    if (practiceHistory_)
        practiceHistory_->setWordSetFilter(std::nullopt);
    setSelectedWordSetId(std::nullopt);
    recomputePracticeStats();
    reloadPracticeHistory();
}

bool PracticeStatsTabViewModel::matchesPracticeFilters(const SessionStore::StatsSession& session) const
{
    return (!practiceLanguageFilter_ || *practiceLanguageFilter_ == session.language) &&
           (!practiceLayoutFilter_ || *practiceLayoutFilter_ == session.layoutId);
}

void PracticeStatsTabViewModel::applyPracticeFilters()
{
    StatsSessionList filtered;
    for (const SessionStore::StatsSession& s : std::as_const(practiceSessions_)) {
        if (matchesPracticeFilters(s))
            filtered.append(s);
    }
    filteredPracticeSessions_ = std::move(filtered);
    Q_EMIT filteredPracticeSessionsChanged();
}

void PracticeStatsTabViewModel::recomputePracticeStats()
{
    applyPracticeFilters();
    const StatsSessionList& f = filteredPracticeSessions_;
    const qint64 n = f.size();
    const auto mean = [](double sum, qint64 count) { return count > 0 ? sum / static_cast<double>(count) : 0.0; };

    qint64 best = 0;
    qint64 wpmSum = 0;
    qint64 recentWpmSum = 0;
    double time = 0;
    double accuracySum = 0;
    double consistencySum = 0;
    const qint64 recent = std::min<qint64>(n, 10);
    for (qint64 i = 0; i < n; ++i) {
        const SessionStore::StatsSession& s = f.at(i);
        best = std::max(best, s.wpm);
        wpmSum += s.wpm;
        if (i < recent)
            recentWpmSum += s.wpm;
        time += s.duration;
        accuracySum += s.accuracy;
        consistencySum += s.consistency;
    }
    setIfChanged(this, totalPracticeSessions_, n, &PracticeStatsTabViewModel::totalPracticeSessionsChanged);
    setIfChanged(this, totalPracticeTime_, time, &PracticeStatsTabViewModel::totalPracticeTimeChanged);
    setIfChanged(this, bestWpm_, best, &PracticeStatsTabViewModel::bestWpmChanged);
    setIfChanged(this, avgWpm_, mean(static_cast<double>(wpmSum), n), &PracticeStatsTabViewModel::avgWpmChanged);
    setIfChanged(this, avgAccuracy_, mean(accuracySum, n), &PracticeStatsTabViewModel::avgAccuracyChanged);
    setIfChanged(this, avgConsistency_, mean(consistencySum, n), &PracticeStatsTabViewModel::avgConsistencyChanged);
    setIfChanged(this, avgWpmLast10_, mean(static_cast<double>(recentWpmSum), recent),
                 &PracticeStatsTabViewModel::avgWpmLast10Changed);

    // Newest first: a later session replaces the kept one only when faster.
    PersonalBestMap bests;
    for (const SessionStore::StatsSession& s : f) {
        if (std::find(std::begin(kTimedDurations), std::end(kTimedDurations), s.targetDuration) ==
            std::end(kTimedDurations))
            continue;
        const auto kept = bests.constFind(s.targetDuration);
        if (kept == bests.cend() || s.wpm > kept->wpm)
            bests.insert(s.targetDuration, s);
    }
    personalBests_ = std::move(bests);
    Q_EMIT personalBestsChanged();

    ChartEntryList entries;
    entries.reserve(f.size());
    for (auto it = f.crbegin(); it != f.crend(); ++it)
        entries.append({it->date, static_cast<double>(it->wpm), it->accuracy});
    practiceChartData_ = entries.isEmpty() ? std::nullopt : ProfileChartData::build(entries, entries.size(), calendar_());
    Q_EMIT practiceChartDataChanged();
    practiceChartEntries_ = std::move(entries);
    Q_EMIT practiceChartEntriesChanged();

    const WordSetBreakdown breakdown = breakDownByWordSet(f);
    setIfChanged(this, practiceErrorFrequency_, ProfileLoader::errorFrequencyFromSums(breakdown.all.errors),
                 &PracticeStatsTabViewModel::practiceErrorFrequencyChanged);
    auto [accuracy, counts] = ProfileLoader::letterStatsFromSums(breakdown.all);
    setIfChanged(this, practiceAccuracyByLetter_, std::move(accuracy),
                 &PracticeStatsTabViewModel::practiceAccuracyByLetterChanged);
    setIfChanged(this, practiceSampleCountsByLetter_, std::move(counts),
                 &PracticeStatsTabViewModel::practiceSampleCountsByLetterChanged);
    applyWordSetAggregates(breakdown);
}

void PracticeStatsTabViewModel::reloadPracticeHistory()
{
    paging_.requestFirstPage();
}

void PracticeStatsTabViewModel::loadNextPracticeHistoryPage()
{
    paging_.requestNextPage();
}

void PracticeStatsTabViewModel::removePracticeSession(const QUuid& id)
{
    practiceSessions_.removeIf([&id](const SessionStore::StatsSession& s) { return s.id == id; });
    Q_EMIT practiceSessionsChanged();
    // The history lists the row too; leaving it there would let it be
    // deleted a second time.
    if (practiceHistory_)
        practiceHistory_->removeSession(id);
    recomputePracticeStats();
}

}  // namespace tavlo
