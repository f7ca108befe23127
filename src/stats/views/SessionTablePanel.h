#pragma once

#include "platform/JobRunner.h"
#include "platform/Jobs.h"
#include "settings/SpeedUnit.h"
#include "stats/SnapshotController.h"
#include "stats/views/HistoryDeleteAlert.h"
#include "stats/views/OnViewSession.h"
#include "stats/views/SessionRowPainter.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class PagedHistoryStore;
class SessionHistoryLoadMore;
class SessionHistoryModel;
class SessionHistoryTable;
class SessionStore;

// The panel of a session history: a rounded shape of keyLabel at 6 %
// holding the table (2 px at the sides) and, while the store has more
// pages, "Load more". It keeps the displayed copy of the store's list
// (taken over by SnapshotController's rules), opens a clicked session and
// runs the delete question. What differs between the statistics window's
// histories is in `Parameters`. GUI thread.
class SessionTablePanel final : public QWidget {
    Q_OBJECT
public:
    struct Parameters {
        QList<SessionColumn> columns;
        SnapshotController::FirstShow firstShow = SnapshotController::FirstShow::takeOver;
        bool showMode = true;
        // After a sort click, and on a first show that reloads.
        std::function<void()> reload;
        std::function<void()> loadNextPage;
        // Deletes a confirmed session.
        std::function<void(const QUuid&)> deleteSession;
        // The table's own column titles (empty: the usual one).
        std::function<QString(SessionColumn)> titleFor;
    };

    // `sessionStore` and `runner` outlive the panel.
    SessionTablePanel(PagedHistoryStore* store, SessionStore& sessionStore, OnViewSession onViewSession, SpeedUnit unit,
                      const JobRunner& runner, Parameters parameters, QWidget* parent = nullptr);
    ~SessionTablePanel() override;

    // Another store replaces the list: what it holds is taken over as a new
    // version.
    void setStore(PagedHistoryStore* store);
    PagedHistoryStore* store() const { return store_; }
    void setSpeedUnit(SpeedUnit unit);
    SpeedUnit speedUnit() const;

    SessionHistoryTable* table() const { return table_; }
    SessionHistoryModel* model() const { return model_; }
    SessionHistoryLoadMore* loadMore() const { return loadMore_; }
    const SnapshotController& snapshot() const { return snapshot_; }
    // The latest answer of the snapshot rules that took the list over.
    SnapshotController::Animation lastAnimation() const { return lastAnimation_; }

    // Reads the session off the GUI thread and hands it to `onViewSession`;
    // ignored while another read runs.
    void openSession(const QUuid& id);
    const std::optional<QUuid>& loadingSessionId() const { return loadingSessionId_; }
    // Asks whether to delete the session (once the current event is done).
    void requestDeletion(const QUuid& id);
    PendingDeletion& pendingDeletion() { return pending_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void connectStore();
    void apply(SnapshotController::Decision decision);
    void updateLoadMore();

    QPointer<PagedHistoryStore> store_;
    QPointer<SessionStore> sessionStore_;
    OnViewSession onViewSession_;
    Parameters parameters_;
    SnapshotController snapshot_;
    SnapshotController::Animation lastAnimation_ = SnapshotController::Animation::none;
    SessionHistoryModel* model_;
    SessionHistoryTable* table_;
    SessionHistoryLoadMore* loadMore_;
    QList<QMetaObject::Connection> storeConnections_;
    std::optional<QUuid> loadingSessionId_;
    PendingDeletion pending_;
    // Last: the open under way is cancelled before anything it lands in goes.
    Jobs jobs_;
};

}  // namespace tavlo
