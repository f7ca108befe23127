#include "stats/models/HistoryPaging.h"

#include <QPointer>
#include <exception>

namespace tavlo {

struct HistoryPaging::FirstPage {
    QList<SessionSummary> rows;
    QList<QStringList> valueLists;
};

HistoryPaging::HistoryPaging(QObject* owner, const TaskRunner& runner, List list)
    : owner_(owner), runner_(runner), list_(std::move(list))
{
}

QList<SessionSummary> HistoryPaging::readPage(const SessionStore& store, const HistoryPageQuery& q, qint64 offset)
{
    try {
        return store.dbProvider()()->read([&](Connection& c) {
            return store.fetchFilteredSessions(c, q.mode, q.language, q.layout, q.content, q.duration, q.day,
                                               q.ascending, q.sortColumn, PagedHistoryStore::pageSize, offset);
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
    const bool byVersion = list_.generation == Generation::raisedAtRequest;
    if (byVersion)
        store->raiseFilterVersion();
    const qint64 version = store->filterVersion();
    const HistoryPageQuery query = list_.query();
    const QList<ValueListRead> reads = list_.valueLists();
    // Cancelling stops only the apply step; the reads of the older task run
    // on and are dropped.
    store->activeTask().cancel();
    const qint64 serial = ++store->firstPageSerial_;
    store->firstPagePending_ = true;

    QPointer<PagedHistoryStore> target = store;
    TaskHandle task = runner_.start(
        owner_, TaskPriority::userInitiated,
        [sessionStore, query, reads] {
            FirstPage page;
            page.rows = readPage(*sessionStore, query, 0);
            for (const ValueListRead& read : reads) {
                try {
                    page.valueLists.append(
                        sessionStore->dbProvider()()->read([&](Connection& c) { return read(*sessionStore, c); }));
                } catch (const std::exception&) {
                    page.valueLists.append(QStringList());
                }
            }
            return page;
        },
        [this, target, version, serial, byVersion](FirstPage page) {
            if (!target || list_.store() != target)
                return;
            if (target->firstPageSerial_ == serial)
                target->firstPagePending_ = false;
            if (byVersion && target->filterVersion() != version)
                return;
            const bool full = page.rows.size() == PagedHistoryStore::pageSize;
            target->assignSessions(std::move(page.rows));
            target->setHasMorePages(full);
            list_.applyValueLists(page.valueLists);
            if (!byVersion)
                target->raiseFilterVersion();
        });
    store->setActiveTask(std::move(task));
}

void HistoryPaging::requestNextPage()
{
    SessionStore* sessionStore = list_.sessionStore();
    PagedHistoryStore* store = list_.store();
    if (!sessionStore || !store || !store->hasMorePages() || store->isLoading())
        return;
    store->setCurrentPage(store->currentPage() + 1);
    const qint64 version = store->filterVersion();
    // Rows deleted from the list since its first page have left the
    // database too (or are about to: the page skips what is listed).
    const qint64 offset = store->currentPage() * PagedHistoryStore::pageSize - store->removedSinceFirstPage_;
    const HistoryPageQuery query = list_.query();
    store->nextPagePending_ = true;

    QPointer<PagedHistoryStore> target = store;
    store->nextPageTask_ = runner_.start(
        owner_, TaskPriority::userInitiated, [sessionStore, query, offset] { return readPage(*sessionStore, query, offset); },
        [this, target, version](QList<SessionSummary> rows) {
            if (!target || list_.store() != target)
                return;
            target->nextPagePending_ = false;
            if (target->filterVersion() != version)
                return;
            target->appendPage(std::move(rows));
        });
}

}  // namespace tavlo
