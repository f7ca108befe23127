#include "stats/models/ProfileViewModel.h"

#include "db/DatabaseError.h"
#include "diagnostics/DiagnosticLogger.h"
#include "platform/Clock.h"
#include "platform/Observable.h"
#include "stats/models/StatsReads.h"

#include <QDate>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace tavlo {

namespace {

AllHistoryTabViewModel::Dependencies allHistoryDependencies(const ProfileViewModel::Dependencies& d)
{
    AllHistoryTabViewModel::Dependencies tab;
    tab.runner = d.runner;
    tab.clock = d.clock;
    tab.calendar = d.calendar;
    return tab;
}

SessionPointList chartSourceOf(const StatsSessionList& rows)
{
    SessionPointList points;
    points.reserve(rows.size());
    for (const SessionStore::StatsSession& s : rows)
        points.append({s.date, s.wpm, s.accuracy, s.duration});
    return points;
}

// The tabs' session lists as they were before new figures replace them.
// Their rows own tens of thousands of small maps; freeing those took most
// of the GUI thread's time in an apply, so the last references are given
// up off it.
std::shared_ptr<QList<StatsSessionList>> replacedRows(const PracticeStatsTabViewModel& practice,
                                                      const LearnProgressTabViewModel& learn)
{
    return std::make_shared<QList<StatsSessionList>>(
        QList<StatsSessionList>{practice.practiceSessions(), practice.filteredPracticeSessions(), learn.learnSessions(),
                                learn.filteredLearnSessions()});
}

// Whether the window's unfiltered first page is not what the list's filters
// ask for.
bool hasListFilter(const SessionFilterStore& f)
{
    return f.modeFilter() || f.languageFilter() || f.layoutFilter() || f.lessonFilter() || f.durationFilter()
           || f.dateFilter();
}

}  // namespace

template <typename T>
void ProfileViewModel::releaseOffGuiThread(T value)
{
    auto last = std::make_shared<T>(std::move(value));
    // Only the release runs; nothing lands.
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("release")), {.priority = TaskPriority::utility}, [last] { *last = T{}; },
        [] {});
}

// What a refresh read, off the GUI thread.
struct ProfileViewModel::RefreshFetch {
    SessionStore::SummaryStats summary;
    SessionStore::SharedSummaryRows summaryRows;
    SessionStore::DailyCounts days;
    SessionStore::Streaks streaks;
    SessionPointList chartSource;
    qsizetype statsRows = 0;
    ProfileLoader::ComputedStats computed;
    StatsSessionList rows;  // every row read, newest first: the next held rows
    QString profile;        // whose rows they are
    QStringList languages;
    QList<SessionSummary> firstPage;
    std::optional<Calendar> calendar;  // the one `computed` was computed in
    bool readFailed = false;
};

ProfileViewModel::ProfileViewModel(QObject* parent) : ProfileViewModel(Dependencies{}, parent) {}

ProfileViewModel::ProfileViewModel(Dependencies d, QObject* parent)
    : QObject(parent),
      runner_(d.runner ? *d.runner : JobRunner::shared()),
      clock_(d.clock ? *d.clock : Clock::system()),
      calendar_(d.calendar ? d.calendar : std::function<Calendar()>(&Calendar::current)),
      logger_(d.logger ? *d.logger : DiagnosticLogger::shared()),
      allHistory_(new AllHistoryTabViewModel(allHistoryDependencies(d), this)),
      practice_(new PracticeStatsTabViewModel(PracticeStatsTabViewModel::Dependencies{d.runner, d.calendar}, this)),
      learn_(new LearnProgressTabViewModel(LearnProgressTabViewModel::Dependencies{d.runner, d.calendar}, this)),
      jobs_(runner_)
{
    connect(allHistory_, &AllHistoryTabViewModel::filterChanged, this, &ProfileViewModel::filterChanged);
    // A refresh writes and reads the list it started on: another list
    // replaces it.
    connect(allHistory_, &AllHistoryTabViewModel::filterChanged, this, [this] { jobs_.cancel(kRefreshSlot); });
    connect(practice_, &PracticeStatsTabViewModel::practiceHistoryChanged, this,
            &ProfileViewModel::practiceHistoryChanged);
    connect(learn_, &LearnProgressTabViewModel::learnHistoryChanged, this, &ProfileViewModel::learnHistoryChanged);
}

