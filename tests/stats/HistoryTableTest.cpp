// The All history table: when it takes the store's list over, its model and
// widget over the real window model, the filter bar and date chip, opening
// a session off the GUI thread and deleting one.
#include "StatsTabsTestSupport.h"

#include "kit/FilterMenuButton.h"
#include "kit/KitTestSupport.h"
#include "stats/SessionRowText.h"
#include "stats/SnapshotController.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/views/HistoryDeleteAlert.h"
#include "stats/views/HistoryFilterBar.h"
#include "stats/views/SessionHistoryLoadMore.h"
#include "stats/views/SessionHistoryModel.h"
#include "stats/views/SessionHistoryTable.h"
#include "stats/views/SessionHistoryView.h"
#include "stats/views/SessionRowDelegate.h"
#include "stats/views/SessionTablePanel.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

using Decision = SnapshotController::Decision;
using Kind = SnapshotController::Decision::Kind;
using Anim = SnapshotController::Animation;

const QList<SessionColumn> kAllTableColumns = {
    SessionColumn::date,     SessionColumn::mode,        SessionColumn::session,  SessionColumn::drill,
    SessionColumn::language, SessionColumn::stars,       SessionColumn::speed,    SessionColumn::accuracy,
    SessionColumn::typos,    SessionColumn::consistency, SessionColumn::topTypos, SessionColumn::chevron};

QList<SessionSummary> tableRows(int count)
{
    QList<SessionSummary> rows;
    for (int i = 0; i < count; ++i) {
        SessionSummary s;
        s.id = QUuid::createUuid();
        s.date = test::berlinTime(2025, 3, 1 + i % 28, 10);
        s.wpm = 40 + i;
        s.accuracy = 95;
        s.incorrectChars = 2;
        s.language = QStringLiteral("en");
        s.layoutId = QStringLiteral("qwerty_en");
        s.wordSetId = QStringLiteral("en_1k");
        rows << s;
    }
    return rows;
}

// Thirty practice sessions a day apart and a learn one, newest first in the
// table; then the view over the loaded window model.
struct HistoryTableFixture : test::TabsFixture {
    std::unique_ptr<SessionHistoryView> view;
    int confirmations = 0;
    bool confirmAnswer = true;

    explicit HistoryTableFixture(int count = 30, SpeedUnit unit = SpeedUnit::wpm)
    {
        test::pinKitLook();
        QList<SessionResult> sessions;
        for (int i = 0; i < count; ++i)
            sessions << test::practiceAt(test::berlinTime(2025, 1, 1).addDays(i), 40 + i);
        sessions << test::learnAt(test::berlinTime(2025, 1, 1).addDays(count), 3, 30);
        loadHistory(sessions);
        view = std::make_unique<SessionHistoryView>(*model, *s.store, onViewSession(), unit);
        panel().pendingDeletion().setConfirm([this](QWidget*) {
            ++confirmations;
            return confirmAnswer;
        });
        test::showAt(*view, {1150, 1200});
    }

    // Runs every task and what their results start, to the end.
    void settle()
    {
        size_t seen = 0;
        while (seen != tasks.size()) {
            seen = tasks.size();
            tasks.completeAll();
            QCoreApplication::processEvents();
        }
    }

    SessionTablePanel& panel() const { return *view->panel(); }
    SessionHistoryTable& table() const { return *panel().table(); }
    SessionHistoryModel& rows() const { return *panel().model(); }
    AllHistoryTabViewModel& history() const { return model->allHistory(); }
};

}  // namespace

