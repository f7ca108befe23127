#pragma once

#include <QtGlobal>
#include <atomic>

namespace tavlo {

// The size cap a file's reader and its writer share: the shipped value, or
// a smaller one a test sets to prove the limit on a file of kilobytes
// rather than tens of megabytes. Any thread.
class FileCap {
public:
    explicit constexpr FileCap(qint64 shipped) : shipped_(shipped) {}
    FileCap(const FileCap&) = delete;
    FileCap& operator=(const FileCap&) = delete;

    qint64 bytes() const
    {
        const qint64 forTests = forTests_.load(std::memory_order_relaxed);
        return forTests > 0 ? forTests : shipped_;
    }
    qint64 shipped() const { return shipped_; }
    // 0 restores the shipped value.
    void setForTests(qint64 bytes) { forTests_.store(bytes, std::memory_order_relaxed); }

private:
    const qint64 shipped_;
    std::atomic<qint64> forTests_{0};
};

}  // namespace tavlo