ProfileViewModel::~ProfileViewModel() = default;

void ProfileViewModel::setIsLoaded(bool loaded)
{
    setIfChanged(this, isLoaded_, loaded, &ProfileViewModel::isLoadedChanged);
}

void ProfileViewModel::setAllHistoryChartPeriod(ChartScopePeriod period)
{
    setIfChanged(this, allHistoryChartPeriod_, period, &ProfileViewModel::allHistoryChartPeriodChanged);
}

void ProfileViewModel::setLearnChartPeriod(ChartScopePeriod period)
{
    setIfChanged(this, learnChartPeriod_, period, &ProfileViewModel::learnChartPeriodChanged);
}

void ProfileViewModel::setPracticeChartPeriod(ChartScopePeriod period)
{
    setIfChanged(this, practiceChartPeriod_, period, &ProfileViewModel::practiceChartPeriodChanged);
}

void ProfileViewModel::setLearnSelectedStage(const OptionalStage& stage)
{
    setIfChanged(this, learnSelectedStage_, stage, &ProfileViewModel::learnSelectedStageChanged);
}

void ProfileViewModel::setScrollToTopRequest(qint64 request)
{
    setIfChanged(this, scrollToTopRequest_, request, &ProfileViewModel::scrollToTopRequestChanged);
}

void ProfileViewModel::setSelectedTab(ProfileTab tab)
{
    if (!setIfChanged(this, selectedTab_, tab, &ProfileViewModel::selectedTabChanged) || tab != ProfileTab::allHistory)
        return;
    if (SessionFilterStore* f = filter()) {
        f->setModeFilter(std::nullopt);
        f->setLanguageFilter(std::nullopt);
        f->setLayoutFilter(std::nullopt);
        f->setLessonFilter(std::nullopt);
        f->setDurationFilter(std::nullopt);
    }
    allHistory_->reloadHistory();
}

void ProfileViewModel::setLearnProgress(const OptionalLearnProgress& progress)
{
    learnProgressSource_.changed();
    learnProgress_ = progress;
    Q_EMIT learnProgressChanged();
    learn_->setLearnProgress(progress);
}

void ProfileViewModel::setLayoutDefinition(const OptionalLayoutDefinition& definition)
{
    layoutDefinition_ = definition;
    Q_EMIT layoutDefinitionChanged();
    learn_->setLayoutDefinition(definition);
}

void ProfileViewModel::setLayoutProvider(KeyboardLayoutProvider* provider)
{
    layoutProvider_ = provider;
    Q_EMIT layoutProviderChanged();
    learn_->setLayoutProvider(provider);
}

void ProfileViewModel::setPhysicalLayout(PhysicalLayout layout)
{
    setIfChanged(this, physicalLayout_, layout, &ProfileViewModel::physicalLayoutChanged);
    learn_->setPhysicalLayout(layout);
}

void ProfileViewModel::setOnLearnSessionDeleted(LearnSessionDeletedHandler handler)
{
    onLearnSessionDeleted_ = std::move(handler);
    Q_EMIT onLearnSessionDeletedChanged();
}

void ProfileViewModel::setSessionStore(SessionStore* store)
{
    // A refresh of another store's history would land in this one's window.
    if (sessionStore_ != store)
        jobs_.cancel(kRefreshSlot);
    sessionStore_ = store;
    Q_EMIT sessionStoreChanged();
}

