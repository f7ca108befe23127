#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

namespace tavlo::test {

// Drives every Qt animation (QVariantAnimation, QPropertyAnimation…) from the
// test: time moves only in advance(). Installed while alive.
class ManualAnimationDriver final : public QAnimationDriver {
public:
    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }

    // Lets animations started since the last call register (Qt does that on
    // a queued call) and take the present as their start, then moves time on
    // by `milliseconds` and ticks them.
    void advance(qint64 milliseconds)
    {
        // Two turns: the animation timer starts the unified timer on a queued
        // call of its own.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QAnimationDriver::advance();
        elapsed_ += milliseconds;
        QAnimationDriver::advance();
    }

    qint64 elapsed() const override { return elapsed_; }

protected:
    // Qt restarts its animation timer from 0 once every animation has
    // stopped; a clock that went on counting would make the next
    // animation's first tick jump by all the time gone before.
    void start() override
    {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
};

}  // namespace tavlo::test
