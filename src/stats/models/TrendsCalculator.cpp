/*
 * Computes the figures of the trends section: the date windows to compare, and scores, labels and
 * averages over lists of sessions. The windows come from the days that have activity, except for
 * the year, which follows the calendar. Each session is reduced to a score, and the median of such
 * scores gives both the skill score and the two ends of the trend. Nothing is kept between calls,
 * and input lists are left unchanged.
 */
#include "stats/models/TrendsCalculator.h"

#include "platform/Localized.h"

#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

// A stretch of days: `to` is one day past the last day covered, and `span` is its length in days,
// at least 1 so that it can serve as a divisor.
struct Window {
    QDateTime from;
    QDateTime to;
    qint64 span = 0;
};

// From the first of `days` to the day after the last; none for no days.
std::optional<Window> windowOver(const QList<QDateTime>& days, const Calendar& calendar)
{
    if (days.isEmpty())
        return std::nullopt;
    Window w;
    w.from = days.first();
    w.to = calendar.addDays(days.last(), 1);
    // Counts calendar days, gaps included: entries on 1, 3 and 10 March give a window from 1 to 11
    // March and a span of 10, not 3.
    w.span = std::max<qint64>(1, calendar.daysBetween(w.from, w.to).value_or(1));
    return w;
}

void setWindow(const std::optional<Window>& window, std::optional<QDateTime>& from, std::optional<QDateTime>& to,
               qint64& span)
{
    // Without a window the three targets keep the values they had.
    if (!window)
        return;
    from = window->from;
    to = window->to;
    span = window->span;
}

// The last `n` of `days` and the up to `n` before them.
std::pair<QList<QDateTime>, QList<QDateTime>> lastDaysAndBefore(const QList<QDateTime>& days, qsizetype n)
{
    // Both starts are clamped at 0, so short lists give shorter parts. Ten days with n = 7 give
    // starts 3 and 0: seven current days and three previous ones. With five days the previous part
    // is empty.
    const qsizetype currentStart = std::max<qsizetype>(0, days.size() - n);
    const qsizetype previousStart = std::max<qsizetype>(0, currentStart - n);
    return {days.mid(currentStart), days.mid(previousStart, currentStart - previousStart)};
}

double clampedUnit(double value)
{
    // Written as a negated comparison so that NaN also gives 0.
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

// Halves away from zero.
qint64 rounded(double value)
{
    // Converting NaN or infinity to an integer is undefined in C++, so both become 0 first.
    return std::isfinite(value) ? static_cast<qint64>(std::round(value)) : 0;
}

}  // namespace

TrendsCalculator::DateRanges TrendsCalculator::dateRanges(TrendsPeriod period,
                                                          const SessionStore::DailyCounts& activity,
                                                          const QDateTime& now, const Calendar& calendar)
{
    DateRanges ranges;
    // The year ignores `activity`: it runs from 1 January to `now` and is compared with the whole
    // calendar year before. The averaging windows are not set.
    if (period == TrendsPeriod::year) {
        const QDate today = calendar.dayOf(now);
        const QDateTime thisYear = calendar.startOfYear(today.year());
        ranges.curFrom = thisYear;
        ranges.curTo = now;
        ranges.prevFrom = calendar.startOfYear(today.year() - 1);
        ranges.prevTo = thisYear;
        // The added 1 counts today as well: 10 January is 9 days after the start of the year and
        // gives 10.
        ranges.curSpan = std::max<qint64>(1, calendar.daysBetween(thisYear, now).value_or(0) + 1);
        ranges.prevSpan = 365;
        return ranges;
    }

    // The keys are days with activity, so a week means the last seven active days, however far
    // apart. Their ascending order is what lets the windows take the first and last element as
    // bounds.
    const QList<QDateTime> days = activity.keys();  // ascending
    const qsizetype n = period == TrendsPeriod::day ? 1 : period == TrendsPeriod::week ? 7 : 30;
    const auto [current, previous] = lastDaysAndBefore(days, n);
    setWindow(windowOver(current, calendar), ranges.curFrom, ranges.curTo, ranges.curSpan);
    setWindow(windowOver(previous, calendar), ranges.prevFrom, ranges.prevTo, ranges.prevSpan);
    // One day is too little to average over, so this period also gets windows of up to seven
    // active days and the seven before them.
    if (period == TrendsPeriod::day) {
        const auto [averaging, previousAveraging] = lastDaysAndBefore(days, 7);
        setWindow(windowOver(averaging, calendar), ranges.avgCurFrom, ranges.avgCurTo, ranges.avgCurSpan);
        setWindow(windowOver(previousAveraging, calendar), ranges.avgPrevFrom, ranges.avgPrevTo, ranges.avgPrevSpan);
    }
    return ranges;
}

qint64 TrendsCalculator::sessionScore(const SessionSummary& session)
{
    const double accuracy = session.accuracy;
    const double base =
        0.45 * clampedUnit(static_cast<double>(session.wpm) / 60.0) + 0.55 * clampedUnit(accuracy / 100.0);
    // Below 95 the penalty falls with the square of accuracy and meets 1.0 at 95, so there is no
    // jump. For 30 wpm at 76 %, base is 0.225 + 0.418 = 0.643 and the penalty 0.8² = 0.64, which
    // gives 41.
    const double penalty = accuracy >= 95 ? 1.0 : std::pow(accuracy / 95.0, 2);
    return rounded(base * 100.0 * penalty);
}

