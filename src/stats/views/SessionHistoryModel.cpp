/*
 * Feeds a session table and works out the smallest change signal that turns the old list into the
 * new one, so that a view need not rebuild for an added page or a single deletion. sessions_ and
 * widths_ run in parallel, one entry per row, and must be changed together. Each change of list or
 * unit ends in refreshWidest, after the row signals, so whoever handles widthsChanged finds rows
 * and widths in step.
 */
#include "stats/views/SessionHistoryModel.h"

#include "stats/SessionRowText.h"
#include "stats/views/SessionRowDelegate.h"
#include "stats/views/SessionTableCells.h"

#include <algorithm>

namespace tavlo {
namespace {

// The first `count` rows of both lists name the same sessions.
bool sameIds(const QList<SessionSummary>& a, qsizetype count, const QList<SessionSummary>& b)
{
    // Reads both lists up to `count` without a check; the caller makes sure that neither is
    // shorter.
    for (qsizetype i = 0; i < count; ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

}  // namespace

// widest_ is sized from the member columns_, which is declared before it and so already filled;
// the parameter has been moved from by then.
SessionHistoryModel::SessionHistoryModel(QList<SessionColumn> columns, SpeedUnit unit, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), unit_(unit), widest_(columns_.size(), 0)
{
}

QList<qreal> SessionHistoryModel::measure(const SessionSummary& session) const
{
    QList<qreal> row;
    row.reserve(columns_.size());
    // Widths depend on unit_ as well as on the session, which is why a new unit measures every row
    // again.
    for (SessionColumn column : columns_)
        row << SessionRowPainter::cellWidth(column, session, unit_);
    return row;
}

void SessionHistoryModel::remeasureAll()
{
    widths_.clear();
    widths_.reserve(sessions_.size());
    for (const SessionSummary& session : std::as_const(sessions_))
        widths_ << measure(session);
}

void SessionHistoryModel::refreshWidest()
{
    QList<qreal> widest(columns_.size(), 0);
    for (const QList<qreal>& row : std::as_const(widths_)) {
        for (qsizetype c = 0; c < row.size(); ++c)
            widest[c] = std::max(widest[c], row[c]);
    }
    // Silent when no maximum moved, so a removed row that was not the widest in any column causes
    // no second layout.
    if (widest == widest_)
        return;
    widest_ = widest;
    Q_EMIT widthsChanged();
}

void SessionHistoryModel::setSessions(const QList<SessionSummary>& sessions)
{
    const qsizetype oldCount = sessions_.size();
    const qsizetype newCount = sessions.size();
    const int lastColumn = int(columns_.size()) - 1;
    // Stored sessions do not change under their id, so ids decide: a longer
    // list over the same ids is a page appended, and only its rows are
    // measured.
    if (newCount > oldCount && sameIds(sessions_, oldCount, sessions)) {
        beginInsertRows({}, int(oldCount), int(newCount) - 1);
        for (qsizetype i = oldCount; i < newCount; ++i) {
            sessions_ << sessions[i];
            widths_ << measure(sessions[i]);
        }
        endInsertRows();
        refreshWidest();
        return;
    }
    if (newCount == oldCount - 1) {
        // One id left and the rest kept their order: a remove.
        qsizetype gone = 0;
        while (gone < newCount && sessions_[gone].id == sessions[gone].id)
            ++gone;
        bool rest = true;
        // Behind the gap each old row must match the new one a place earlier. From A B C D to A C
        // D, `gone` stops at 1, then old rows 2 and 3 are compared with new rows 1 and 2. If the
        // last row went, `gone` equals newCount and nothing is left to compare.
        for (qsizetype i = gone; i < newCount && rest; ++i)
            rest = sessions_[i + 1].id == sessions[i].id;
        if (rest) {
            beginRemoveRows({}, int(gone), int(gone));
            sessions_.removeAt(gone);
            widths_.removeAt(gone);
            endRemoveRows();
            // The rows below the gap moved up a stripe.
            if (gone < newCount)
                Q_EMIT dataChanged(index(int(gone), 0), index(int(newCount) - 1, lastColumn),
                                   {SessionRowRole::striped});
            refreshWidest();
            return;
        }
    }
    if (newCount == oldCount && sameIds(sessions_, oldCount, sessions)) {
        // Two empty lists are equal and return here, so the dataChanged below covers at least one
        // row.
        if (sessions_ == sessions)
            return;
        sessions_ = sessions;
        remeasureAll();
        Q_EMIT dataChanged(index(0, 0), index(int(newCount) - 1, lastColumn));
        refreshWidest();
        return;
    }
    // Reordered lists, several removals at once and mixed changes end here.
    beginResetModel();
    sessions_ = sessions;
    remeasureAll();
    endResetModel();
    refreshWidest();
}

void SessionHistoryModel::setSpeedUnit(SpeedUnit unit)
{
    if (unit == unit_)
        return;
    unit_ = unit;
    remeasureAll();
    // Without rows the lower index would be row -1, so there is nothing to announce.
    if (!sessions_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    refreshWidest();
}

void SessionHistoryModel::setShowMode(bool show)
{
    if (show == showMode_)
        return;
    showMode_ = show;
    if (!sessions_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {SessionRowRole::showMode});
}

int SessionHistoryModel::rowOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].id == id)
            return int(i);
    }
    return -1;
}

// Takes the -1 of rowOf quietly, so an id that is not in the list may be set as loading or hovered
// without a signal.
void SessionHistoryModel::rowChanged(int row)
{
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void SessionHistoryModel::setLoadingId(const std::optional<QUuid>& id)
{
    if (id == loadingId_)
        return;
    // The new id is stored before either signal, so that both the row losing the mark and the row
    // gaining it read the new state when they repaint.
    const std::optional<QUuid> old = loadingId_;
    loadingId_ = id;
    if (old)
        rowChanged(rowOf(*old));
    if (id)
        rowChanged(rowOf(*id));
}

void SessionHistoryModel::setHoveredId(const std::optional<QUuid>& id)
{
    if (id == hoveredId_)
        return;
    const std::optional<QUuid> old = hoveredId_;
    hoveredId_ = id;
    if (old)
        rowChanged(rowOf(*old));
    if (id)
        rowChanged(rowOf(*id));
}

qreal SessionHistoryModel::widestCell(int column) const
{
    return column >= 0 && column < widest_.size() ? widest_[column] : 0;
}

int SessionHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(sessions_.size());
}

int SessionHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant SessionHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= sessions_.size() || index.column() >= columns_.size())
        return {};
    const SessionSummary& session = sessions_[index.row()];
    switch (role) {
    case SessionRowRole::summary:
        return QVariant::fromValue(session);
    case SessionRowRole::striped:
        // Row 0 is plain, row 1 striped, row 2 plain; the stripe goes by position, so a removal
        // changes it for the rows below.
        return index.row() % 2 == 1;
    case SessionRowRole::hovered:
        return hoveredId_ && *hoveredId_ == session.id;
    case SessionRowRole::loading:
        return loadingId_ && *loadingId_ == session.id;
    case SessionRowRole::showMode:
        return showMode_;
    case SessionRowRole::speedUnit:
        return static_cast<int>(unit_);
    case Qt::AccessibleTextRole:
        // The label describes the whole row and is the same in each column, so a reader needs to
        // ask only one cell.
        return SessionRowText::rowAccessibilityLabel(session, unit_);
    case Qt::ToolTipRole:
        if (columns_[index.column()] == SessionColumn::drill)
            return SessionDrillChips::toolTip(session.drilledLetters);
        return {};
    default:
        return {};
    }
}

}  // namespace tavlo
