/*
 * Connects a session model to SessionRowPainter: it reads the summary and row state from the
 * index's roles and picks the cell kind by column number. It keeps no row data, so the model's
 * answers decide what is drawn.
 */
#include "stats/views/SessionRowDelegate.h"

#include "model/SessionSummary.h"

#include <QPainter>

namespace tavlo {

SessionRowDelegate::SessionRowDelegate(QList<SessionColumn> columns, QObject* parent)
    : QStyledItemDelegate(parent), columns_(std::move(columns))
{
}

// A role the model does not answer reads as false, or as the unit with value 0.
SessionRowState SessionRowDelegate::stateOf(const QModelIndex& index)
{
    SessionRowState state;
    state.isStriped = index.data(SessionRowRole::striped).toBool();
    state.isHovered = index.data(SessionRowRole::hovered).toBool();
    state.isLoading = index.data(SessionRowRole::loading).toBool();
    state.showMode = index.data(SessionRowRole::showMode).toBool();
    state.speedUnit = static_cast<SpeedUnit>(index.data(SessionRowRole::speedUnit).toInt());
    return state;
}

void SessionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() < 0 || index.column() >= columns_.size())
        return;
    const QVariant summary = index.data(SessionRowRole::summary);
    // Without a summary nothing is drawn, not even the row background.
    if (!summary.canConvert<SessionSummary>())
        return;
    // The base class paint is not called, so the style draws no selection or focus here.
    SessionRowPainter::paintCell(*painter, option.rect, columns_[index.column()], summary.value<SessionSummary>(),
                                 stateOf(index));
}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int height = SessionRowPainter::rowHeight();
    if (index.column() < 0 || index.column() >= columns_.size())
        return {0, height};
    const SessionSummary session = index.data(SessionRowRole::summary).value<SessionSummary>();
    // cellWidth() is already rounded up, so the cast to int loses nothing.
    const qreal width = SessionRowPainter::cellWidth(columns_[index.column()], session, stateOf(index).speedUnit);
    return {static_cast<int>(width), height};
}

}  // namespace tavlo
