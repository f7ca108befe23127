// The paged history lists of the three tabs: one table over the three.
#include "StatsTestSupport.h"

#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/LearnProgressTabViewModel.h"
#include "stats/models/PracticeStatsTabViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Checks how three tab models load their history in pages, running the same assertions over each
// of them in a loop. A PagingFixture fills a store with sessions, gives it to one tab model and
// hides the differing method names behind first(), next() and store(). Requests queue in a task
// holder, and a test completes them by index, so it can choose which read finishes first or delete
// a row, swap the store or destroy the owner in between. An index stays valid after its task has
// completed, so a test has to count the requests it has made. One test leaves the fixture aside
// and walks the writable properties of bare stores instead.
enum class Kind { allHistory, learn, practice };

const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::allHistory:
        return "All history";
    case Kind::learn:
        return "learn tab";
    case Kind::practice:
        return "practice tab";
    }
    return "";
}

// The loops of the tests run over this array, so a further enumerator is covered only once it is
// added here as well as to the switches.
constexpr Kind kAllKinds[] = {Kind::allHistory, Kind::learn, Kind::practice};

// One tab model over a guarded store holding `count` sessions of its list,
// one a minute from 1 May 2025, 09:00; reads run when the test says.
struct PagingFixture {
    Kind kind;
    GuardedStore s;
    HeldTasks tasks;
    // Expected order of a descending list by date: index 0 is the latest session. With 30 sessions
    // the first page is indexes 0 to 24 and the second 25 to 29.
    QList<QUuid> newestFirst;
    // Held as a plain QObject because the three models differ in type; `kind` tells which cast is
    // right. It is declared after the store and the tasks, both of which the model points to, so
    // that it is destroyed before them.
    std::unique_ptr<QObject> owner;

    PagingFixture(Kind k, int count) : kind(k)
    {
        // Learn sessions need the word set "learn" to land in the learn list; the other two kinds
        // share an ordinary one. Each fixture therefore has all `count` sessions in the list under
        // test.
        const QString wordSet = kind == Kind::learn ? QStringLiteral("learn") : QStringLiteral("en_1k");
        for (int i = 0; i < count; ++i) {
            SessionResult r = resultAt(berlinTime(2025, 5, 1, 9).addSecs(60 * i).toUTC(), 40 + i, wordSet);
            s.save(r);
            // Sessions are saved oldest first, so prepending turns the ids round: after i = 0, 1,
            // 2 the list reads 2, 1, 0.
            newestFirst.prepend(r.id);
        }
        s.seal();
        switch (kind) {
        case Kind::allHistory: {
            auto m = std::make_unique<AllHistoryTabViewModel>(
                AllHistoryTabViewModel::Dependencies{&tasks.runner, nullptr, {}});
            m->setSessionStore(s.store.get());
            owner = std::move(m);
            break;
        }
        case Kind::learn: {
            auto m =
                std::make_unique<LearnProgressTabViewModel>(LearnProgressTabViewModel::Dependencies{&tasks.runner, {}});
            m->setSessionStore(s.store.get());
            owner = std::move(m);
            break;
        }
        case Kind::practice: {
            auto m =
                std::make_unique<PracticeStatsTabViewModel>(PracticeStatsTabViewModel::Dependencies{&tasks.runner, {}});
            m->setSessionStore(s.store.get());
            owner = std::move(m);
            break;
        }
        }
    }