TEST(HistoryTakeOver, MomentsFollowTheMendedRule)
{
    SnapshotController c;
    EXPECT_EQ(c.displayedVersion(), -1);
    // First appearance takes over at once; later ones change nothing.
    EXPECT_EQ(c.appeared(3, 25), (Decision{Kind::takeOver, Anim::none}));
    EXPECT_EQ(c.displayedVersion(), 3);
    EXPECT_EQ(c.appeared(3, 25), Decision{});
    // A version change takes over with the long spring.
    EXPECT_EQ(c.versionChanged(4, 25), (Decision{Kind::takeOver, Anim::longSpring}));
    EXPECT_EQ(c.versionChanged(4, 25), Decision{});
    // Same version: fewer rows the short spring, more rows at once, and a
    // same-count replacement (the reloaded first page) is taken over too.
    EXPECT_EQ(c.sessionsWritten(4, 24), (Decision{Kind::takeOver, Anim::shortSpring}));
    EXPECT_EQ(c.sessionsWritten(4, 49), (Decision{Kind::takeOver, Anim::none}));
    EXPECT_EQ(c.sessionsWritten(4, 49), (Decision{Kind::takeOver, Anim::none}));
    EXPECT_EQ(c.displayedCount(), 49);
    // A write under another version is ignored.
    EXPECT_EQ(c.sessionsWritten(5, 10), Decision{});
    EXPECT_EQ(c.displayedVersion(), 4);

    // A table that reloads on its first show asks once, and takes the
    // reload's version over.
    SnapshotController reloading(SnapshotController::FirstShow::reload);
    EXPECT_EQ(reloading.appeared(0, 0).kind, Kind::reload);
    EXPECT_EQ(reloading.sessionsWritten(0, 25), Decision{});
    EXPECT_EQ(reloading.versionChanged(1, 0), (Decision{Kind::takeOver, Anim::longSpring}));
    EXPECT_EQ(reloading.appeared(1, 0), Decision{});
}

TEST(HistoryTableModel, PagesInsertRemovalsRemoveHoverFollowsItsSession)
{
    test::pinKitLook();
    SessionHistoryModel model(kAllTableColumns, SpeedUnit::wpm);
    QList<SessionSummary> rows = tableRows(50);
    model.setSessions(rows.mid(0, 25));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setSessions(rows);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 25);
    EXPECT_EQ(inserted[0][2].toInt(), 49);

    model.setHoveredId(rows[5].id);
    EXPECT_TRUE(model.index(3, 0).data(SessionRowRole::striped).toBool());
    rows.removeAt(2);
    model.setSessions(rows);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(reset.size(), 0);
    // Rows below the gap swap stripes; the hover stays on its session.
    EXPECT_EQ(model.index(2, 0).data(SessionRowRole::summary).value<SessionSummary>().id, rows[2].id);
    EXPECT_FALSE(model.index(2, 0).data(SessionRowRole::striped).toBool());
    EXPECT_TRUE(model.index(3, 0).data(SessionRowRole::striped).toBool());
    EXPECT_TRUE(model.index(4, 0).data(SessionRowRole::hovered).toBool());
    EXPECT_FALSE(model.index(5, 0).data(SessionRowRole::hovered).toBool());

    // Another order is a reset.
    std::reverse(rows.begin(), rows.end());
    model.setSessions(rows);
    EXPECT_EQ(reset.size(), 1);

    // A wider row widens its column; its removal narrows it back.
    const int drill = int(kAllTableColumns.indexOf(SessionColumn::drill));
    const qreal narrow = model.widestCell(drill);
    SessionSummary wide = tableRows(1).first();
    wide.drilledLetters = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QSignalSpy widths(&model, &SessionHistoryModel::widthsChanged);
    model.setSessions(rows + QList<SessionSummary>{wide});
    EXPECT_GT(model.widestCell(drill), narrow);
    model.setSessions(rows);
    EXPECT_EQ(model.widestCell(drill), narrow);
    EXPECT_EQ(widths.size(), 2);
    // The spoken label and the drill tooltip come from the model.
    EXPECT_EQ(model.index(0, 0).data(Qt::AccessibleTextRole).toString(),
              SessionRowText::rowAccessibilityLabel(rows[0], SpeedUnit::wpm));
    EXPECT_EQ(model.index(0, drill).data(Qt::ToolTipRole).toString(), QString());
}

