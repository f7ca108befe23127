/*
 * Scales time by machine load: WorkClock divides each stretch of wall time by the busyness, while
 * busyBoundMs multiplies a bound by it once. waitUntil polls against such a clock. Without a
 * readable /proc/loadavg the busyness is 1 and plain wall time counts.
 */
#include "support/WorkClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QThread>
#include <algorithm>
#include <climits>
#include <unistd.h>

namespace tavlo::test {

double machineBusyness()
{
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // "1.23 0.98 0.70 5/1234 5678": the averages, then running/all.
    const QList<QByteArray> fields = file.readAll().split(' ');
    if (fields.size() < 4)
        return 1;
    const double average = fields.at(0).toDouble();
    const double running = fields.at(3).split('/').value(0).toDouble();
    // With 4 cores, an average of 2 and 8 running, this gives 8 / 4 = 2.
    return std::max(1.0, std::max(average, running) / double(cores));
}

void WorkClock::restart()
{
    wall_.start();
    lastWallMs_ = 0;
    quietMs_ = 0;
}

qint64 WorkClock::elapsedMs()
{
    const qint64 now = wall_.elapsed();
    // A stretch of 100 ms at busyness 2 adds 50.
    quietMs_ += double(now - lastWallMs_) / machineBusyness();
    lastWallMs_ = now;
    return qint64(quietMs_);
}

int busyBoundMs(std::chrono::milliseconds quiet)
{
    // Capped before the cast, as a double beyond INT_MAX does not fit an int.
    return int(std::min(double(INT_MAX), double(quiet.count()) * machineBusyness()));
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds quietBound, int stepMs)
{
    WorkClock clock;
    while (!condition()) {
        if (clock.passed(quietBound))
            return condition();
        // Other threads only sleep between looks.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
    return true;
}

}  // namespace tavlo::test
