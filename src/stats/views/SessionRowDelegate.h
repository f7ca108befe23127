#pragma once

#include "stats/views/SessionRowPainter.h"

#include <QList>
#include <QStyledItemDelegate>

namespace tavlo {

// The roles a session table model answers for its delegate.
namespace SessionRowRole {
enum : int {
    summary = Qt::UserRole + 1,  // SessionSummary
    striped,                     // bool
    hovered,                     // bool
    loading,                     // bool
    showMode,                    // bool
    speedUnit,                   // int (SpeedUnit)
};
}  // namespace SessionRowRole

// Paints each cell of a session table through SessionRowPainter: the model
// column at i shows the cell kind columns[i], so a table with a column set
// of its own reuses the same cells. GUI thread.
class SessionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SessionRowDelegate(QList<SessionColumn> columns, QObject* parent = nullptr);

    const QList<SessionColumn>& columns() const { return columns_; }
    // The row state of one index, read from the model's roles.
    static SessionRowState stateOf(const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QList<SessionColumn> columns_;
};

}  // namespace tavlo