void ProfileViewModel::applyStatistics(const SessionStore::SummaryStats& summary,
                                       const ProfileLoader::ComputedStats& computed,
                                       const SessionStore::DailyCounts& days, qint64 currentStreak,
                                       qint64 longestStreak, const SessionPointList& chartSource,
                                       const QString& language, const QString& layoutId)
{
    const auto replaced = replacedRows(*practice_, *learn_);
    AllHistoryTabViewModel& all = *allHistory_;
    // A reload from the store started before these figures would bring
    // back older ones.
    all.noteWindowFiguresApplied();
    all.setTotalSessionCount(summary.totalSessions);
    all.setAllTotalTime(summary.totalTime);
    all.setAllBestWpm(computed.allBestWpm);
    all.setAllAvgWpm(summary.avgWpm);
    all.setAllAvgAccuracy(summary.avgAccuracy);
    all.setActivityData(days);
    all.setCurrentStreak(currentStreak);
    all.setLongestStreak(longestStreak);
    all.setAllChartData(computed.allChartData);
    all.setAllChartSource(chartSource);

    practice_->setPracticeSessions(computed.practiceSessions, computed.practiceIndex);
    practice_->setSessionStore(sessionStore_);
    practice_->refreshPracticeLanguages(language, layoutId);
    // The tabs' figures over the new rows come from workers, each applied in
    // one step under the filters current then.
    practice_->requestPracticeRecompute();
    practice_->reloadPracticeHistory();

    learn_->setLearnSessions(computed.learnSessions, computed.learnIndex);
    learn_->setTotalLearnSessions(summary.learnSessions);
    learn_->setAvgLearnStars(computed.avgLearnStars);
    learn_->setTotalLearnTime(computed.totalLearnTime);
    learn_->setLearnAccuracyByLetter(computed.learnAccuracyByLetter);
    learn_->setLearnSpeedByLetter(computed.learnSpeedByLetter);
    learn_->refreshLearnLanguages(language, layoutId, LearnProgressTabViewModel::FiguresTiming::onWorker);

    releaseOffGuiThread(replaced);
}

void ProfileViewModel::showWindowFirstPage(SessionFilterStore& filter, QList<SessionSummary> rows)
{
    filter.showFirstPage(std::move(rows));
    // The page was read without filters; one kept (a chosen day, the first
    // load's layout, lesson or duration) gets its own page, so that the
    // next page does not append filtered rows to unfiltered ones.
    if (hasListFilter(filter))
        allHistory_->reloadHistory();
}

void ProfileViewModel::showWindowYears()
{
    allHistory_->reloadTrends();
    allHistory_->clearYearAggregateCache();
    allHistory_->precomputeYearAggregates();
    // The year asked for last: one picked while the reads ran is newer than
    // the one they were asked with.
    allHistory_->loadYear(allHistory_->yearAsked());
}

void ProfileViewModel::finishWindowLoad(SessionStore* store, quint64 dirtyGeneration, bool readFailed)
{
    // A session saved while the reads ran, or a read that failed, leaves the
    // figures stale: the next opening refreshes again.
    if (store && !readFailed)
        store->clearStatsDirty(dirtyGeneration);
}

// One load of the window: whose it is, the context its apply uses (a load
// that joins it brings a newer one) and its promise, finished when it lands
// or when a newer load takes its place.
struct ProfileViewModel::LoadInFlight {
    QPointer<SessionStore> store;
    QString profile;
    OptionalLearnProgress learnProgress;
    Read learnProgressRead;  // at the start, or at the last join
    OptionalLayoutDefinition layoutDefinition;
    QString language;
    QString layoutId;
    std::shared_ptr<QPromise<void>> promise;
    QFuture<void> future;
};

bool ProfileViewModel::showsProfile(const SessionStore* store, const QString& profile) const
{
    return store && sessionStore_ == store && store->profileId() == profile;
}

