// The current streak the statistics window shows and the one the results'
// toolbar shows are one streak, which ends today: a session dated after
// today (a clock ahead on another computer, an archive) neither extends it
// nor breaks it.
#include "WindowFixture.h"

#include "stats/models/AllHistoryTabViewModel.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

TEST(StreakEndsToday, BothShowTheStreakUpToTodayWhateverIsDatedAhead)
{
    struct Case {
        const char* name;
        int lastDay;  // of May 2025; 32 is today, 1 June
        std::optional<QDateTime> ahead;
        qint64 current;
        qint64 longest;
    };
    const QDateTime tomorrow = berlinTime(2025, 6, 2, 9);
    const Case cases[] = {
        {"ten days up to today, none ahead", 32, std::nullopt, 10, 10},
        {"ten days up to today, one tomorrow", 32, tomorrow, 10, 10},
        {"ten days up to today, one a month ahead", 32, berlinTime(2025, 7, 1, 9), 10, 10},
        {"ten days up to today, one years ahead", 32, berlinTime(2031, 1, 1, 9), 10, 10},
        {"ten days up to yesterday, one tomorrow", 31, tomorrow, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        for (int day = c.lastDay - 9; day <= c.lastDay; ++day)
            f.save(practiceAt(day <= 31 ? berlinTime(2025, 5, day, 9) : berlinTime(2025, 6, day - 31, 8), 50));
        if (c.ahead)
            f.save(practiceAt(*c.ahead, 60));
        f.s.seal();
        f.load();

        const AllHistoryTabViewModel& statistics = f.model->allHistory();
        // What the coordinator reads for the results' toolbar.
        const qint64 toolbar = onWorker([&] { return f.s.store->currentStreakDays(f.now.nowDate()); });
        EXPECT_EQ(statistics.currentStreak(), c.current) << "the statistics window";
        EXPECT_EQ(toolbar, c.current) << "the toolbar";
        EXPECT_EQ(statistics.longestStreak(), c.longest);
    }
}
