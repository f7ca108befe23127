/*
 * Loads the sessions of a trends period in a background job and turns them into a small set of
 * figures. `reload` hands the job copies of what it needs, the job fetches the windows and runs
 * `derive` over them, and `apply` moves the result into the members and emits the change signals.
 * The getters of the figures go through `derived`, which answers from the figures `apply` kept
 * while their period is the held one, and otherwise runs `derive` again over the held lists.
 * Because it runs in both places, `derive` must not depend on members.
 */
#include "stats/models/TrendsStore.h"

#include "platform/Clock.h"
#include "platform/Observable.h"
#include "stats/models/TrendsCalculator.h"

#include <QSet>
#include <algorithm>
#include <exception>

namespace tavlo {

// What one reload read: the sessions of each window and the windows' spans.
struct TrendsStore::Windows {
    TrendsCalculator::DateRanges ranges;
    QList<SessionSummary> current;
    QList<SessionSummary> previous;
    // Filled for `day` only; under the other periods both averaging lists stay empty.
    QList<SessionSummary> averaging;
    QList<SessionSummary> previousAveraging;
    TrendsStore::Derived derived;
};

namespace {

// Puts the calendar's day of each session in a set, so three sessions on two dates give 2 and an
// empty list gives 0.
qint64 distinctTrendDays(const QList<SessionSummary>& sessions, const Calendar& calendar)
{
    QSet<QDate> days;
    for (const SessionSummary& s : sessions)
        days.insert(calendar.dayOf(s.date));
    return days.size();
}

}  // namespace

TrendsStore::TrendsStore(QObject* parent) : TrendsStore(Dependencies{}, parent) {}

// Members are initialized in the order the class declares them, so `runner_` has to stay declared
// before `jobs_`, which is built from it. An injected runner and clock are held by reference and
// must outlive the store.
TrendsStore::TrendsStore(Dependencies d, QObject* parent)
    : QObject(parent),
      runner_(d.runner ? *d.runner : JobRunner::shared()),
      clock_(d.clock ? *d.clock : Clock::system()),
      calendar_(d.calendar ? std::move(d.calendar) : std::function<Calendar()>(&Calendar::current)),
      jobs_(runner_)
{
}

TrendsStore::~TrendsStore() = default;

// The figures depend on the period as well as on the lists, so a real change announces them too.
// The lists stay those of the last reload until the next one is applied.
void TrendsStore::setPeriod(TrendsPeriod period)
{
    if (setIfChanged(this, period_, period, &TrendsStore::periodChanged))
        Q_EMIT derivedFiguresChanged();
}

void TrendsStore::reload(const SessionStore& store, const SessionStore::DailyCounts& activity)
{
    // Copied for the job: it runs on another thread, while `period_` may be set again here.
    const TrendsPeriod period = period_;
    // Counts requests, not results: it rises before anything is read, even if a later reload
    // replaces this one.
    setIfChanged(this, version_, version_ + 1, &TrendsStore::versionChanged);
    // Restarting the slot cancels the reload before: its reads run on and
    // what they return is dropped. The work holds the session store, which
    // is its owner's, not this object's.
    const Clock* clock = &clock_;
    // The work captures no `this`, since it may still run after this object is gone; only the
    // completion touches members. The clock is captured as a plain pointer and so must outlive the
    // job, and the calendar function must be callable from the job's thread.
    jobs_.start(
        kReloadSlot, {.priority = TaskPriority::utility},
        [period, activity, store = store.shared_from_this(), clock, calendar = calendar_] {
            Windows w;
            // "Now" is when the task runs, not when it was asked for.
            w.ranges = TrendsCalculator::dateRanges(period, activity, clock->nowDate(), calendar());
            // A window that is absent reads nothing; one that fails is empty,
            // and the others still count.
            const auto fetch = [store](const std::optional<QDateTime>& from,
                                       const std::optional<QDateTime>& to) -> QList<SessionSummary> {
                if (!from || !to)
                    return {};
                try {
                    // No figure here or in the cards reads a per-character
                    // map: the payloads are left in the database.
                    return store->fetchSummaryFigures(*from, *to);
                } catch (const std::exception&) {
                    // From here on a failed window looks the same as one without sessions; no
                    // error reaches the getters.
                    return {};
                }
            };
            w.current = fetch(w.ranges.curFrom, w.ranges.curTo);
            w.previous = fetch(w.ranges.prevFrom, w.ranges.prevTo);
            // For the other periods the averaging lists are left empty, which makes their
            // `avgActiveDays` 0.
            if (period == TrendsPeriod::day) {
                w.averaging = fetch(w.ranges.avgCurFrom, w.ranges.avgCurTo);
                w.previousAveraging = fetch(w.ranges.avgPrevFrom, w.ranges.avgPrevTo);
            }
            w.derived = derive(period, w.current, w.previous, w.averaging, w.previousAveraging, calendar());
            return w;
        },
        [this](Windows w) { apply(std::move(w)); });
}

// Signals go out between the assignments, so a slot on `sessionsChanged` still finds the old
// previous list and spans. The kept figures are already complete by then; they are used only if
// the period is still the one the job read.
void TrendsStore::apply(Windows w)
{
    // Before the lists notify, so that a reader sees the figures of the new ones.
    derived_ = std::move(w.derived);
    assignList(sessions_, std::move(w.current), &TrendsStore::sessionsChanged);
    assignList(prevSessions_, std::move(w.previous), &TrendsStore::prevSessionsChanged);
    setIfChanged(this, calendarSpan_, w.ranges.curSpan, &TrendsStore::calendarSpanChanged);
    setIfChanged(this, prevCalendarSpan_, w.ranges.prevSpan, &TrendsStore::prevCalendarSpanChanged);
    assignList(avgSessions_, std::move(w.averaging), &TrendsStore::avgSessionsChanged);
    assignList(avgPrevSessions_, std::move(w.previousAveraging), &TrendsStore::avgPrevSessionsChanged);
    setIfChanged(this, avgCalendarSpan_, w.ranges.avgCurSpan, &TrendsStore::avgCalendarSpanChanged);
    setIfChanged(this, avgPrevCalendarSpan_, w.ranges.avgPrevSpan, &TrendsStore::avgPrevCalendarSpanChanged);
}

// One `apply` calls this for four lists, so it announces the derived figures four times.
void TrendsStore::assignList(QList<SessionSummary>& member, QList<SessionSummary> value, void (TrendsStore::*changed)())
{
    // Session lists notify on every assignment, equal or not.
    member = std::move(value);
    Q_EMIT(this->*changed)();
    Q_EMIT derivedFiguresChanged();
}

TrendsStore::Derived TrendsStore::derive(TrendsPeriod period, const QList<SessionSummary>& current,
                                         const QList<SessionSummary>& previous, const QList<SessionSummary>& averaging,
                                         const QList<SessionSummary>& previousAveraging, const Calendar& calendar)
{
    Derived d;
    d.period = period;
    d.activeDays = distinctTrendDays(current, calendar);
    d.avgActiveDays = distinctTrendDays(averaging, calendar);
    d.totalTime = TrendsCalculator::timePerDay(current, 1);  // over one day: the sum
    d.prevTotalTime = TrendsCalculator::timePerDay(previous, 1);
    const bool day = period == TrendsPeriod::day;
    // `day` takes its per-day averages from the wider averaging windows; its totals, rank and
    // score change still come from the period's own windows.
    const QList<SessionSummary>& now = day ? averaging : current;
    const QList<SessionSummary>& before = day ? previousAveraging : previous;
    // Divides by days with sessions, not by the calendar span: 3600 seconds over 3 active days
    // give 1200. The lower bound of 1 keeps the divisor positive for an empty window.
    d.avgTimePerDay = TrendsCalculator::timePerDay(now, std::max<qint64>(1, day ? d.avgActiveDays : d.activeDays));
    d.prevAvgTimePerDay =
        TrendsCalculator::timePerDay(before, std::max<qint64>(1, distinctTrendDays(before, calendar)));
    // Left unset without earlier sessions; otherwise the whole current average would show up as an
    // increase.
    if (!before.isEmpty())
        d.avgTimePerDayDelta = d.avgTimePerDay - d.prevAvgTimePerDay;
    // `skillScore` has no value for an empty list, so the size checks here and below are what
    // makes the dereferences valid.
    if (current.size() >= 3)
        d.rankLetter = TrendsCalculator::rankLetter(*TrendsCalculator::skillScore(current));
    // Three earlier sessions are required but only one current one. Scores of 72 now and 65 before
    // give 7; a drop is negative.
    if (previous.size() >= 3 && !current.isEmpty())
        d.scoreDelta = *TrendsCalculator::skillScore(current) - *TrendsCalculator::skillScore(previous);
    return d;
}

// Before the first `apply` nothing is kept, and the figures come from empty lists: zero days, no
// rank letter and no deltas. While the kept period differs from the held one, each getter call
// repeats the whole derivation.
TrendsStore::Derived TrendsStore::derived() const
{
    if (derived_ && derived_->period == period_)
        return *derived_;
    return derive(period_, sessions_, prevSessions_, avgSessions_, avgPrevSessions_, calendar_());
}

qint64 TrendsStore::activeDays() const
{
    return derived().activeDays;
}

qint64 TrendsStore::avgActiveDays() const
{
    return derived().avgActiveDays;
}

double TrendsStore::totalTime() const
{
    return derived().totalTime;
}

double TrendsStore::prevTotalTime() const
{
    return derived().prevTotalTime;
}

double TrendsStore::avgTimePerDay() const
{
    return derived().avgTimePerDay;
}

double TrendsStore::prevAvgTimePerDay() const
{
    return derived().prevAvgTimePerDay;
}

std::optional<double> TrendsStore::avgTimePerDayDelta() const
{
    return derived().avgTimePerDayDelta;
}

std::optional<QString> TrendsStore::rankLetter() const
{
    return derived().rankLetter;
}

std::optional<qint64> TrendsStore::scoreDelta() const
{
    return derived().scoreDelta;
}

}  // namespace tavlo