void ProfileViewModel::markLoadedWhenTabsReady(const std::shared_ptr<LoadInFlight>& load)
{
    auto finish = [this, load] {
        // A newer load, or a switch whose load is yet to start, decides
        // `isLoaded` itself.
        if (!jobs_.isRunning(kLoadSlot) && showsProfile(load->store, load->profile))
            setIsLoaded(true);
        load->promise->finish();
    };
    if (!practice_->figuresPending()) {
        finish();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(practice_, &PracticeStatsTabViewModel::figuresArrived, this, [this, connection, finish] {
        if (practice_->figuresPending())
            return;
        disconnect(*connection);
        finish();
    });
}

QFuture<void> ProfileViewModel::load(SessionStore& store, const OptionalLearnProgress& learnProgress,
                                     const KeyboardLayoutDefinition& layoutDefinition, const QString& language,
                                     const QString& layoutId, int calendarYear)
{
    const QString profile = store.profileId();
    if (loadInFlight_ && jobs_.isRunning(kLoadSlot) && loadInFlight_->store == &store
        && loadInFlight_->profile == profile) {
        // Reading the same history twice costs seconds and a second set of
        // rows; the one under way applies the newest context.
        LoadInFlight& running = *loadInFlight_;
        running.learnProgress = learnProgress;
        running.learnProgressRead = learnProgressSource_.read();
        running.layoutDefinition = layoutDefinition;
        running.language = language;
        running.layoutId = layoutId;
        allHistory_->askYear(calendarYear);
        logger_.log(QStringLiteral("[STATS] load: joining the load under way for profileId=%1").arg(profile));
        return running.future;
    }

    setSessionStore(&store);
    allHistory_->setSessionStore(&store);
    learn_->setSessionStore(&store);
    QPointer<SessionFilterStore> filter = this->filter();
    JobSpec spec;
    // The load writes the list when it lands: no next page is read
    // meanwhile.
    if (filter) {
        filter->setSortColumn(SortColumn::date);
        filter->setSortAscending(false);
        spec.writes = {filter->listSource()};
        spec.writesInDone = true;
    }

    // The load before, of another profile or store, is overtaken.
    if (const std::shared_ptr<LoadInFlight> before = std::exchange(loadInFlight_, nullptr))
        before->promise->finish();
    auto load = std::make_shared<LoadInFlight>();
    load->store = &store;
    load->profile = profile;
    load->learnProgress = learnProgress;
    load->learnProgressRead = learnProgressSource_.read();
    load->layoutDefinition = layoutDefinition;
    load->language = language;
    load->layoutId = layoutId;
    allHistory_->askYear(calendarYear);
    load->promise = std::make_shared<QPromise<void>>();
    load->promise->start();
    load->future = load->promise->future();
    loadInFlight_ = load;

    const quint64 generation = store.statsDirtyGeneration();
    // Taken now, so the held figures name the calendar they were computed in.
    const Calendar calendar = calendar_();
    ProfileLoadContext context{&logger_, &clock_, [calendar] { return calendar; }};
    // Every read of the load is the profile's of this moment, whatever the
    // store switches to meanwhile.
    const std::shared_ptr<const SessionStore> reader = store.readerFor(profile);
    // A newer load cancels this one.
    jobs_.start(
        kLoadSlot, std::move(spec),
        [reader, learnProgress, context] {
            ProfileLoader::Bundle bundle = ProfileLoader::load(*reader, learnProgress, kPageSize, context);
            SessionPointList chartSource = chartSourceOf(bundle.allStats);
            return std::pair(std::move(bundle), std::move(chartSource));
        },
        [this, load, generation, calendar](std::pair<ProfileLoader::Bundle, SessionPointList> loaded) {
            auto& [bundle, chartSource] = loaded;
            if (loadInFlight_ == load)
                loadInFlight_.reset();
            SessionStore* const guarded = load->store;
            // Whose history is shown is a name, not a revision: a switch
            // away and back shows this profile again, and what it read is
            // its own.
            if (!showsProfile(guarded, load->profile)) {
                logger_.log(QStringLiteral("[STATS] load: profileId=%1 is no longer the one shown — dropped")
                                .arg(load->profile));
                releaseOffGuiThread(std::move(loaded));
                load->promise->finish();
                return;
            }
            // A progress assigned while the reads ran (a rebuild of the track)
            // is newer than the one the load was given.
            if (load->learnProgressRead.isCurrent())
                setLearnProgress(load->learnProgress);
            setLayoutDefinition(load->layoutDefinition);
            statsRowsAtLimit_ = bundle.allStats.size() >= guarded->statsRowLimit();
            // The rows held before are released off the GUI thread.
            std::optional<HeldRows> newHeld;
            if (!bundle.readFailed)
                newHeld = HeldRows{bundle.allStats, generation, load->profile,     bundle.computed,
                                   chartSource,     calendar,   bundle.summaryRows};
            releaseOffGuiThread(std::exchange(held_, std::move(newHeld)));
            applyStatistics(bundle.summary, bundle.computed, bundle.activity, bundle.currentStreak,
                            bundle.longestStreak, chartSource, load->language, load->layoutId);
            // The Learn history is filled like a refresh fills it.
            learn_->reloadLearnHistory();
            if (SessionFilterStore* list = this->filter()) {
                list->setModeFilter(std::nullopt);
                list->setAvailableLanguages(bundle.languages);
                list->setLanguageFilter(std::nullopt);
                list->setAvailableLayouts({});
                list->setAvailableLessons({});
                list->raiseFilterVersion();
                showWindowFirstPage(*list, std::move(bundle.initialSessions));
                showWindowYears();
            }
            finishWindowLoad(guarded, generation, bundle.readFailed);
            markLoadedWhenTabsReady(load);
        });
    return load->future;
}

void ProfileViewModel::refreshContext(const OptionalLearnProgress& learnProgress,
                                      const KeyboardLayoutDefinition& layoutDefinition, const QString& language,
                                      const QString& layoutId, const std::optional<AppMode>& mode, int calendarYear)
{
    setLearnProgress(learnProgress);
    setLayoutDefinition(layoutDefinition);
    SessionFilterStore* filter = this->filter();
    if (selectedTab_ != ProfileTab::allHistory && mode && filter) {
        filter->setModeFilter(*mode == AppMode::learn ? SessionModeFilter::learn : SessionModeFilter::practice);
    }
    allHistory_->askYear(calendarYear);
    // A first page of the list asked from now on is newer than this refresh.
    refreshWanted_ = RefreshContext{language, layoutId, filter ? filter->askedSource().read() : Read()};
    startRefresh();
}

void ProfileViewModel::startRefresh()
{
    // Read while a deletion is on its way, the deleted session could come
    // back: the reads start once every deletion started here is in, and
    // once the list's load or refresh before has landed (one that read
    // before the newest session would otherwise land after it).
    QList<Source> before{deletions_};
    if (SessionFilterStore* list = filter())
        before.append(list->listSource());
    jobs_.whenSettled(kRefreshSlot, before, [this] {
        if (refreshWanted_)
            readForRefresh(*refreshWanted_);
    });
}

void ProfileViewModel::readForRefresh(const RefreshContext& wanted)
{
    const QString language = wanted.language;
    const QString layoutId = wanted.layoutId;
    QPointer<SessionFilterStore> filter = this->filter();
    SessionStore* store = sessionStore_;
    if (!store || !filter)
        return;

    filter->raiseFilterVersion();
    const SortColumn sortColumn = filter->sortColumn();
    const bool ascending = filter->sortAscending();
    const quint64 generation = store->statsDirtyGeneration();
    QPointer<SessionStore> guarded = store;
    const OptionalLearnProgress learnProgress = learnProgress_;

    // The rows the window holds now; the lists share their values.
    std::optional<HeldRows> held = held_;

    // Every read of the refresh is the profile's of this moment.
    const std::shared_ptr<const SessionStore> reader = store->readerFor(store->profileId());
    // It writes the list when it lands (no next page meanwhile, and a first
    // page asked meanwhile reads after it) and lands only while the
    // deletions are as it read them: a deletion asks for it again. A list
    // asked anew since the refresh was (All History opened, a mode, a sort,
    // a day) keeps its own page and filters; the figures land all the same.
    const Read listAsked = wanted.listAsked;
    JobSpec spec{.reads = {deletions_}, .writes = {filter->listSource()}, .writesInDone = true};
    jobs_.start(
        kRefreshSlot, std::move(spec),
        [journal = std::shared_ptr<const SessionStore>(store->shared_from_this()), reader, held = std::move(held),
         learnProgress, sortColumn, ascending, logger = &logger_, clock = &clock_, calendar = calendar_()] {
            using statsReads::orFallback;
            using statsReads::readOr;
            const SessionStore* const store = reader.get();
            RefreshFetch f;
            f.profile = store->transactionProfileId();
            // Asked before the jobs: the calendar is used by one thread at a
            // time, and the rows' job uses it.
            const QDate today = calendar.dayOf(clock->nowDate());
            // What changed since the held rows, when the journal can name it;
            // the rows and the summary both start from it.
            const std::optional<SessionStore::StatsChanges> changes =
                held && held->profile == f.profile ? journal->statsChangesSince(held->generation) : std::nullopt;
            // The reads run side by side, each on a reader of its own, beside
            // the merge and the figures of the rows; each job raises its own
            // flag.
            bool failed[6] = {false, false, false, false, false, false};
            QList<std::function<void()>> jobs;
            jobs.append(statsReads::diagnosticCountsJob(*store, *logger, QStringLiteral("refreshContext.fetch"),
                                                        f.profile, failed[0]));
            jobs.append([&, &failed = failed[1]] {
                f.summaryRows = readOr(*store, SessionStore::SharedSummaryRows{}, failed, [&](Connection& c) {
                    if (held && held->summaryRows && changes) {
                        if (auto updated = store->updateSummaryRows(c, held->summaryRows, *changes))
                            return updated;
                        logger->log(QStringLiteral("[STATS] refreshContext: summing every row: a changed row's "
                                                   "neighbour is not among the held rows"));
                    }
                    return store->fetchSummaryRows(c);
                });
                if (f.summaryRows)
                    f.summary = f.summaryRows->stats();
            });
            jobs.append([&, &failed = failed[2]] {
                f.days = readOr(*store, SessionStore::DailyCounts{}, failed,
                                [&](Connection& c) { return store->fetchDailyCounts(c, std::nullopt); });
                // A zone lookup a day: beside the longer reads, not after them.
                f.streaks = SessionStore::computeStreaks(f.days, today);
            });
            jobs.append([&, &failed = failed[3]] {
                f.languages = readOr(*store, QStringList{}, failed,
                                     [&](Connection& c) { return store->distinctLanguages(c, std::nullopt); });
            });
            jobs.append([&, &failed = failed[4]] {
                f.firstPage = readOr(*store, QList<SessionSummary>{}, failed, [&](Connection& c) {
                    return store->fetchFilteredSessions(c, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt, ascending, sortColumn, kPageSize,
                                                        0);
                });
            });
            jobs.append([&, &failed = failed[5]] {
                // Only what changed since the held rows is read, when the
                // store can say exactly what that is; their figures are
                // updated from the held ones by the rows that changed.
                ProfileLoader::MergedRows merged;
                bool haveMerged = false;
                QString fullReason;
                if (!held) {
                    fullReason = QStringLiteral("no rows held");
                } else if (held->profile != f.profile) {
                    fullReason = QStringLiteral("the held rows are another profile's");
                } else if (changes) {
                    haveMerged = orFallback(false, failed, [&] {
                        merged = ProfileLoader::mergeChanges(*store, held->rows, *changes);
                        return true;
                    });
                    if (!haveMerged)
                        fullReason = QStringLiteral("the changed rows could not be read");
                } else {
                    fullReason = QStringLiteral("changes the journal cannot name (an import, a sync batch, a "
                                                "profile switch) or older than it reaches");
                }
                if (haveMerged) {
                    f.rows = std::move(merged.rows);
                    const bool unchanged = merged.changes.isEmpty();
                    f.chartSource = unchanged ? held->chartSource : chartSourceOf(f.rows);
                    f.computed = ProfileLoader::updateStats(held->computed, held->calendar, f.rows, merged.changes,
                                                            learnProgress, calendar);
                } else {
                    if (!fullReason.isEmpty())
                        logger->log(QStringLiteral("[STATS] refreshContext: reading every row: %1").arg(fullReason));
                    f.rows = orFallback(StatsSessionList{}, failed, [&] { return store->fetchStatsSessions(); });
                    f.chartSource = chartSourceOf(f.rows);
                    f.computed = ProfileLoader::computeStats(f.rows, learnProgress, calendar);
                }
                f.statsRows = f.rows.size();
                f.calendar = calendar;
            });
            statsReads::sideBySide(jobs, f.readFailed);
            for (bool jobFailed : failed)
                f.readFailed = f.readFailed || jobFailed;
            logger->log(QStringLiteral("[STATS] refreshContext.fetch done: totalSessions=%1 learnSessions=%2 "
                                       "allStats=%3 sessions=%4 languages=%5")
                            .arg(QString::number(f.summary.totalSessions), QString::number(f.summary.learnSessions),
                                 QString::number(f.statsRows), QString::number(f.firstPage.size()),
                                 QString::number(f.languages.size())));
            return f;
        },
        [this, guarded, filter, generation, language, layoutId, listAsked](RefreshFetch f) {
            applyRefresh(std::move(f), guarded, filter, generation, language, layoutId, listAsked);
        });
}

void ProfileViewModel::applyRefresh(RefreshFetch f, SessionStore* store, SessionFilterStore* list,
                                    quint64 dirtyGeneration, const QString& language, const QString& layoutId,
                                    const Read& listAsked)
{
    refreshWanted_.reset();
    if (!showsProfile(store, f.profile)) {
        logger_.log(
            QStringLiteral("[STATS] refreshContext: profileId=%1 is no longer the one shown — dropped").arg(f.profile));
        releaseOffGuiThread(std::move(f));
        return;
    }
    logger_.log(QStringLiteral("[STATS] refreshContext: applied to UI. totalSessionCount=%1")
                    .arg(QString::number(f.summary.totalSessions)));
    statsRowsAtLimit_ = store && f.statsRows >= store->statsRowLimit();
    // The rows held before are released off the GUI thread.
    std::optional<HeldRows> newHeld;
    if (!f.readFailed && f.calendar)
        newHeld = HeldRows{std::exchange(f.rows, {}),
                           dirtyGeneration,
                           f.profile,
                           f.computed,
                           f.chartSource,
                           *f.calendar,
                           f.summaryRows};
    releaseOffGuiThread(std::exchange(held_, std::move(newHeld)));
    applyStatistics(f.summary, f.computed, f.days, f.streaks.current, f.streaks.longest, f.chartSource, language,
                    layoutId);
    learn_->reloadLearnHistory();
    if (listAsked.isCurrent()) {
        list->setModeFilter(std::nullopt);
        list->setLanguageFilter(std::nullopt);
        list->setLayoutFilter(std::nullopt);
        list->setLessonFilter(std::nullopt);
        list->setDurationFilter(std::nullopt);
        list->setAvailableLanguages(f.languages);
        showWindowFirstPage(*list, std::move(f.firstPage));
    }
    showWindowYears();
    finishWindowLoad(store, dirtyGeneration, f.readFailed);
}

}  // namespace tavlo
