/*
 * Checks the system source and a seeded one through the shared Random interface, so both answer to
 * the same range rules, and then that a seed alone decides the sequence.
 */
#include "platform/Random.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

TEST(Random, IntegersCoverTheClosedRangeAndRealsStayBelowOne)
{
    SeededRandom seeded(7);
    for (Random* random : {&Random::system(), static_cast<Random*>(&seeded)}) {
        QSet<qint64> seen;
        for (int i = 0; i < 1000; ++i) {
            const qint64 value = random->uniformInt(-2, 2);
            ASSERT_TRUE(value >= -2 && value <= 2) << value;
            seen.insert(value);
            const double real = random->uniformReal();
            ASSERT_TRUE(real >= 0.0 && real < 1.0) << real;
        }
        // A thousand draws miss one of the five values with a chance of about 0.8^1000, so a
        // smaller set means a bound is left out.
        EXPECT_EQ(seen.size(), 5);
        EXPECT_EQ(random->uniformInt(3, 3), 3);
        // With reversed bounds the first argument comes back.
        EXPECT_EQ(random->uniformInt(5, 1), 5);

        bool negative = false;
        bool positive = false;
        for (int i = 0; i < 64; ++i) {
            // The span holds 2^64 values, so its width computed as max - min + 1 does not fit in
            // 64 bits.
            const qint64 value =
                random->uniformInt(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
            negative = negative || value < 0;
            positive = positive || value > 0;
        }
        EXPECT_TRUE(negative && positive);
    }
}

TEST(Random, ASeedFixesTheSequence)
{
    SeededRandom a(42);
    SeededRandom b(42);
    SeededRandom c(43);
    QList<qint64> fromA, fromB, fromC;
    for (int i = 0; i < 20; ++i) {
        fromA.append(a.uniformInt(0, 1'000'000));
        fromB.append(b.uniformInt(0, 1'000'000));
        fromC.append(c.uniformInt(0, 1'000'000));
    }
    EXPECT_EQ(fromA, fromB);
    EXPECT_NE(fromA, fromC);
}
