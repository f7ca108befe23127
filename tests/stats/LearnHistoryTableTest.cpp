// The learn tab's session history over the real learn model: first show,
// paging, sorting, the stage filter, opening and deleting.
#include "StatsTabsTestSupport.h"

#include "kit/FilterMenuButton.h"
#include "kit/KitTestSupport.h"
#include "stats/SessionFormatters.h"
#include "stats/SessionRowText.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/views/HistoryFilterBar.h"
#include "stats/views/LearnSessionHistoryView.h"
#include "stats/views/SessionHistoryLoadMore.h"
#include "stats/views/SessionHistoryModel.h"
#include "stats/views/SessionHistoryTable.h"
#include "stats/views/SessionRowDelegate.h"
#include "stats/views/SessionTablePanel.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Learn sessions a day apart over the stages in turn (none for "unknown"),
// then the view over the loaded window model, shown.
struct LearnTableFixture : test::TabsFixture {
    // Held by the fixture and not by a parent widget, so a test can destroy it with reset() while
    // a task is still pending. As a member of the derived struct it also goes before the model and
    // the store it was built over.
    std::unique_ptr<LearnSessionHistoryView> view;
    int confirmations = 0;
    // Read anew at each question, so a test can refuse one deletion and accept the next.
    bool confirmAnswer = true;

    // Session i takes stages[i % size], speed 30 + i and accuracy 90 + i % 10. With {2, 3} the
    // even sessions land on stage 2 and the odd ones on stage 3. The list of stages must not be
    // empty, or the modulo divides by zero.
    explicit LearnTableFixture(int count = 30, QList<std::optional<qint64>> stages = {2, 3},
                               SpeedUnit unit = SpeedUnit::wpm)
    {
        test::pinKitLook();
        QList<SessionResult> sessions;
        for (int i = 0; i < count; ++i)
            sessions << test::learnAt(test::berlinTime(2025, 1, 1).addDays(i), stages[i % stages.size()], 30 + i,
                                      90 + i % 10, 1 + i % 4);
        loadHistory(sessions);
        view = std::make_unique<LearnSessionHistoryView>(*model, *s.store, onViewSession(), unit);
        // Stands in for the dialog, which would block the test. The lambda captures this, so the
        // fixture must not be copied or moved once built.
        panel().pendingDeletion().setConfirm([this](QWidget*) {
            ++confirmations;
            return confirmAnswer;
        });
        // Shown last, with the confirm hook in place. Showing queues the first reload but
        // completes nothing, so each test starts with an empty table until it calls settle().
        test::showAt(*view, {1150, 1200});
    }

    // Runs queued tasks until a pass adds no new one, since a completion or an event may queue the
    // next. Finished tasks still count in tasks.size(). If no task was ever queued, the loop body
    // is skipped and no events are processed either.
    void settle()
    {
        size_t seen = 0;
        while (seen != tasks.size()) {
            // Taken before the pass: whatever the pass adds then makes the sizes differ and brings
            // another round.
            seen = tasks.size();
            tasks.completeAll();
            QCoreApplication::processEvents();
        }
    }

    LearnHistoryStore& store() const { return *model->learnHistory(); }
    LearnProgressTabViewModel& learnTab() const { return model->learn(); }
    SessionTablePanel& panel() const { return *view->panel(); }
    SessionHistoryTable& table() const { return *panel().table(); }
    SessionHistoryModel& rows() const { return *panel().model(); }
};

}  // namespace

