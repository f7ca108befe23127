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

QList<SessionSummary> HistoryPaging::readPage(const SessionStore& store, const HistoryPageQuery& q,
                                              const std::optional<SessionStore::PageKey>& after)
{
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
    const qint64 removalsSeen = store->removalsSoFar();

    QPointer<PagedHistoryStore> target = store;
    TaskHandle task = runner_.start(
        owner_, TaskPriority::userInitiated,
        [sessionStore, query, reads] {
            FirstPage page;
            page.rows = readPage(*sessionStore, query, std::nullopt);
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
        [this, target, version, serial, byVersion, removalsSeen](FirstPage page) {
            if (!target || list_.store() != target)
                return;
            if (target->firstPageSerial_ == serial)
                target->firstPagePending_ = false;
            if (byVersion && target->filterVersion() != version)
                return;
            const bool full = page.rows.size() == PagedHistoryStore::pageSize;
            target->assignSessions(std::move(page.rows), removalsSeen);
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
    const HistoryPageQuery query = list_.query();
    // After the last row read, whether the user deleted it or rows before
    // it meanwhile: an offset would move with every deletion.
    std::optional<SessionStore::PageKey> after;
    if (store->lastRowRead_)
        after = SessionStore::pageKeyOf(*store->lastRowRead_, query.sortColumn);
    const qint64 removalsSeen = store->removalsSoFar();
    store->nextPagePending_ = true;

    QPointer<PagedHistoryStore> target = store;
    store->nextPageTask_ = runner_.start(
        owner_, TaskPriority::userInitiated, [sessionStore, query, after] { return readPage(*sessionStore, query, after); },
        [this, target, version, removalsSeen](QList<SessionSummary> rows) {
            if (!target || list_.store() != target)
                return;
            target->nextPagePending_ = false;
            if (target->filterVersion() != version)
                return;
            target->appendPage(std::move(rows), removalsSeen);
        });
}

}  // namespace tavlo
