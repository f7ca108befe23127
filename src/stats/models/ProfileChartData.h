#pragma once

#include "db/SessionStore.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace tavlo {

// One session as the progress charts take it.
struct ChartEntry {
    QDateTime date;
    double wpm = 0;
    double accuracy = 0;  // percent
    friend bool operator==(const ChartEntry&, const ChartEntry&) = default;
};

// The all-history chart's source: the session points of the history reads
// (integer speed, duration unused by the chart).
using ChartSourceEntry = SessionStore::SessionPoint;

// What one point of a series stands for: a session, a calendar day or a
// calendar week.
enum class ProfileChartMode { raw, daily, weekly };

struct ProfileChartPoint {
    // The session's own time (raw), or the start of its day or week.
    QDateTime date;
    double medianWpm = 0;
    double p25 = 0;
    double p75 = 0;
    qint64 sessionCount = 0;
    double avgAccuracy = 0;
    friend bool operator==(const ProfileChartPoint&, const ProfileChartPoint&) = default;
};

// The series a progress chart draws: speed median with its quartile band per
// point, a smoothed line and the padded speed axis. Pure computation; any
// thread.
struct ProfileChartData {
    struct Range {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    // The mode the points were formed in, after the fallbacks.
    ProfileChartMode mode = ProfileChartMode::raw;
    // Chronological; raw points keep the order of the entries.
    QList<ProfileChartPoint> points;
    // The moving average of the medians, one value per point, same index.
    QList<double> emaValues;
    Range wpmRange;

    friend bool operator==(const ProfileChartData&, const ProfileChartData&) = default;

    // `entries` oldest first; `sessionCount` the number of sessions they
    // stand for. A point per session up to 100 sessions, else per day (under
    // 93 days) or per week; too few weeks fall back to days, five or fewer
    // days to sessions. None when there is no entry.
    static std::optional<ProfileChartData> build(const QList<ChartEntry>& entries, qint64 sessionCount,
                                                 const Calendar& calendar);
    // Any order: a stable sort by date of a copy, then `build` with the
    // number of entries.
    static std::optional<ProfileChartData> buildFromSource(const QList<ChartSourceEntry>& source,
                                                           const Calendar& calendar = Calendar::current());

    // Linear interpolation between the closest ranks of an ascending list;
    // 0 for an empty one.
    static double percentile(const QList<double>& ascending, double q);
    static QDateTime weekStart(const QDateTime& date, const Calendar& calendar);
    // Seeded with the first median; each next value is
    // previous × (1 − alpha) + median × alpha.
    static QList<double> movingAverage(const QList<ProfileChartPoint>& points, double alpha);
};

using ChartEntryList = QList<ChartEntry>;
using OptionalChartData = std::optional<ProfileChartData>;

}  // namespace tavlo