TEST(HistoryTableWidget, RowsHeaderLoadMoreAndSort)
{
    HistoryTableFixture f(30, SpeedUnit::cpm);
    EXPECT_EQ(f.rows().rowCount(), 25);
    EXPECT_EQ(f.panel().snapshot().displayedVersion(), f.list().filterVersion());
    EXPECT_EQ(f.table().height(), f.table().historyHeader()->rowHeight() + 25 * SessionRowPainter::rowHeight());
    EXPECT_EQ(f.table().historyHeader()->sections()[6].title, QStringLiteral("CPM"));
    EXPECT_EQ(f.table().historyHeader()->sections()[6].sortColumn, SortColumn::wpm);
    EXPECT_EQ(f.table().historyHeader()->chevronSymbol(0), QStringLiteral("chevron.down"));
    // LANG stretches, the rest are at least as wide as their header.
    EXPECT_EQ(f.table().horizontalHeader()->sectionResizeMode(4), QHeaderView::Stretch);
    for (int c = 0; c < 12; ++c) {
        if (c != 4) {
            EXPECT_GE(f.table().columnWidth(c), f.table().historyHeader()->naturalWidth(c)) << c;
        }
    }
    // The newest row is the learn session, with its mode.
    EXPECT_TRUE(SessionRowPainter::isLearnRow(f.rows().sessions().first()));
    EXPECT_TRUE(f.rows().index(0, 1).data(SessionRowRole::showMode).toBool());

    // Load more: the next page is appended, and the row goes when none is left.
    ASSERT_TRUE(f.panel().loadMore()->isVisible());
    const size_t before = f.tasks.size();
    f.panel().loadMore()->click();
    ASSERT_EQ(f.tasks.size(), before + 1);
    f.tasks.completeAll();
    EXPECT_EQ(f.rows().rowCount(), 31);
    EXPECT_FALSE(f.panel().loadMore()->isVisible());

    // A click on ACC: accuracy, descending, one reload; the load-more row is
    // back at once.
    QSignalSpy versions(&f.list(), &PagedHistoryStore::filterVersionChanged);
    f.table().historyHeader()->clickSection(7);
    EXPECT_EQ(f.list().sortColumn(), SortColumn::accuracy);
    EXPECT_FALSE(f.list().sortAscending());
    EXPECT_EQ(versions.size(), 1);
    EXPECT_TRUE(f.panel().loadMore()->isVisible());
    f.tasks.completeAll();
    EXPECT_EQ(f.rows().rowCount(), 25);
    EXPECT_EQ(f.table().historyHeader()->chevronSymbol(7), QStringLiteral("chevron.down"));
    // A non-sort title does nothing.
    f.table().historyHeader()->clickSection(8);
    EXPECT_EQ(versions.size(), 1);

    // The unit changes the title in place.
    f.view->setSpeedUnit(SpeedUnit::wpm);
    EXPECT_EQ(f.table().historyHeader()->sections()[6].title, QStringLiteral("WPM"));
}

TEST(HistoryTableWidget, TheReloadedFirstPageReplacesTheOldRows)
{
    // Regression: a sort change with as many rows shown as arrive must show
    // the new order.
    HistoryTableFixture f(30);
    const QUuid newest = f.rows().sessions().first().id;
    f.table().historyHeader()->clickSection(0);  // date, ascending
    f.tasks.completeAll();
    ASSERT_EQ(f.rows().rowCount(), 25);
    EXPECT_NE(f.rows().sessions().first().id, newest);
    EXPECT_EQ(f.rows().sessions(), f.list().sessions());
}

TEST(HistoryTableWidget, HoverFollowsThePointerAndLeaves)
{
    HistoryTableFixture f(30);
    const QModelIndex second = f.rows().index(1, 3);
    Q_EMIT f.table().entered(second);
    EXPECT_EQ(f.rows().hoveredId(), f.rows().sessions()[1].id);
    EXPECT_TRUE(second.data(SessionRowRole::hovered).toBool());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.table().viewport(), &leave);
    EXPECT_FALSE(f.rows().hoveredId());
}

