#pragma once

#include <QDateTime>
#include <atomic>
#include <mutex>

namespace tavlo {

// Time source. Wall time is seconds since 1970-01-01 UTC as a double;
// monotonic time is seconds since an arbitrary origin and never goes back.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual double monotonic() const = 0;

    QDateTime nowDate() const;

    // The process clock (the system's). Code that needs testable time takes
    // a Clock& and defaults to this one.
    static Clock& system();
};

// "yyyy-MM-dd-HHmmss" in the clock's local time with ASCII digits whatever
// the locale: the stamp in the names of snapshots, backups and safety copies.
QString fileTimestamp(const Clock& clock);

class SystemClock final : public Clock {
public:
    double now() const override;
    double monotonic() const override;
};

// A clock that only moves when told to. Thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'700'000'000.0);
    double now() const override;
    double monotonic() const override;
    void advance(double seconds);
    void set(double wallSeconds);

private:
    mutable std::mutex mutex_;
    double wall_;
    double mono_ = 0.0;
};

}  // namespace tavlo
