/*
 * Loads the filtered session list page by page in jobs and hands the rows to the store of the
 * list. A first page starts the list over and also reads the value lists; a next page continues
 * behind the last row read. The query and the removal count are taken when the request is made, so
 * the work runs on captured copies and the store is changed only at the request and on landing.
 */
#include "stats/models/HistoryPaging.h"

#include <exception>

namespace tavlo {

struct HistoryPaging::FirstPage {
    QList<SessionSummary> rows;
    // One entry per requested read, in the same order.
    QList<QStringList> valueLists;
};

namespace {
const QString kFirstPageSlot = QStringLiteral("firstPage");
const QString kNextPageSlot = QStringLiteral("nextPage");
}  // namespace

HistoryPaging::HistoryPaging(JobRunner runner, List list) : list_(std::move(list)), jobs_(std::move(runner)) {}

void HistoryPaging::cancel()
{
    jobs_.cancelAll();
}

QList<SessionSummary> HistoryPaging::readPage(const SessionStore& store, const HistoryPageQuery& q,
                                              const std::optional<SessionStore::PageKey>& after)
{
    // A failed read comes back as an empty page, so the caller can't tell it from a list without
    // rows.
    try {
        return store.dbProvider()()->read([&](Connection& c) {
            return store.fetchFilteredSessions(c, q.mode, q.language, q.layout, q.content, q.duration, q.day,
                                               q.ascending, q.sortColumn, PagedHistoryStore::pageSize, 0, after);
        });
    } catch (const std::exception&) {
        return {};
    }
}

void HistoryPaging::requestFirstPage()
{
    SessionStore* sessionStore = list_.sessionStore();
    PagedHistoryStore* store = list_.store();
    if (!sessionStore || !store)
        return;
    store->setCurrentPage(0);
    store->setHasMorePages(true);
    // The filter version is raised once per first page: here at the request, or else after the
    // rows and value lists have been applied.
    const bool byVersion = list_.generation == Generation::raisedAtRequest;
    if (byVersion)
        store->raiseFilterVersionAsked();
    const HistoryPageQuery query = list_.query();
    const QList<ValueListRead> reads = list_.valueLists();
    const qint64 removalsSeen = store->removalsSoFar();

    // After an outside load of the list under way: its end would overtake
    // this page.
    JobSpec spec{.afterWrites = true};
    if (byVersion)
        spec.reads = {store->listSource()};
    // Restarting the slot cancels the first page before: its reads run on
    // and are dropped. The work holds the store: the list's owner may let go
    // of it meanwhile.
    jobs_.start(
        kFirstPageSlot, std::move(spec),
        [sessionStore = sessionStore->shared_from_this(), query, reads] {
            FirstPage page;
            page.rows = readPage(*sessionStore, query, std::nullopt);
            for (const ValueListRead& read : reads) {
                try {
                    page.valueLists.append(
                        sessionStore->dbProvider()()->read([&](Connection& c) { return read(*sessionStore, c); }));
                } catch (const std::exception&) {
                    // The empty list keeps the later results at the positions of their reads.
                    page.valueLists.append(QStringList());
                }
            }
            return page;
        },
        [this, store, byVersion, removalsSeen](FirstPage page) {
            // A full page only suggests more rows: if the total is exactly one page size, this is
            // still true and the following read finds nothing.
            const bool full = page.rows.size() == PagedHistoryStore::pageSize;
            store->assignSessions(std::move(page.rows), removalsSeen);
            store->setHasMorePages(full);
            list_.applyValueLists(page.valueLists);
            if (!byVersion)
                store->raiseFilterVersion();
        });
}

void HistoryPaging::requestNextPage()
{
    SessionStore* sessionStore = list_.sessionStore();
    PagedHistoryStore* store = list_.store();
    // A request made while another job is under way is dropped, not queued.
    if (!sessionStore || !store || !store->hasMorePages() || store->isLoading() || !jobs_.isIdle())
        return;
    store->setCurrentPage(store->currentPage() + 1);
    const HistoryPageQuery query = list_.query();
    // After the last row read, whether the user deleted it or rows before
    // it meanwhile: an offset would move with every deletion.
    std::optional<SessionStore::PageKey> after;
    // The key is built for the sort column of the same query that the read uses; without a last
    // row, the read starts at the top.
    if (store->lastRowRead_)
        after = SessionStore::pageKeyOf(*store->lastRowRead_, query.sortColumn);
    const qint64 removalsSeen = store->removalsSoFar();

    jobs_.start(
        kNextPageSlot, {.reads = {store->listSource()}},
        [sessionStore = sessionStore->shared_from_this(), query, after] {
            return readPage(*sessionStore, query, after);
        },
        [store, removalsSeen](QList<SessionSummary> rows) { store->appendPage(std::move(rows), removalsSeen); });
}

}  // namespace tavlo
