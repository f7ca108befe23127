#pragma once

#include "stats/SortState.h"

#include <QHeaderView>
#include <QMarginsF>
#include <functional>
#include <optional>

namespace tavlo {

// The header row of a session table: titles in 10 px monospaced semibold
// dashboardLabel, padded like their column's cells and aligned as the
// column is. A sort section shows a 6 px bold chevron 2 after its title
// while it is the sort column; a click on it writes the new sort through
// `writeSort`, then runs `onChanged`. GUI thread.
class SessionHistoryHeader final : public QHeaderView {
    Q_OBJECT
public:
    struct Section {
        QString title;
        std::optional<SortColumn> sortColumn;
        Qt::Alignment alignment = Qt::AlignLeft;
        QMarginsF padding{10, 5, 10, 5};
    };

    explicit SessionHistoryHeader(QWidget* parent = nullptr);

    void setSections(QList<Section> sections);
    const QList<Section>& sections() const { return sections_; }
    // The table's sort: read at paint time, written on a click.
    void setSortAccess(std::function<SortState()> readSort, std::function<void(SortState)> writeSort);
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

    // The section's natural width: padding, title and, while it is the sort
    // column, the chevron.
    int naturalWidth(int section) const;
    // Text height and vertical padding.
    int rowHeight() const;
    static QFont titleFont();
    // "chevron.up" or "chevron.down" for the section, none when it is not
    // the sort column.
    std::optional<QString> chevronSymbol(int section) const;

    // A click on a section (as a press and release on it does).
    void clickSection(int section);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    std::optional<SortState> currentSort() const;

    QList<Section> sections_;
    std::function<SortState()> readSort_;
    std::function<void(SortState)> writeSort_;
    std::function<void()> onChanged_;
};

}  // namespace tavlo
