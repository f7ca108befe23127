#pragma once

#include "model/SessionSummary.h"
#include "stats/views/SessionRowPainter.h"

#include <QAbstractTableModel>
#include <QList>
#include <QUuid>
#include <optional>

namespace tavlo {

// The rows a session table shows (its `displayedSessions`), one column per
// entry of `columns`, answering the roles of SessionRowDelegate. A new list
// that appends rows after the same ids is an insert, one that drops one id a
// remove, anything else a reset. Each row is measured once as it enters; a
// column's width is the widest of its rows. Loading and hover follow the
// session id, stripes the row number. GUI thread.
class SessionHistoryModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    SessionHistoryModel(QList<SessionColumn> columns, SpeedUnit unit, QObject* parent = nullptr);

    const QList<SessionColumn>& columns() const { return columns_; }
    const QList<SessionSummary>& sessions() const { return sessions_; }
    void setSessions(const QList<SessionSummary>& sessions);

    SpeedUnit speedUnit() const { return unit_; }
    void setSpeedUnit(SpeedUnit unit);
    bool showMode() const { return showMode_; }
    void setShowMode(bool show);
    const std::optional<QUuid>& loadingId() const { return loadingId_; }
    void setLoadingId(const std::optional<QUuid>& id);
    const std::optional<QUuid>& hoveredId() const { return hoveredId_; }
    void setHoveredId(const std::optional<QUuid>& id);

    // The widest measured cell of a column (0 with no rows).
    qreal widestCell(int column) const;
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A column's widest cell may have changed.
    void widthsChanged();

private:
    QList<qreal> measure(const SessionSummary& session) const;
    void remeasureAll();
    void refreshWidest();
    void rowChanged(int row);

    QList<SessionColumn> columns_;
    SpeedUnit unit_;
    bool showMode_ = true;
    QList<SessionSummary> sessions_;
    // Per row, the width of each column's cell.
    QList<QList<qreal>> widths_;
    QList<qreal> widest_;
    std::optional<QUuid> loadingId_;
    std::optional<QUuid> hoveredId_;
};

}  // namespace tavlo
