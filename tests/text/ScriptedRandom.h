#pragma once

#include "platform/Random.h"

#include <QList>
#include <gtest/gtest.h>
#include <utility>

namespace tavlo::test {

// Answers uniformInt from a script (then `low` once it runs out) and records
// every range it was asked for, so a test can steer a shuffle step by step.
// uniformReal answers from a script of its own, then 0.
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(QList<qint64> script = {}, QList<double> reals = {})
        : script_(std::move(script)), reals_(std::move(reals))
    {
    }

    qint64 uniformInt(qint64 low, qint64 high) override
    {
        ranges.append({low, high});
        if (script_.isEmpty())
            return low;
        const qint64 value = script_.takeFirst();
        EXPECT_TRUE(value >= low && value <= high) << value << " outside " << low << "…" << high;
        return value;
    }
    double uniformReal() override
    {
        ++realDraws;
        return reals_.isEmpty() ? 0.0 : reals_.takeFirst();
    }

    QList<std::pair<qint64, qint64>> ranges;
    int realDraws = 0;

private:
    QList<qint64> script_;
    QList<double> reals_;
};

}  // namespace tavlo::test