    // Asks the owner each time rather than caching the pointer, so after replaceStore() it returns
    // the new store. The static casts check nothing at run time and rely on the constructor having
    // built the model that `kind` names.
    PagedHistoryStore* store() const
    {
        switch (kind) {
        case Kind::allHistory:
            return static_cast<AllHistoryTabViewModel*>(owner.get())->filter();
        case Kind::learn:
            return static_cast<LearnProgressTabViewModel*>(owner.get())->learnHistory();
        case Kind::practice:
            return static_cast<PracticeStatsTabViewModel*>(owner.get())->practiceHistory();
        }
        return nullptr;
    }
    // The list's value menu (languages for All History).
    QStringList valueList() const
    {
        switch (kind) {
        case Kind::allHistory:
            return static_cast<SessionFilterStore*>(store())->availableLanguages();
        case Kind::learn:
            return static_cast<LearnHistoryStore*>(store())->availableStages();
        case Kind::practice:
            return static_cast<PracticeHistoryStore*>(store())->availableWordSets();
        }
        return {};
    }
    // Only queues the read of a first page; the rows change when the test completes the task.
    void first()
    {
        switch (kind) {
        case Kind::allHistory:
            return static_cast<AllHistoryTabViewModel*>(owner.get())->reloadHistory();
        case Kind::learn:
            return static_cast<LearnProgressTabViewModel*>(owner.get())->reloadLearnHistory();
        case Kind::practice:
            return static_cast<PracticeStatsTabViewModel*>(owner.get())->reloadPracticeHistory();
        }
    }
    // May queue nothing at all, when paging has ended or another load is under way. Tests tell the
    // difference by the number of tasks.
    void next()
    {
        switch (kind) {
        case Kind::allHistory:
            return static_cast<AllHistoryTabViewModel*>(owner.get())->loadNextHistoryPage();
        case Kind::learn:
            return static_cast<LearnProgressTabViewModel*>(owner.get())->loadNextLearnHistoryPage();
        case Kind::practice:
            return static_cast<PracticeStatsTabViewModel*>(owner.get())->loadNextPracticeHistoryPage();
        }
    }
    // Hands the owner a store of the same kind in place of its own.
    void replaceStore()
    {
        // The new store is made a child of the owner, which then deletes it with its other
        // children; the fixture keeps no pointer to it.
        switch (kind) {
        case Kind::allHistory:
            return static_cast<AllHistoryTabViewModel*>(owner.get())->setFilter(new SessionFilterStore(owner.get()));
        case Kind::learn:
            return static_cast<LearnProgressTabViewModel*>(owner.get())
                ->setLearnHistory(new LearnHistoryStore(owner.get()));
        case Kind::practice:
            return static_cast<PracticeStatsTabViewModel*>(owner.get())
                ->setPracticeHistory(new PracticeHistoryStore(owner.get()));
        }
    }
    // The first page as it lands: requested, run and delivered.
    void shownFirstPage()
    {
        first();
        // Completes the newest task, not task 0, so the helper also works later in a test when
        // earlier tasks, finished or not, are still counted.
        tasks.complete(tasks.size() - 1);
    }
    // The version a first page request leaves: All History raises it at the
    // request, the tab lists when the page applies.
    qint64 raisedAtRequest() const { return kind == Kind::allHistory ? 1 : 0; }
};

}  // namespace

TEST(HistoryPaging, PagesOfZeroTwentyFiveAndTwentySixSessions)
{
    struct Case {
        int sessions;
        int firstRows;
        bool moreAfterFirst;
        int rowsAfterNext;
    };
    // A page holds 25 rows, and a full page is taken as a sign of more. With 25 sessions the first
    // page is full, so more is reported and the next read finds nothing and ends paging. With 26
    // the next page brings one row, and being short it ends paging too. With 0 the first page is
    // already short.
    const Case cases[] = {{0, 0, false, 0}, {25, 25, true, 25}, {26, 25, true, 26}};
    for (Kind kind : kAllKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << nameOf(kind) << ", " << c.sessions << " sessions");
            PagingFixture f(kind, c.sessions);
            PagedHistoryStore& store = *f.store();
            f.shownFirstPage();
            EXPECT_EQ(idsOf(store.sessions()), f.newestFirst.mid(0, c.firstRows));
            EXPECT_EQ(store.hasMorePages(), c.moreAfterFirst);
            EXPECT_EQ(store.currentPage(), 0);
            EXPECT_EQ(store.filterVersion(), 1);
            EXPECT_EQ(f.valueList().isEmpty(), c.sessions == 0);

            f.next();
            if (c.moreAfterFirst) {
                // Fatal on purpose: completing task 1 below makes sense only if the next page was
                // really queued as the second task.
                ASSERT_EQ(f.tasks.size(), 2u);
                EXPECT_EQ(f.tasks.priority(1), TaskPriority::userInitiated);
                f.tasks.complete(1);
            }
            // A next page with nothing more to read changes nothing, not
            // even the page number; the one after the end ends paging.
            EXPECT_EQ(store.currentPage(), c.moreAfterFirst ? 1 : 0);
            EXPECT_EQ(idsOf(store.sessions()), f.newestFirst.mid(0, c.rowsAfterNext));
            EXPECT_FALSE(store.hasMorePages());
            // Asking once more past the end must queue no read: the count stays at two tasks, or
            // at one for the empty list, where the earlier call queued nothing either.
            f.next();
            EXPECT_EQ(f.tasks.size(), c.moreAfterFirst ? 2u : 1u);
            EXPECT_EQ(store.currentPage(), c.moreAfterFirst ? 1 : 0);
            // Next pages extend the list of the same query, so they leave the version as the first
            // page set it.
            EXPECT_EQ(store.filterVersion(), 1);
        }
    }
}