TEST(LearnHistoryTable, FirstShowReloadsThenPagesAndSorts)
{
    // One session more than a page of 25, so the second page holds a single row.
    LearnTableFixture f(26, {2, 3}, SpeedUnit::cpm);
    EXPECT_EQ(f.panel().snapshot().displayedVersion(), -1);
    EXPECT_EQ(f.rows().rowCount(), 0);
    f.settle();
    EXPECT_EQ(f.rows().rowCount(), 25);
    EXPECT_EQ(f.rows().sessions(), f.store().sessions());
    EXPECT_FALSE(f.rows().index(0, 0).data(SessionRowRole::showMode).toBool());
    const auto& sections = f.table().historyHeader()->sections();
    ASSERT_EQ(sections.size(), 11);
    EXPECT_EQ(sections[1].title, QStringLiteral("STAGE"));
    EXPECT_EQ(sections[5].title, QStringLiteral("CPM"));
    // CPM is a display unit alone; the column under that title still sorts by wpm.
    EXPECT_EQ(sections[5].sortColumn, SortColumn::wpm);
    // A second show asks nothing.
    const size_t before = f.tasks.size();
    f.view->hide();
    f.view->show();
    EXPECT_EQ(f.tasks.size(), before);

    ASSERT_TRUE(f.panel().loadMore()->isVisible());
    f.panel().loadMore()->click();
    f.settle();
    EXPECT_EQ(f.rows().rowCount(), 26);
    EXPECT_FALSE(f.panel().loadMore()->isVisible());

    // Created after the first load and the paging, so it counts just the changes made below: one
    // for each header click, then one for the layout filter.
    QSignalSpy versions(&f.store(), &PagedHistoryStore::filterVersionChanged);
    f.table().historyHeader()->clickSection(0);
    EXPECT_TRUE(f.store().sortAscending());
    f.settle();
    // A newly picked column starts descending, although the click before left the order ascending.
    f.table().historyHeader()->clickSection(6);
    EXPECT_EQ(f.store().sortColumn(), SortColumn::accuracy);
    EXPECT_FALSE(f.store().sortAscending());
    f.settle();
    EXPECT_EQ(versions.size(), 2);
    EXPECT_EQ(f.rows().sessions(), f.store().sessions());

    // The tab's layout filter restarts the list.
    f.learnTab().setLearnLayoutFilter(QStringLiteral("qwertz_de"));
    f.settle();
    EXPECT_EQ(versions.size(), 3);
}

TEST(LearnHistoryTable, ExactlyOnePage)
{
    // A full page cannot tell whether more rows follow, so the button stays until the next, empty
    // page answers.
    LearnTableFixture f(25);
    f.settle();
    ASSERT_TRUE(f.panel().loadMore()->isVisible());
    // A model reset would make the view drop its selection and its persistent indexes, so an empty
    // page must not cause one.
    QSignalSpy reset(f.panel().model(), &QAbstractItemModel::modelReset);
    f.panel().loadMore()->click();
    f.settle();
    EXPECT_FALSE(f.panel().loadMore()->isVisible());
    EXPECT_EQ(f.rows().rowCount(), 25);
    EXPECT_EQ(reset.size(), 0);
}

TEST(LearnHistoryTable, StageFilterChoicesAreCommands)
{
    // Eight sessions over three choices: stage 2 gets sessions 0, 3 and 6, stage 3 gets 1, 4 and
    // 7, and sessions 2 and 5 have no stage.
    LearnTableFixture f(8, {2, 3, std::nullopt});
    f.settle();
    LearnSessionHistoryView& view = *f.view;
    EXPECT_EQ(view.filterLabel(), QStringLiteral("Stage: All"));
    ASSERT_FALSE(f.store().availableStages().isEmpty());
    EXPECT_TRUE(view.filterButton()->isVisible());
    EXPECT_FALSE(view.clearButton()->isVisible());

    // The menu is filled in answer to this signal, so emitting it replaces opening the popup. The
    // actions are fetched again after each emit and not kept from the last one.
    Q_EMIT view.filterMenu()->aboutToShow();
    QList<QAction*> items = view.filterMenu()->actions();
    ASSERT_EQ(items.size(), f.store().availableStages().size() + 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("All"));
    QStringList labels;
    for (int i = 1; i < items.size(); ++i)
        labels << items[i]->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Older Sessions")));
    const int stage3 = int(f.store().availableStages().indexOf(QStringLiteral("2"))) + 1;
    // A missing stage would give indexOf -1 and so 0 here, which is the "All" item.
    ASSERT_GT(stage3, 0);
    EXPECT_EQ(items[stage3]->text(), learnStageLabel(QStringLiteral("2"), QStringLiteral("en")));

    QSignalSpy versions(&f.store(), &PagedHistoryStore::filterVersionChanged);
    items[stage3]->trigger();
    EXPECT_EQ(f.store().stageFilter(), QStringLiteral("2"));
    EXPECT_EQ(view.filterLabel(), learnStageLabel(QStringLiteral("2"), QStringLiteral("en")));
    EXPECT_TRUE(view.clearButton()->isVisible());
    f.settle();
    EXPECT_EQ(versions.size(), 1);
    Q_EMIT view.filterMenu()->aboutToShow();
    items = view.filterMenu()->actions();
    EXPECT_TRUE(items[stage3]->isChecked());
    items[stage3]->trigger();  // the same stage reloads once more
    f.settle();
    EXPECT_EQ(versions.size(), 2);
    view.clearButton()->click();
    EXPECT_FALSE(f.store().stageFilter());
    f.settle();
    EXPECT_EQ(versions.size(), 3);
    // Choosing "All" with no filter set is still a command and reloads, hence the fourth version.
    Q_EMIT view.filterMenu()->aboutToShow();
    view.filterMenu()->actions()[0]->trigger();
    f.settle();
    EXPECT_EQ(versions.size(), 4);
    EXPECT_EQ(view.clearButton()->toolTip(), QStringLiteral("Clear stage filter"));

    // With a German filter the label and the items name German letters.
    f.store().setStageFilter(QStringLiteral("2"));
    f.learnTab().setLearnLanguageFilter(QStringLiteral("de"));
    f.settle();
    EXPECT_EQ(view.filterLabel(), learnStageLabel(QStringLiteral("2"), QStringLiteral("de")));
    // Set by hand, so the menu holds "All" and one stage whatever the German reload found.
    f.store().setAvailableStages({QStringLiteral("2")});
    Q_EMIT view.filterMenu()->aboutToShow();
    ASSERT_EQ(view.filterMenu()->actions().size(), 2);
    EXPECT_EQ(view.filterMenu()->actions()[1]->text(), learnStageLabel(QStringLiteral("2"), QStringLiteral("de")));
    // Guards the checks above: if both languages gave the same label, they would pass with the
    // language ignored.
    EXPECT_NE(learnStageLabel(QStringLiteral("2"), QStringLiteral("de")),
              learnStageLabel(QStringLiteral("2"), QStringLiteral("en")));
}