std::optional<qint64> TrendsCalculator::median(QList<qint64> values)
{
    if (values.isEmpty())
        return std::nullopt;
    // Sorts the function's own copy, as `values` is taken by value.
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[mid];
    // An even count averages the two middle values: 70 and 75 give 72.
    return (values[mid - 1] + values[mid]) / 2;  // C++ division truncates toward zero
}

std::optional<qint64> TrendsCalculator::skillScore(const QList<SessionSummary>& sessions)
{
    QList<qint64> scores;
    scores.reserve(sessions.size());
    for (const SessionSummary& s : sessions)
        scores.append(sessionScore(s));
    return median(std::move(scores));
}

QString TrendsCalculator::rankLetter(qint64 skillScore)
{
    // The bounds are inclusive and the score is a whole number, so there is no gap between 89 and
    // 90. Values outside 60 to 100 get the last letter.
    if (skillScore >= 90 && skillScore <= 100)
        return localized(QStringLiteral("stats.rank.s"), QStringLiteral("S"));
    if (skillScore >= 80 && skillScore <= 89)
        return localized(QStringLiteral("stats.rank.a"), QStringLiteral("A"));
    if (skillScore >= 70 && skillScore <= 79)
        return localized(QStringLiteral("stats.rank.b"), QStringLiteral("B"));
    if (skillScore >= 60 && skillScore <= 69)
        return localized(QStringLiteral("stats.rank.c"), QStringLiteral("C"));
    return localized(QStringLiteral("stats.rank.d"), QStringLiteral("D"));
}

std::optional<TrendsCalculator::Label> TrendsCalculator::trendLabel(const QList<SessionSummary>& sessions)
{
    // Three sessions are the minimum for first(3) and last(3) below, and also make both medians
    // present.
    if (sessions.size() < 3)
        return std::nullopt;
    QList<SessionSummary> ordered = sessions;
    // The order of the input doesn't matter, as a copy is sorted by date; sessions with equal
    // dates keep their given order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SessionSummary& a, const SessionSummary& b) { return a.date < b.date; });
    QList<qint64> scores;
    for (qsizetype i = std::max<qsizetype>(0, ordered.size() - 10); i < ordered.size(); ++i)
        scores.append(sessionScore(ordered[i]));
    // With three scores both halves are all of them.
    const QList<qint64> early = scores.first(3);
    const QList<qint64> late = scores.last(3);
    // Scores 60, 62, 64, 70, 72, 75 give medians 62 and 72, so delta is 10 and the label is
    // Growing. Exactly three scores always give 0, hence Steady.
    const qint64 delta = *median(late) - *median(early);
    if (delta >= 5)
        return Label{localized(QStringLiteral("stats.trend.growing"), QStringLiteral("Growing")), delta};
    if (delta <= -5)
        return Label{localized(QStringLiteral("stats.trend.dip"), QStringLiteral("Dip")), delta};
    return Label{localized(QStringLiteral("stats.trend.steady"), QStringLiteral("Steady")), delta};
}

std::optional<TrendsCalculator::Label> TrendsCalculator::consistencyLabel(const QList<SessionSummary>& sessions)
{
    if (sessions.size() < 3)
        return std::nullopt;
    const auto n = static_cast<double>(sessions.size());
    double sum = 0;
    for (const SessionSummary& s : sessions)
        sum += static_cast<double>(s.wpm);
    const double mean = sum / n;
    // The mean is the divisor of `cv` below, so sessions without any speed have no label.
    if (!(mean > 0))
        return std::nullopt;
    double squares = 0;
    for (const SessionSummary& s : sessions)
        squares += std::pow(static_cast<double>(s.wpm) - mean, 2);
    const double sd = std::sqrt(squares / n);
    // Dividing by the mean makes the thresholds independent of how fast the typist is. Speeds 50,
    // 60 and 70 have mean 60 and deviation about 8.16, so cv is about 0.136: Mixed.
    const double cv = sd / mean;
    QString text;
    if (cv < 0.08)
        text = localized(QStringLiteral("stats.consistency.stable"), QStringLiteral("Stable"));
    else if (cv < 0.15)
        text = localized(QStringLiteral("stats.consistency.mixed"), QStringLiteral("Mixed"));
    else
        text = localized(QStringLiteral("stats.consistency.shaky"), QStringLiteral("Shaky"));
    // The number beside the text is the deviation in wpm, not the ratio that chose the text: 8 in
    // the example above.
    return Label{text, rounded(sd)};
}

double TrendsCalculator::timePerDay(const QList<SessionSummary>& sessions, qint64 days)
{
    // Guards the division; an empty session list with a positive `days` also gives 0.
    if (days <= 0)
        return 0;
    double total = 0;
    for (const SessionSummary& s : sessions)
        total += s.duration;
    return total / static_cast<double>(days);
}

}  // namespace tavlo
