/*
 * Holds the rows, sort, filters and paging state behind the history lists, and tells views when
 * they change. Plain properties go through setIfChanged, while the row list is changed by removal,
 * by a first page that replaces it and by later pages that append to it. Removed ids go into a log
 * that only grows, so a read can note the log's length when it is asked for and the arriving page
 * can leave out what was removed after that mark. The last row read is kept apart from the rows
 * shown, because removals must not move the point where the next page starts.
 */
#include "stats/models/HistoryStores.h"

#include "platform/Observable.h"

#include <QSet>

namespace tavlo {

PagedHistoryStore::PagedHistoryStore(QObject* parent) : QObject(parent) {}

void PagedHistoryStore::setSortColumn(SortColumn column)
{
    setIfChanged(this, sortColumn_, column, &PagedHistoryStore::sortColumnChanged);
}

void PagedHistoryStore::setSortAscending(bool ascending)
{
    setIfChanged(this, sortAscending_, ascending, &PagedHistoryStore::sortAscendingChanged);
}

void PagedHistoryStore::removeSession(const QUuid& id)
{
    sessions_.removeIf([&id](const SessionSummary& s) { return s.id == id; });
    // Logged even when the row is not listed, since a page still being read may carry it.
    removals_.append(id);
    Q_EMIT sessionsChanged();
}

// The mark is an index into the log: with removalsSeen 3 and five ids logged, the ids at 3 and 4
// are dropped from the rows, and the first three are left alone because they were removed before
// the read was asked for.
void PagedHistoryStore::dropRemovedSince(qint64 removalsSeen, QList<SessionSummary>& rows) const
{
    if (removalsSeen >= removals_.size())
        return;
    const QSet<QUuid> removed(removals_.cbegin() + removalsSeen, removals_.cend());
    rows.removeIf([&removed](const SessionSummary& s) { return removed.contains(s.id); });
}

void PagedHistoryStore::raiseFilterVersion()
{
    ++filterVersion_;
    // The revision moves before the signal, so a directly connected slot already sees both the new
    // number and the new revision.
    listSource_.changed();
    Q_EMIT filterVersionChanged();
}

void PagedHistoryStore::raiseFilterVersionAsked()
{
    askedSource_.changed();
    raiseFilterVersion();
}

void PagedHistoryStore::showFirstPage(QList<SessionSummary> rows)
{
    setCurrentPage(0);
    // Measured before the rows are moved away. 25 rows mean more may follow, 24 mean the end; a
    // list of exactly 25 learns its end from an empty next page.
    const bool full = rows.size() == pageSize;
    assignSessions(std::move(rows));
    setHasMorePages(full);
}

void PagedHistoryStore::setCurrentPage(qint64 page)
{
    setIfChanged(this, currentPage_, page, &PagedHistoryStore::currentPageChanged);
}

void PagedHistoryStore::setHasMorePages(bool more)
{
    setIfChanged(this, hasMorePages_, more, &PagedHistoryStore::hasMorePagesChanged);
}

void PagedHistoryStore::assignSessions(QList<SessionSummary> rows, std::optional<qint64> removalsSeen)
{
    // Taken before removed rows are dropped, so the next page starts after what was read, not
    // after what is shown. An empty first page leaves no start key.
    if (!rows.isEmpty())
        lastRowRead_ = rows.last();
    else
        lastRowRead_.reset();
    if (removalsSeen)
        dropRemovedSince(*removalsSeen, rows);
    sessions_ = std::move(rows);
    Q_EMIT sessionsChanged();
}

void PagedHistoryStore::appendPage(QList<SessionSummary> rows, qint64 removalsSeen)
{
    // Counts the rows as read: a page of 25 that loses two to removals shows 23 and still leaves
    // hasMorePages true.
    const bool full = rows.size() == pageSize;
    // An empty page keeps the earlier key, unlike in assignSessions.
    if (!rows.isEmpty())
        lastRowRead_ = rows.last();
    dropRemovedSince(removalsSeen, rows);
    // A row can come again when the list moved under the pages (a deletion
    // not yet in the database, a session saved meanwhile): it stays once.
    QSet<QUuid> listed;
    listed.reserve(sessions_.size());
    for (const SessionSummary& s : std::as_const(sessions_))
        listed.insert(s.id);
    for (SessionSummary& row : rows) {
        // A row already listed keeps its place and its contents; the newly read copy is discarded.
        if (!listed.contains(row.id))
            sessions_.append(std::move(row));
    }
    Q_EMIT sessionsChanged();
    setHasMorePages(full);
}

SessionFilterStore::SessionFilterStore(QObject* parent) : PagedHistoryStore(parent) {}

void SessionFilterStore::setModeFilter(const std::optional<SessionModeFilter>& mode)
{
    setIfChanged(this, modeFilter_, mode, &SessionFilterStore::modeFilterChanged);
}

void SessionFilterStore::setDurationFilter(const std::optional<qint64>& seconds)
{
    setIfChanged(this, durationFilter_, seconds, &SessionFilterStore::durationFilterChanged);
}

void SessionFilterStore::setLanguageFilter(const std::optional<QString>& language)
{
    setIfChanged(this, languageFilter_, language, &SessionFilterStore::languageFilterChanged);
}

void SessionFilterStore::setLayoutFilter(const std::optional<QString>& layoutId)
{
    setIfChanged(this, layoutFilter_, layoutId, &SessionFilterStore::layoutFilterChanged);
}

void SessionFilterStore::setLessonFilter(const std::optional<QString>& lesson)
{
    setIfChanged(this, lessonFilter_, lesson, &SessionFilterStore::lessonFilterChanged);
}

void SessionFilterStore::setDateFilter(const std::optional<QDateTime>& day)
{
    // Two moments of one day are different values, so moving from 09:00 to 17:00 notifies although
    // the day is the same.
    setIfChanged(this, dateFilter_, day, &SessionFilterStore::dateFilterChanged);
}

void SessionFilterStore::setAvailableLanguages(const QStringList& languages)
{
    setIfChanged(this, availableLanguages_, languages, &SessionFilterStore::availableLanguagesChanged);
}

void SessionFilterStore::setAvailableLayouts(const QStringList& layouts)
{
    setIfChanged(this, availableLayouts_, layouts, &SessionFilterStore::availableLayoutsChanged);
}

void SessionFilterStore::setAvailableLessons(const QStringList& lessons)
{
    setIfChanged(this, availableLessons_, lessons, &SessionFilterStore::availableLessonsChanged);
}

LearnHistoryStore::LearnHistoryStore(QObject* parent) : PagedHistoryStore(parent) {}

void LearnHistoryStore::setStageFilter(const std::optional<QString>& stage)
{
    setIfChanged(this, stageFilter_, stage, &LearnHistoryStore::stageFilterChanged);
}

void LearnHistoryStore::setAvailableStages(const QStringList& stages)
{
    setIfChanged(this, availableStages_, stages, &LearnHistoryStore::availableStagesChanged);
}

PracticeHistoryStore::PracticeHistoryStore(QObject* parent) : PagedHistoryStore(parent) {}

void PracticeHistoryStore::setWordSetFilter(const std::optional<QString>& wordSetId)
{
    setIfChanged(this, wordSetFilter_, wordSetId, &PracticeHistoryStore::wordSetFilterChanged);
}

void PracticeHistoryStore::setAvailableWordSets(const QStringList& wordSets)
{
    setIfChanged(this, availableWordSets_, wordSets, &PracticeHistoryStore::availableWordSetsChanged);
}

void StatsHoverState::setHoveredStage(const std::optional<qint64>& stage)
{
    // No stage and stage 0 are different values, so moving between them notifies.
    setIfChanged(this, hoveredStage_, stage, &StatsHoverState::hoveredStageChanged);
}

void CalendarHoverState::setHoveredDay(const std::optional<QDateTime>& day)
{
    setIfChanged(this, hoveredDay_, day, &CalendarHoverState::hoveredDayChanged);
}

}  // namespace tavlo