TEST(LearnHistoryTable, OpeningAndDeleting)
{
    LearnTableFixture f(30);
    f.settle();
    // The index the next queued task will get, which lets the test complete that one task alone.
    const size_t before = f.tasks.size();
    const QUuid first = f.rows().sessions()[0].id;
    f.table().openRow(0);
    // Ignored while row 0 is still loading, so a single task is queued.
    f.table().openRow(1);
    ASSERT_EQ(f.tasks.size(), before + 1);
    EXPECT_TRUE(f.rows().index(0, 10).data(SessionRowRole::loading).toBool());
    f.tasks.complete(before);
    EXPECT_EQ(f.opened, QList<QUuid>{first});

    // A failed read opens nothing but must clear the loading mark, or the table would go on
    // refusing other rows.
    f.s.failEveryRead = true;
    f.table().openRow(1);
    f.tasks.complete(before + 1);
    EXPECT_EQ(f.opened.size(), 1);
    EXPECT_FALSE(f.panel().loadingSessionId());
    f.s.failEveryRead = false;

    const QUuid third = f.rows().sessions()[2].id;
    f.confirmAnswer = false;
    {
        std::unique_ptr<QMenu> menu(f.table().contextMenuFor(2));
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Delete Session"));
        menu->actions()[0]->trigger();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(f.rows().rowCount(), 25);
    // A refusal also clears the pending session, which leaves the way free for the next question.
    EXPECT_FALSE(f.panel().pendingDeletion().sessionToDelete);
    // The accessible action raises the same question.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&f.table())->child(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name),
              SessionRowText::rowAccessibilityLabel(f.rows().sessions()[2], SpeedUnit::wpm));
    f.confirmAnswer = true;
    // The action's name is matched as text and differs from the menu's "Delete Session" in its
    // capital.
    row->actionInterface()->doAction(QStringLiteral("Delete session"));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.confirmations, 2);
    // Checked before settle(): the row leaves the table without waiting for the store's tasks.
    EXPECT_EQ(f.rows().rowOf(third), -1);
    // Stripes go by position, so the session that moved up from row 3 takes the plain look of row
    // 2.
    EXPECT_FALSE(f.rows().index(2, 0).data(SessionRowRole::striped).toBool());
    EXPECT_TRUE(f.rows().index(3, 0).data(SessionRowRole::striped).toBool());
    f.settle();
    // Reads the store itself, as the table alone cannot show that the session was really deleted.
    EXPECT_FALSE(test::onWorker([&] { return f.s.store->fetchSession(third); }));

    const size_t now = f.tasks.size();
    f.table().openRow(0);
    ASSERT_EQ(f.tasks.size(), now + 1);
    // The view goes while its read is pending; the late completion must neither touch it nor open
    // the session.
    f.view.reset();
    f.tasks.complete(now);
    EXPECT_EQ(f.opened.size(), 1);
}

}  // namespace tavlo
