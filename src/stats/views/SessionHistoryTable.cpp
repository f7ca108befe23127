/*
 * Shows the session model as a table that is as tall as its rows and does not scroll itself, with
 * column widths taken from header and cells together. Clicks, the context menu and the
 * accessibility actions end in the same two signals, openRequested and deleteRequested, which
 * carry a session id; the table itself changes no session. Hover is kept in the model by id, and
 * model signals drive the geometry. Each row is also offered to assistive technologies as a button
 * of its own, created on demand.
 */
#include "stats/views/SessionHistoryTable.h"

#include "kit/KitStyle.h"
#include "platform/Localized.h"
#include "settings/SpeedUnit.h"
#include "stats/views/SessionHistoryModel.h"
#include "stats/views/SessionRowDelegate.h"

#include "kit/ThemePalette.h"
#include <QAccessibleWidget>
#include <QHeaderView>

#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tavlo {

// Alignment and padding come from the row painter, so a title lines up with the cells below it. An
// empty sort column makes the section deaf to clicks. Titles are looked up when this runs, so a
// new language or unit reaches the header only through another refreshHeader.
SessionHistoryHeader::Section SessionHistoryTable::headerSection(SessionColumn column, SpeedUnit unit)
{
    using S = SessionHistoryHeader::Section;
    const Qt::Alignment align = SessionRowPainter::alignment(column);
    const QMarginsF pad = SessionRowPainter::padding(column);
    switch (column) {
    case SessionColumn::date:
        return S{localized(QStringLiteral("profile.table.column.date"), QStringLiteral("DATE")), SortColumn::date,
                 align, pad};
    case SessionColumn::mode:
        return S{localized(QStringLiteral("profile.table.column.mode"), QStringLiteral("MODE")), {}, align, pad};
    case SessionColumn::session:
        return S{localized(QStringLiteral("profile.table.column.session"), QStringLiteral("SESSION")), {}, align, pad};
    case SessionColumn::drill:
        return S{localized(QStringLiteral("profile.table.column.drill"), QStringLiteral("DRILL")), {}, align, pad};
    case SessionColumn::language:
        return S{localized(QStringLiteral("profile.table.column.lang"), QStringLiteral("LANG")), {}, align, pad};
    case SessionColumn::stars:
        return S{localized(QStringLiteral("profile.table.column.stars"), QStringLiteral("STARS")), {}, align, pad};
    case SessionColumn::speed:
        return S{SpeedUnits::label(unit), SortColumn::wpm, align, pad};
    case SessionColumn::accuracy:
        return S{localized(QStringLiteral("profile.table.column.acc"), QStringLiteral("ACC")), SortColumn::accuracy,
                 align, pad};
    case SessionColumn::typos:
        return S{localized(QStringLiteral("profile.table.column.typos"), QStringLiteral("TYPOS")), {}, align, pad};
    case SessionColumn::consistency:
        return S{localized(QStringLiteral("profile.table.column.cons"), QStringLiteral("CONS")),
                 SortColumn::consistency, align, pad};
    case SessionColumn::topTypos:
        return S{
            localized(QStringLiteral("profile.table.column.top3Typos"), QStringLiteral("TOP 3 TYPOS")), {}, align, pad};
    case SessionColumn::wordSet:
        return S{localized(QStringLiteral("profile.table.column.wordSet"), QStringLiteral("WORD SET")), {}, align, pad};
    case SessionColumn::modifiers:
        return S{localized(QStringLiteral("profile.table.column.mods"), QStringLiteral("MODS")), {}, align, pad};
    case SessionColumn::duration:
        return S{localized(QStringLiteral("profile.table.column.time"), QStringLiteral("TIME")), SortColumn::duration,
                 align, pad};
    case SessionColumn::chevron:
        // Empty: 9 wide within its padding, like the chevrons below it.
        return S{{}, {}, Qt::AlignLeft, pad, 9};
    }
    // Reached only by a value that is none of the cases above.
    return {};
}

namespace {

// One row for assistive technologies: asks the table on every call, and is
// invalid once the table or the row is gone.
class HistoryRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps a row number, not a session id: after a removal it speaks for the session that has
    // moved into that row, and the last one turns invalid.
    HistoryRowAccessible(QAccessibleInterface* container, SessionHistoryTable* table, int row)
        : container_(container), table_(table), row_(row)
    {
    }