TEST(HistoryPaging, OnlyTheLatestFirstPageAppliesInEitherOrder)
{
    for (Kind kind : kAllKinds) {
        for (bool olderLast : {true, false}) {
            SCOPED_TRACE(testing::Message() << nameOf(kind) << (olderLast ? ", older last" : ", older first"));
            PagingFixture f(kind, 30);
            PagedHistoryStore& store = *f.store();
            f.shownFirstPage();
            // Starts recording after the first page has landed, so that the notifications of that
            // page are not counted below.
            ChangeLog changes(store);
            const qint64 before = store.filterVersion();
            store.setSortAscending(true);
            f.first();
            store.setSortAscending(false);
            f.first();
            // Nothing has been delivered yet, so only the raise at the request shows: All History
            // is at before + 2 after two requests, the tab lists are still at before.
            EXPECT_EQ(store.filterVersion(), before + 2 * f.raisedAtRequest());
            // The shown rows stay until a page arrives.
            EXPECT_EQ(idsOf(store.sessions()), f.newestFirst.mid(0, 25));
            // Task 0 was the page already shown, so task 1 is the ascending request and task 2 the
            // descending one. The ascending result has to be dropped whether it comes before or
            // after the other.
            if (olderLast) {
                f.tasks.complete(2);
                f.tasks.complete(1);
            } else {
                f.tasks.complete(1);
                f.tasks.complete(2);
            }
            EXPECT_EQ(idsOf(store.sessions()), f.newestFirst.mid(0, 25));  // descending, the second's order
            // All History counted both requests. The tab lists count applied pages, and of the two
            // only the second is applied, hence a single step.
            EXPECT_EQ(store.filterVersion(), before + (f.kind == Kind::allHistory ? 2 : 1));
            // A single "sessions" entry is the point here: applying the outdated page as well,
            // even if the right one replaced it afterwards, would add a second.
            QStringList expected = {"sortAscending", "sortAscending", "sessions"};
            if (kind == Kind::allHistory)
                expected = QStringList{"sortAscending", "filterVersion", "sortAscending", "filterVersion", "sessions"};
            else
                expected.append("filterVersion");
            QStringList got = changes.take();
            // Both lists are sorted because the kinds raise the version at different moments; what
            // counts is how often each property notified, not when.
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(HistoryPaging, FailedFirstAndNextPagesAreEmpty)
{
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(nameOf(kind));
        {
            // The page's read fails, the value lists' reads do not.
            PagingFixture f(kind, 30);
            // Reads are numbered from 1 and the page is read before the value lists, so this hits
            // the page alone.
            f.s.failingRead = 1;
            f.shownFirstPage();
            EXPECT_TRUE(f.store()->sessions().isEmpty());
            EXPECT_FALSE(f.store()->hasMorePages());
            EXPECT_FALSE(f.valueList().isEmpty());
        }
        {
            PagingFixture f(kind, 30);
            f.shownFirstPage();
            PagedHistoryStore& store = *f.store();
            const QStringList values = f.valueList();
            // Picks the very next read, whatever number the first page and its value lists have
            // used up.
            f.s.failingRead = f.s.reads + 1;
            ChangeLog changes(store);
            f.next();
            f.tasks.complete(1);
            EXPECT_EQ(store.sessions().size(), 25);
            EXPECT_FALSE(store.hasMorePages());
            // The page number goes up when the page is requested, so a failed read leaves it
            // raised. The 25 rows stay, and the missing rows count as the end of the list.
            EXPECT_EQ(store.currentPage(), 1);
            EXPECT_EQ(changes.take(), (QStringList{"sessions", "currentPage", "hasMorePages"}));
            EXPECT_EQ(store.filterVersion(), 1);
            EXPECT_EQ(f.valueList(), values);
        }
    }
}

TEST(HistoryPaging, AResultWhoseOwnerOrStoreIsGoneIsDropped)
{
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(nameOf(kind));
        {
            PagingFixture f(kind, 5);
            // A guarded pointer turns null when its object is deleted, which shows that the store
            // goes away together with its owner.
            QPointer<PagedHistoryStore> store = f.store();
            f.first();
            f.owner.reset();
            EXPECT_FALSE(store);
            // Runs the task after its model is gone; neither the read nor the delivery may touch
            // the destroyed objects.
            f.tasks.complete(0);
            EXPECT_EQ(f.s.reads.load(), 0);  // cancelled before its worker took it
        }
        {
            // A new store's list starts afresh; the old one's page reaches
            // neither.
            PagingFixture f(kind, 5);
            PagedHistoryStore* old = f.store();
            f.first();
            f.replaceStore();
            f.tasks.complete(0);
            EXPECT_TRUE(old->sessions().isEmpty());
            EXPECT_TRUE(f.store()->sessions().isEmpty());
            // Still 0, because a dropped result must not count as an applied page and the request
            // was made for the old store.
            EXPECT_EQ(f.store()->filterVersion(), 0);
            f.shownFirstPage();
            EXPECT_EQ(f.store()->sessions().size(), 5);
        }
    }
}

TEST(HistoryPaging, OneRequestInFlightPagesArriveInOrder)
{
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(nameOf(kind));
        // Sixty sessions make pages of 25, 25 and 10 rows, enough for two next pages of which the
        // second is short and ends paging.
        PagingFixture f(kind, 60);
        PagedHistoryStore& store = *f.store();
        f.shownFirstPage();

        // While a first page is on its way a next page would read the new
        // query's first page again: refused.
        f.first();
        f.next();
        // The two tasks are the shown first page and the one just requested; the refused next page
        // has added neither a task nor a page number.
        EXPECT_EQ(f.tasks.size(), 2u);
        EXPECT_EQ(store.currentPage(), 0);
        f.tasks.complete(1);

        // A second next page waits for the first.
        f.next();
        f.next();
        EXPECT_EQ(f.tasks.size(), 3u);
        EXPECT_EQ(store.currentPage(), 1);
        f.tasks.complete(2);
        f.next();
        // Checked before task 3 is completed: the number rises at the request, while the last 10
        // rows arrive only with the delivery.
        EXPECT_EQ(store.currentPage(), 2);
        f.tasks.complete(3);
        EXPECT_EQ(idsOf(store.sessions()), f.newestFirst);
        EXPECT_FALSE(store.hasMorePages());

        // A next page under way when a first page is asked for never ends
        // in the new list, whichever returns first.
        for (bool nextFirst : {true, false}) {
            // Here task 0 is the shown page, task 1 the next page and task 2 the new first page.
            // Were task 1 applied, the list would hold 50 rows or lose its start.
            PagingFixture h(kind, 60);
            h.shownFirstPage();
            h.next();
            h.first();
            h.tasks.complete(nextFirst ? 1 : 2);
            h.tasks.complete(nextFirst ? 2 : 1);
            EXPECT_EQ(idsOf(h.store()->sessions()), h.newestFirst.mid(0, 25)) << nextFirst;
            EXPECT_EQ(h.store()->currentPage(), 0);
            // The dropped next page must not leave the list marked as busy, or this request would
            // be refused and the number stay at 0.
            h.next();
            EXPECT_EQ(h.store()->currentPage(), 1);
        }

        // An outside load (the window model's) holds next pages back too.
        PagingFixture g(kind, 60);
        g.shownFirstPage();
        Source list = g.store()->listSource();
        // Between beginWrite() and endWrite() the list counts as loading. The two calls belong in
        // pairs, since a next page is refused until the second.
        list.beginWrite();
        g.next();
        EXPECT_EQ(g.store()->currentPage(), 0);
        list.endWrite();
        g.next();
        EXPECT_EQ(g.store()->currentPage(), 1);
    }
}

