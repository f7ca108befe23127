/*
 * Turns a profile's learn sessions into the figures, stage bests and chart entries of one language
 * and layout track. The rows come in through setLearnSessions, refreshLearnLanguages then settles
 * the two filters, and computeFigures derives a Figures value that applyFigures writes to the
 * members and announces. That computation runs either on the spot or on a worker from copied
 * inputs, with one job slot shared by both ways so that an outdated result is dropped. The paged
 * history goes its own way through paging_, which reads the same filters but is asked for pages
 * separately.
 */
#include "stats/models/LearnProgressTabViewModel.h"

#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "platform/Numeric.h"
#include "platform/Observable.h"

#include <QSet>
#include <algorithm>

namespace tavlo {

namespace {
// Requests, immediate recomputations and new session lists all use this one slot; under separate
// names an older result could overwrite a newer one.
const QString kLearnFiguresSlot = QStringLiteral("figures");
}

LearnProgressTabViewModel::LearnProgressTabViewModel(QObject* parent)
    : LearnProgressTabViewModel(Dependencies{}, parent)
{
}

// An absent runner or calendar falls back to the shared one. The runner is held by reference, so a
// runner passed in must outlive this object. It is declared before paging_ and jobs_, which are
// built from it.
LearnProgressTabViewModel::LearnProgressTabViewModel(Dependencies d, QObject* parent)
    : QObject(parent),
      runner_(d.runner ? *d.runner : JobRunner::shared()),
      calendar_(d.calendar ? std::move(d.calendar) : std::function<Calendar()>(&Calendar::current)),
      learnHistory_(new LearnHistoryStore(this)),
      paging_(runner_,
              HistoryPaging::List{
                  HistoryPaging::Generation::raisedAtApply,
                  [this] { return sessionStore_.data(); },
                  [this] { return static_cast<PagedHistoryStore*>(learnHistory_.data()); },
                  [this] {
                      // The filters, stage and sort order are read when this runs, so a later
                      // change reaches the next query and not one already built.
                      HistoryPageQuery q;
                      q.mode = SessionModeFilter::learn;
                      q.language = learnLanguageFilter_;
                      q.layout = learnLayoutFilter_;
                      q.content = learnHistory_->stageFilter();
                      q.sortColumn = learnHistory_->sortColumn();
                      q.ascending = learnHistory_->sortAscending();
                      return q;
                  },
                  [this] {
                      // The stage menu follows the language, never the layout.
                      const auto language = learnLanguageFilter_;
                      // The language is captured by value because the read runs on a worker and
                      // must not touch members of this object.
                      return QList<HistoryPaging::ValueListRead>{[language](const SessionStore& s, Connection& c) {
                          return s.distinctContentIds(c, SessionModeFilter::learn, language);
                      }};
                  },
                  [this](const QList<QStringList>& lists) { learnHistory_->setAvailableStages(lists.value(0)); },
              }),
      jobs_(runner_)
{
    // selectedLanguageProgress is computed at every read and has no setter to notify for it, so
    // each of its three inputs passes its signal on. A further input needs its signal added here,
    // or bindings go stale.
    for (auto input :
         {&LearnProgressTabViewModel::learnProgressChanged, &LearnProgressTabViewModel::learnLanguageFilterChanged,
          &LearnProgressTabViewModel::learnLayoutFilterChanged})
        connect(this, input, this, &LearnProgressTabViewModel::selectedLanguageProgressChanged);
    connect(this, &LearnProgressTabViewModel::filteredLearnSessionsChanged, this,
            &LearnProgressTabViewModel::finalTestStatusChanged);
}

LearnProgressTabViewModel::~LearnProgressTabViewModel() = default;

// The filtered star average also draws on the progress but is not recomputed here; it follows with
// the next applyLearnFilters or requestLearnFilters.
void LearnProgressTabViewModel::setLearnProgress(const OptionalLearnProgress& progress)
{
    learnProgress_ = progress;
    Q_EMIT learnProgressChanged();
    invalidateStageHeatCaches();
}

void LearnProgressTabViewModel::setLayoutDefinition(const OptionalLayoutDefinition& definition)
{
    layoutDefinition_ = definition;
    Q_EMIT layoutDefinitionChanged();
}

void LearnProgressTabViewModel::setLayoutProvider(KeyboardLayoutProvider* provider)
{
    layoutProvider_ = provider;
    Q_EMIT layoutProviderChanged();
    invalidateStageHeatCaches();
}

void LearnProgressTabViewModel::setPhysicalLayout(PhysicalLayout layout)
{
    setIfChanged(this, physicalLayout_, layout, &LearnProgressTabViewModel::physicalLayoutChanged);
    invalidateStageHeatCaches();
}

void LearnProgressTabViewModel::setLearnSessions(const StatsSessionList& sessions)
{
    setLearnSessions(sessions, LanguageLayoutIndex::of(sessions));
}

// The index must have been counted from these same sessions, since the offered languages and
// layouts come from it alone. Filters and filtered figures still belong to the previous rows
// afterwards, until refreshLearnLanguages is called.
void LearnProgressTabViewModel::setLearnSessions(const StatsSessionList& sessions, LanguageLayoutIndex index)
{
    learnSessions_ = sessions;
    languageIndex_ = std::move(index);
    // Figures under way were asked for the rows before.
    jobs_.cancel(kLearnFiguresSlot);
    Q_EMIT learnSessionsChanged();
}

void LearnProgressTabViewModel::setTotalLearnSessions(qint64 count)
{
    setIfChanged(this, totalLearnSessions_, count, &LearnProgressTabViewModel::totalLearnSessionsChanged);
}

void LearnProgressTabViewModel::setAvgLearnStars(double stars)
{
    setIfChanged(this, avgLearnStars_, stars, &LearnProgressTabViewModel::avgLearnStarsChanged);
}

void LearnProgressTabViewModel::setTotalLearnTime(double seconds)
{
    setIfChanged(this, totalLearnTime_, seconds, &LearnProgressTabViewModel::totalLearnTimeChanged);
}

void LearnProgressTabViewModel::setLearnAccuracyByLetter(const LetterFigures& accuracy)
{
    setIfChanged(this, learnAccuracyByLetter_, accuracy, &LearnProgressTabViewModel::learnAccuracyByLetterChanged);
}

void LearnProgressTabViewModel::setLearnSpeedByLetter(const LetterFigures& speed)
{
    setIfChanged(this, learnSpeedByLetter_, speed, &LearnProgressTabViewModel::learnSpeedByLetterChanged);
}

void LearnProgressTabViewModel::setAvailableLanguages(const QStringList& languages)
{
    setIfChanged(this, learnAvailableLanguages_, languages, &LearnProgressTabViewModel::learnAvailableLanguagesChanged);
}

void LearnProgressTabViewModel::setAvailableLayouts(const QStringList& layouts)
{
    setIfChanged(this, learnAvailableLayouts_, layouts, &LearnProgressTabViewModel::learnAvailableLayoutsChanged);
}

// Only stores and notifies. The offered layouts and the figures follow when refreshLearnLayouts is
// called after it.
void LearnProgressTabViewModel::setLearnLanguageFilter(const std::optional<QString>& language)
{
    setIfChanged(this, learnLanguageFilter_, language, &LearnProgressTabViewModel::learnLanguageFilterChanged);
}

void LearnProgressTabViewModel::setLearnLayoutFilter(const std::optional<QString>& layoutId)
{
    setIfChanged(this, learnLayoutFilter_, layoutId, &LearnProgressTabViewModel::learnLayoutFilterChanged);
}

void LearnProgressTabViewModel::setLearnHistory(LearnHistoryStore* store)
{
    // Leaving early for the same store also keeps its pending page requests alive, which the
    // cancel below would drop.
    if (!store || store == learnHistory_)
        return;
    // Pages asked for the store before never land in this one.
    paging_.cancel();
    learnHistory_ = store;
    Q_EMIT learnHistoryChanged();
}

// The language has to be settled before the layouts, which are looked up by it. With "en" and "de"
// offered, a current filter "de" and a preferred "fr", the filter stays "de"; if "de" were no
// longer offered either, it would become "en".
void LearnProgressTabViewModel::refreshLearnLanguages(const std::optional<QString>& preferredLanguage,
                                                      const std::optional<QString>& preferredLayout,
                                                      FiguresTiming timing)
{
    setAvailableLanguages(languageIndex_.languages());
    const QStringList& languages = learnAvailableLanguages_;
    if (preferredLanguage && languages.contains(*preferredLanguage)) {
        setLearnLanguageFilter(preferredLanguage);
    } else if (!(learnLanguageFilter_ && languages.contains(*learnLanguageFilter_))) {
        // A filter still offered stays unassigned.
        setLearnLanguageFilter(languages.isEmpty() ? std::nullopt : std::optional<QString>(languages.first()));
    }
    refreshLearnLayouts(preferredLayout, timing);
}

void LearnProgressTabViewModel::refreshLearnLayouts(const std::optional<QString>& preferredLayout, FiguresTiming timing)
{
    // Both ways out end here even when neither filter moved, because the sessions beneath them may
    // have changed.
    const auto applyFilters = [this, timing] {
        if (timing == FiguresTiming::onWorker)
            requestLearnFilters();
        else
            applyLearnFilters();
    };
    // Without a language there are no layouts to look up. Both filters are then empty, and an
    // empty filter lets every session pass.
    if (!learnLanguageFilter_) {
        setAvailableLayouts({});
        setLearnLayoutFilter(std::nullopt);
        applyFilters();
        return;
    }
    const QString language = *learnLanguageFilter_;
    setAvailableLayouts(languageIndex_.layouts(language));
    const QStringList& layouts = learnAvailableLayouts_;
    if (preferredLayout && layouts.contains(*preferredLayout)) {
        setLearnLayoutFilter(preferredLayout);
    } else if (!(learnLayoutFilter_ && layouts.contains(*learnLayoutFilter_))) {
        setLearnLayoutFilter(layouts.isEmpty() ? std::nullopt : std::optional<QString>(layouts.first()));
    }
    applyFilters();
}

// The same test as the one in computeFigures, which is static and takes its filters as arguments;
// the two must be changed together.
bool LearnProgressTabViewModel::matchesLearnFilters(const SessionStore::StatsSession& session) const
{
    return (!learnLanguageFilter_ || *learnLanguageFilter_ == session.language)
           && (!learnLayoutFilter_ || *learnLayoutFilter_ == session.layoutId);
}

void LearnProgressTabViewModel::applyLearnFilters()
{
    // A worker result still under way would otherwise land after these figures and replace them
    // with older ones.
    jobs_.cancel(kLearnFiguresSlot);
    applyFigures(computeFigures(learnSessions_, learnLanguageFilter_, learnLayoutFilter_, selectedLanguageProgress(),
                                calendar_()));
}

void LearnProgressTabViewModel::requestLearnFilters()
{
    // Sessions, filters, progress and calendar are all copied here on the GUI thread, so the
    // worker touches no member. Changes made after this point do not reach the job; they need a
    // new request.
    jobs_.start(
        kLearnFiguresSlot, {},
        [sessions = learnSessions_, language = learnLanguageFilter_, layout = learnLayoutFilter_,
         progress = selectedLanguageProgress(),
         calendar = calendar_()] { return computeFigures(sessions, language, layout, progress, calendar); },
        [this](Figures figures) { applyFigures(std::move(figures)); });
}

LearnProgressTabViewModel::Figures LearnProgressTabViewModel::computeFigures(const StatsSessionList& all,
                                                                             const std::optional<QString>& language,
                                                                             const std::optional<QString>& layout,
                                                                             const OptionalLanguageProgress& progress,
                                                                             const Calendar& calendar)
{
    Figures r;
    r.filtered = all.filtered([&](const SessionStore::StatsSession& s) {
        return (!language || *language == s.language) && (!layout || *layout == s.layoutId);
    });
    const StatsSessionList& sessions = r.filtered;
    const qint64 count = sessions.size();
    r.totalSessions = count;

    qint64 wpmSum = 0;
    double accuracySum = 0;
    double storedStarSum = 0;
    qint64 storedStarCount = 0;
    for (const SessionStore::StatsSession& s : sessions) {
        r.bestWpm = std::max(r.bestWpm, s.wpm);
        // Goes through addSaturated because overflow in a plain signed addition would be undefined
        // behaviour.
        wpmSum = addSaturated(wpmSum, s.wpm);
        r.totalTime += s.duration;
        accuracySum += s.accuracy;
        // A session without a stage counts in the totals and averages above, but in no stage's
        // bests and not in the star average.
        if (!s.learnGroupIndex)
            continue;
        const qint64 stage = *s.learnGroupIndex;
        // The first session of a stage creates its entry with zeros, so a stage is in the map
        // exactly when a filtered session belongs to it.
        LearnStageStats& best = r.stages[stage];
        // Sessions of 40 wpm at 95 %, 40 at 97 % and 38 at 100 % give bestWpm 40 with
        // bestWpmAccuracy 97, while bestAccuracy becomes 100 from the slowest one.
        if (s.wpm > best.bestWpm || (s.wpm == best.bestWpm && s.accuracy > best.bestWpmAccuracy)) {
            best.bestWpm = s.wpm;
            best.bestWpmAccuracy = s.accuracy;
        }
        best.bestAccuracy = std::max(best.bestAccuracy, s.accuracy);
        // Stars are rated for each session and then compared; rating the best speed together with
        // the best accuracy could credit a result no single session reached.
        best.bestStars = std::max(best.bestStars, LearnEngine::stars(s.wpm, s.accuracy));
        // An empty value means no session seen yet, which keeps it apart from a true best of 0
        // typos.
        if (!best.bestTypos || s.incorrectChars < *best.bestTypos)
            best.bestTypos = s.incorrectChars;
        // Once per session: a stage counts its stored stars as often as it
        // has filtered sessions.
        if (progress) {
            const double stored = progress->bestStars.value(Curriculum::phaseId(stage), 0.0);
            // Stages without stored stars are left out of sum and count, so they do not pull the
            // average down. Three sessions in a stage with 4 stars and one in a stage with 2 give
            // (12 + 2) / 4 = 3.5.
            if (stored > 0) {
                storedStarSum += stored;
                ++storedStarCount;
            }
        }
    }
    const double n = static_cast<double>(count);
    r.avgWpm = count > 0 ? static_cast<double>(wpmSum) / n : 0.0;
    r.avgAccuracy = count > 0 ? accuracySum / n : 0.0;
    r.avgStars = storedStarCount > 0 ? storedStarSum / static_cast<double>(storedStarCount) : 0.0;

    r.chartEntries.reserve(sessions.size());
    // Walked backwards because the sessions are newest first and the chart entries oldest first.
    for (auto it = sessions.crbegin(); it != sessions.crend(); ++it)
        r.chartEntries.append({it->date, static_cast<double>(it->wpm), it->accuracy});
    if (!r.chartEntries.isEmpty())
        r.chartData = ProfileChartData::build(r.chartEntries, r.chartEntries.size(), calendar);
    return r;
}

// The members change one after another, each followed by its signal. A slot on
// filteredLearnSessionsChanged therefore sees the new rows, and through them the new
// finalTestStatus, but still the old totals and averages.
void LearnProgressTabViewModel::applyFigures(Figures r)
{
    filteredLearnSessions_ = std::move(r.filtered);
    Q_EMIT filteredLearnSessionsChanged();
    invalidateStageHeatCaches();
    setIfChanged(this, filteredTotalLearnSessions_, r.totalSessions,
                 &LearnProgressTabViewModel::filteredTotalLearnSessionsChanged);
    setIfChanged(this, filteredTotalLearnTime_, r.totalTime, &LearnProgressTabViewModel::filteredTotalLearnTimeChanged);
    setIfChanged(this, filteredLearnBestWpm_, r.bestWpm, &LearnProgressTabViewModel::filteredLearnBestWpmChanged);
    setIfChanged(this, filteredLearnAvgWpm_, r.avgWpm, &LearnProgressTabViewModel::filteredLearnAvgWpmChanged);
    setIfChanged(this, filteredLearnAvgAccuracy_, r.avgAccuracy,
                 &LearnProgressTabViewModel::filteredLearnAvgAccuracyChanged);
    setIfChanged(this, filteredAvgLearnStars_, r.avgStars, &LearnProgressTabViewModel::filteredAvgLearnStarsChanged);
    setIfChanged(this, filteredLearnStageStats_, std::move(r.stages),
                 &LearnProgressTabViewModel::filteredLearnStageStatsChanged);
    filteredLearnChartData_ = std::move(r.chartData);
    Q_EMIT filteredLearnChartDataChanged();
    filteredLearnChartEntries_ = std::move(r.chartEntries);
    Q_EMIT filteredLearnChartEntriesChanged();
}

OptionalLanguageProgress LearnProgressTabViewModel::selectedLanguageProgress() const
{
    if (!learnLanguageFilter_ || !learnProgress_)
        return std::nullopt;
    // The course's layout, not the keyboard's default for the language.
    const QString layout = learnLayoutFilter_.value_or(Curriculum::defaultLayoutId(*learnLanguageFilter_));
    // Progress is keyed by language and layout joined with a bar, so "de" with "qwertz" is looked
    // up as "de|qwertz". Both parts must match exactly.
    const auto it = learnProgress_->languageProgress.constFind(*learnLanguageFilter_ + QLatin1Char('|') + layout);
    if (it == learnProgress_->languageProgress.cend())
        return std::nullopt;
    return *it;
}

LearnProgressTabViewModel::FinalTestStatus LearnProgressTabViewModel::finalTestStatus() const
{
    FinalTestStatus status;
    for (const SessionStore::StatsSession& s : filteredLearnSessions_) {
        // An empty stage compares unequal to any number, so sessions without one are skipped here
        // too.
        if (s.learnGroupIndex != Curriculum::finalTestStage)
            continue;
        // One session must meet both limits of a flag. 45 wpm at 96 % sets none, and a second
        // session of 32 wpm at 99 % then sets passed alone, although the speed for honors was
        // reached before.
        status.passed = status.passed || (s.wpm >= 30 && s.accuracy >= 97);
        status.honors = status.honors || (s.wpm >= 40 && s.accuracy >= 98);
        status.perfect = status.perfect || (s.wpm >= 40 && s.accuracy >= 100);
    }
    return status;
}

// With an unknown id the result is empty and the total stays, yet the history is still told, the
// signal is sent and the figures are requested.
std::optional<SessionStore::StatsSession> LearnProgressTabViewModel::removeLearnSession(const QUuid& id)
{
    std::optional<SessionStore::StatsSession> removed;
    // Copied before the removal below, which destroys the row the caller gets back.
    for (const SessionStore::StatsSession& s : std::as_const(learnSessions_)) {
        if (s.id == id) {
            removed = s;
            break;
        }
    }
    if (learnHistory_)
        learnHistory_->removeSession(id);
    // Each row leaves the index together with the list, which keeps the two in step. The offered
    // languages and layouts and the filters stay as they are until the next refreshLearnLanguages.
    learnSessions_.removeIf([this, &id](const SessionStore::StatsSession& s) {
        if (s.id != id)
            return false;
        languageIndex_.remove(s);
        return true;
    });
    Q_EMIT learnSessionsChanged();
    // The figures over the track's rows come from a worker; the request
    // supersedes any older one, so none brings the row back.
    requestLearnFilters();
    // Lowered only for a row that was really here, and never below zero. The other unfiltered
    // figures, avgLearnStars and totalLearnTime, are left to their setters.
    if (removed && totalLearnSessions_ >= 1)
        setTotalLearnSessions(totalLearnSessions_ - 1);
    return removed;
}

// Changing a filter does not reload the history by itself; this has to be called for the list to
// follow.
void LearnProgressTabViewModel::reloadLearnHistory()
{
    paging_.requestFirstPage();
}

void LearnProgressTabViewModel::loadNextLearnHistoryPage()
{
    paging_.requestNextPage();
}

// Hashes the fields that the key's equality compares, so equal keys get equal hashes, as QHash
// requires. A field left out of the equality must stay out of the hash.
size_t qHash(const LearnProgressTabViewModel::StageFocusKeysKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.stage, key.language);
}

size_t qHash(const LearnProgressTabViewModel::StageHeatDataKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.stage, key.language, key.layout);
}

}  // namespace tavlo
