#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// The longest stretch between two ticks of a 10 ms timer on the GUI thread:
// how long the thread was kept from its events.
class GuiGapMonitor {
public:
    GuiGapMonitor()
    {
        timer_.setInterval(10);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { maxGapMs_ = std::max(maxGapMs_, since_.restart()); });
        since_.start();
        timer_.start();
    }
    qint64 maxGapMs() const { return maxGapMs_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 maxGapMs_ = 0;
};
