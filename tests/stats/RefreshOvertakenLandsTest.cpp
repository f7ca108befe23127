// The statistics window's refresh after a session, overtaken while it reads
// by what the user does to the window (opening All History, a mode, a sort,
// a day cleared, a year picked): its figures land, and what the user picked
// last is what the window shows.
#include "WindowFixture.h"

#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// The window over a loaded history, with the next database read held on its
// worker until the test lets it return.
struct WindowWithARefreshHeld {
    std::atomic<bool> holdNextRead{false};
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WindowFixture f{nullptr, 0, [this](SessionStore::Dependencies& d) {
                        auto inner = d.dbProvider;
                        d.dbProvider = [this, inner] {
                            if (holdNextRead.exchange(false)) {
                                entered.set_value();
                                released.wait();
                            }
                            return inner();
                        };
                    }};
    std::thread reading;

    ~WindowWithARefreshHeld()
    {
        if (reading.joinable()) {
            release.set_value();
            reading.join();
        }
    }

    // The refresh asked for `year`, running on a worker until it is inside
    // its reads.
    void refreshHeld(int year, const std::optional<AppMode>& mode = std::nullopt)
    {
        const size_t task = f.tasks.size();
        f.model->refreshContext(std::nullopt, KeyboardLayoutDefinition::builtInDefault(), QStringLiteral("en"),
                                QStringLiteral("qwerty_en"), mode, year);
        ASSERT_EQ(f.tasks.size(), task + 1) << "the refresh read nothing";
        holdNextRead = true;
        reading = f.tasks.startOnWorker(task);
        entered.get_future().wait();
    }
    // Its reads return, and everything it and the user started runs.
    void letItReturn()
    {
        release.set_value();
        reading.join();
        HeldTasks::deliver();
        f.tasks.completeAll();
    }
};

}  // namespace

TEST(RefreshOvertakenLands, ATouchOfTheListWhileTheRefreshReadsLandsItsFiguresAndKeepsWhatWasPicked)
{
    struct Case {
        const char* name;
        ProfileTab tab;  // shown when the window opens again
        std::function<void(WindowWithARefreshHeld&)> before;
        std::function<void(WindowWithARefreshHeld&)> meanwhile;
        // The list once all is in: "<mode> <sort> <day or none>".
        QString list;
        qsizetype rows;
    };
    const auto pickedDay = [](WindowWithARefreshHeld& w) {
        w.f.list().setDateFilter(berlinTime(2025, 5, 2, 12));
        w.f.model->allHistory().reloadHistory();
        w.f.tasks.completeAll();
    };
    const Case cases[] = {
        {"All History opened",
         ProfileTab::practiceStats,
         {},
         [](WindowWithARefreshHeld& w) { w.f.model->setSelectedTab(ProfileTab::allHistory); },
         "all date day:none",
         5},
        {"a mode picked",
         ProfileTab::allHistory,
         {},
         [](WindowWithARefreshHeld& w) { w.f.model->allHistory().applyModeFilter(SessionModeFilter::practice); },
         "practice date day:none",
         4},
        {"the list sorted by speed, slowest first",
         ProfileTab::allHistory,
         {},
         [](WindowWithARefreshHeld& w) {
             w.f.list().setSortColumn(SortColumn::wpm);
             w.f.list().setSortAscending(true);
             w.f.model->allHistory().reloadHistory();
         },
         "all wpm-ascending day:none",
         5},
        {"a chosen day cleared", ProfileTab::allHistory, pickedDay,
         [](WindowWithARefreshHeld& w) {
             w.f.list().setDateFilter(std::nullopt);
             w.f.model->allHistory().reloadHistory();
         },
         "all date day:none", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWithARefreshHeld w;
        for (int day = 1; day <= 3; ++day)
            w.f.save(practiceAt(berlinTime(2025, 5, day, 9), 40 + day));
        w.f.save(learnAt(berlinTime(2025, 5, 2, 15), 1, 30));
        w.f.s.seal();
        w.f.load();
        w.f.model->setSelectedTab(c.tab);
        if (c.before)
            c.before(w);
        w.f.tasks.completeAll();

        // A session ends; the window, shown again, refreshes.
        const QUuid typed = w.f.save(practiceAt(berlinTime(2025, 5, 31, 9), 60));
        w.f.s.store->setStatsDirty(true);
        w.refreshHeld(0, AppMode::practice);
        c.meanwhile(w);
        w.letItReturn();

        EXPECT_EQ(w.f.model->allHistory().totalSessionCount(), 5) << "the new session is left out of the count";
        EXPECT_TRUE(idsOf(w.f.model->practice().practiceSessions()).contains(typed)) << "the Practice tab lacks it";
        EXPECT_FALSE(w.f.s.store->isStatsDirty());

        const SessionFilterStore& list = w.f.list();
        const QString mode = !list.modeFilter()                                  ? QStringLiteral("all")
                             : *list.modeFilter() == SessionModeFilter::practice ? QStringLiteral("practice")
                                                                                 : QStringLiteral("learn");
        const QString sort = list.sortColumn() == SortColumn::wpm
                                 ? QStringLiteral("wpm-") + (list.sortAscending() ? "ascending" : "descending")
                                 : QStringLiteral("date");
        EXPECT_EQ(QStringLiteral("%1 %2 day:%3").arg(mode, sort, list.dateFilter() ? "set" : "none"), c.list);
        EXPECT_EQ(list.sessions().size(), c.rows);
        EXPECT_TRUE(idsOf(list.sessions()).contains(typed)) << "the list lacks the new session";
        if (list.sortColumn() == SortColumn::wpm) {
            for (qsizetype i = 1; i < list.sessions().size(); ++i)
                EXPECT_LE(list.sessions().at(i - 1).wpm, list.sessions().at(i).wpm) << "not in the sort picked";
        }
        for (const SessionSummary& row : list.sessions()) {
            if (list.modeFilter() == SessionModeFilter::practice) {
                EXPECT_NE(row.wordSetId, QStringLiteral("learn")) << "a row of another mode than the one picked";
            }
        }
        EXPECT_TRUE(list.listSource().isSettled()) << "nothing writes the list any more";
    }
}

// The year the refresh was asked for is shown unless the user picked another
// while it read; a year without sessions shows none.
TEST(RefreshOvertakenLands, TheYearPickedLastIsTheYearShown)
{
    struct Case {
        const char* name;
        std::optional<int> picked;  // while the refresh reads
        qint64 sessions;            // of the year shown
    };
    const Case cases[] = {
        {"nothing picked: the refresh's year", std::nullopt, 4},
        {"a year without sessions picked", 2023, 0},
        {"the whole history picked", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowWithARefreshHeld w;
        for (int month = 1; month <= 4; ++month)
            w.f.save(practiceAt(berlinTime(2024, month, 10, 9), 40 + month));
        w.f.s.seal();
        w.f.load();
        w.f.save(practiceAt(berlinTime(2025, 5, 31, 9), 60));

        w.refreshHeld(2024);
        if (c.picked)
            w.f.model->allHistory().loadYear(*c.picked);
        w.letItReturn();

        const AllHistoryTabViewModel& history = w.f.model->allHistory();
        EXPECT_EQ(history.yearSessionCount(), c.sessions);
        EXPECT_EQ(history.allChartEntries().size(), c.sessions);
        EXPECT_EQ(history.totalSessionCount(), 5);
    }
}
