#pragma once

#include "db/HistoryFilters.h"
#include "model/SessionSummary.h"
#include "platform/Source.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace tavlo {

class HistoryPaging;

// What the three paged history lists of the statistics window share: the
// rows loaded so far, the sort, and the paging state. HistoryPaging (the
// protocol, run by the store's owner) writes the paging state; views assign
// the sort and the filters of the derived stores, then ask the owner for a
// first page.
//
// GUI thread. Every property notifies only on a real change, except
// `sessions`, which notifies on every assignment. Rows leave `sessions` only
// through `removeSession`; a page that arrives afterwards leaves out every
// session removed since it was asked for, and the next page starts after
// the last row read, whatever was removed.
class PagedHistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tavlo::SessionSummary> sessions READ sessions NOTIFY sessionsChanged)
    Q_PROPERTY(tavlo::SortColumn sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending WRITE setSortAscending NOTIFY sortAscendingChanged)
    Q_PROPERTY(qint64 currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool hasMorePages READ hasMorePages NOTIFY hasMorePagesChanged)
    Q_PROPERTY(qint64 filterVersion READ filterVersion NOTIFY filterVersionChanged)

public:
    static constexpr qint64 pageSize = 25;

    // Newest first unless sorted otherwise: the pages applied since the last
    // first page, less the rows removed since.
    const QList<SessionSummary>& sessions() const { return sessions_; }
    SortColumn sortColumn() const { return sortColumn_; }
    void setSortColumn(SortColumn column);
    bool sortAscending() const { return sortAscending_; }
    void setSortAscending(bool ascending);
    // The last page requested; 0 is the first.
    qint64 currentPage() const { return currentPage_; }
    // False once a page came back with fewer than `pageSize` rows.
    bool hasMorePages() const { return hasMorePages_; }
    // Generation of the list; never decreases.
    qint64 filterVersion() const { return filterVersion_; }
    // The list's revision: moves with `filterVersion` and while an outside
    // load writes the list. A page read for the list counts only while it
    // is current.
    const Source& listSource() const { return listSource_; }
    // The list as asked for: moves when a first page is asked for at the
    // request (HistoryPaging), never with an outside load. An outside load
    // shows its page and filters only while nothing asked the list anew
    // since it was asked for.
    const Source& askedSource() const { return askedSource_; }

    // Takes every row of the session out of `sessions`, notifying once even
    // when none was listed.
    void removeSession(const QUuid& id);

    // An outside load of this list is on its way (a job writing
    // `listSource`); a next page is refused meanwhile, as it is while the
    // paging's own reads run.
    bool isLoading() const { return !listSource_.isSettled(); }

    // For the window model, which replaces the All History list itself:
    // raises `filterVersion` (always notifies).
    void raiseFilterVersion();
    // Shows an outside first page: `currentPage` 0, the rows, whether more
    // may follow. The rows removed so far no longer count.
    void showFirstPage(QList<SessionSummary> rows);

Q_SIGNALS:
    void sessionsChanged();
    void sortColumnChanged();
    void sortAscendingChanged();
    void currentPageChanged();
    void hasMorePagesChanged();
    void filterVersionChanged();

protected:
    explicit PagedHistoryStore(QObject* parent);

private:
    friend class HistoryPaging;

    // A first page asked for: `raiseFilterVersion`, and `askedSource` moves.
    void raiseFilterVersionAsked();
    void setCurrentPage(qint64 page);
    void setHasMorePages(bool more);
    // Drops from `rows` every session removed since `removalsSeen` (a
    // count of removals, taken when the rows were asked for).
    qint64 removalsSoFar() const { return removals_.size(); }
    void dropRemovedSince(qint64 removalsSeen, QList<SessionSummary>& rows) const;
    // The rows as read, less the sessions removed since `removalsSeen`.
    void assignSessions(QList<SessionSummary> rows, std::optional<qint64> removalsSeen = std::nullopt);
    void appendPage(QList<SessionSummary> rows, qint64 removalsSeen);

    QList<SessionSummary> sessions_;
    SortColumn sortColumn_ = SortColumn::date;
    bool sortAscending_ = false;
    qint64 currentPage_ = 0;
    bool hasMorePages_ = true;
    qint64 filterVersion_ = 0;
    Source listSource_;
    Source askedSource_;

    // Bookkeeping of the paging protocol, per store: a replaced store's
    // does not follow its successor. The last row read (listed or removed
    // since) is where the next page starts; every removed id, in order, is
    // what a late page must leave out.
    std::optional<SessionSummary> lastRowRead_;
    QList<QUuid> removals_;
};

// The All History list: both modes, with the filters of the history table.
class SessionFilterStore final : public PagedHistoryStore {
    Q_OBJECT
    Q_PROPERTY(
        std::optional<tavlo::SessionModeFilter> modeFilter READ modeFilter WRITE setModeFilter NOTIFY modeFilterChanged)
    Q_PROPERTY(
        std::optional<qint64> durationFilter READ durationFilter WRITE setDurationFilter NOTIFY durationFilterChanged)
    Q_PROPERTY(
        std::optional<QString> languageFilter READ languageFilter WRITE setLanguageFilter NOTIFY languageFilterChanged)
    Q_PROPERTY(std::optional<QString> layoutFilter READ layoutFilter WRITE setLayoutFilter NOTIFY layoutFilterChanged)
    Q_PROPERTY(std::optional<QString> lessonFilter READ lessonFilter WRITE setLessonFilter NOTIFY lessonFilterChanged)
    Q_PROPERTY(std::optional<QDateTime> dateFilter READ dateFilter WRITE setDateFilter NOTIFY dateFilterChanged)
    Q_PROPERTY(QStringList availableLanguages READ availableLanguages WRITE setAvailableLanguages NOTIFY
                   availableLanguagesChanged)
    Q_PROPERTY(
        QStringList availableLayouts READ availableLayouts WRITE setAvailableLayouts NOTIFY availableLayoutsChanged)
    Q_PROPERTY(
        QStringList availableLessons READ availableLessons WRITE setAvailableLessons NOTIFY availableLessonsChanged)

public:
    explicit SessionFilterStore(QObject* parent = nullptr);

