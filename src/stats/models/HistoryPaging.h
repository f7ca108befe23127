#pragma once

#include "db/HistoryFilters.h"
#include "db/SessionStore.h"
#include "platform/Jobs.h"
#include "stats/models/HistoryStores.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavlo {

class Connection;

// The parameters of one history read, copied on the GUI thread when a page is
// requested; later changes of the filters do not reach a read under way.
struct HistoryPageQuery {
    std::optional<SessionModeFilter> mode;
    std::optional<QString> language;
    std::optional<QString> layout;
    std::optional<QString> content;
    std::optional<qint64> duration;
    std::optional<QDateTime> day;
    SortColumn sortColumn = SortColumn::date;
    bool ascending = false;
};

// The paging protocol of the three history lists, written once. Each owner
// (a tab model) keeps one, configured by how its list differs from the
// others, and calls `requestFirstPage` and `requestNextPage`.
//
// GUI thread. The reads are user-initiated jobs of this object, which the
// owner keeps as a member: a newer first page cancels the one before, and
// the owner cancels both (`cancel`) when it replaces its list store.
// - by the list's revision (`PagedHistoryStore::listSource`): a list whose
//   `filterVersion` rises at the request drops a first page when the list
//   moved on; the others raise it when a first page applies. A next page
//   lands only while the list has not moved since it was asked for.
// - one request in flight: a next page does nothing while a first page, a
//   next page or an outside load of the list is on its way.
// A next page starts after the key (sort value, id) of the last row read, and
// an arriving page leaves out the sessions removed from the list since it was
// asked for: a deletion overlapping a read neither hides a row nor brings
// one back.
// A failed read is an empty page or list. A read holds the session store
// (made shared) while it runs.
class HistoryPaging {
public:
    enum class Generation { raisedAtRequest, raisedAtApply };

    // One value list that a first page reads, in a read of its own.
    using ValueListRead = std::function<QStringList(const SessionStore&, Connection&)>;

    struct List {
        Generation generation = Generation::raisedAtApply;
        // The owner's session store and list store at this moment.
        std::function<SessionStore*()> sessionStore;
        std::function<PagedHistoryStore*()> store;
        std::function<HistoryPageQuery()> query;
        // The value lists of a first page, in order, bound to the filters of
        // the moment.
        std::function<QList<ValueListRead>()> valueLists;
        // Assigns what they read, in the same order.
        std::function<void(const QList<QStringList>&)> applyValueLists;
    };

    // The owner keeps this object as a member; results reach it only while
    // it lives.
    HistoryPaging(JobRunner runner, List list);

    // Restarts the list at page 0; the shown rows stay until it arrives.
    void requestFirstPage();
    // Appends the next page, while more may exist and nothing else of the
    // list is on its way.
    void requestNextPage();
    // The owner's list store was replaced: pages asked for the old one never
    // land.
    void cancel();

    // One page of the history, the first or the one after `after`; empty
    // when the read fails. Any thread.
    static QList<SessionSummary> readPage(const SessionStore& store, const HistoryPageQuery& query,
                                          const std::optional<SessionStore::PageKey>& after);

private:
    struct FirstPage;

    List list_;
    Jobs jobs_;
};

}  // namespace tavlo
