#pragma once

#include "stats/SortState.h"
#include "stats/views/SessionHistoryHeader.h"
#include "stats/views/SessionRowPainter.h"

#include <QTableView>
#include <QUuid>
#include <functional>

class QMenu;

namespace tavlo {

class SessionHistoryModel;
class SessionRowDelegate;

// A session table: no bars, no selection, no frame, as tall as its header
// and rows (the tab's scroll area scrolls it, and it paints only the rows
// in view). Rows have the one height of SessionRowPainter; LANG takes the
// spare width, every other column is as wide as its header and its widest
// measured row. It tracks the hovered row by session, opens a row on a
// click and offers its deletion in a context menu. Assistive technologies
// see one button per row, named by its spoken label, with the press action
// (open) and "Delete session". GUI thread.
class SessionHistoryTable final : public QTableView {
    Q_OBJECT
public:
    SessionHistoryTable(SessionHistoryModel* model, QWidget* parent = nullptr);

    SessionHistoryModel* sessionModel() const { return model_; }
    SessionHistoryHeader* historyHeader() const { return header_; }
    // The header section of a column: its title (the speed column's is the
    // unit's label), sort column and alignment.
    static SessionHistoryHeader::Section headerSection(SessionColumn column, SpeedUnit unit);
    void setSortAccess(std::function<SortState()> readSort, std::function<void(SortState)> writeSort,
                       std::function<void()> onChanged);
    // Titles follow the unit; widths are measured again.
    void refreshHeader();

    // The menu of a row's context: one item, "Delete Session". The caller
    // owns it.
    QMenu* contextMenuFor(int row);
    // Sets each fixed column to its widest cell and the table's height to
    // its rows.
    void updateGeometryFromModel();

    // What assistive technologies and tests do to a row.
    void openRow(int row);
    void requestDeletion(int row);

Q_SIGNALS:
    void openRequested(const QUuid& id);
    void deleteRequested(const QUuid& id);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    SessionHistoryModel* model_;
    SessionRowDelegate* delegate_;
    SessionHistoryHeader* header_;
};

}  // namespace tavlo
