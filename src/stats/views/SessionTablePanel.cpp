/*
 * Joins a paged history store to the table that shows it. Store signals and the first show go to
 * the snapshot rules, and apply() carries out their answer: ignore it, ask the owner to reload, or
 * copy the store's list into the model. Clicks in the table come back as requests to open or
 * delete a session; the read runs as a job, and the question waits for the event loop. The store
 * can be exchanged or vanish at any time, so it is checked before use.
 */
#include "stats/views/SessionTablePanel.h"

#include "db/SessionStore.h"
#include "kit/KitStyle.h"
#include "stats/models/HistoryStores.h"
#include "stats/views/SessionHistoryLoadMore.h"
#include "stats/views/SessionHistoryModel.h"
#include "stats/views/SessionHistoryTable.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

namespace tavlo {
namespace {

Q_LOGGING_CATEGORY(lcHistoryPanel, "com.tavlo.SessionTablePanel")

constexpr qreal kPanelRadius = 12;

}  // namespace

SessionTablePanel::SessionTablePanel(PagedHistoryStore* store, SessionStore& sessionStore, OnViewSession onViewSession,
                                     SpeedUnit unit, const JobRunner& runner, Parameters parameters, QWidget* parent)
    : QWidget(parent),
      sessionStore_(&sessionStore),
      onViewSession_(std::move(onViewSession)),
      parameters_(std::move(parameters)),
      snapshot_(parameters_.firstShow),
      model_(new SessionHistoryModel(parameters_.columns, unit, this)),
      table_(new SessionHistoryTable(model_, this)),
      loadMore_(new SessionHistoryLoadMore([this] {
          if (parameters_.loadNextPage)
              parameters_.loadNextPage();
      })),
      jobs_(runner)
{
    kit::ensureInstalled();
    model_->setShowMode(parameters_.showMode);
    if (parameters_.titleFor)
        table_->setTitleOverride(parameters_.titleFor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* tableRow = new QHBoxLayout;
    tableRow->setContentsMargins(2, 0, 2, 0);
    tableRow->addWidget(table_);
    column->addLayout(tableRow);
    // The button was created without a parent; adding it to the layout makes the panel its parent
    // and owner.
    column->addWidget(loadMore_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(table_, &SessionHistoryTable::openRequested, this, &SessionTablePanel::openSession);
    connect(table_, &SessionHistoryTable::deleteRequested, this, &SessionTablePanel::requestDeletion);
    // Last, since it uses the table and the button. It only connects the store here; the rows come
    // with the first show.
    setStore(store);
}

SessionTablePanel::~SessionTablePanel() = default;

void SessionTablePanel::setStore(PagedHistoryStore* store)
{
    // Signals of the former store must stop first, or they would drive the snapshot rules with the
    // new store's values.
    for (const auto& connection : std::as_const(storeConnections_))
        disconnect(connection);
    storeConnections_.clear();
    // True only when a live store gives way to a different one. The first store, or one set after
    // a null, waits for a show or a change signal instead.
    const bool replaced = store_ && store != store_;
    store_ = store;
    // Without a store the rows already in the model stay; only "Load more" is hidden.
    if (!store_) {
        updateLoadMore();
        return;
    }
    // The callbacks look store_ up when called instead of capturing the argument, so they follow a
    // later exchange and fall back to a default sort once the store is gone.
    table_->setSortAccess(
        [this] {
            return store_ ? SortState{store_->sortColumn(), store_->sortAscending()} : SortState{};
        },
        [this](SortState sort) {
            if (!store_)
                return;
            store_->setSortColumn(sort.column);
            store_->setSortAscending(sort.ascending);
        },
        [this] {
            if (parameters_.reload)
                parameters_.reload();
        });
    connectStore();
    if (replaced)
        apply(snapshot_.versionChanged(store_->filterVersion(), store_->sessions().size()));
    updateLoadMore();
}

void SessionTablePanel::connectStore()
{
    // The values as they are now are no moments: only later changes count.
    PagedHistoryStore* store = store_;
    // Both signals pass the same two values but ask different questions of the snapshot rules: a
    // new filter version here, a written list below.
    storeConnections_ << connect(store, &PagedHistoryStore::filterVersionChanged, this, [this] {
        apply(snapshot_.versionChanged(store_->filterVersion(), store_->sessions().size()));
    });
    storeConnections_ << connect(store, &PagedHistoryStore::sessionsChanged, this, [this] {
        apply(snapshot_.sessionsWritten(store_->filterVersion(), store_->sessions().size()));
    });
    storeConnections_ << connect(store, &PagedHistoryStore::hasMorePagesChanged, this,
                                 &SessionTablePanel::updateLoadMore);
    // A sort change alone moves no rows here; only the header has to show the new column and
    // direction.
    auto repaintHeader = [this] {
        table_->updateGeometryFromModel();
        table_->horizontalHeader()->viewport()->update();
    };
    storeConnections_ << connect(store, &PagedHistoryStore::sortColumnChanged, this, repaintHeader);
    storeConnections_ << connect(store, &PagedHistoryStore::sortAscendingChanged, this, repaintHeader);
}

void SessionTablePanel::apply(SnapshotController::Decision decision)
{
    switch (decision.kind) {
    case SnapshotController::Decision::Kind::ignore:
        return;
    case SnapshotController::Decision::Kind::reload:
        if (parameters_.reload)
            parameters_.reload();
        return;
    case SnapshotController::Decision::Kind::takeOver:
        // Rows change at once: a table view has no row animations.
        lastAnimation_ = decision.animation;
        // The model gets the list only in this branch, so between two takeovers the table keeps
        // showing the earlier rows even if the store has moved on.
        if (store_)
            model_->setSessions(store_->sessions());
        return;
    }
}

void SessionTablePanel::updateLoadMore()
{
    loadMore_->setVisible(store_ && store_->hasMorePages());
}

void SessionTablePanel::setSpeedUnit(SpeedUnit unit)
{
    // An unchanged unit returns early, sparing the model and header an update.
    if (unit == model_->speedUnit())
        return;
    model_->setSpeedUnit(unit);
    table_->refreshHeader();
}

SpeedUnit SessionTablePanel::speedUnit() const
{
    return model_->speedUnit();
}

void SessionTablePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and do not count as the panel appearing.
    if (!event->spontaneous() && store_)
        apply(snapshot_.appeared(store_->filterVersion(), store_->sessions().size()));
}

void SessionTablePanel::openSession(const QUuid& id)
{
    // One read at a time: the id is set before the job starts, so a second click is ignored until
    // the result handler clears it.
    if (loadingSessionId_ || !sessionStore_)
        return;
    loadingSessionId_ = id;
    model_->setLoadingId(id);
    // Held by the read: the store is the coordinator's, which may go first.
    const std::shared_ptr<const SessionStore> store = sessionStore_->shared_from_this();
    jobs_.start(
        QStringLiteral("open"), {},
        [store, id]() -> std::optional<SessionResult> {
            // A failed read is logged and becomes an empty result, so the handler below still runs
            // and ends the loading state.
            try {
                return store->fetchSession(id);
            } catch (const std::exception& error) {
                qCWarning(lcHistoryPanel) << "could not read the session to open:" << error.what();
                return std::nullopt;
            }
        },
        [this](std::optional<SessionResult> result) {
            // Cleared before the callback and for failed reads too, so the next open is accepted
            // and the row stops showing as loading.
            loadingSessionId_.reset();
            model_->setLoadingId(std::nullopt);
            if (result && onViewSession_) {
                // A copy, so the callable stays alive through its own call even if that call
                // destroys the panel. Nothing after it touches the panel.
                const OnViewSession open = onViewSession_;
                open(*result);
            }
        });
}

void SessionTablePanel::requestDeletion(const QUuid& id)
{
    // Set at once, while the question comes later; a second request before then replaces the id.
    pending_.sessionToDelete = id;
    // Out of the menu's or the assistive call's stack first: the question
    // runs an event loop of its own.
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_.present(this, [this](const QUuid& confirmed) {
                if (parameters_.deleteSession)
                    parameters_.deleteSession(confirmed);
            });
        },
        Qt::QueuedConnection);
}

void SessionTablePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No outline: with a pen set, the stroke would lie half outside the widget's rect and be cut
    // off.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::withAlpha(kit::colors().keyLabel, 0.06));
    painter.drawRoundedRect(QRectF(rect()), kPanelRadius, kPanelRadius);
}

}  // namespace tavlo