// Removing row 3 leaves 24 of the 25 shown rows. If the database has dropped it too, row 25 has
// moved up to offset 24, and reading from 25 would skip it. If the database still has it, row 25
// is at offset 25, and reading from 24 would repeat row 24. Both cases must end with the same 29
// rows.
TEST(HistoryPaging, ANextPageAfterADeletionNeitherSkipsNorRepeats)
{
    for (Kind kind : kAllKinds) {
        for (bool deletedInDatabase : {true, false}) {
            SCOPED_TRACE(testing::Message() << nameOf(kind) << (deletedInDatabase ? "" : ", database not yet"));
            PagingFixture f(kind, 30);
            PagedHistoryStore& store = *f.store();
            f.shownFirstPage();
            const QUuid shown = f.newestFirst.at(3);
            QSignalSpy sessions(&store, &PagedHistoryStore::sessionsChanged);
            store.removeSession(shown);
            store.removeSession(QUuid::createUuid());  // not listed: one notification all the same
            EXPECT_EQ(sessions.count(), 2);
            if (deletedInDatabase)
                onWorker([&] {
                    f.s.store->deleteSession(shown);
                    return 0;
                });
            f.next();
            f.tasks.complete(1);
            QList<QUuid> expected = f.newestFirst;
            expected.removeOne(shown);
            EXPECT_EQ(idsOf(store.sessions()), expected);
            EXPECT_FALSE(store.hasMorePages());

            // A new first page counts deletions afresh.
            f.shownFirstPage();
            EXPECT_EQ(store.sessions().size(), 25);
            f.next();
            f.tasks.complete(f.tasks.size() - 1);
            // If the database still holds the removed session, the fresh first page brings it back
            // and the total is 30 again, because the earlier removal no longer applies.
            EXPECT_EQ(idsOf(store.sessions()).size(), deletedInDatabase ? 29 : 30);
        }
    }
}

