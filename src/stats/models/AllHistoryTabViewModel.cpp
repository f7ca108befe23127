/*
 * Holds the figures of the all-history tab: totals, activity, streaks, yearly aggregates with
 * their chart, and the paged session list. Figures arrive through the setters or from a background
 * read of the store, which ends by clearing the yearly cache, filling it anew and loading the year
 * asked for. Year jobs work on copies of the activity and the chart source and name yearInputs_ as
 * what they read, so new source figures have to be followed by clearYearAggregateCache before a
 * year is loaded. The session list takes its own path: paging_ calls back for the store, the
 * filter and the query.
 */
#include "stats/models/AllHistoryTabViewModel.h"

#include "appmodel/AppViewModel.h"
#include "platform/Clock.h"
#include "platform/Numeric.h"
#include "platform/Observable.h"
#include "stats/models/StatsReads.h"

#include <QSet>
#include <algorithm>
#include <exception>
#include <memory>

namespace tavlo {

namespace {
// Shared by the start and the cancel of the store reload, which must name the same slot to meet.
const QString kStoreReloadSlot = QStringLiteral("reload");
}
namespace {

using YearAggregates = AllHistoryTabViewModel::YearAggregates;

// The figures of points and days already narrowed to one year.
YearAggregates aggregatesOf(const SessionPointList& points, const SessionStore::DailyCounts& days,
                            const Calendar& calendar, const QDate& today)
{
    YearAggregates a;
    a.entries.reserve(points.size());
    qint64 wpmSum = 0;
    double accuracySum = 0;
    double durationSum = 0;
    for (const SessionStore::SessionPoint& p : points) {
        a.entries.append({p.date, static_cast<double>(p.wpm), p.accuracy});
        a.bestWpm = std::max(a.bestWpm, p.wpm);
        // Saturates at the limits of qint64, because overflow of a signed sum would be undefined.
        wpmSum = addSaturated(wpmSum, p.wpm);
        accuracySum += p.accuracy;
        durationSum += p.duration;
    }
    // Has to come before the chart is built, which takes the entries in this order. Sessions with
    // equal dates keep their order from the source.
    std::stable_sort(a.entries.begin(), a.entries.end(),
                     [](const ChartEntry& x, const ChartEntry& y) { return x.date < y.date; });
    // The entries are the chart source sorted: the series of the source.
    if (!a.entries.isEmpty())
        a.chartData = ProfileChartData::build(a.entries, a.entries.size(), calendar);
    a.sessionCount = points.size();
    // Keeps a year without sessions from dividing by zero; its averages stay at their defaults.
    if (a.sessionCount > 0) {
        a.avgWpm = static_cast<double>(wpmSum) / static_cast<double>(a.sessionCount);
        a.avgAccuracy = accuracySum / static_cast<double>(a.sessionCount);
    }
    // The days handed in are the whole basis: in yearly figures a run from 30 December to 3
    // January is cut into 2 and 3 days, while year 0 sees it in one piece.
    const SessionStore::Streaks streaks = SessionStore::computeStreaks(days, today);
    a.currentStreak = streaks.current;
    a.longestStreak = streaks.longest;
    // Points count completed sessions, days the daily aggregate: a year can
    // have the one without the other.
    if (!days.isEmpty())
        a.avgTimePerDay = durationSum / static_cast<double>(days.size());
    return a;
}

}  // namespace

// What `reloadFromStore` read.
struct AllHistoryTabViewModel::StoreFigures {
    SessionStore::SummaryStats summary;
    SessionStore::DailyCounts days;
    SessionStore::Streaks streaks;
    SessionPointList points;
};

AllHistoryTabViewModel::AllHistoryTabViewModel(QObject* parent) : AllHistoryTabViewModel(Dependencies{}, parent) {}

// Dependencies left out fall back to the shared runner, the system clock and the current calendar.
// Since paging_ and jobs_ are built with runner_, it must be declared before them in the class.
// The paging callbacks capture `this` and look at the members when they are called, so they follow
// a later change of the filter or the session store.
AllHistoryTabViewModel::AllHistoryTabViewModel(Dependencies d, QObject* parent)
    : QObject(parent),
      runner_(d.runner ? *d.runner : JobRunner::shared()),
      clock_(d.clock ? *d.clock : Clock::system()),
      calendar_(d.calendar ? std::move(d.calendar) : std::function<Calendar()>(&Calendar::current)),
      filter_(new SessionFilterStore(this)),
      paging_(runner_,
              HistoryPaging::List{
                  HistoryPaging::Generation::raisedAtRequest,
                  [this] { return sessionStore_.data(); },
                  [this] { return static_cast<PagedHistoryStore*>(filter_.data()); },
                  [this] { return historyQuery(); },
                  [this] {
                      // The menus follow the mode and language, also while a
                      // day is chosen.
                      const auto mode = filter_->modeFilter();
                      // Mode and language are copied once and captured by value, so the three
                      // lists are read for the same choice even if the filter changes meanwhile.
                      const auto language = filter_->languageFilter();
                      return QList<HistoryPaging::ValueListRead>{
                          [mode](const SessionStore& s, Connection& c) { return s.distinctLanguages(c, mode); },
                          [mode, language](const SessionStore& s, Connection& c) {
                              return s.distinctLayoutIds(c, mode, language);
                          },
                          [mode, language](const SessionStore& s, Connection& c) {
                              return s.distinctContentIds(c, mode, language);
                          },
                      };
                  },
                  [this](const QList<QStringList>& lists) {
                      // The positions follow the order of the reads above: languages, layouts,
                      // contents. value() gives an empty list where one is missing, so a short
                      // result empties a menu instead of reading past the end.
                      filter_->setAvailableLanguages(lists.value(0));
                      filter_->setAvailableLayouts(lists.value(1));
                      filter_->setAvailableLessons(lists.value(2));
                  },
              }),
      jobs_(runner_)
{
    // The trends store gets the same runner, clock and calendar, so both agree on which day it is.
    // It is a child of this object and goes with it.
    TrendsStore::Dependencies trends;
    trends.runner = &runner_;
    trends.clock = &clock_;
    trends.calendar = calendar_;
    trends_ = new TrendsStore(std::move(trends), this);
}

AllHistoryTabViewModel::~AllHistoryTabViewModel() = default;

void AllHistoryTabViewModel::setTotalSessionCount(qint64 count)
{
    setIfChanged(this, totalSessionCount_, count, &AllHistoryTabViewModel::totalSessionCountChanged);
}

void AllHistoryTabViewModel::setAllTotalTime(double seconds)
{
    setIfChanged(this, allTotalTime_, seconds, &AllHistoryTabViewModel::allTotalTimeChanged);
}

void AllHistoryTabViewModel::setAllBestWpm(qint64 wpm)
{
    setIfChanged(this, allBestWpm_, wpm, &AllHistoryTabViewModel::allBestWpmChanged);
}

void AllHistoryTabViewModel::setAllAvgWpm(double wpm)
{
    setIfChanged(this, allAvgWpm_, wpm, &AllHistoryTabViewModel::allAvgWpmChanged);
}

void AllHistoryTabViewModel::setAllAvgAccuracy(double accuracy)
{
    setIfChanged(this, allAvgAccuracy_, accuracy, &AllHistoryTabViewModel::allAvgAccuracyChanged);
}

void AllHistoryTabViewModel::setActivityData(const SessionStore::DailyCounts& activity)
{
    setIfChanged(this, activityData_, activity, &AllHistoryTabViewModel::activityDataChanged);
    // Recomputed after every assignment, equal or not.
    setIfChanged(this, activeDays_, static_cast<qint64>(activityData_.size()),
                 &AllHistoryTabViewModel::activeDaysChanged);
    // Starting at 0 gives an empty activity a best day of 0. The as_const in the loop keeps the Qt
    // container, which may share its data, from making a copy of itself.
    qint64 best = 0;
    for (qint64 count : std::as_const(activityData_))
        best = std::max(best, count);
    setIfChanged(this, bestDayCount_, best, &AllHistoryTabViewModel::bestDayCountChanged);
}

void AllHistoryTabViewModel::setCurrentStreak(qint64 days)
{
    setIfChanged(this, currentStreak_, days, &AllHistoryTabViewModel::currentStreakChanged);
}

void AllHistoryTabViewModel::setLongestStreak(qint64 days)
{
    setIfChanged(this, longestStreak_, days, &AllHistoryTabViewModel::longestStreakChanged);
}

void AllHistoryTabViewModel::setAllChartSource(const SessionPointList& source)
{
    // Assigned and announced even when equal. Neither this nor setActivityData touches the yearly
    // cache, which still holds results of the old figures; the caller clears it once both are in
    // place.
    allChartSource_ = source;
    Q_EMIT allChartSourceChanged();
}

void AllHistoryTabViewModel::setAllChartData(const OptionalChartData& data)
{
    allChartData_ = data;
    Q_EMIT allChartDataChanged();
}

void AllHistoryTabViewModel::setFilter(SessionFilterStore* store)
{
    if (!store || store == filter_)
        return;
    // Pages asked for the store before never land in this one.
    paging_.cancel();
    filter_ = store;
    // No page is requested here: the new store gets its sessions with the next reload.
    Q_EMIT filterChanged();
}

void AllHistoryTabViewModel::setTrends(TrendsStore* store)
{
    if (!store || store == trends_)
        return;
    trends_ = store;
    Q_EMIT trendsChanged();
}

QDate AllHistoryTabViewModel::today() const
{
    // Clock and calendar are asked again at each call, so the day moves on at midnight and follows
    // a changed calendar.
    return calendar_().dayOf(clock_.nowDate());
}

int AllHistoryTabViewModel::currentYear() const
{
    return today().year();
}

YearAggregates AllHistoryTabViewModel::computeYearAggregates(int year, const SessionPointList& source,
                                                             const SessionStore::DailyCounts& activity,
                                                             const Calendar& calendar, const QDate& today)
{
    // Year 0 stands for the whole history, so nothing is filtered out.
    if (year == 0)
        return aggregatesOf(source, activity, calendar, today);
    SessionPointList points;
    for (const SessionStore::SessionPoint& p : source) {
        if (calendar.year(p.date) == year)
            points.append(p);
    }
    SessionStore::DailyCounts days;
    // The map is walked in ascending order of its keys, so each kept day belongs at the end; the
    // cend() hint saves the search for its place.
    for (auto it = activity.cbegin(); it != activity.cend(); ++it) {
        if (calendar.year(it.key()) == year)
            days.insert(days.cend(), it.key(), it.value());
    }
    return aggregatesOf(points, days, calendar, today);
}

void AllHistoryTabViewModel::applyYearAggregates(const YearAggregates& a)
{
    allChartData_ = a.chartData;
    Q_EMIT allChartDataChanged();
    allChartEntries_ = a.entries;
    Q_EMIT allChartEntriesChanged();
    setIfChanged(this, yearSessionCount_, a.sessionCount, &AllHistoryTabViewModel::yearSessionCountChanged);
    setIfChanged(this, yearBestWpm_, a.bestWpm, &AllHistoryTabViewModel::yearBestWpmChanged);
    setIfChanged(this, yearAvgWpm_, a.avgWpm, &AllHistoryTabViewModel::yearAvgWpmChanged);
    setIfChanged(this, yearAvgAccuracy_, a.avgAccuracy, &AllHistoryTabViewModel::yearAvgAccuracyChanged);
    // The same two members hold the overall streaks after applyStoreFigures. Whoever writes last
    // wins, so a year shown later replaces the overall streaks with its own.
    setCurrentStreak(a.currentStreak);
    setLongestStreak(a.longestStreak);
    setIfChanged(this, yearAvgTimePerDay_, a.avgTimePerDay, &AllHistoryTabViewModel::yearAvgTimePerDayChanged);
}

void AllHistoryTabViewModel::loadYear(int year)
{
    ++yearLoadCount_;
    lastLoadedYear_ = year;
    // Set before the cache is tried, because it decides whose result may be shown. After a request
    // for 2023 and then 2024, a late result for 2023 is stored but not applied, even if 2024 came
    // from the cache.
    yearToShow_ = year;
    const auto cached = yearAggregateCache_.constFind(year);
    if (cached != yearAggregateCache_.cend()) {
        applyYearAggregates(*cached);
        return;
    }
    // One slot a year: a load of another year still fills the cache.
    jobs_.start(
        QStringLiteral("year:%1").arg(year), {.reads = {yearInputs_}},
        [year, source = allChartSource_, activity = activityData_, calendar = calendar_(), day = today()] {
            return computeYearAggregates(year, source, activity, calendar, day);
        },
        [this, year](YearAggregates a) {
            yearAggregateCache_.insert(year, a);
            if (yearToShow_ == year)
                applyYearAggregates(a);
        });
}

void AllHistoryTabViewModel::precomputeYearAggregates()
{
    // A year load under way only fills the cache now.
    yearToShow_.reset();
    // Shows nothing by itself: a caller that wants a year on screen has to call loadYear
    // afterwards, since the year to show was just reset.
    jobs_.start(
        QStringLiteral("yearCache"), {.reads = {yearInputs_}},
        [source = allChartSource_, activity = activityData_, calendar = calendar_(), day = today()] {
            // One pass over each input groups it by year; year 0 takes them whole.
            QMap<int, SessionPointList> points;
            for (const SessionStore::SessionPoint& p : source)
                points[calendar.year(p.date)].append(p);
            QMap<int, SessionStore::DailyCounts> days;
            for (auto it = activity.cbegin(); it != activity.cend(); ++it) {
                // operator[] creates the year's map at its first day. The days come in ascending
                // order, so the insert at the end is the right place within each year too.
                SessionStore::DailyCounts& year = days[calendar.year(it.key())];
                year.insert(year.cend(), it.key(), it.value());
            }
            // Gives the current year an entry even without points, so that its activity and
            // streaks are cached as well. Another year with activity but no points is left out
            // here and is computed by loadYear when asked for.
            points.insert(day.year(), points.value(day.year()));
            QMap<int, YearAggregates> cache;
            cache.insert(0, aggregatesOf(source, activity, calendar, day));
            // A year with points but no activity gets an empty day map from value(), which leaves
            // its time per day at the default.
            for (auto it = points.cbegin(); it != points.cend(); ++it)
                cache.insert(it.key(), aggregatesOf(it.value(), days.value(it.key()), calendar, day));
            // The finished map replaces the cache as a whole, so a year loaded on its own
            // meanwhile and not contained in it is computed again at the next request.
            return cache;
        },
        [this](QMap<int, YearAggregates> cache) { yearAggregateCache_ = std::move(cache); });
}

void AllHistoryTabViewModel::clearYearAggregateCache()
{
    // Both steps belong together: with the clearing alone, a job started earlier could still put
    // its old result back into the empty cache.
    yearAggregateCache_.clear();
    // Year work under way was computed from the figures before.
    yearInputs_.changed();
}

qint64 AllHistoryTabViewModel::activityCount(int year) const
{
    const Calendar calendar = calendar_();
    qint64 sum = 0;
    for (auto it = activityData_.cbegin(); it != activityData_.cend(); ++it) {
        if (year == 0 || calendar.year(it.key()) == year)
            sum = addSaturated(sum, it.value());
    }
    return sum;
}

void AllHistoryTabViewModel::updateCalendarYears(AppViewModel& app) const
{
    const Calendar calendar = calendar_();
    QSet<int> distinct;
    for (auto it = activityData_.keyBegin(); it != activityData_.keyEnd(); ++it)
        distinct.insert(calendar.year(*it));
    QList<int> years(distinct.cbegin(), distinct.cend());
    // Newest first, which also makes first() below the latest year with activity.
    std::sort(years.begin(), years.end(), std::greater<>());
    app.setAvailableCalendarYears(years);
    // Year 0 means the whole history and is kept. A chosen year that has lost its activity moves
    // on: 2022 with 2024 and 2023 left becomes 2024, and with no years left it becomes 0. The
    // offered years are set first, so the new choice is already among them.
    if (app.calendarYear() != 0 && !years.contains(app.calendarYear()))
        app.setCalendarYear(years.isEmpty() ? 0 : years.first());
}

void AllHistoryTabViewModel::applyModeFilter(const std::optional<SessionModeFilter>& mode)
{
    SessionFilterStore* f = filter_;
    if (!f)
        return;
    // A layout, lesson or duration chosen under the old mode might match nothing under the new one
    // and leave the list empty, so these are reset. The language is kept if it is among those
    // offered.
    f->setModeFilter(mode);
    f->setLayoutFilter(std::nullopt);
    f->setLessonFilter(std::nullopt);
    f->setDurationFilter(std::nullopt);
    // The languages offered are those of the last reload: the previous mode's.
    const QStringList& languages = f->availableLanguages();
    if (f->languageFilter() && !languages.contains(*f->languageFilter())) {
        f->setLanguageFilter(languages.isEmpty() ? std::nullopt : std::optional<QString>(languages.first()));
    }
    reloadHistory();
}

HistoryPageQuery AllHistoryTabViewModel::historyQuery() const
{
    const SessionFilterStore& f = *filter_;
    HistoryPageQuery q;
    // The sorting holds for a chosen day too. The other filters are merely left out of the query
    // and stay in the filter store, so they apply again once the day is cleared.
    q.day = f.dateFilter();
    q.sortColumn = f.sortColumn();
    q.ascending = f.sortAscending();
    // A chosen day shows every session of that day.
    if (!q.day) {
        q.mode = f.modeFilter();
        q.language = f.languageFilter();
        q.layout = f.layoutFilter();
        q.content = f.lessonFilter();
        q.duration = f.durationFilter();
    }
    return q;
}

void AllHistoryTabViewModel::reloadHistory()
{
    paging_.requestFirstPage();
}

void AllHistoryTabViewModel::loadNextHistoryPage()
{
    paging_.requestNextPage();
}

void AllHistoryTabViewModel::reloadTrends()
{
    // Passes on the activity held at this moment, so setActivityData has to come first for the
    // trends to see new days. Without a session store nothing happens.
    if (sessionStore_ && trends_)
        trends_->reload(*sessionStore_, activityData_);
}

void AllHistoryTabViewModel::reloadFromStore(SessionStore& store, std::function<void()> then)
{
    // Queued here rather than captured by the job, because a newer reload cancels the older one
    // and a captured callback would be lost with it. The list is served by whichever reload
    // finishes, or by noteWindowFiguresApplied.
    if (then)
        afterReload_.append(std::move(then));
    // The work gets the clock's address instead of `this`, so the clock has to outlive a reload
    // under way.
    const Clock* clock = &clock_;
    // A newer reload cancels an older one, which would bring back what was
    // deleted since. The work holds the store: the tab may let go of it
    // meanwhile.
    jobs_.start(
        kStoreReloadSlot, {},
        [store = store.shared_from_this(), calendar = calendar_(), clock] {
            // A failed read is its empty value; nothing here reports it.
            bool failed = false;
            StoreFigures f;
            f.summary = statsReads::readOr(*store, SessionStore::SummaryStats{}, failed,
                                           [store](Connection& c) { return store->fetchSummaryStats(c); });
            f.days = statsReads::readOr(*store, SessionStore::DailyCounts{}, failed,
                                        [store](Connection& c) { return store->fetchDailyCounts(c, std::nullopt); });
            // Computed from the days just read, not from activityData_, which still holds the
            // previous figures until the result is applied.
            f.streaks = SessionStore::computeStreaks(f.days, calendar.dayOf(clock->nowDate()));
            f.points =
                statsReads::orFallback(SessionPointList{}, failed, [store] { return store->fetchSessionPoints(); });
            return f;
        },
        [this](StoreFigures f) {
            applyStoreFigures(std::move(f));
            runAfterReload();
        });
}

void AllHistoryTabViewModel::noteWindowFiguresApplied()
{
    // Newer than any reload from the store under way.
    jobs_.cancel(kStoreReloadSlot);
    // The window's figures take the place of the cancelled reload, so those waiting for it are
    // still called.
    runAfterReload();
}

void AllHistoryTabViewModel::runAfterReload()
{
    // The list is emptied before the calls: a callback that asks for another reload adds to a
    // fresh list, which neither disturbs this loop nor runs too early.
    const QList<std::function<void()>> waiting = std::exchange(afterReload_, {});
    for (const std::function<void()>& then : waiting)
        then();
}

void AllHistoryTabViewModel::applyStoreFigures(StoreFigures f)
{
    setTotalSessionCount(f.summary.totalSessions);
    setAllTotalTime(f.summary.totalTime);
    setAllAvgWpm(f.summary.avgWpm);
    setAllAvgAccuracy(f.summary.avgAccuracy);
    // `allBestWpm` keeps the window model's rule (practice and course
    // bests), which the points alone cannot give.
    setActivityData(f.days);
    setCurrentStreak(f.streaks.current);
    setLongestStreak(f.streaks.longest);
    setAllChartSource(f.points);
    // The order matters from here on. The cache is cleared after the new activity and chart source
    // are set, so that the jobs copy the new figures, and loadYear comes last because
    // precomputeYearAggregates resets the year to show; the other way round, the asked year would
    // reach the cache without being shown.
    clearYearAggregateCache();
    precomputeYearAggregates();
    loadYear(yearAsked());
}

}  // namespace tavlo
