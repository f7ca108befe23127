// The practice rows (their own cells, option icons and hover texts) and the
// practice session history over the real practice model.
#include "StatsTabsTestSupport.h"

#include "kit/FilterMenuButton.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "stats/PracticeRowText.h"
#include "stats/SessionFormatters.h"
#include "stats/SessionRowText.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/PracticeStatsTabViewModel.h"
#include "stats/views/HistoryFilterBar.h"
#include "stats/views/PracticeSessionHistoryView.h"
#include "stats/views/SessionHistoryLoadMore.h"
#include "stats/views/SessionHistoryModel.h"
#include "stats/views/SessionHistoryTable.h"
#include "stats/views/SessionModifierIcons.h"
#include "stats/views/SessionRowDelegate.h"
#include "stats/views/SessionRowPainter.h"
#include "stats/views/SessionTablePanel.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolTip>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// The id of the one text in the written library; sessions carry it as their word set id.
const QString kMobyId = QStringLiteral("custom_0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

// Lets the library's background load land.
void settleLibrary()
{
    // waitForDone lets the workers finish, then the event calls deliver what they sent to this
    // thread. A delivery may start more work, hence more than one round.
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Writes to the application's own support folder, where the label lookup reads, so it must run
// before the lookup starts its load.
void writePracticeLibrary(const QString& name)
{
    // The name goes into the JSON unescaped, so it must hold no quotes or backslashes. The
    // two-argument arg() fills both markers in one pass, so a percent sign in a value is not taken
    // for a marker.
    const QByteArray json = QStringLiteral(R"([{"id": "%1", "name": "%2", "createdAt": "2024-03-01T10:00:00Z",
   "updatedAt": "2024-03-01T10:00:00Z", "order": 0, "wordCount": 120, "profileId": "default"}])")
                                .arg(kMobyId, name)
                                .toUtf8();
    ASSERT_TRUE(
        Files::writeAtomically(AppPaths::applicationSupportDir() + QStringLiteral("/CustomTexts/index.json"), json));
}

// Each row gets a fresh id, and the capitals, numbers and punctuation options stay at their
// defaults, which the tests read as off.
SessionSummary practiceRow(qint64 wpm, double accuracy, qint64 typos)
{
    SessionSummary s;
    s.id = QUuid::createUuid();
    s.date = test::berlinTime(2025, 3, 5, 14, 30);
    s.wpm = wpm;
    s.accuracy = accuracy;
    s.incorrectChars = typos;
    s.language = QStringLiteral("en");
    s.layoutId = QStringLiteral("qwerty_en");
    s.wordSetId = QStringLiteral("en_1k");
    s.targetDuration = 30;
    return s;
}

// The tests address columns by their place in this list: 0 is the date, 2 the option icons and 9
// the duration. A change of order has to be carried over to those indexes.
const QList<SessionColumn> kPracticeColumns = {
    SessionColumn::date,        SessionColumn::wordSet,  SessionColumn::modifiers, SessionColumn::drill,
    SessionColumn::language,    SessionColumn::speed,    SessionColumn::accuracy,  SessionColumn::typos,
    SessionColumn::consistency, SessionColumn::duration, SessionColumn::topTypos,  SessionColumn::chevron};

// Practice sessions a day apart in the given word sets, then the view over
// the loaded window model, shown: its first show asks for a reload, which
// `settle` runs.
struct PracticeTableFixture : test::TabsFixture {
    // A member of the derived fixture, so it is destroyed before the model and store that the base
    // holds and the view refers to.
    std::unique_ptr<PracticeSessionHistoryView> view;
    // Counts the times the deletion question is asked; confirmAnswer is the reply it gets.
    int confirmations = 0;
    bool confirmAnswer = true;