TEST(HistoryPaging, EqualFilterSortOrHoverValuesNotifyNobody)
{
    SessionFilterStore all;
    LearnHistoryStore learn;
    PracticeHistoryStore practice;
    StatsHoverState stage;
    CalendarHoverState day;
    // A value other than the initial one, by type.
    const auto other = [](QMetaType type) -> QVariant {
        if (type == QMetaType::fromType<std::optional<QString>>())
            return QVariant::fromValue(std::optional<QString>(QStringLiteral("x")));
        // Zero is chosen because it must count as different from an empty optional; a comparison
        // that mixed up the two would miss the notification.
        if (type == QMetaType::fromType<std::optional<qint64>>())
            return QVariant::fromValue(std::optional<qint64>(0));
        if (type == QMetaType::fromType<std::optional<QDateTime>>())
            return QVariant::fromValue(std::optional<QDateTime>(berlinTime(2025, 5, 1)));
        if (type == QMetaType::fromType<std::optional<SessionModeFilter>>())
            return QVariant::fromValue(std::optional<SessionModeFilter>(SessionModeFilter::learn));
        if (type == QMetaType::fromType<SortColumn>())
            return QVariant::fromValue(SortColumn(SortColumn::wpm));
        if (type == QMetaType::fromType<QStringList>())
            return QVariant::fromValue(QStringList{QStringLiteral("x")});
        if (type == QMetaType::fromType<bool>())
            return true;
        // An unlisted type gives an invalid value, and the assertion in the loop stops there, so a
        // property of a new type cannot slip through untested.
        return {};
    };
    int checked = 0;
    for (QObject* object : std::initializer_list<QObject*>{&all, &learn, &practice, &stage, &day}) {
        const QMetaObject* meta = object->metaObject();
        ChangeLog changes(*object);
        // Starts behind the properties QObject itself declares, such as objectName, which are not
        // under test.
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (!property.isWritable())
                continue;
            SCOPED_TRACE(testing::Message() << meta->className() << "." << property.name());
            const QVariant value = other(property.metaType());
            ASSERT_TRUE(value.isValid());
            // Three writes per property: its current value, which must be silent, a new value,
            // which must notify under this one name, and the new value again, which must be silent
            // once more.
            ASSERT_TRUE(property.write(object, property.read(object)));
            EXPECT_EQ(changes.take(), QStringList());
            ASSERT_TRUE(property.write(object, value));
            EXPECT_EQ(changes.take(), QStringList{property.name()});
            ASSERT_TRUE(property.write(object, value));
            EXPECT_EQ(changes.take(), QStringList());
            ++checked;
        }
    }
    // Adds up to 21 properties. It fails if a property loses its setter and is skipped, and has to
    // be raised when a writable property is added.
    EXPECT_EQ(checked, (2 + 9) + (2 + 2) + (2 + 2) + 1 + 1);
}

