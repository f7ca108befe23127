#pragma once

// A kill in the middle of an archive operation, as file operations that stop
// working at a chosen call: that call and every later one throw `Killed`,
// so nothing the operation would still do reaches the disk, its clean-ups
// included.

#include "backup/FileOps.h"

#include <QFileInfo>
#include <functional>

namespace tavlo::test {

struct Killed {};

class DyingFileOps final : public FileOps {
public:
    // The call that never happens: the n-th (0: none), or the first one
    // `when` picks.
    int dieAt = 0;
    std::function<bool(Op op, const QString& path, const QString& other)> when;
    // Every call, armed or not.
    int calls = 0;
    bool dead = false;

protected:
    void check(Op op, const QString& path, const QString& other) override
    {
        ++calls;
        if (dead || calls == dieAt || (when && when(op, path, other))) {
            dead = true;
            throw Killed{};
        }
    }
};

}  // namespace tavlo::test
