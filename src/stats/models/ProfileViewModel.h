#pragma once

#include "db/HistoryFilters.h"
#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/PhysicalLayout.h"
#include "model/AppMode.h"
#include "model/LearnProgress.h"
#include "platform/Calendar.h"
#include "platform/JobRunner.h"
#include "platform/Jobs.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/PracticeStatsTabViewModel.h"
#include "stats/models/ProfileLoader.h"
#include "stats/models/StatsExportInputs.h"
#include "stats/models/StatsVocabulary.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tavlo {

class Clock;
class DiagnosticLogger;

// Called on the GUI thread with the store after a learn session left the
// database.
using LearnSessionDeletedHandler = std::function<void(SessionStore&)>;
using OptionalStage = std::optional<qint64>;

// The statistics window's root model: the window's own state (tab, chart
// periods, selected stage, scroll request, the current track's progress and
// keyboard), its three tab models, the first load and the refreshes that fill
// them from the history, and the window's actions (deletions, the learn
// language, the export's inputs).
//
// GUI thread. Numbers, flags, enumerations and the stage notify only on a
// change; `learnProgress`, `layoutDefinition`, `layoutProvider`,
// `onLearnSessionDeleted` and `sessionStore` on every assignment.
// `learnProgress`, `layoutDefinition`, `layoutProvider` and `physicalLayout`
// are handed on to the learn tab, which empties its stage caches each time.
// The reads and the aggregation run as jobs of the model; a newer refresh
// cancels the one before, and one overtaken by a request of the All History
// list (a mode, a sort, a day) lands its figures and leaves the list to
// that request. The session store must outlive the jobs (the app's lives
// for the process; quitting waits for the pool).
class ProfileViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded WRITE setIsLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(tavlo::ChartScopePeriod allHistoryChartPeriod READ allHistoryChartPeriod WRITE setAllHistoryChartPeriod
                   NOTIFY allHistoryChartPeriodChanged)
    Q_PROPERTY(tavlo::ChartScopePeriod learnChartPeriod READ learnChartPeriod WRITE setLearnChartPeriod NOTIFY
                   learnChartPeriodChanged)
    Q_PROPERTY(tavlo::ChartScopePeriod practiceChartPeriod READ practiceChartPeriod WRITE setPracticeChartPeriod NOTIFY
                   practiceChartPeriodChanged)
    Q_PROPERTY(tavlo::OptionalStage learnSelectedStage READ learnSelectedStage WRITE setLearnSelectedStage NOTIFY
                   learnSelectedStageChanged)
    Q_PROPERTY(
        qint64 scrollToTopRequest READ scrollToTopRequest WRITE setScrollToTopRequest NOTIFY scrollToTopRequestChanged)
    Q_PROPERTY(tavlo::ProfileTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(tavlo::OptionalLearnProgress learnProgress READ learnProgress WRITE setLearnProgress NOTIFY
                   learnProgressChanged)
    Q_PROPERTY(tavlo::OptionalLayoutDefinition layoutDefinition READ layoutDefinition WRITE setLayoutDefinition NOTIFY
                   layoutDefinitionChanged)
    Q_PROPERTY(tavlo::KeyboardLayoutProvider* layoutProvider READ layoutProvider WRITE setLayoutProvider NOTIFY
                   layoutProviderChanged)
    Q_PROPERTY(
        tavlo::PhysicalLayout physicalLayout READ physicalLayout WRITE setPhysicalLayout NOTIFY physicalLayoutChanged)
    Q_PROPERTY(tavlo::LearnSessionDeletedHandler onLearnSessionDeleted READ onLearnSessionDeleted WRITE
                   setOnLearnSessionDeleted NOTIFY onLearnSessionDeletedChanged)
    Q_PROPERTY(tavlo::SessionStore* sessionStore READ sessionStore NOTIFY sessionStoreChanged)
    // The tab models' stores, read and written through: the child notifies.
    Q_PROPERTY(tavlo::SessionFilterStore* filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(tavlo::PracticeHistoryStore* practiceHistory READ practiceHistory WRITE setPracticeHistory NOTIFY
                   practiceHistoryChanged)
    Q_PROPERTY(
        tavlo::LearnHistoryStore* learnHistory READ learnHistory WRITE setLearnHistory NOTIFY learnHistoryChanged)
    // Derived from `selectedTab`.
    Q_PROPERTY(bool isModeTabSelected READ isModeTabSelected NOTIFY selectedTabChanged)

public:
    // The sort column of every history list of the window.
    using SortColumn = tavlo::SortColumn;

    static constexpr qint64 kPageSize = PagedHistoryStore::pageSize;

    // Each empty one is the app's; the tab models get the same.
    struct Dependencies {
        const JobRunner* runner = nullptr;   // JobRunner::shared()
        const Clock* clock = nullptr;        // Clock::system(): today, for the streaks
        std::function<Calendar()> calendar;  // Calendar::current, asked at every computation
        DiagnosticLogger* logger = nullptr;  // DiagnosticLogger::shared(): the "[STATS]" lines
    };

    explicit ProfileViewModel(QObject* parent = nullptr);
    explicit ProfileViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~ProfileViewModel() override;

    bool isLoaded() const { return isLoaded_; }
    void setIsLoaded(bool loaded);
    ChartScopePeriod allHistoryChartPeriod() const { return allHistoryChartPeriod_; }
    void setAllHistoryChartPeriod(ChartScopePeriod period);
    ChartScopePeriod learnChartPeriod() const { return learnChartPeriod_; }
    void setLearnChartPeriod(ChartScopePeriod period);
    ChartScopePeriod practiceChartPeriod() const { return practiceChartPeriod_; }
    void setPracticeChartPeriod(ChartScopePeriod period);
    const OptionalStage& learnSelectedStage() const { return learnSelectedStage_; }
    void setLearnSelectedStage(const OptionalStage& stage);
    // Stored for the views, which count it up.
    qint64 scrollToTopRequest() const { return scrollToTopRequest_; }
    // The window's "now" and calendar, for the views that count days too.
    const Clock& clock() const { return clock_; }
    Calendar calendar() const { return calendar_(); }
    void setScrollToTopRequest(qint64 request);
    ProfileTab selectedTab() const { return selectedTab_; }
    // A change to All History clears the list's mode, language, layout,
    // lesson and duration filters (not the day, sort or paging) and reloads
    // it; leaving All History changes nothing else.
    void setSelectedTab(ProfileTab tab);
    const OptionalLearnProgress& learnProgress() const { return learnProgress_; }
    void setLearnProgress(const OptionalLearnProgress& progress);
    const OptionalLayoutDefinition& layoutDefinition() const { return layoutDefinition_; }
    void setLayoutDefinition(const OptionalLayoutDefinition& definition);
    KeyboardLayoutProvider* layoutProvider() const { return layoutProvider_; }
    void setLayoutProvider(KeyboardLayoutProvider* provider);
    PhysicalLayout physicalLayout() const { return physicalLayout_; }
    // Notifies on a change; hands the value to the learn tab every time.
    void setPhysicalLayout(PhysicalLayout layout);
    const LearnSessionDeletedHandler& onLearnSessionDeleted() const { return onLearnSessionDeleted_; }
    void setOnLearnSessionDeleted(LearnSessionDeletedHandler handler);
    // The profile's store; `load` sets it.
    SessionStore* sessionStore() const { return sessionStore_; }

    // The runner of the window's tasks; the history tables read the session
    // they open through it.
    const JobRunner& taskRunner() const { return runner_; }

    AllHistoryTabViewModel& allHistory() const { return *allHistory_; }
    PracticeStatsTabViewModel& practice() const { return *practice_; }
    LearnProgressTabViewModel& learn() const { return *learn_; }

    SessionFilterStore* filter() const { return allHistory_->filter(); }
    void setFilter(SessionFilterStore* store) { allHistory_->setFilter(store); }
    PracticeHistoryStore* practiceHistory() const { return practice_->practiceHistory(); }
    void setPracticeHistory(PracticeHistoryStore* store) { practice_->setPracticeHistory(store); }
    LearnHistoryStore* learnHistory() const { return learn_->learnHistory(); }
    void setLearnHistory(LearnHistoryStore* store) { learn_->setLearnHistory(store); }

    // The first load: hands `store` to the tabs, resets the All History sort
    // to the newest first, reads the profile in a task and applies it. The
    // reads all stay with the store's profile of the call; the result
    // applies only while that profile is still the store's and no newer load
    // started. A load asked for the same store and profile while one is on
    // its way joins it (its context is the one applied) rather than reading
    // again. `isLoaded` becomes true, and the future finishes, once the
    // figures and the tabs' first figures from their workers are in (or when
    // the load is dropped, or the model goes first). `calendarYear` 0 is the
    // whole history.
    QFuture<void> load(SessionStore& store, const OptionalLearnProgress& learnProgress,
                       const KeyboardLayoutDefinition& layoutDefinition, const QString& language,
                       const QString& layoutId, int calendarYear);
    // Takes the context at once (a mode sets the All History mode filter
    // while another tab is shown, the year is the one asked for); with a
    // store, reads the history again in a task and applies it; the list's
    // first page and filters only while nothing asked the list anew
    // meanwhile. One dropped for a deletion reads again with the progress
    // held then.
    void refreshContext(const OptionalLearnProgress& learnProgress, const KeyboardLayoutDefinition& layoutDefinition,
                        const QString& language, const QString& layoutId, const std::optional<AppMode>& mode,
                        int calendarYear);

    // ---- Actions

    // Takes the session out of every list at once, lowers the totals and,
    // for a listed learn session, rebuilds its stage's bests; then deletes
    // it in a task, reloads the All History figures and trends, and calls
    // `onLearnSessionDeleted` for a learn session. Once the model is gone,
    // nothing after the database delete runs.
    void deleteSession(const QUuid& id, SessionStore& store);
    // The learn history's variant: the handler is called in every case.
    void deleteLearnSession(const QUuid& id, SessionStore& store);
    // Recomputes one stage's bests in the track of `language` on `layoutId`
    // from the learn sessions the tab holds, and saves the progress. Does
    // nothing without `learnProgress`. When the last statistics read was
    // cut at the store's row limit the list may lack older sessions of the
    // stage: the deletion then rebuilds from the database instead.
    void rebuildLearnStage(const QString& language, const QString& layoutId, qint64 stage);
    void reloadTrends();
    // The learn tab's language; All History follows unless it shows it
    // already. The practice tab is not touched.
    void selectLearnLanguage(const QString& language);
    // What the statistics export opens with for the tab shown; none on All
    // History or without sessions. The lists are the loaded ones: the
    // newest statsRowLimit() sessions.
    std::optional<StatsExportInputs> exportContext() const;
    bool isModeTabSelected() const { return selectedTab_ != ProfileTab::allHistory; }

    // The bests of one stage from the figures of its remaining sessions: the
    // final test (16) rebuilds the graduation's final test, any other stage
    // of the course its four per-phase bests; a stage the course lacks
    // (LearnCourse) nothing.
    static void rebuildStage(LanguageLearnProgress& track, qint64 stage,
                             const QList<SessionStore::StageFigures>& remaining);

Q_SIGNALS:
    void isLoadedChanged();
    void allHistoryChartPeriodChanged();
    void learnChartPeriodChanged();
    void practiceChartPeriodChanged();
    void learnSelectedStageChanged();
    void scrollToTopRequestChanged();
    void selectedTabChanged();
    void learnProgressChanged();
    void layoutDefinitionChanged();
    void layoutProviderChanged();
    void physicalLayoutChanged();
    void onLearnSessionDeletedChanged();
    void sessionStoreChanged();
    void filterChanged();
    void practiceHistoryChanged();
    void learnHistoryChanged();

private:
    struct RefreshFetch;
    struct Deletion;
    struct LoadInFlight;

    void setSessionStore(SessionStore* store);
    // What a refresh applies besides what it reads, and the All History
    // list as it was asked for when the refresh was.
    struct RefreshContext {
        QString language;
        QString layoutId;
        Read listAsked;
    };
    // The wanted refresh's reads and apply, once no deletion started here is
    // under way; the reads take the context held then.
    void startRefresh();
    void readForRefresh(const RefreshContext& wanted);
    void applyStatistics(const SessionStore::SummaryStats& summary, const ProfileLoader::ComputedStats& computed,
                         const SessionStore::DailyCounts& days, qint64 currentStreak, qint64 longestStreak,
                         const SessionPointList& chartSource, const QString& language, const QString& layoutId);
    // The window's first page, after the filters were written.
    void showWindowFirstPage(SessionFilterStore& filter, QList<SessionSummary> rows);
    // The trends and the year figures of the figures applied, for the year
    // asked for last.
    void showWindowYears();
    void finishWindowLoad(SessionStore* store, quint64 dirtyGeneration, bool readFailed);
    // Whether a load's or refresh's result for `profile` may still apply:
    // the store it read is the window's and still works for that profile.
    bool showsProfile(const SessionStore* store, const QString& profile) const;
    // `isLoaded`, once the practice tab's figures over the load's rows are
    // in: before, its empty face would show over a history that has rows.
    void markLoadedWhenTabsReady(const std::shared_ptr<LoadInFlight>& load);
    // The list's part only while `listAsked` is current: nothing asked the
    // list anew since the refresh started.
    void applyRefresh(RefreshFetch fetch, SessionStore* store, SessionFilterStore* list, quint64 dirtyGeneration,
                      const QString& language, const QString& layoutId, const Read& listAsked);
    void startDeletion(Deletion deletion, SessionStore& store);
    void applyStageRebuild(const QString& language, const QString& layoutId, qint64 stage,
                           const QList<SessionStore::StageFigures>& remaining);
    void updateAllBestWpm();
    // The stage of a removed learn record, rebuilt now unless the list was
    // cut at the row limit; the deletion's task then reads the track.
    std::optional<qint64> rebuildAfterRemoval(const std::optional<SessionStore::StatsSession>& record);

    const JobRunner& runner_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    DiagnosticLogger& logger_;

    bool isLoaded_ = false;
    ChartScopePeriod allHistoryChartPeriod_ = ChartScopePeriod::all;
    ChartScopePeriod learnChartPeriod_ = ChartScopePeriod::all;
    ChartScopePeriod practiceChartPeriod_ = ChartScopePeriod::all;
    OptionalStage learnSelectedStage_;
    qint64 scrollToTopRequest_ = 0;
    ProfileTab selectedTab_ = ProfileTab::allHistory;
    OptionalLearnProgress learnProgress_;
    OptionalLayoutDefinition layoutDefinition_;
    QPointer<KeyboardLayoutProvider> layoutProvider_;
    PhysicalLayout physicalLayout_ = PhysicalLayout::ansi;
    LearnSessionDeletedHandler onLearnSessionDeleted_;
    AllHistoryTabViewModel* allHistory_;
    PracticeStatsTabViewModel* practice_;
    LearnProgressTabViewModel* learn_;
    QPointer<SessionStore> sessionStore_;

    // The rows of the last applied statistics read (newest first, all
    // modes), the dirty generation taken before it and the profile it was
    // for: a refresh reads only what the store's journal says changed since
    // and merges it into these. Beside them their figures, chart points and
    // the calendar the figures were computed in, which a refresh updates
    // from the changed rows. None after a failed read.
    struct HeldRows {
        StatsSessionList rows;
        quint64 generation = 0;
        QString profile;
        ProfileLoader::ComputedStats computed;
        SessionPointList chartSource;
        Calendar calendar;
        SessionStore::SharedSummaryRows summaryRows;
    };
    std::optional<HeldRows> held_;
    // Hands the last references of dropped rows to a utility task: freeing
    // tens of thousands of small maps is no work for the GUI thread.
    template <typename T>
    void releaseOffGuiThread(T value);
    // The last applied statistics read held as many rows as the store's
    // limit: older sessions may be missing from the lists.
    bool statsRowsAtLimit_ = false;
    // Deletions change no list version, yet a refresh that read before one
    // committed would bring its session back: each deletion started here
    // writes this while it runs, and a refresh reads after them and lands
    // only while none started since.
    Source deletions_;
    // The refresh asked for and not yet applied: read again when a deletion
    // overtakes it.
    std::optional<RefreshContext> refreshWanted_;
    // The newest load while it runs (loads join it).
    std::shared_ptr<LoadInFlight> loadInFlight_;
    // Moves at every learnProgress assignment: a load applies the progress
    // it was given only when none was assigned since.
    Source learnProgressSource_;
    static inline const QString kLoadSlot = QStringLiteral("load");
    static inline const QString kRefreshSlot = QStringLiteral("refresh");
    // Last: its jobs are cancelled before anything they land in goes.
    Jobs jobs_;
};

}  // namespace tavlo