    // Session i is dated i days after 1 January with 40 + i wpm, and the word sets are dealt out
    // in turn: six sessions over three sets give two each.
    explicit PracticeTableFixture(int count = 30, QStringList wordSets = {QStringLiteral("en_1k")},
                                  SpeedUnit unit = SpeedUnit::wpm)
    {
        test::pinKitLook();
        QList<SessionResult> sessions;
        for (int i = 0; i < count; ++i)
            sessions << test::practiceAt(test::berlinTime(2025, 1, 1).addDays(i), 40 + i, QStringLiteral("en"),
                                         wordSets[i % wordSets.size()]);
        loadHistory(sessions);
        view = std::make_unique<PracticeSessionHistoryView>(*model, *s.store, onViewSession(), unit);
        // Stands in for the dialog, which would otherwise wait for a user. It is set before the
        // view is shown.
        panel().pendingDeletion().setConfirm([this](QWidget*) {
            ++confirmations;
            return confirmAnswer;
        });
        test::showAt(*view, {1150, 1200});
    }

    // A completed task may ask for another, so this repeats until a pass adds none. Completed
    // tasks keep their place in the list, which is why the size works as a mark here and as an
    // index in the tests.
    void settle()
    {
        size_t seen = 0;
        while (seen != tasks.size()) {
            seen = tasks.size();
            tasks.completeAll();
            QCoreApplication::processEvents();
        }
    }

    // Read from the model on each call, so after a replacement it gives the new store.
    PracticeHistoryStore& store() const { return *model->practiceHistory(); }
    PracticeStatsTabViewModel& practice() const { return model->practice(); }
    SessionTablePanel& panel() const { return *view->panel(); }
    SessionHistoryTable& table() const { return *panel().table(); }
    SessionHistoryModel& rows() const { return *panel().model(); }
};

}  // namespace