TEST(HistoryPagingByKey, ADeletionOverlappingAPageReadNeitherLosesNorBringsBackARow)
{
    struct Case {
        const char* name;
        SortColumn sort;
        int deleted;  // index in newestFirst
        // Shows the list up to the deletion, deletes through `remove`, and
        // shows the rest.
        std::function<void(PagingFixture&, const std::function<void()>& remove)> run;
    };
    // The first two cases delete a shown row before the second page is read, so counting rows
    // would be one off. The third lets a page that still contains row 3 arrive after the deletion,
    // and the fourth does the same with row 27 of the second page. Each must end with 29 rows.
    // Running a task on the worker performs its read and holds the result back until deliver().
    const Case cases[] = {
        {"deleted after the next page was asked, before it was read", SortColumn::date, 3,
         [](PagingFixture& f, const std::function<void()>& remove) {
             f.shownFirstPage();
             f.next();
             remove();
             f.tasks.completeAll();
         }},
        {"the same under equal sort values", SortColumn::duration, 3,
         [](PagingFixture& f, const std::function<void()>& remove) {
             f.shownFirstPage();
             f.next();
             remove();
             f.tasks.completeAll();
         }},
        {"a first page read before the deletion, applied after it", SortColumn::date, 3,
         [](PagingFixture& f, const std::function<void()>& remove) {
             f.first();
             f.tasks.runOnWorker(0);
             remove();
             HeldTasks::deliver();
             f.next();
             f.tasks.completeAll();
         }},
        {"a next page read before the deletion of one of its rows, applied after it", SortColumn::date, 27,
         [](PagingFixture& f, const std::function<void()>& remove) {
             f.shownFirstPage();
             f.next();
             f.tasks.runOnWorker(1);
             remove();
             HeldTasks::deliver();
         }},
    };
    for (Kind kind : kAllKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << nameOf(kind) << ": " << c.name);
            PagingFixture f(kind, 30);
            PagedHistoryStore& store = *f.store();
            // Set before the first request, so that each page of the case is read in the same
            // order.
            store.setSortColumn(c.sort);
            const QUuid deleted = f.newestFirst.at(c.deleted);
            // As the window deletes: out of the lists at once, then from the
            // database.
            c.run(f, [&] {
                store.removeSession(deleted);
                onWorker([&] {
                    f.s.store->deleteSession(deleted);
                    return 0;
                });
            });
            // The rows by their place among the sessions, newest first.
            QList<qsizetype> listed;
            // Positions make a failure readable: a lost row is a gap, a repeated one a double, and
            // an id that was never saved appears as -1. Sorting for the equal values keeps these
            // signs intact.
            for (const QUuid& id : idsOf(store.sessions()))
                listed << f.newestFirst.indexOf(id);
            QList<qsizetype> expected;
            for (qsizetype i = 0; i < f.newestFirst.size(); ++i)
                if (i != c.deleted)
                    expected << i;
            // Equal values list in the order of their ids.
            if (c.sort != SortColumn::date)
                std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, expected);
            EXPECT_FALSE(store.hasMorePages());
        }
    }
}
