/*
 * Supplies wall and monotonic time, from the system or from a clock set by hand, and builds dates
 * and file stamps on the virtual now().
 */
#include "platform/Clock.h"

#include <QLocale>

#include <chrono>
#include <cmath>

namespace tavlo {

QDateTime Clock::nowDate() const
{
    // Rounded, since truncating would lose a millisecond: 1.005 * 1000.0 comes out just below
    // 1005.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(now() * 1000.0)), Qt::UTC);
}

QString fileTimestamp(const Clock& clock)
{
    return QLocale::c().toString(clock.nowDate().toLocalTime(), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

Clock& Clock::system()
{
    // Never destroyed: background work still finishing at exit may ask the time.
    static SystemClock* clock = new SystemClock;
    return *clock;
}

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonic() const
{
    using namespace std::chrono;
    // Only differences between two readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double start) : wall_(start) {}

double ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return wall_;
}

double ManualClock::monotonic() const
{
    std::lock_guard lock(mutex_);
    return mono_;
}

void ManualClock::advance(double seconds)
{
    std::lock_guard lock(mutex_);
    wall_ += seconds;
    // A negative step moves the wall clock alone: advance(-5) sets now() back five seconds and
    // leaves monotonic() as it was.
    if (seconds > 0)
        mono_ += seconds;
}

void ManualClock::set(double wallSeconds)
{
    std::lock_guard lock(mutex_);
    // mono_ is left alone, as when a system's clock is reset.
    wall_ = wallSeconds;
}

}  // namespace tavlo
