#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextStore.h"
#include "platform/Jobs.h"
#include "platform/Scheduler.h"
#include "platform/Source.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

class Announcer;

// Which text the library window shows as selected, `previous` the one it
// showed last: the requested text when it exists, else the previous one
// when it still exists, else the first text whose language is
// `languageCode` (a text without a language matches an absent code), else
// the first text; none for an empty library. `texts` in library order.
std::optional<QString> preparedSelection(const QList<CustomText>& texts, const std::optional<QString>& requestedId,
                                         const std::optional<QString>& previous,
                                         const std::optional<QString>& languageCode);

// The library window's one state, shared by its panes and kept apart from
// the window so the main window can set the selection before opening it and
// a closed window's selection and search come back when it opens again.
// Nothing of it is stored on disk. GUI thread.
//
// The two selection fields stay in step after every write, an equal one
// included: a written primary selection becomes the whole selection; a
// written set keeps the primary selection when it is a member (or none),
// else moves it to a member. Both are stored before either notifies.
class CustomTextManagerState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QString> selectedTextId READ selectedTextId WRITE setSelectedTextId NOTIFY selectedTextIdChanged)
    Q_PROPERTY(
        QSet<QString> selectedTextIds READ selectedTextIds WRITE setSelectedTextIds NOTIFY selectedTextIdsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(std::optional<QSet<QString>> searchMatchIds READ searchMatchIds NOTIFY searchMatchIdsChanged)

public:
    // Matches a query against a snapshot of texts, on the state's job
    // runner; `stop` is asked once a newer search replaced it.
    using SearchFunction = std::function<QSet<QString>(
        const QString& query, const QList<CustomTextStore::SearchItem>& items, const JobStop& stop)>;

    // The search waits this long after the last call of runSearch.
    static constexpr double kSearchDelaySeconds = 0.25;

    // The scheduler times the search's delay; both must outlive the state.
    explicit CustomTextManagerState(CustomTextStore& store, Scheduler& scheduler = Scheduler::gui(),
                                    QObject* parent = nullptr);
    ~CustomTextManagerState() override;
    // Over CustomTextStore::shared(); made on first use, never destroyed.
    static CustomTextManagerState& shared();

    CustomTextStore& store() const { return store_; }

    // The primary selection: the text whose editor and inspector show.
    const std::optional<QString>& selectedTextId() const { return selectedTextId_; }
    void setSelectedTextId(const std::optional<QString>& id);
    // The sidebar's selected rows.
    const QSet<QString>& selectedTextIds() const { return selectedTextIds_; }
    void setSelectedTextIds(const QSet<QString>& ids);

    // The sidebar's search field, as typed.
    const QString& searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    // None: no search in force. A set: the texts that match (maybe none).
    const std::optional<QSet<QString>>& searchMatchIds() const { return searchMatchIds_; }

    // Chooses the selection by preparedSelection over the visible texts,
    // before the library window opens. A library not read yet is read in
    // the background first, and the selection made once its texts are in.
    void prepareSelection(const std::optional<QString>& requestedId, const std::optional<QString>& languageCode);

    // Called after each change of searchQuery. A blank query clears the
    // matches at once; otherwise the texts visible now are matched 0.25 s
    // after the last call, and the result is applied (and its count
    // announced) only while the query is still the one it searched.
    void runSearch();

    // Replaces CustomTextStore::searchItems, and where it runs (tests hold
    // the matches back).
    void setSearchFunction(SearchFunction search);
    void setJobRunner(const JobRunner& runner) { jobs_.setRunner(runner); }
    // Where the count of matches is spoken; none speaks nothing. Not owned.
    void setAnnouncer(Announcer* announcer) { announcer_ = announcer; }
    Announcer* announcer() const { return announcer_; }

Q_SIGNALS:
    void selectedTextIdChanged();
    void selectedTextIdsChanged();
    void searchQueryChanged();
    void searchMatchIdsChanged();

private:
    struct Request {
        std::optional<QString> requestedId;
        std::optional<QString> languageCode;
    };

    void storeSelection(std::optional<QString> id, QSet<QString> ids);
    void setSearchMatchIds(const std::optional<QSet<QString>>& ids);
    void startMatch(const QString& query, const QList<CustomTextStore::SearchItem>& items);

    CustomTextStore& store_;
    std::optional<QString> selectedTextId_;
    QSet<QString> selectedTextIds_;
    QString searchQuery_;
    std::optional<QSet<QString>> searchMatchIds_;

    SearchFunction search_;
    Announcer* announcer_ = nullptr;
    ScheduledItem searchDelay_;
    // The query as a match reads it: it moves when the trimmed query does.
    Source query_;
    // What was asked for while the library was still being read.
    std::optional<Request> waiting_;
    // Last, so it goes first: the match.
    Jobs jobs_;
};

}  // namespace tavlo