TEST(PracticeSessionRow, PracticeCellsAndWordSetOrder)
{
    writePracticeLibrary(QStringLiteral("Moby Dick"));
    struct Case {
        const char* name;
        qint64 duration;
        QString wordSet;
        QString durationText;
        QString label;
    };
    // The first lookup cannot know the name yet; it is made for its side effect, and its result is
    // dropped.
    wordSetShortLabel(kMobyId);  // starts the library's load
    settleLibrary();
    // A duration of 0 stands for untimed and shows as infinity. A custom id that the library does
    // not hold still gets a readable label.
    const Case cases[] = {
        {"untimed", 0, QStringLiteral("en_1k"), QStringLiteral("∞"), QStringLiteral("Top 1K")},
        {"thirty seconds", 30, kMobyId, QStringLiteral("30s"), QStringLiteral("Moby Dick")},
        {"a text gone from the library", 60, QStringLiteral("custom_11111111-2222-4333-8444-555555555555"),
         QStringLiteral("60s"), QStringLiteral("Custom Text (unavailable)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSummary s = practiceRow(42, 97, 1);
        s.targetDuration = c.duration;
        s.wordSetId = c.wordSet;
        s.capitals = true;
        // The options come in the order capitals, numbers, punctuation. Only capitals are on here,
        // and 42 wpm makes 210 cpm.
        const PracticeRowCells cells = practiceRowCells(s, SpeedUnit::cpm);
        EXPECT_EQ(cells.duration, c.durationText);
        EXPECT_EQ(cells.wordSet, c.label);
        EXPECT_EQ(cells.speed, QStringLiteral("210"));
        EXPECT_EQ(cells.options[0].toolTip, QStringLiteral("Capitals enabled"));
        EXPECT_EQ(cells.options[0].color, PracticeCellColor::optionOn);
        EXPECT_EQ(cells.options[1].toolTip, QStringLiteral("No numbers"));
        EXPECT_EQ(cells.options[2].toolTip, QStringLiteral("No punctuation"));
        EXPECT_EQ(cells.options[2].color, PracticeCellColor::optionOff);
    }

    // The numbered sets come first by size, 200 before 1k, then quotes, book quotes, misspelled
    // words and last the custom texts, whatever the order they were given in.
    EXPECT_EQ(sortedWordSetOptions({QStringLiteral("en_1k"), QStringLiteral("en_200"), QStringLiteral("en_quotes"),
                                    QStringLiteral("en_misspelled"), kMobyId, QStringLiteral("en_book_quotes")}),
              (QStringList{QStringLiteral("en_200"), QStringLiteral("en_1k"), QStringLiteral("en_quotes"),
                           QStringLiteral("en_book_quotes"), QStringLiteral("en_misspelled"), kMobyId}));
    // Equal keys keep the store's order.
    EXPECT_EQ(sortedWordSetOptions({QStringLiteral("en_200"), QStringLiteral("de_200"), QStringLiteral("de_100")}),
              (QStringList{QStringLiteral("de_100"), QStringLiteral("en_200"), QStringLiteral("de_200")}));
}

TEST(PracticeSessionRow, DelegateCellsIconsAndHoverTexts)
{
    test::pinKitLook();
    const ThemeColors colors = kit::colors();
    SessionHistoryModel model(kPracticeColumns, SpeedUnit::cpm);
    // 97.4 with no typos and 100.2 with three are both chosen to read 100%: the first because
    // nothing was typed wrong, the second because the figure is capped.
    SessionSummary clean = practiceRow(42, 97.4, 0);
    clean.numbers = true;
    SessionSummary high = practiceRow(50, 100.2, 3);
    model.setSessions({clean, high});
    SessionHistoryTable table(&model);
    table.resize(1150, table.height());
    table.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(SessionRowText::accuracy(clean), QStringLiteral("100%"));
    EXPECT_EQ(SessionRowText::accuracy(high), QStringLiteral("100%"));
    EXPECT_EQ(SessionRowText::typoColor(clean.incorrectChars, colors), colors.successGreen);
    EXPECT_EQ(practiceRowCells(clean, SpeedUnit::cpm).speed, QStringLiteral("210"));
    EXPECT_EQ(table.historyHeader()->sections()[9].title, QStringLiteral("TIME"));
    EXPECT_EQ(table.historyHeader()->sections()[9].sortColumn, SortColumn::duration);

    // The option icons: on in accentActive, off in the faint label colour.
    const QModelIndex mods = model.index(0, 2);
    const QRect cell = table.visualRect(mods);
    // The same padding as the row painter's, so these frames match the places the delegate tests
    // for hover.
    const QRectF inner = QRectF(cell).marginsRemoved(SessionRowPainter::padding(SessionColumn::modifiers));
    const auto frames = SessionModifierIcons::frames(inner, Qt::AlignLeft);
    QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
    // Transparent to begin with, so a pixel's alpha tells how much of an icon covers it.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block because it has to end before the image is read. The
        // shift is needed because the frames are in table coordinates while the image begins at
        // the cell's corner.
        QPainter painter(&image);
        painter.translate(-cell.topLeft());
        SessionModifierIcons::paint(painter, inner, clean, Qt::AlignLeft);
    }
    // Takes the most opaque pixel of a frame, since the smoothed edges of an icon are too faint to
    // show its true colour. The frame is cut to the image so that no pixel outside is read.
    auto inkiest = [&](const QRectF& frame) {
        QColor best(Qt::transparent);
        const QRect r = frame.translated(-cell.topLeft()).toAlignedRect() & image.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        return best;
    };
    // Allows a small difference per channel, because blending and premultiplied alpha round the
    // values.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
               && std::abs(a.blue() - b.blue()) < 12;
    };
    // The clean row has numbers on and nothing else, so the middle icon is the active one.
    EXPECT_TRUE(near(inkiest(frames[1]), colors.accentActive));
    EXPECT_TRUE(near(inkiest(frames[0]), colors.dashboardLabelFaint));
    EXPECT_TRUE(near(inkiest(frames[2]), colors.dashboardLabelFaint));

    // Hover texts per icon, none in the padding beside them.
    auto* delegate = qobject_cast<SessionRowDelegate*>(table.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->toolTipAt(cell, mods, frames[0].center().toPoint()), QStringLiteral("No capitals"));
    EXPECT_EQ(delegate->toolTipAt(cell, mods, frames[1].center().toPoint()), QStringLiteral("Numbers enabled"));
    EXPECT_EQ(delegate->toolTipAt(cell, mods, frames[2].center().toPoint()), QStringLiteral("No punctuation"));
    // Two pixels in from the cell's edge is still padding, so there is no text, and the help event
    // below is reported as not handled.
    EXPECT_EQ(delegate->toolTipAt(cell, mods, QPoint(cell.left() + 2, cell.center().y())), QString());
    QHelpEvent between(QEvent::ToolTip, QPoint(cell.left() + 2, cell.center().y()), QPoint());
    QStyleOptionViewItem option;
    option.rect = cell;
    EXPECT_FALSE(delegate->helpEvent(&between, &table, option, mods));

    // Stripe, hover and the loading chevron by pixels.
    const QColor window = colors.windowBackground;
    // Renders the table over the window colour and reads a pixel just inside a cell's corner,
    // clear of the text. visualRect is relative to the viewport, so the viewport's own position is
    // added.
    auto sample = [&](int row, int column) {
        QImage shot(table.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(window);
        table.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect r = table.visualRect(model.index(row, column)).translated(table.viewport()->pos());
        return shot.pixelColor(r.left() + 1, r.top() + 1);
    };
    // Ordinary blending over the window: alpha times the row colour plus the rest times the
    // background, for each channel.
    auto expected = [&](double alpha) {
        const QColor top = kit::withAlpha(colors.rowActive, alpha);
        const double a = top.alphaF();
        return QColor(int(std::lround(a * top.red() + (1 - a) * window.red())),
                      int(std::lround(a * top.green() + (1 - a) * window.green())),
                      int(std::lround(a * top.blue() + (1 - a) * window.blue())));
    };
    // Row 1 carries the stripe at 0.3. Hovering replaces it with 0.85 rather than adding to it,
    // and row 0 stays plain.
    EXPECT_TRUE(near(sample(1, 0), expected(0.3)));
    model.setHoveredId(high.id);
    EXPECT_TRUE(near(sample(1, 0), expected(0.85)));
    EXPECT_TRUE(near(sample(0, 0), window));
}

TEST(PracticeSessionHistory, FirstShowReloadsThenPagesAndSorts)
{
    // One more than a page of 25, so the second page holds a single row.
    PracticeTableFixture f(26);
    // Nothing taken over until the view's own reload arrives.
    EXPECT_EQ(f.panel().snapshot().displayedVersion(), -1);
    EXPECT_EQ(f.rows().rowCount(), 0);
    f.settle();
    EXPECT_EQ(f.rows().rowCount(), 25);
    EXPECT_EQ(f.rows().sessions(), f.store().sessions());
    ASSERT_TRUE(f.panel().loadMore()->isVisible());
    // A second show asks nothing.
    const size_t before = f.tasks.size();
    f.view->hide();
    f.view->show();
    EXPECT_EQ(f.tasks.size(), before);

    f.panel().loadMore()->click();
    f.settle();
    EXPECT_EQ(f.rows().rowCount(), 26);
    EXPECT_FALSE(f.panel().loadMore()->isVisible());

    // DATE flips; TIME picks duration descending; one reload each.
    QSignalSpy versions(&f.store(), &PagedHistoryStore::filterVersionChanged);
    f.table().historyHeader()->clickSection(0);
    EXPECT_TRUE(f.store().sortAscending());
    f.settle();
    // A newly picked column starts descending; the ascending order just set for the date is not
    // carried over.
    f.table().historyHeader()->clickSection(9);
    EXPECT_EQ(f.store().sortColumn(), SortColumn::duration);
    EXPECT_FALSE(f.store().sortAscending());
    f.settle();
    EXPECT_EQ(versions.size(), 2);
    EXPECT_EQ(f.rows().sessions(), f.store().sessions());

    // The statistics bar's language filter restarts the list.
    f.practice().setPracticeLanguageFilter(QStringLiteral("de"));
    f.settle();
    EXPECT_EQ(versions.size(), 3);
    EXPECT_EQ(f.rows().rowCount(), 0);
}

TEST(PracticeSessionHistory, ExactlyOnePageAndAnEmptyProfile)
{
    // A full page cannot tell whether more rows follow, so the button stays until a click brings
    // back nothing.
    PracticeTableFixture full(25);
    full.settle();
    EXPECT_EQ(full.rows().rowCount(), 25);
    ASSERT_TRUE(full.panel().loadMore()->isVisible());
    // Watches from after the first page. An empty page must not reset the model, since a reset
    // drops the view's selection and makes every index invalid.
    QSignalSpy reset(full.panel().model(), &QAbstractItemModel::modelReset);
    full.panel().loadMore()->click();
    full.settle();
    EXPECT_FALSE(full.panel().loadMore()->isVisible());
    EXPECT_EQ(full.rows().rowCount(), 25);
    EXPECT_EQ(reset.size(), 0);

    // With no sessions there is nothing to filter or page through, so the three buttons hide and
    // the table shrinks to a single row height.
    PracticeTableFixture empty(0);
    empty.settle();
    EXPECT_EQ(empty.rows().rowCount(), 0);
    EXPECT_EQ(empty.table().height(), empty.table().historyHeader()->rowHeight());
    EXPECT_FALSE(empty.view->filterButton()->isVisible());
    EXPECT_FALSE(empty.view->clearButton()->isVisible());
    EXPECT_FALSE(empty.panel().loadMore()->isVisible());
}

TEST(PracticeSessionHistory, WordSetFilterChoicesAreCommands)
{
    writePracticeLibrary(QStringLiteral("Notes & Drafts"));
    wordSetShortLabel(kMobyId);
    settleLibrary();
    // Two sessions for each of the three word sets, which is why filtering by one leaves two rows.
    PracticeTableFixture f(6, {QStringLiteral("en_1k"), QStringLiteral("en_200"), kMobyId});
    f.settle();
    PracticeSessionHistoryView& view = *f.view;
    EXPECT_EQ(view.filterLabel(), QStringLiteral("Word Set: All"));
    EXPECT_TRUE(view.filterButton()->isVisible());
    EXPECT_FALSE(view.clearButton()->isVisible());

    // The menu is filled when it is about to show. Sending the signal by hand does that without
    // opening a popup, which would wait for input.
    Q_EMIT view.filterMenu()->aboutToShow();
    const QList<QAction*> items = view.filterMenu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("All"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Top 200"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Top 1K"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("Notes && Drafts"));  // "&" shown, not a mnemonic
    EXPECT_TRUE(items[0]->isChecked());

    QSignalSpy versions(&f.store(), &PagedHistoryStore::filterVersionChanged);
    items[3]->trigger();
    // The store and the label change at once; the rows follow when the reload has run.
    EXPECT_EQ(f.store().wordSetFilter(), kMobyId);
    EXPECT_EQ(view.filterLabel(), QStringLiteral("Notes & Drafts"));
    EXPECT_TRUE(view.clearButton()->isVisible());
    f.settle();
    EXPECT_EQ(versions.size(), 1);
    EXPECT_EQ(f.rows().rowCount(), 2);
    // The same choice reloads once more.
    Q_EMIT view.filterMenu()->aboutToShow();
    EXPECT_TRUE(view.filterMenu()->actions()[3]->isChecked());
    // The actions are fetched anew after each aboutToShow, because refilling the menu may replace
    // those taken earlier.
    view.filterMenu()->actions()[3]->trigger();
    f.settle();
    EXPECT_EQ(versions.size(), 2);
    // The clear button and All both remove it and reload.
    view.clearButton()->click();
    // The filter is removed altogether, leaving an empty optional rather than an empty id.
    EXPECT_FALSE(f.store().wordSetFilter());
    EXPECT_FALSE(view.clearButton()->isVisible());
    f.settle();
    EXPECT_EQ(versions.size(), 3);
    Q_EMIT view.filterMenu()->aboutToShow();
    view.filterMenu()->actions()[0]->trigger();
    f.settle();
    EXPECT_EQ(versions.size(), 4);
    EXPECT_EQ(view.clearButton()->toolTip(), QStringLiteral("Clear word set filter"));
    EXPECT_EQ(view.clearButton()->accessibleName(), QStringLiteral("Clear word set filter"));
}

TEST(PracticeSessionHistory, OpeningAndDeleting)
{
    PracticeTableFixture f(30);
    f.settle();
    const size_t before = f.tasks.size();
    const QUuid first = f.rows().sessions()[0].id;
    f.table().openRow(0);
    f.table().openRow(1);  // ignored during the read
    // Fatal, because the next line completes the task at this index. Just one task was added, so
    // the second openRow started no read.
    ASSERT_EQ(f.tasks.size(), before + 1);
    f.tasks.complete(before);
    EXPECT_EQ(f.opened, QList<QUuid>{first});

    // A read that fails opens nothing and must clear the loading id; otherwise the panel would go
    // on ignoring rows as if still reading.
    f.s.failEveryRead = true;
    f.table().openRow(1);
    f.tasks.complete(before + 1);
    EXPECT_EQ(f.opened.size(), 1);
    EXPECT_FALSE(f.panel().loadingSessionId());
    f.s.failEveryRead = false;

    // Cancel, then Delete through the context menu.
    const QUuid third = f.rows().sessions()[2].id;
    // Both ids are taken before the deletion, because the row numbers shift after it.
    const QUuid fourth = f.rows().sessions()[3].id;
    f.confirmAnswer = false;
    // The caller owns the menu it is given, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(f.table().contextMenuFor(2));
    // The first action is Delete. Events are processed after it so that anything it queued has
    // happened before the checks.
    menu->actions()[0]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.rows().rowCount(), 25);
    EXPECT_FALSE(f.panel().pendingDeletion().sessionToDelete);
    f.confirmAnswer = true;
    menu.reset(f.table().contextMenuFor(2));
    menu->actions()[0]->trigger();
    QCoreApplication::processEvents();
    // One question for the cancelled attempt and one for the confirmed one.
    EXPECT_EQ(f.confirmations, 2);
    // The row is gone before any task has run; the store's own deletion follows in settle().
    EXPECT_EQ(f.rows().rowOf(third), -1);
    // The row below moved up a place and took the other stripe.
    EXPECT_EQ(f.rows().rowOf(fourth), 2);
    // The stripe goes by position: the session at index 3 was striped, and at index 2 it is not.
    EXPECT_FALSE(f.rows().index(2, 0).data(SessionRowRole::striped).toBool());
    menu.reset();
    f.settle();
    // Asks the store itself, on a worker, to show that the session has left the database and not
    // just the list.
    EXPECT_FALSE(test::onWorker([&] { return f.s.store->fetchSession(third); }));

    // The view goes during a read: nothing opens.
    const size_t now = f.tasks.size();
    f.table().openRow(0);
    ASSERT_EQ(f.tasks.size(), now + 1);
    // Destroys the view while its read is still held, so the result arrives with nobody to take
    // it. The count of opened sessions stays at the one from the start.
    f.view.reset();
    f.tasks.complete(now);
    EXPECT_EQ(f.opened.size(), 1);
}

TEST(PracticeSessionHistory, FollowsAReplacedStore)
{
    PracticeTableFixture f(30);
    f.settle();
    // The model is its parent and deletes it, so the test does not.
    auto* replacement = new PracticeHistoryStore(f.model.get());
    f.model->setPracticeHistory(replacement);
    EXPECT_EQ(f.panel().store(), replacement);
    // The panel takes over the new store's rows on the switch itself, before any reload.
    EXPECT_EQ(f.rows().rowCount(), replacement->sessions().size());
    // The reload is asked through the practice model, which must now fill the replacement; a panel
    // still tied to the old store would not show its rows.
    f.practice().reloadPracticeHistory();
    f.settle();
    EXPECT_EQ(f.rows().sessions(), replacement->sessions());
    EXPECT_EQ(f.rows().rowCount(), 25);
}

}  // namespace tavlo