    bool isValid() const override { return table_ && row_ < table_->sessionModel()->rowCount(); }
    // No QObject stands behind a row, so it is found through the id it gets at registration, not
    // through an object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return container_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return container_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return table_->sessionModel()->index(row_, 0).data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The row's position is relative to the viewport, while accessibility wants screen
        // coordinates; the rectangle spans the full width, not one cell.
        const QRect r(0, table_->rowViewportPosition(row_), table_->viewport()->width(), table_->rowHeight(row_));
        return QRect(table_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (table_ && !table_->isVisible())
            s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action part has a different address from the
        // object itself, so returning plain `this` as void* would hand out the wrong pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    static QString deleteActionName()
    {
        return localized(QStringLiteral("profile.a11y.deleteSession"), QStringLiteral("Delete session"));
    }
    QStringList actionNames() const override { return {pressAction(), deleteActionName()}; }
    QString localizedActionName(const QString& name) const override { return name; }
    QString localizedActionDescription(const QString& name) const override { return name; }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        // The delete action is known by its localized name, so it is compared with the text in
        // force at the time of the call. Other names are ignored.
        if (name == pressAction())
            table_->openRow(row_);
        else if (name == deleteActionName())
            table_->requestDeletion(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAccessibleInterface* container_;
    QPointer<SessionHistoryTable> table_;
    int row_;
};

// Presents the table as a flat list of rows, without cells or header. The count comes from the
// model on each call, while children_ holds the ids of the row interfaces made so far, with the id
// at position i standing for row i.
class HistoryTableAccessible final : public QAccessibleWidget {
public:
    explicit HistoryTableAccessible(SessionHistoryTable* table) : QAccessibleWidget(table, QAccessible::Table) {}

    ~HistoryTableAccessible() override
    {
        // Registration gave the row interfaces to Qt's cache, which would keep them after the
        // table's own interface is gone; they also point back to it as their parent.
        for (QAccessible::Id id : std::as_const(children_))
            QAccessible::deleteAccessibleInterface(id);
    }

    SessionHistoryTable* table() const { return static_cast<SessionHistoryTable*>(widget()); }
    int childCount() const override { return table()->sessionModel()->rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills the list up to the wanted row so that position and row number stay equal: asking
        // for row 3 first makes rows 0 to 3. Entries are not dropped when rows leave; they turn
        // invalid and serve again once the model has that many rows.
        while (children_.size() <= index) {
            auto* row =
                new HistoryRowAccessible(const_cast<HistoryTableAccessible*>(this), table(), int(children_.size()));
            children_.append(QAccessible::registerAccessibleInterface(row));
        }
        return QAccessible::accessibleInterface(children_.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches only the rows made so far; an interface that child() has not handed out gives
        // -1.
        for (int i = 0; i < children_.size(); ++i) {
            if (QAccessible::accessibleInterface(children_.at(i)) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = table()->viewport()->mapFromGlobal(QPoint(x, y));
        // Only the height decides, as a row covers the full width. A point below the last row
        // gives -1 and so no child.
        const int row = table()->rowAt(local.y());
        return row >= 0 ? child(row) : nullptr;
    }

private:
    mutable QList<QAccessible::Id> children_;
};

QAccessibleInterface* historyTableFactory(const QString&, QObject* object)
{
    // Qt offers installed factories objects of other classes too; null leaves those to the other
    // factories.
    auto* table = qobject_cast<SessionHistoryTable*>(object);
    return table ? new HistoryTableAccessible(table) : nullptr;
}

}  // namespace

SessionHistoryTable::SessionHistoryTable(SessionHistoryModel* model, QWidget* parent)
    : QTableView(parent),
      model_(model),
      delegate_(new SessionRowDelegate(model->columns(), this)),
      header_(new SessionHistoryHeader(this))
{
    // The factory list belongs to the whole process, so the static makes the first table install
    // it and later ones skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(historyTableFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    kit::ensureInstalled();
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(delegate_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowers the style's own minimum, which could otherwise override the computed row height; the
    // horizontal header gets the same for narrow columns.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(SessionRowPainter::rowHeight());
    header_->setMinimumSectionSize(1);
    // Without tracking, `entered` is sent only while a mouse button is down, and hover would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);

    connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (index.isValid())
            model_->setHoveredId(model_->sessions()[index.row()].id);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            openRow(index.row());
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = rowAt(pos.y());
        if (row < 0)
            return;
        // exec runs an event loop of its own, in which the table may be deleted and the menu, its
        // child, with it. The QPointer is then null and the delete does nothing; the table is not
        // used after exec.
        QPointer<QMenu> menu = contextMenuFor(row);
        menu->exec(viewport()->mapToGlobal(pos));
        delete menu;
    });
    // Row signals arrive before the model has refreshed its widest cells, so these set the height
    // with the old widths; widthsChanged then brings the columns up to date if a maximum moved.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &SessionHistoryTable::updateGeometryFromModel);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &SessionHistoryTable::updateGeometryFromModel);
    connect(model_, &QAbstractItemModel::modelReset, this, &SessionHistoryTable::updateGeometryFromModel);
    connect(model_, &SessionHistoryModel::widthsChanged, this, &SessionHistoryTable::updateGeometryFromModel);
    // A row that leaves takes its hover with it.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        const auto& hovered = model_->hoveredId();
        if (!hovered)
            return;
        // The signal comes before the row is taken out, so rowOf can still find the hovered id.
        const int row = model_->rowOf(*hovered);
        if (row >= first && row <= last)
            model_->setHoveredId(std::nullopt);
    });
    // Must come after setHorizontalHeader and setModel: it sets resize modes per section, and the
    // header has no sections until it has a model with columns.
    refreshHeader();
}

void SessionHistoryTable::setSortAccess(std::function<SortState()> readSort, std::function<void(SortState)> writeSort,
                                        std::function<void()> onChanged)
{
    header_->setSortAccess(std::move(readSort), std::move(writeSort));
    header_->setOnChanged([this, onChanged = std::move(onChanged)] {
        // The chevron moved: its column may be wider now.
        const QPointer<SessionHistoryTable> self(this);
        // The callback may delete the table, so `self` is checked before any member is used again.
        if (onChanged)
            onChanged();
        if (self)
            updateGeometryFromModel();
    });
    // The header can read the sort only from here on, so the sort column now needs room for its
    // chevron.
    updateGeometryFromModel();
}

// Rebuilds all titles from the model's columns and its current unit. An override that returns an
// empty string keeps the standard title for that column. New titles can change the natural widths,
// so the geometry is worked out again at the end.
void SessionHistoryTable::refreshHeader()
{
    QList<SessionHistoryHeader::Section> sections;
    for (SessionColumn column : model_->columns()) {
        SessionHistoryHeader::Section section = headerSection(column, model_->speedUnit());
        if (titleFor_) {
            const QString own = titleFor_(column);
            if (!own.isEmpty())
                section.title = own;
        }
        sections << section;
    }
    header_->setSections(sections);
    updateGeometryFromModel();
}

void SessionHistoryTable::setTitleOverride(std::function<QString(SessionColumn)> titleFor)
{
    titleFor_ = std::move(titleFor);
    refreshHeader();
}

// Gives each column the larger of its header width and its widest cell, rounded up: a header of 60
// and a cell of 71.2 make 72. Runs after any change of rows, widths, titles or sort, and may run
// repeatedly for one change.
void SessionHistoryTable::updateGeometryFromModel()
{
    const QList<SessionColumn>& columns = model_->columns();
    int fixed = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const int width = std::max(header_->naturalWidth(c), int(std::ceil(model_->widestCell(c))));
        if (columns[c] == SessionColumn::language) {
            header_->setSectionResizeMode(c, QHeaderView::Stretch);
            // The language column takes whatever width is left over, so only its header width
            // counts towards the table's minimum.
            fixed += header_->naturalWidth(c);
        } else {
            header_->setSectionResizeMode(c, QHeaderView::Fixed);
            // Skips columns that already fit, so that a repeated run does not set off another
            // round of resize signals.
            if (header_->sectionSize(c) != width)
                header_->resizeSection(c, width);
            fixed += width;
        }
    }
    setMinimumWidth(fixed);
    // Header plus all rows, for example the header height and three row heights for three
    // sessions. With no frame and no scroll bars nothing else takes up height; an empty model
    // leaves just the header.
    setFixedHeight(header_->rowHeight() + model_->rowCount() * SessionRowPainter::rowHeight());
}