TEST(HistoryFilterBar, ModeAndLanguageItemsRunOnEveryChoice)
{
    HistoryTableFixture f(30);
    HistoryFilterBar& bar = *f.view->filterBar();
    EXPECT_FALSE(bar.showsDateChip());
    EXPECT_EQ(bar.modeButton()->label(), QStringLiteral("Mode: All"));
    EXPECT_EQ(bar.languageButton()->label(), QStringLiteral("Lang: All"));

    struct Case {
        int item;
        std::optional<SessionModeFilter> mode;
        QString label;
    };
    for (const Case& c :
         {Case{1, SessionModeFilter::learn, "Mode: Learn"}, Case{1, SessionModeFilter::learn, "Mode: Learn"},
          Case{2, SessionModeFilter::practice, "Mode: Practice"}, Case{0, std::nullopt, "Mode: All"}}) {
        SCOPED_TRACE(c.item);
        Q_EMIT bar.modeMenu()->aboutToShow();
        ASSERT_EQ(bar.modeMenu()->actions().size(), 3);
        const qint64 version = f.list().filterVersion();
        bar.modeMenu()->actions()[c.item]->trigger();
        EXPECT_EQ(f.list().modeFilter(), c.mode);
        EXPECT_EQ(f.list().filterVersion(), version + 1);
        EXPECT_EQ(bar.modeButton()->label(), c.label);
        f.tasks.completeAll();
    }
    // The checked item is the current mode at the time the menu opened.
    f.history().applyModeFilter(SessionModeFilter::practice);
    f.tasks.completeAll();
    Q_EMIT bar.modeMenu()->aboutToShow();
    EXPECT_TRUE(bar.modeMenu()->actions()[2]->isChecked());
    EXPECT_FALSE(bar.modeMenu()->actions()[0]->isChecked());

    // Languages: All, then one item per offered code.
    f.list().setAvailableLanguages({QStringLiteral("de"), QStringLiteral("en")});
    Q_EMIT bar.languageMenu()->aboutToShow();
    ASSERT_EQ(bar.languageMenu()->actions().size(), 3);
    EXPECT_EQ(bar.languageMenu()->actions()[0]->text(), QStringLiteral("All"));
    EXPECT_EQ(bar.languageMenu()->actions()[1]->text(), QStringLiteral("German"));
    QSignalSpy versions(&f.list(), &PagedHistoryStore::filterVersionChanged);
    bar.languageMenu()->actions()[2]->trigger();
    EXPECT_EQ(f.list().languageFilter(), QStringLiteral("en"));
    EXPECT_EQ(versions.size(), 1);
    EXPECT_EQ(bar.languageButton()->label(), QStringLiteral("Lang: English"));
    f.tasks.completeAll();
    Q_EMIT bar.languageMenu()->aboutToShow();
    const QList<QAction*> items = bar.languageMenu()->actions();
    ASSERT_EQ(items.size(), f.list().availableLanguages().size() + 1);
    EXPECT_TRUE(items.last()->isChecked());
    EXPECT_FALSE(items.first()->isChecked());
    items.first()->trigger();
    EXPECT_EQ(f.list().languageFilter(), std::nullopt);
    EXPECT_EQ(versions.size(), 2);
    // All reloads even when no language was set.
    f.tasks.completeAll();
    Q_EMIT bar.languageMenu()->aboutToShow();
    bar.languageMenu()->actions()[0]->trigger();
    EXPECT_EQ(versions.size(), 3);
}

