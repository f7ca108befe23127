#include "platform/CalendarDays.h"

#include <limits>

namespace tavlo {

CalendarDays::CalendarDays(const Calendar& calendar)
    : zone_(calendar.timeZone()), stretches_(zone_.isValid() && zone_.hasTransitions())
{
}

QDate CalendarDays::operator()(const QDateTime& instant)
{
    if (!instant.isValid())
        return {};
    if (!stretches_)
        return instant.toTimeZone(zone_).date();
    const qint64 at = instant.toMSecsSinceEpoch();
    if (at < from_ || at >= to_) {
        // The offset holds from the transition before the instant (or from
        // the instant itself, when that transition is not the offset's
        // start) until the next one. Qt 6.4 names no next transition past
        // the zone file's last listed one, though its rule goes on: with a
        // transition before and none after, the stretch is the instant
        // alone. A zone with neither keeps one offset.
        const int offset = zone_.offsetFromUtc(instant);
        const QTimeZone::OffsetData before = zone_.previousTransition(instant);
        const QTimeZone::OffsetData after = zone_.nextTransition(instant);
        from_ = before.atUtc.isValid() && before.offsetFromUtc == offset ? before.atUtc.toMSecsSinceEpoch() : at;
        if (after.atUtc.isValid())
            to_ = after.atUtc.toMSecsSinceEpoch();
        else
            to_ = before.atUtc.isValid() ? at + 1 : std::numeric_limits<qint64>::max();
        offsetMs_ = qint64(offset) * 1000;
        if (at < from_ || at >= to_) {
            // The zone's transitions do not hold the instant: no stretch.
            from_ = to_ = 0;
            return instant.toTimeZone(zone_).date();
        }
    }
    // The local wall-clock day: the days since the epoch of the shifted
    // instant, rounded down.
    constexpr qint64 msPerDay = 86'400'000;
    const qint64 local = at + offsetMs_;
    const qint64 days = local / msPerDay - (local % msPerDay < 0 ? 1 : 0);
    return QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + days);
}

}  // namespace tavlo
