/*
 * Turns picks in the statistics bar into model calls and serves the bar's reads from the app's
 * models. The choose functions work against the abstract StatsToolbarModel and fix the order of
 * writes and reloads, while ProfileStatsToolbarModel forwards the single operations. It holds the
 * statistics and application models in QPointers and tests them before use, so once one is gone a
 * read gives a fallback value and a write does nothing. Their change signals are merged into the
 * one `changed`, which names no value: a listener reads again what it shows.
 */
#include "window/toolbar/StatsToolbarModel.h"

#include "appmodel/AppViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/models/TrendsStore.h"

namespace tavlo {

// ---- choices

void chooseStatsTab(StatsToolbarModel& model, ProfileTab tab)
{
    if (model.hasProfileModel())
        model.setSelectedTab(tab);
}

void chooseLearnLanguage(StatsToolbarModel& model, const QString& code)
{
    model.selectLearnLanguage(code);
}

void chooseLearnLayout(StatsToolbarModel& model, const QString& identifier)
{
    // The apply call takes no argument and can only work from the stored filter, so the layout is
    // written first.
    model.setLearnLayoutFilter(identifier);
    model.applyLearnFilters();
}

void choosePracticeLanguage(StatsToolbarModel& model, const QString& code)
{
    model.selectPracticeLanguage(code);
}

void choosePracticeLayout(StatsToolbarModel& model, const QString& identifier)
{
    model.setPracticeLayoutFilter(identifier);
    // A word set of another layout's figures would stay picked otherwise.
    model.setPracticeHistoryWordSetFilter(std::nullopt);
    model.setSelectedWordSetId(std::nullopt);
    // Both calls run after the layout and the two word-set resets are written. Put earlier, they
    // could still work from the old picks.
    model.recomputePracticeStats();
    model.reloadPracticeHistory();
}

void chooseTrendsPeriod(StatsToolbarModel& model, TrendsPeriod period)
{
    // With month shown, picking month again skips the write but still reloads; picking year does
    // both, the write first so that the reload finds the new period.
    if (model.period() != period)
        model.setPeriod(period);
    model.reloadTrends();
}

void chooseCalendarYear(StatsToolbarModel& model, int year)
{
    // Unlike the period, a repeated year makes no call at all, as there is no reload after the
    // write.
    if (model.calendarYear() != year)
        model.setCalendarYear(year);
}

// ---- over the app's models

ProfileStatsToolbarModel::ProfileStatsToolbarModel(ProfileViewModel* profile, AppViewModel& app, QObject* parent)
    : StatsToolbarModel(parent), profile_(profile), app_(&app)
{
    const auto notify = [this] { Q_EMIT changed(); };
    connect(&app, &AppViewModel::calendarYearChanged, this, notify);
    connect(&app, &AppViewModel::availableCalendarYearsChanged, this, notify);
    // The year signals are connected above this return, so the year button keeps following the app
    // even without a statistics model.
    if (!profile)
        return;
    // Gone, it reads as absent: the Trends tab with no filters. Told later:
    // it may go with the window that holds the bar, which builds nothing then.
    connect(profile, &QObject::destroyed, this, notify, Qt::QueuedConnection);
    connect(profile, &ProfileViewModel::selectedTabChanged, this, notify);
    LearnProgressTabViewModel* learn = &profile->learn();
    connect(learn, &LearnProgressTabViewModel::learnAvailableLanguagesChanged, this, notify);
    connect(learn, &LearnProgressTabViewModel::learnAvailableLayoutsChanged, this, notify);
    connect(learn, &LearnProgressTabViewModel::learnLanguageFilterChanged, this, notify);
    connect(learn, &LearnProgressTabViewModel::learnLayoutFilterChanged, this, notify);
    PracticeStatsTabViewModel* practice = &profile->practice();
    connect(practice, &PracticeStatsTabViewModel::practiceAvailableLanguagesChanged, this, notify);
    connect(practice, &PracticeStatsTabViewModel::practiceAvailableLayoutsChanged, this, notify);
    connect(practice, &PracticeStatsTabViewModel::practiceLanguageFilterChanged, this, notify);
    connect(practice, &PracticeStatsTabViewModel::practiceLayoutFilterChanged, this, notify);
    // The new store is followed before `changed` goes out, so a listener that reads or sets the
    // period in response already has the right store connected.
    connect(&profile->allHistory(), &AllHistoryTabViewModel::trendsChanged, this, [this] {
        followTrends();
        Q_EMIT changed();
    });
    // trendsChanged tells only of later replacements; a store that is already there has to be
    // picked up here.
    followTrends();
}

void ProfileStatsToolbarModel::followTrends()
{
    // Drops the link to the previous store, so an old one that lives on can't emit `changed`, and
    // the same store followed twice doesn't emit it double. On the first call the handle is still
    // empty and the disconnect has no effect.
    disconnect(trendsPeriod_);
    if (TrendsStore* trends = profile_ ? profile_->allHistory().trends() : nullptr)
        trendsPeriod_ = connect(trends, &TrendsStore::periodChanged, this, [this] { Q_EMIT changed(); });
}

ProfileTab ProfileStatsToolbarModel::selectedTab() const
{
    // The fallback is spelled as a ProfileTab so that both arms of the conditional have the same
    // type.
    return profile_ ? profile_->selectedTab() : ProfileTab(ProfileTab::allHistory);
}

bool ProfileStatsToolbarModel::isModeTabSelected() const
{
    return profile_ && profile_->isModeTabSelected();
}

QStringList ProfileStatsToolbarModel::learnAvailableLanguages() const
{
    return profile_ ? profile_->learn().learnAvailableLanguages() : QStringList();
}

QStringList ProfileStatsToolbarModel::learnAvailableLayouts() const
{
    return profile_ ? profile_->learn().learnAvailableLayouts() : QStringList();
}

std::optional<QString> ProfileStatsToolbarModel::learnLanguageFilter() const
{
    // An empty optional means that no language is picked; the bar then shows its default label
    // instead of a name.
    return profile_ ? profile_->learn().learnLanguageFilter() : std::nullopt;
}

std::optional<QString> ProfileStatsToolbarModel::learnLayoutFilter() const
{
    return profile_ ? profile_->learn().learnLayoutFilter() : std::nullopt;
}

QStringList ProfileStatsToolbarModel::practiceAvailableLanguages() const
{
    return profile_ ? profile_->practice().practiceAvailableLanguages() : QStringList();
}

QStringList ProfileStatsToolbarModel::practiceAvailableLayouts() const
{
    return profile_ ? profile_->practice().practiceAvailableLayouts() : QStringList();
}

std::optional<QString> ProfileStatsToolbarModel::practiceLanguageFilter() const
{
    return profile_ ? profile_->practice().practiceLanguageFilter() : std::nullopt;
}

std::optional<QString> ProfileStatsToolbarModel::practiceLayoutFilter() const
{
    return profile_ ? profile_->practice().practiceLayoutFilter() : std::nullopt;
}

TrendsPeriod ProfileStatsToolbarModel::period() const
{
    // Two things can be absent here, the statistics model and the trends store inside it. Either
    // way the period reads as month.
    const TrendsStore* trends = profile_ ? profile_->allHistory().trends() : nullptr;
    return trends ? trends->period() : TrendsPeriod(TrendsPeriod::month);
}

int ProfileStatsToolbarModel::calendarYear() const
{
    return app_ ? app_->calendarYear() : 0;
}

QList<int> ProfileStatsToolbarModel::availableCalendarYears() const
{
    return app_ ? app_->availableCalendarYears() : QList<int>();
}

void ProfileStatsToolbarModel::setSelectedTab(ProfileTab tab)
{
    if (profile_)
        profile_->setSelectedTab(tab);
}

void ProfileStatsToolbarModel::selectLearnLanguage(const QString& code)
{
    // Goes through the statistics model itself, while the layout filter below is set on its Learn
    // part directly.
    if (profile_)
        profile_->selectLearnLanguage(code);
}

void ProfileStatsToolbarModel::setLearnLayoutFilter(const QString& identifier)
{
    if (profile_)
        profile_->learn().setLearnLayoutFilter(identifier);
}

void ProfileStatsToolbarModel::applyLearnFilters()
{
    if (profile_)
        profile_->learn().requestLearnFilters();
}

void ProfileStatsToolbarModel::selectPracticeLanguage(const QString& code)
{
    if (profile_)
        profile_->practice().selectPracticeLanguage(code);
}

void ProfileStatsToolbarModel::setPracticeLayoutFilter(const QString& identifier)
{
    if (profile_)
        profile_->practice().setPracticeLayoutFilter(identifier);
}

void ProfileStatsToolbarModel::setPracticeHistoryWordSetFilter(const std::optional<QString>& wordSetId)
{
    // The history store may be null while the statistics model exists; the filter is then written
    // nowhere and the calls after it in choosePracticeLayout still run.
    if (PracticeHistoryStore* history = profile_ ? profile_->practiceHistory() : nullptr)
        history->setWordSetFilter(wordSetId);
}

void ProfileStatsToolbarModel::setSelectedWordSetId(const std::optional<QString>& wordSetId)
{
    if (profile_)
        profile_->practice().setSelectedWordSetId(wordSetId);
}

void ProfileStatsToolbarModel::recomputePracticeStats()
{
    if (profile_)
        profile_->practice().requestPracticeRecompute();
}

void ProfileStatsToolbarModel::reloadPracticeHistory()
{
    if (profile_)
        profile_->practice().reloadPracticeHistory();
}

void ProfileStatsToolbarModel::setPeriod(TrendsPeriod period)
{
    if (TrendsStore* trends = profile_ ? profile_->allHistory().trends() : nullptr)
        trends->setPeriod(period);
}

void ProfileStatsToolbarModel::reloadTrends()
{
    if (profile_)
        profile_->reloadTrends();
}

void ProfileStatsToolbarModel::setCalendarYear(int year)
{
    if (app_)
        app_->setCalendarYear(year);
}

void ProfileStatsToolbarModel::setShowProfile(bool show)
{
    // Depends on the application model alone, so the statistics can be closed even when there is
    // no statistics model.
    if (app_)
        app_->setShowProfile(show);
}

}  // namespace tavlo