TEST(HistoryDateChip, ADayReplacesTheMenusUntilCleared)
{
    test::TabsFixture f;
    test::pinKitLook();
    QList<SessionResult> sessions;
    for (int i = 0; i < 3; ++i)
        sessions << test::practiceAt(test::berlinTime(2025, 3, 5, 9 + i), 50);
    sessions << test::practiceAt(test::berlinTime(2025, 3, 6, 9), 50);
    f.loadHistory(sessions);
    SessionHistoryView view(*f.model, *f.s.store, f.onViewSession(), SpeedUnit::wpm);
    test::showAt(view, {1150, 600});
    HistoryFilterBar& bar = *view.filterBar();

    auto showDay = [&](const QDateTime& day) {
        f.list().setDateFilter(day);
        f.model->allHistory().reloadHistory();
        f.tasks.completeAll();
    };
    showDay(test::berlinTime(2025, 3, 6, 0));
    ASSERT_TRUE(bar.showsDateChip());
    EXPECT_EQ(bar.dateChip()->dayText() + QLatin1Char(' ') + bar.dateChip()->countText(),
              QStringLiteral("Mar 6, 2025 · 1 session"));
    showDay(test::berlinTime(2025, 3, 5, 0));
    EXPECT_EQ(bar.dateChip()->countText(), QStringLiteral("· 3 sessions"));
    EXPECT_EQ(view.panel()->model()->rowCount(), 3);
    EXPECT_EQ(bar.dateChip()->clearButton()->accessibleName(), QStringLiteral("Clear date filter"));

    QSignalSpy versions(&f.list(), &PagedHistoryStore::filterVersionChanged);
    bar.dateChip()->clearButton()->click();
    EXPECT_FALSE(f.list().dateFilter());
    EXPECT_EQ(versions.size(), 1);
    EXPECT_FALSE(bar.showsDateChip());
    f.tasks.completeAll();
    EXPECT_EQ(view.panel()->model()->rowCount(), 4);
}

TEST(HistoryOpenSession, OneReadAtATimeOffTheGuiThread)
{
    HistoryTableFixture f(30);
    auto chevronInk = [&] {
        const QImage image = f.table().grab().toImage();
        const int x0 = f.table().columnViewportPosition(11);
        const int y0 = f.table().historyHeader()->rowHeight();
        qint64 sum = 0;
        for (int y = y0; y < y0 + SessionRowPainter::rowHeight(); ++y)
            for (int x = x0; x < x0 + f.table().columnWidth(11); ++x)
                sum += qGray(image.pixel(x, y));
        return sum;
    };
    const qint64 idle = chevronInk();
    const size_t before = f.tasks.size();
    const QUuid first = f.rows().sessions()[0].id;
    f.table().openRow(0);
    f.table().openRow(1);  // ignored while the first read runs
    ASSERT_EQ(f.tasks.size(), before + 1);
    EXPECT_EQ(f.tasks.priority(before), TaskPriority::userInitiated);
    EXPECT_EQ(f.panel().loadingSessionId(), first);
    EXPECT_TRUE(f.rows().index(0, 11).data(SessionRowRole::loading).toBool());
    EXPECT_NE(chevronInk(), idle);
    // The guarded store fails any read on the GUI thread.
    f.tasks.complete(before);
    EXPECT_EQ(f.opened, QList<QUuid>{first});
    EXPECT_FALSE(f.panel().loadingSessionId());
    EXPECT_EQ(chevronInk(), idle);

    // A click on a row goes the same way.
    const QRect second = f.table().visualRect(f.rows().index(1, 2));
    QTest::mouseClick(f.table().viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(f.tasks.size(), before + 2);
    f.tasks.complete(before + 1);
    EXPECT_EQ(f.opened, (QList<QUuid>{first, f.rows().sessions()[1].id}));
}

TEST(HistoryOpenSession, AFailedReadOpensNothingAndAGoneViewIsLeftAlone)
{
    HistoryTableFixture f(30);
    f.s.failEveryRead = true;
    const size_t before = f.tasks.size();
    f.table().openRow(0);
    f.tasks.complete(before);
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_FALSE(f.panel().loadingSessionId());
    f.s.failEveryRead = false;

    // The view goes while its read runs: nothing opens, nothing is touched.
    f.table().openRow(2);
    ASSERT_EQ(f.tasks.size(), before + 2);
    f.view.reset();
    f.tasks.complete(before + 1);
    EXPECT_TRUE(f.opened.isEmpty());
}

TEST(HistoryDeleteFlow, ConfirmedDeletionRemovesTheRowCancelKeepsIt)
{
    HistoryTableFixture f(30);
    const QUuid third = f.rows().sessions()[2].id;
    QSignalSpy removed(f.panel().model(), &QAbstractItemModel::rowsRemoved);

    // Cancel: nothing happens.
    f.confirmAnswer = false;
    std::unique_ptr<QMenu> menu(f.table().contextMenuFor(2));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Delete Session"));
    menu->actions()[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.confirmations, 1);
    EXPECT_FALSE(f.panel().pendingDeletion().sessionToDelete);
    EXPECT_EQ(f.rows().rowCount(), 25);

    // Delete: the row leaves at once, the database follows.
    f.confirmAnswer = true;
    menu.reset(f.table().contextMenuFor(2));
    menu->actions()[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.confirmations, 2);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(f.rows().rowOf(third), -1);
    f.settle();
    EXPECT_FALSE(test::onWorker([&] { return f.s.store->fetchSession(third); }));
    EXPECT_EQ(f.rows().rowOf(third), -1);
    // The table shows what the store holds once the models are done.
    EXPECT_EQ(f.rows().sessions(), f.list().sessions());
}

TEST(HistoryDeleteFlow, EachRowIsAButtonWithOpenAndDeleteActions)
{
    HistoryTableFixture f(30);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&f.table());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->childCount(), 25);
    QAccessibleInterface* row = table->child(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_EQ(row->text(QAccessible::Name),
              SessionRowText::rowAccessibilityLabel(f.rows().sessions()[1], SpeedUnit::wpm));
    QAccessibleActionInterface* actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Delete session")));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    const QUuid id = f.rows().sessions()[1].id;
    f.confirmAnswer = false;
    actions->doAction(QStringLiteral("Delete session"));
    EXPECT_EQ(f.panel().pendingDeletion().sessionToDelete, id);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.confirmations, 1);

    const size_t before = f.tasks.size();
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.panel().loadingSessionId(), id);
    f.tasks.complete(before);
    EXPECT_EQ(f.opened, QList<QUuid>{id});
}

}  // namespace tavlo

