#pragma once

#include "platform/FileCap.h"

namespace tavlo::test {

// A file's cap made small for one test, so a test proves the limit on a
// file of kilobytes; the shipped cap comes back when it goes.
class SmallFileCap {
public:
    static constexpr qint64 kBytes = 16 * 1024;

    explicit SmallFileCap(FileCap& cap, qint64 bytes = kBytes) : cap_(cap) { cap_.setForTests(bytes); }
    ~SmallFileCap() { cap_.setForTests(0); }
    SmallFileCap(const SmallFileCap&) = delete;
    SmallFileCap& operator=(const SmallFileCap&) = delete;

private:
    FileCap& cap_;
};

}  // namespace tavlo::test