// The caller has to delete the menu; the table as parent only cleans up if it goes first. A row
// out of range gives a menu without entries, not null.
QMenu* SessionHistoryTable::contextMenuFor(int row)
{
    auto* menu = new QMenu(this);
    kit::followTheme(menu);
    if (row < 0 || row >= model_->rowCount())
        return menu;
    // The id is captured, not the row: the list may change while the menu is open, and the row
    // number could then mean another session.
    const QUuid id = model_->sessions()[row].id;
    QAction* remove = menu->addAction(
        localized(QStringLiteral("profile.sessionHistory.deleteSession"), QStringLiteral("Delete Session")));
    connect(remove, &QAction::triggered, this, [this, id] { Q_EMIT deleteRequested(id); });
    return menu;
}

// The range check makes a stale row number harmless: nothing is sent.
void SessionHistoryTable::openRow(int row)
{
    if (row >= 0 && row < model_->rowCount())
        Q_EMIT openRequested(model_->sessions()[row].id);
}

// Only sends the request; the row stays until the model is given a list without it.
void SessionHistoryTable::requestDeletion(int row)
{
    if (row >= 0 && row < model_->rowCount())
        Q_EMIT deleteRequested(model_->sessions()[row].id);
}

bool SessionHistoryTable::viewportEvent(QEvent* event)
{
    // `entered` reports cells only, so leaving the viewport has to clear the hover here, or the
    // last row would stay marked.
    if (event->type() == QEvent::Leave)
        model_->setHoveredId(std::nullopt);
    return QTableView::viewportEvent(event);
}

}  // namespace tavlo