// Menus are windows of their own: they must take the statistics' theme, not
// the desktop's light palette, and follow a theme change while they live.
TEST(PopupsFollowTheme, FilterMenusAndTheRowMenuDrawInTheTheme)
{
    HistoryTableFixture f(30);
    test::pinKitLook(ThemeId::dracula);
    HistoryFilterBar& bar = *f.view->filterBar();
    std::unique_ptr<QMenu> rowMenu(f.table().contextMenuFor(2));
    const auto lightnessOf = [](QMenu& menu) {
        menu.popup(QPoint(10, 10));
        QCoreApplication::processEvents();
        const double lightness = test::meanLightness(menu);
        menu.hide();
        return lightness;
    };
    for (QMenu* menu : {bar.modeMenu(), bar.languageMenu(), rowMenu.get()}) {
        SCOPED_TRACE(menu == rowMenu.get() ? "row menu" : menu == bar.modeMenu() ? "mode menu" : "language menu");
        EXPECT_LT(lightnessOf(*menu), 100) << "dark theme";
        const QPalette palette = menu->palette();
        EXPECT_GT(palette.color(QPalette::Text).lightness() - palette.color(QPalette::Window).lightness(), 100);
        ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
        EXPECT_GT(lightnessOf(*menu), 150) << "light theme";
        ThemeManager::shared().setPreviewThemeId(ThemeId::dracula);
        EXPECT_LT(lightnessOf(*menu), 100) << "dark again";
    }
}

// The question came up 188 px wide, its title cut by the window's frame to
// "Delet…ssion?": the box has room beside its title for a frame's buttons.
TEST(HistoryDeleteFlow, TheQuestionIsSizedToItsTexts)
{
    test::pinKitLook();
    QWidget owner;
    owner.show();
    QSize shown;
    QFont titleFont;
    QString title;
    QTimer::singleShot(0, &owner, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible())
                continue;
            shown = box->size();
            title = box->windowTitle();
            titleFont = box->font();
            box->reject();
        }
    });
    EXPECT_FALSE(HistoryDeleteAlert::ask(&owner));
    ASSERT_TRUE(shown.isValid());
    titleFont.setBold(true);
    EXPECT_GE(shown.width(), QFontMetrics(titleFont).horizontalAdvance(title) + 150) << shown.width();
}