    // None: both modes.
    const std::optional<SessionModeFilter>& modeFilter() const { return modeFilter_; }
    void setModeFilter(const std::optional<SessionModeFilter>& mode);
    // The session's time limit in seconds.
    const std::optional<qint64>& durationFilter() const { return durationFilter_; }
    void setDurationFilter(const std::optional<qint64>& seconds);
    const std::optional<QString>& languageFilter() const { return languageFilter_; }
    void setLanguageFilter(const std::optional<QString>& language);
    const std::optional<QString>& layoutFilter() const { return layoutFilter_; }
    void setLayoutFilter(const std::optional<QString>& layoutId);
    // A word set, or under the mode learn a stage index or "unknown".
    const std::optional<QString>& lessonFilter() const { return lessonFilter_; }
    void setLessonFilter(const std::optional<QString>& lesson);
    // Any moment of one local day; while set, the list shows every session
    // of that day whatever the other filters say.
    const std::optional<QDateTime>& dateFilter() const { return dateFilter_; }
    void setDateFilter(const std::optional<QDateTime>& day);
    const QStringList& availableLanguages() const { return availableLanguages_; }
    void setAvailableLanguages(const QStringList& languages);
    const QStringList& availableLayouts() const { return availableLayouts_; }
    void setAvailableLayouts(const QStringList& layouts);
    const QStringList& availableLessons() const { return availableLessons_; }
    void setAvailableLessons(const QStringList& lessons);

Q_SIGNALS:
    void modeFilterChanged();
    void durationFilterChanged();
    void languageFilterChanged();
    void layoutFilterChanged();
    void lessonFilterChanged();
    void dateFilterChanged();
    void availableLanguagesChanged();
    void availableLayoutsChanged();
    void availableLessonsChanged();

private:
    std::optional<SessionModeFilter> modeFilter_;
    std::optional<qint64> durationFilter_;
    std::optional<QString> languageFilter_;
    std::optional<QString> layoutFilter_;
    std::optional<QString> lessonFilter_;
    std::optional<QDateTime> dateFilter_;
    QStringList availableLanguages_;
    QStringList availableLayouts_;
    QStringList availableLessons_;
};

// The learn tab's session history (learn sessions of the tab's language and
// layout).
class LearnHistoryStore final : public PagedHistoryStore {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> stageFilter READ stageFilter WRITE setStageFilter NOTIFY stageFilterChanged)
    Q_PROPERTY(QStringList availableStages READ availableStages WRITE setAvailableStages NOTIFY availableStagesChanged)

public:
    explicit LearnHistoryStore(QObject* parent = nullptr);

    // A stage index in decimal, "unknown" for sessions stored without one,
    // none for all stages.
    const std::optional<QString>& stageFilter() const { return stageFilter_; }
    void setStageFilter(const std::optional<QString>& stage);
    const QStringList& availableStages() const { return availableStages_; }
    void setAvailableStages(const QStringList& stages);

Q_SIGNALS:
    void stageFilterChanged();
    void availableStagesChanged();

private:
    std::optional<QString> stageFilter_;
    QStringList availableStages_;
};

// The practice tab's session history.
class PracticeHistoryStore final : public PagedHistoryStore {
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QString> wordSetFilter READ wordSetFilter WRITE setWordSetFilter NOTIFY wordSetFilterChanged)
    Q_PROPERTY(
        QStringList availableWordSets READ availableWordSets WRITE setAvailableWordSets NOTIFY availableWordSetsChanged)

public:
    explicit PracticeHistoryStore(QObject* parent = nullptr);

    const std::optional<QString>& wordSetFilter() const { return wordSetFilter_; }
    void setWordSetFilter(const std::optional<QString>& wordSetId);
    const QStringList& availableWordSets() const { return availableWordSets_; }
    void setAvailableWordSets(const QStringList& wordSets);

Q_SIGNALS:
    void wordSetFilterChanged();
    void availableWordSetsChanged();

private:
    std::optional<QString> wordSetFilter_;
    QStringList availableWordSets_;
};

// The learn stage whose row is under the pointer; shared by statistics views.
class StatsHoverState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<qint64> hoveredStage READ hoveredStage WRITE setHoveredStage NOTIFY hoveredStageChanged)

public:
    explicit StatsHoverState(QObject* parent = nullptr) : QObject(parent) {}
    const std::optional<qint64>& hoveredStage() const { return hoveredStage_; }
    void setHoveredStage(const std::optional<qint64>& stage);

Q_SIGNALS:
    void hoveredStageChanged();

private:
    std::optional<qint64> hoveredStage_;
};

// The day of the activity calendar under the pointer.
class CalendarHoverState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QDateTime> hoveredDay READ hoveredDay WRITE setHoveredDay NOTIFY hoveredDayChanged)

public:
    explicit CalendarHoverState(QObject* parent = nullptr) : QObject(parent) {}
    const std::optional<QDateTime>& hoveredDay() const { return hoveredDay_; }
    void setHoveredDay(const std::optional<QDateTime>& day);

Q_SIGNALS:
    void hoveredDayChanged();

private:
    std::optional<QDateTime> hoveredDay_;
};

}  // namespace tavlo
