#pragma once

#include "db/SessionStore.h"
#include "platform/Calendar.h"
#include "platform/JobRunner.h"
#include "platform/Jobs.h"
#include "stats/models/HistoryPaging.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/TrendsStore.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace tavlo {

class AppViewModel;
class Clock;

using SessionPointList = QList<SessionStore::SessionPoint>;

// The All history tab: the profile's all-time figures, the activity calendar
// and its streaks, the figures and chart of one calendar year (0: the whole
// history), the filtered history list (`filter`) and the trends (`trends`).
//
// GUI thread. Numbers notify only on a real change (a NaN always counts as
// one), `activityData` only when the map differs, `filter` and `trends` when
// another object is assigned; the chart source, data and entries on every
// assignment. Every assignment of `activityData` recomputes `activeDays` and
// `bestDayCount`. Reads and year computations are jobs of the model: a year
// is shown only while it is the one last asked for, and year work fills the
// cache only while the figures it was computed from are current.
class AllHistoryTabViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        qint64 totalSessionCount READ totalSessionCount WRITE setTotalSessionCount NOTIFY totalSessionCountChanged)
    Q_PROPERTY(double allTotalTime READ allTotalTime WRITE setAllTotalTime NOTIFY allTotalTimeChanged)
    Q_PROPERTY(qint64 allBestWpm READ allBestWpm WRITE setAllBestWpm NOTIFY allBestWpmChanged)
    Q_PROPERTY(double allAvgWpm READ allAvgWpm WRITE setAllAvgWpm NOTIFY allAvgWpmChanged)
    Q_PROPERTY(double allAvgAccuracy READ allAvgAccuracy WRITE setAllAvgAccuracy NOTIFY allAvgAccuracyChanged)
    Q_PROPERTY(tavlo::SessionStore::DailyCounts activityData READ activityData WRITE setActivityData NOTIFY
                   activityDataChanged)
    Q_PROPERTY(qint64 currentStreak READ currentStreak WRITE setCurrentStreak NOTIFY currentStreakChanged)
    Q_PROPERTY(qint64 longestStreak READ longestStreak WRITE setLongestStreak NOTIFY longestStreakChanged)
    Q_PROPERTY(qint64 activeDays READ activeDays NOTIFY activeDaysChanged)
    Q_PROPERTY(qint64 bestDayCount READ bestDayCount NOTIFY bestDayCountChanged)
    Q_PROPERTY(qint64 yearSessionCount READ yearSessionCount NOTIFY yearSessionCountChanged)
    Q_PROPERTY(qint64 yearBestWpm READ yearBestWpm NOTIFY yearBestWpmChanged)
    Q_PROPERTY(double yearAvgWpm READ yearAvgWpm NOTIFY yearAvgWpmChanged)
    Q_PROPERTY(double yearAvgAccuracy READ yearAvgAccuracy NOTIFY yearAvgAccuracyChanged)
    Q_PROPERTY(double yearAvgTimePerDay READ yearAvgTimePerDay NOTIFY yearAvgTimePerDayChanged)
    Q_PROPERTY(
        tavlo::SessionPointList allChartSource READ allChartSource WRITE setAllChartSource NOTIFY allChartSourceChanged)
    Q_PROPERTY(tavlo::OptionalChartData allChartData READ allChartData WRITE setAllChartData NOTIFY allChartDataChanged)
    Q_PROPERTY(tavlo::ChartEntryList allChartEntries READ allChartEntries NOTIFY allChartEntriesChanged)
    Q_PROPERTY(tavlo::SessionFilterStore* filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(tavlo::TrendsStore* trends READ trends WRITE setTrends NOTIFY trendsChanged)

public:
    struct Dependencies {
        const JobRunner* runner = nullptr;   // JobRunner::shared()
        const Clock* clock = nullptr;        // Clock::system(): today, the current year
        std::function<Calendar()> calendar;  // Calendar::current, asked at every computation
    };

    // The figures of one calendar year (0: the whole history).
    struct YearAggregates {
        std::optional<ProfileChartData> chartData;  // none without points
        QList<ChartEntry> entries;                  // oldest first
        qint64 sessionCount = 0;
        qint64 bestWpm = 0;
        double avgWpm = 0;
        double avgAccuracy = 0;
        qint64 currentStreak = 0;
        qint64 longestStreak = 0;
        // Seconds of the year's points per active day of the daily counts.
        double avgTimePerDay = 0;
        friend bool operator==(const YearAggregates&, const YearAggregates&) = default;
    };

    explicit AllHistoryTabViewModel(QObject* parent = nullptr);
    explicit AllHistoryTabViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~AllHistoryTabViewModel() override;

    // The time and calendar the model counts days and years in; views that
    // show today or the current year take them from here.
    const Clock& clock() const { return clock_; }
    Calendar calendar() const { return calendar_(); }

    // The active profile's store; the window model assigns it. Until then
    // the history, trends and nothing else read. Not observed.
    SessionStore* sessionStore() const { return sessionStore_; }
    void setSessionStore(SessionStore* store) { sessionStore_ = store; }

    qint64 totalSessionCount() const { return totalSessionCount_; }
    void setTotalSessionCount(qint64 count);
    double allTotalTime() const { return allTotalTime_; }
    void setAllTotalTime(double seconds);
    qint64 allBestWpm() const { return allBestWpm_; }
    void setAllBestWpm(qint64 wpm);
    double allAvgWpm() const { return allAvgWpm_; }
    void setAllAvgWpm(double wpm);
    double allAvgAccuracy() const { return allAvgAccuracy_; }
    void setAllAvgAccuracy(double accuracy);
    // The start of each local day with sessions, to their number.
    const SessionStore::DailyCounts& activityData() const { return activityData_; }
    void setActivityData(const SessionStore::DailyCounts& activity);
    qint64 currentStreak() const { return currentStreak_; }
    void setCurrentStreak(qint64 days);
    qint64 longestStreak() const { return longestStreak_; }
    void setLongestStreak(qint64 days);
    qint64 activeDays() const { return activeDays_; }
    qint64 bestDayCount() const { return bestDayCount_; }
    qint64 yearSessionCount() const { return yearSessionCount_; }
    qint64 yearBestWpm() const { return yearBestWpm_; }
    double yearAvgWpm() const { return yearAvgWpm_; }
    double yearAvgAccuracy() const { return yearAvgAccuracy_; }
    double yearAvgTimePerDay() const { return yearAvgTimePerDay_; }
    // One point per completed session, newest first.
    const SessionPointList& allChartSource() const { return allChartSource_; }
    void setAllChartSource(const SessionPointList& source);
    const OptionalChartData& allChartData() const { return allChartData_; }
    void setAllChartData(const OptionalChartData& data);
    // The shown year's sessions, oldest first.
    const ChartEntryList& allChartEntries() const { return allChartEntries_; }
    const QMap<int, YearAggregates>& yearAggregateCache() const { return yearAggregateCache_; }
    SessionFilterStore* filter() const { return filter_; }
    // Another store replaces the list; null is refused.
    void setFilter(SessionFilterStore* store);
    TrendsStore* trends() const { return trends_; }
    void setTrends(TrendsStore* store);
    // How many year loads were asked for.
    qint64 yearLoadCount() const { return yearLoadCount_; }

    // Shows the figures of `year`: a cached year within the call, else when
    // its computation returns, unless a newer year load or precomputation
    // was started meanwhile.
    void loadYear(int year);
    // The year the window asks for (the picker's through `loadYear`, or a
    // load's or refresh's), shown by whatever lands later: the current year
    // before any.
    void askYear(int year) { lastLoadedYear_ = year; }
    int yearAsked() const { return lastLoadedYear_.value_or(currentYear()); }
    // Computes every year with points, year 0 and the current year into a
    // new cache, which replaces the old one unless it was emptied meanwhile.
    // Shows nothing; a year load under way will no longer show its result.
    void precomputeYearAggregates();
    // Empties the cache; computations under way will not fill it.
    void clearYearAggregateCache();
    // Any thread. The current streak of a past year is 0 unless its last
    // active day is the day before `today`.
    static YearAggregates computeYearAggregates(int year, const SessionPointList& source,
                                                const SessionStore::DailyCounts& activity, const Calendar& calendar,
                                                const QDate& today);
    void applyYearAggregates(const YearAggregates& aggregates);
    // Sessions of the calendar year in `activityData`, all of them for 0.
    qint64 activityCount(int year) const;
    // Offers the years with activity, newest first, and moves a selected
    // year without activity to the newest one (0 without any).
    void updateCalendarYears(AppViewModel& app) const;

    // Sets the mode, clears the layout, lesson and duration filters, keeps
    // the language filter only when the last reload offered it, and reloads.
    void applyModeFilter(const std::optional<SessionModeFilter>& mode);
    void reloadHistory();
    void loadNextHistoryPage();
    // The trends of `activityData`, with the session store; without one,
    // nothing.
    void reloadTrends();

    // Reads the all-time figures from `store` in a job and applies them
    // unless a newer reload started or newer window figures were applied
    // meanwhile; then empties the year cache, precomputes it and loads the
    // year last loaded (the current year before any). `allBestWpm` is left
    // to the window model. `then` runs once the newest figures are in: after
    // the apply of this reload or of the one that overtook it, or when window
    // figures overtook it; never once the model is gone. `store` must outlive
    // the job.
    void reloadFromStore(SessionStore& store, std::function<void()> then = {});
    // The window model applied all-time figures of its own: a reload from
    // the store started before applies nothing.
    void noteWindowFiguresApplied();

Q_SIGNALS:
    void totalSessionCountChanged();
    void allTotalTimeChanged();
    void allBestWpmChanged();
    void allAvgWpmChanged();
    void allAvgAccuracyChanged();
    void activityDataChanged();
    void currentStreakChanged();
    void longestStreakChanged();
    void activeDaysChanged();
    void bestDayCountChanged();
    void yearSessionCountChanged();
    void yearBestWpmChanged();
    void yearAvgWpmChanged();
    void yearAvgAccuracyChanged();
    void yearAvgTimePerDayChanged();
    void allChartSourceChanged();
    void allChartDataChanged();
    void allChartEntriesChanged();
    void filterChanged();
    void trendsChanged();

private:
    struct StoreFigures;
    void applyStoreFigures(StoreFigures figures);
    HistoryPageQuery historyQuery() const;
    QDate today() const;
    int currentYear() const;

    const JobRunner& runner_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;

    QPointer<SessionStore> sessionStore_;
    qint64 totalSessionCount_ = 0;
    double allTotalTime_ = 0;
    qint64 allBestWpm_ = 0;
    double allAvgWpm_ = 0;
    double allAvgAccuracy_ = 0;
    SessionStore::DailyCounts activityData_;
    qint64 currentStreak_ = 0;
    qint64 longestStreak_ = 0;
    qint64 activeDays_ = 0;
    qint64 bestDayCount_ = 0;
    qint64 yearSessionCount_ = 0;
    qint64 yearBestWpm_ = 0;
    double yearAvgWpm_ = 0;
    double yearAvgAccuracy_ = 0;
    double yearAvgTimePerDay_ = 0;
    SessionPointList allChartSource_;
    OptionalChartData allChartData_;
    ChartEntryList allChartEntries_;
    QMap<int, YearAggregates> yearAggregateCache_;
    QPointer<SessionFilterStore> filter_;
    QPointer<TrendsStore> trends_;
    qint64 yearLoadCount_ = 0;
    std::optional<int> lastLoadedYear_;
    // The year a load under way shows when it lands; none after a
    // precomputation, whose year loads only fill the cache.
    std::optional<int> yearToShow_;
    // The figures the year cache is computed from; moves when it is emptied.
    Source yearInputs_;
    QList<std::function<void()>> afterReload_;
    void runAfterReload();
    HistoryPaging paging_;
    // Last: its jobs are cancelled before anything they land in goes.
    Jobs jobs_;
};

}  // namespace tavlo
