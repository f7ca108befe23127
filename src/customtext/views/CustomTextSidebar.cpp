/*
 * Shows the library's texts as a searchable list, grouped by language or flat, with buttons and a
 * context menu to add, rename, reorder and delete them. Store and search signals rebuild the
 * two-level list model; the tree view draws it through a delegate that also makes the rename
 * field. Selection runs both ways between the list and CustomTextManagerState, with a flag that
 * stops the echo. Commands go to SidebarActions, whose signals come back to open or close the
 * rename field and to ask before a delete. A model reset closes the rename field and loses the
 * list's selection, so each rebuild restores both afterwards.
 */
#include "customtext/views/CustomTextSidebar.h"

#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "kit/ContentUnavailableView.h"
#include "kit/LanguageDropdown.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "model/Language.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"

#include <QApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlo {

namespace {

constexpr int kSidebarRowPadding = 2;  // above and below a row's two lines
constexpr int kSidebarRowLineGap = 2;  // between name and caption
constexpr int kSidebarRowSideInset = 8;
constexpr int kSidebarNameSize = 13;
constexpr int kSidebarCaptionSize = 11;
constexpr qreal kSidebarSectionTitleSize = 11.5;
constexpr qreal kSidebarSectionTitleOpacity = 0.8;
// Reaches the painter through CaptionOpacityRole; a selected text's caption gets 1.0 instead.
constexpr qreal kSidebarUnselectedCaptionOpacity = 0.75;
constexpr int kSidebarBarButtonWidth = 28;
constexpr int kSidebarBarButtonHeight = 24;

QFont sidebarNameFont()
{
    return UiFont::system(kSidebarNameSize);
}

QFont sidebarCaptionFont()
{
    return UiFont::system(kSidebarCaptionSize);
}

QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

// The inline name field. Return and focus loss commit, Escape drops the
// draft; once detached (closing, or a model reset taking it away) it
// commits nothing.
class LibraryRenameField final : public QLineEdit {
public:
    // Starts from the draft held by the actions, not from the text's stored name, so a field made
    // anew after a model reset goes on with what was typed so far.
    LibraryRenameField(SidebarActions& actions, QString id, QWidget* parent)
        : QLineEdit(parent), actions_(actions), id_(std::move(id))
    {
        setFrame(false);
        setText(actions.renameDraft());
        selectAll();
        setAccessibleName(actions.renameDraft());
        // textEdited reports the user's typing but not setText, so the draft is written back for
        // real edits alone.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { actions_.setRenameDraft(text); });
        connect(this, &QLineEdit::returnPressed, this, [this] {
            if (!detached_)
                actions_.commitRename(id_);
        });
    }
    // One way: nothing clears the flag again, and a later rename gets a new field.
    void detach() { detached_ = true; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            // Set before cancelling, because closing the field takes its focus away, and that
            // focus loss would otherwise commit the very draft being dropped.
            detached_ = true;
            actions_.cancelRename();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        // A menu or another window taking the keys for a moment is no
        // leaving of the field.
        if (detached_ || event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
            return;
        // After Return has committed, followRenaming detaches the field before it closes the
        // editor, so the focus loss that follows does not commit a second time.
        actions_.commitRename(id_);
    }

private:
    SidebarActions& actions_;
    QString id_;
    bool detached_ = false;
};

// Paints section titles and text rows, and makes the rename field.
class LibraryRowDelegate final : public QStyledItemDelegate {
public:
    explicit LibraryRowDelegate(CustomTextSidebar& sidebar) : QStyledItemDelegate(&sidebar), sidebar_(sidebar) {}

    // Must agree with paintRow. With a name height of 16 and a caption height of 14, a row takes 2
    // + 16 + 2 + 14 + 2 = 36, plus 4, so 40 pixels. paintRow starts the name 4 pixels down and
    // ends the caption at 36, which leaves the same 4 pixels below.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (LibraryListModel::isSection(index))
            return {option.rect.width(), 26};
        const int height = kSidebarRowPadding + QFontMetrics(sidebarNameFont()).height() + kSidebarRowLineGap
                           + QFontMetrics(sidebarCaptionFont()).height() + kSidebarRowPadding;
        return {option.rect.width(), height + 4};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QPalette& palette = option.palette;
        const QRect rect = option.rect;
        if (LibraryListModel::isSection(index))
            paintSection(*painter, palette, rect, index);
        else
            paintRow(*painter, option, rect, index);
        painter->restore();
    }

    // Runs inside openPersistentEditor, called from followRenaming. The view owns the field
    // through its parent.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* field =
            new LibraryRenameField(sidebar_.actions(), index.data(LibraryListModel::IdRole).toString(), parent);
        field->setFont(sidebarNameFont());
        // Handed to the sidebar here, since the view gives its caller no pointer to the editor;
        // followRenaming needs it for the focus, and detachRenameField to silence it.
        sidebar_.renameField_ = field;
        return field;
    }
    // The field handles its own keys and focus: Return and focus loss
    // commit, Escape drops the draft.
    bool eventFilter(QObject*, QEvent*) override { return false; }
    // The field holds the draft; the model never overwrites it.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    // Empty because a rename reaches the store through commitRename, not through the model, which
    // has no setData of its own.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Covers the name line and leaves the caption visible. In a row 200 wide the painted name
        // starts at 8 and is 184 wide; the field starts at 6 and is 188 wide. With a name height
        // of 16 it spans 3 to 21 pixels from the row's top, and the caption starts at 22.
        const int height = QFontMetrics(sidebarNameFont()).height() + 2;
        editor->setGeometry(option.rect.x() + kSidebarRowSideInset - 2, option.rect.y() + kSidebarRowPadding + 1,
                            option.rect.width() - 2 * kSidebarRowSideInset + 4, height);
    }

private:
    void paintSection(QPainter& painter, const QPalette& palette, const QRect& rect, const QModelIndex& index) const
    {
        const QString id = index.data(LibraryListModel::SectionIdRole).toString();
        const QString title = index.data(Qt::DisplayRole).toString();
        QFont font = UiFont::systemFractional(kSidebarSectionTitleSize, QFont::DemiBold, *painter.device());
        painter.setFont(font);
        painter.setPen(faded(palette.color(QPalette::WindowText), kSidebarSectionTitleOpacity));
        // x moves right past the flag when one is drawn, so the title starts at the side inset in
        // a section without a flag.
        qreal x = rect.x() + kSidebarRowSideInset;
        QString text = title;
        // The flag through the emoji font, or boxed letters without it.
        if (const std::optional<Language> language = Language::fromRawValue(id)) {
            const QString flag = language->flag();
            const qreal width = LanguageFlag::width(flag);
            LanguageFlag::draw(painter, QRectF(x, rect.y(), width, rect.height()), flag);
            // Font and pen are set again so that the title does not depend on what drawing the
            // flag left in the painter.
            painter.setFont(font);
            painter.setPen(faded(palette.color(QPalette::WindowText), kSidebarSectionTitleOpacity));
            x += width + 4;
            // Relies on the title starting with the flag, and cuts it by its length in UTF-16
            // units, not in visible characters: a flag built of two regional indicators counts as
            // 4. The trim removes the space between flag and name.
            text = title.mid(flag.size()).trimmed();
        }
        painter.drawText(QRectF(x, rect.y(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QRect& rect,
                  const QModelIndex& index) const
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        if (selected) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            QColor fill = palette.color(QPalette::Highlight);
            // The row's focus state marks the current row alone, so the list's own focus is asked
            // too; otherwise the other rows of a multiple selection would look faded while the
            // list has the keys. The fill fades when neither has focus.
            if (!(option.state & QStyle::State_HasFocus) && !sidebar_.list()->hasFocus())
                fill = faded(fill, 0.55);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect).adjusted(4, 1, -4, -1), 5, 5);
        }
        const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const int left = rect.x() + kSidebarRowSideInset;
        const int width = rect.width() - 2 * kSidebarRowSideInset;
        const QFontMetrics nameMetrics(sidebarNameFont());
        const QFontMetrics captionMetrics(sidebarCaptionFont());
        const int top = rect.y() + kSidebarRowPadding + 2;
        // The rename field lies over the name, so the name is left out to keep it from showing
        // around the field; the caption is still painted.
        const bool renaming = sidebar_.renameIndex_.isValid() && sidebar_.renameIndex_ == index;
        if (!renaming) {
            painter.setFont(sidebarNameFont());
            painter.setPen(text);
            // Cut in the middle: names that differ only at their end (the
            // time of a kept copy, a chapter's number) still read apart.
            painter.drawText(QRect(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, width));
        }
        painter.setFont(sidebarCaptionFont());
        // The opacity multiplies the text colour chosen above, so it works on the highlighted and
        // the plain colour alike.
        painter.setPen(faded(text, index.data(LibraryListModel::CaptionOpacityRole).toDouble()));
        painter.drawText(
            QRect(left, top + nameMetrics.height() + kSidebarRowLineGap, width, captionMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            captionMetrics.elidedText(index.data(LibraryListModel::CaptionRole).toString(), Qt::ElideRight, width));
    }

    CustomTextSidebar& sidebar_;
};

// The list: Delete and Backspace ask to delete the selection, and drags of
// its own rows end in the sidebar's commands.
class LibraryListView final : public QTreeView {
public:
    explicit LibraryListView(CustomTextSidebar& sidebar) : sidebar_(sidebar) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The keypad modifier is let through because the Delete key of the keypad carries it. Any
        // other modifier passes the key on, which leaves Ctrl+Backspace to the sidebar's shortcut.
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
            && !(event->modifiers() & ~Qt::KeypadModifier) && state() != EditingState) {
            sidebar_.actions().deleteSelection();
            return;
        }
        QTreeView::keyPressEvent(event);
    }

    // Replaces the tree view's own drop handling completely: the model is not asked to move
    // anything. The new order comes back from the store as a rebuild.
    void dropEvent(QDropEvent* event) override
    {
        // Files from outside go on to the sidebar column's own drop.
        if (event->source() != this || !event->mimeData()->hasFormat(LibraryListModel::kMimeType)) {
            event->ignore();
            return;
        }
        // Reverses the joining in LibraryListModel::mimeData. Empty parts are skipped, so a drag
        // without ids gives an empty list, which dropRows ignores.
        const QStringList ids =
            QString::fromUtf8(event->mimeData()->data(LibraryListModel::kMimeType)).split(u'\n', Qt::SkipEmptyParts);
        const QPoint pos = event->position().toPoint();
        const QModelIndex target = indexAt(pos);
        // A drop from the row's middle line downwards lands after it. For a row from y 40 to 79
        // the centre is 59, so 58 means before and 59 means after.
        const bool after = target.isValid() && pos.y() >= visualRect(target).center().y();
        // Qt removes the source rows itself unless the drop is ignored.
        event->setDropAction(Qt::IgnoreAction);
        // Accepted so that the event does not travel on to the column behind the list, which takes
        // files.
        event->accept();
        // The base class would end the drag itself, but it is not called here: auto-scrolling, the
        // dragging state and the drop indicator have to be cleared by hand. This comes before
        // dropRows, which can lead to a model reset.
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
        sidebar_.dropRows(ids, target, after);
    }

private:
    CustomTextSidebar& sidebar_;
};

// ---- model

LibraryListModel::LibraryListModel(CustomTextManagerState& state, SidebarActions& actions, QObject* parent)
    : QAbstractItemModel(parent), state_(state), actions_(actions)
{
}

// Takes a fresh snapshot of the filtered texts. Indexes and textAt pointers from before the call
// are no longer valid after it, so callers look rows up again by id.
void LibraryListModel::rebuild()
{
    beginResetModel();
    sections_.clear();
    const QList<CustomText> texts = actions_.filteredTexts();
    if (const std::optional<QList<LanguageGroup>> groups = groupedTexts(texts)) {
        grouped_ = true;
        for (const LanguageGroup& group : *groups)
            sections_.append({group.id, group.texts});
    } else {
        // The flat list is kept as one section without an id, so the lookups below work the same
        // way in both shapes. It is there even when no text is left.
        grouped_ = false;
        sections_.append({QString(), texts});
    }
    endResetModel();
}

// Section rows carry 0 as internal id, text rows their section's index + 1.
bool LibraryListModel::isSection(const QModelIndex& index)
{
    // An invalid index also has the internal id 0, so validity is asked first. In the flat list
    // every row carries 1, and none counts as a section.
    return index.isValid() && index.internalId() == 0;
}

// The pointer leads into sections_ and lasts until the next rebuild. Section titles, invalid
// indexes and rows out of range give null.
const CustomText* LibraryListModel::textAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    // Internal id 3 means the texts of sections_[2].
    const qsizetype section = qsizetype(index.internalId()) - 1;
    if (section >= sections_.size() || index.row() >= sections_[section].texts.size())
        return nullptr;
    return &sections_[section].texts[index.row()];
}

// Searches every section and returns the first match. A text hidden by the search gives an invalid
// index, which callers have to expect.
QModelIndex LibraryListModel::indexOfId(const QString& id) const
{
    for (qsizetype s = 0; s < sections_.size(); ++s)
        for (qsizetype row = 0; row < sections_[s].texts.size(); ++row)
            if (sections_[s].texts[row].id == id)
                return createIndex(int(row), 0, quintptr(s + 1));
    return {};
}

// The range check goes through rowCount, which is 0 for a text row, so a text row has no children
// here.
QModelIndex LibraryListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0 || row >= rowCount(parent))
        return {};
    // Grouped, a top-level row is a section and carries 0; flat, it is a text of the first section
    // and carries 1.
    if (!parent.isValid())
        return createIndex(row, 0, quintptr(grouped_ ? 0 : 1));
    // A text under the section in row 2 carries 3, from which parent() finds row 2 again.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex LibraryListModel::parent(const QModelIndex& child) const
{
    // The grouped check matters: flat rows carry 1 as well, and without it they would claim a
    // section row that does not exist.
    if (!child.isValid() || child.internalId() == 0 || !grouped_)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int LibraryListModel::rowCount(const QModelIndex& parent) const
{
    // At the top level this counts sections when grouped, and the single section's texts when
    // flat.
    if (!parent.isValid())
        return grouped_ ? int(sections_.size()) : (sections_.isEmpty() ? 0 : int(sections_.first().texts.size()));
    if (isSection(parent) && parent.row() < sections_.size())
        return int(sections_[parent.row()].texts.size());
    return 0;
}

int LibraryListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const
{
    if (isSection(index)) {
        const QString& id = sections_[index.row()].id;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return groupTitle(id);
        case SectionIdRole:
            return id;
        default:
            return {};
        }
    }
    const CustomText* text = textAt(index);
    if (!text)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text->name;
    case IdRole:
        return text->id;
    case CaptionRole:
        return wordsCaption(*text);
    case CaptionOpacityRole:
        // Read from the state at each paint. The model sends no dataChanged for it, which is why
        // applySelection repaints the whole viewport.
        return state_.selectedTextIds().contains(text->id) ? 1.0 : kSidebarUnselectedCaptionOpacity;
    case Qt::AccessibleTextRole:
        // While renamed, the field speaks for itself.
        if (actions_.renamingId() == text->id)
            return {};
        return text->name + QStringLiteral(", ") + wordsCaption(*text);
    default:
        return {};
    }
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex& index) const
{
    // Flat, the root takes drops, so rows can land between texts and in the empty area below them.
    // Grouped, a drop has to fall into a section.
    if (!index.isValid())
        return grouped_ ? Qt::NoItemFlags : Qt::ItemIsDropEnabled;
    // Not selectable, so a section title cannot enter the selection or be dragged.
    if (isSection(index))
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEditable;
}

QStringList LibraryListModel::mimeTypes() const
{
    return {kMimeType};
}

// Writes the ids of the dragged texts, one per line: texts a and b give "a\nb". Ids rather than
// row numbers, so the drop can look up where the rows are now. The caller owns the result.
QMimeData* LibraryListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (const QModelIndex& index : indexes)
        if (const CustomText* text = textAt(index))
            ids.append(text->id);
    auto* data = new QMimeData;
    data->setData(kMimeType, ids.join(u'\n').toUtf8());
    return data;
}

// ---- sidebar

CustomTextSidebar::CustomTextSidebar(CustomTextManagerState& state, CustomTextManagerView::Desktop desktop,
                                     SidebarActions::PositionUpload positionUpload, QWidget* parent)
    : QWidget(parent), state_(state), desktop_(std::move(desktop)), actions_(state, std::move(positionUpload))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("librarySearch"));
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(
        localized(QStringLiteral("customtext.sidebar.searchPrompt"), QStringLiteral("Search all texts")));
    // Set before the textChanged connection below exists, so filling in the kept query does not
    // count as a new one.
    search_->setText(state_.searchQuery());
    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(8, 8, 8, 6);
    searchLayout->addWidget(search_);
    layout->addWidget(searchRow);

    // The list and the "no results" view share this grid's single cell, so the latter can lie over
    // the list without moving it.
    listArea_ = new QWidget(this);
    auto* grid = new QGridLayout(listArea_);
    grid->setContentsMargins(0, 0, 0, 0);
    model_ = new LibraryListModel(state_, actions_, this);
    list_ = new LibraryListView(*this);
    list_->setObjectName(QStringLiteral("libraryList"));
    list_->setModel(model_);
    // The view does not take ownership of its delegate; the sidebar is its parent.
    list_->setItemDelegate(new LibraryRowDelegate(*this));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    // Sections cannot be folded by the user: rebuild expands them all, and there is no arrow to
    // open one again.
    list_->setItemsExpandable(false);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setDragDropOverwriteMode(false);
    // Editing does not start from a click or a key in the view; followRenaming opens the field
    // when the actions name a text.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Texts start at the same left edge as section titles; the delegate insets both by 8 pixels.
    list_->setIndentation(0);
    // Section titles and text rows differ in height, so the view must ask the delegate for each
    // row.
    list_->setUniformRowHeights(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    grid->addWidget(list_, 0, 0);
    layout->addWidget(listArea_, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("libraryBottomBar"));
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->setSpacing(2);
    const QColor iconColor = palette().color(QPalette::WindowText);
    add_ = new QToolButton(bar);
    add_->setObjectName(QStringLiteral("addText"));
    add_->setIcon(SymbolIcons::icon(symbol("plus"), SymbolWeight::regular, iconColor));
    add_->setFixedSize(kSidebarBarButtonWidth, kSidebarBarButtonHeight);
    add_->setAutoRaise(true);
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    const QString addTitle = localized(QStringLiteral("customtext.manager.add"), QStringLiteral("Add Text"));
    add_->setToolTip(addTitle);
    add_->setAccessibleName(addTitle);
    auto* addMenu = new QMenu(add_);
    // The import ends later, after a file dialog for instance, when this sidebar may be gone. The
    // handler therefore holds a guarded pointer to the state and nothing of the sidebar, and the
    // new text is still selected if the state lives on.
    const auto selectImported = [state = QPointer(&state_)](const QString& id) {
        if (state)
            state->setSelectedTextId(id);
    };
    addMenu
        ->addAction(
            localized(QStringLiteral("customtext.manager.addFromFile"), QStringLiteral("Add From File…")), this,
            [this, selectImported] { CustomTextManagerView::addFromFile(state_.store(), selectImported, desktop_); })
        ->setObjectName(QStringLiteral("addFromFile"));
    addMenu
        ->addAction(
            localized(QStringLiteral("customtext.manager.pasteText"), QStringLiteral("Paste Text")), this,
            [this, selectImported] { CustomTextManagerView::pasteText(state_.store(), selectImported, desktop_); })
        ->setObjectName(QStringLiteral("pasteText"));
    addMenu
        ->addAction(localized(QStringLiteral("customtext.manager.createEmpty"), QStringLiteral("New Empty Text")), this,
                    [this] { actions_.createEmptyText(); })
        ->setObjectName(QStringLiteral("createEmpty"));
    add_->setMenu(addMenu);
    trash_ = new QToolButton(bar);
    trash_->setObjectName(QStringLiteral("deleteSelected"));
    trash_->setIcon(SymbolIcons::icon(symbol("trash"), SymbolWeight::regular, iconColor));
    trash_->setFixedSize(kSidebarBarButtonWidth, kSidebarBarButtonHeight);
    trash_->setAutoRaise(true);
    const QString trashTitle =
        localized(QStringLiteral("customtext.manager.deleteSelected"), QStringLiteral("Delete the selected text"));
    trash_->setToolTip(trashTitle);
    trash_->setAccessibleName(trashTitle);
    connect(trash_, &QToolButton::clicked, this, [this] { actions_.deleteSelection(); });
    barLayout->addWidget(add_);
    barLayout->addStretch(1);
    barLayout->addWidget(trash_);
    layout->addWidget(bar);

    // Ctrl+Backspace anywhere in the window but a text field, which takes
    // the keys for its own word deletion first.
    auto* deleteShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace), this);
    deleteShortcut->setContext(Qt::WindowShortcut);
    connect(deleteShortcut, &QShortcut::activated, this, [this] { actions_.deleteSelection(); });

    CustomTextStore& store = state_.store();
    connect(&store, &CustomTextStore::entriesChanged, this, &CustomTextSidebar::rebuild);
    connect(&store, &CustomTextStore::activeProfileIdChanged, this, &CustomTextSidebar::rebuild);
    connect(&state_, &CustomTextManagerState::searchMatchIdsChanged, this, &CustomTextSidebar::rebuild);
    // Both signals lead to the same full update, which reads everything from the state, so it does
    // no harm when one change sends both.
    connect(&state_, &CustomTextManagerState::selectedTextIdsChanged, this, &CustomTextSidebar::applySelection);
    connect(&state_, &CustomTextManagerState::selectedTextIdChanged, this, &CustomTextSidebar::applySelection);
    connect(&state_, &CustomTextManagerState::searchQueryChanged, this, [this] {
        // The comparison ends the loop between field and state: setText emits textChanged, which
        // sets the query again. It also keeps the cursor in place while the user types.
        if (search_->text() != state_.searchQuery())
            search_->setText(state_.searchQuery());
        // Every change after the sidebar appeared searches; the query it
        // was built with does not.
        state_.runSearch();
        // The message quotes the query, so it has to follow it even when the set of matches stays
        // the same.
        updateNoResults();
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.setSearchQuery(text); });
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CustomTextSidebar::userSelectionChanged);
    connect(list_, &QWidget::customContextMenuRequested, this, &CustomTextSidebar::showContextMenu);
    connect(&actions_, &SidebarActions::renamingIdChanged, this, &CustomTextSidebar::followRenaming);
    connect(&actions_, &SidebarActions::pendingDeleteChanged, this, &CustomTextSidebar::followPendingDelete);

    rebuild();
}

CustomTextSidebar::~CustomTextSidebar()
{
    // The members, actions_ among them, are destroyed before the child widgets. A field that loses
    // focus during that teardown must no longer call into them.
    detachRenameField();
}

QLineEdit* CustomTextSidebar::renameField() const
{
    return renameField_;
}

void CustomTextSidebar::detachRenameField()
{
    if (renameField_)
        renameField_->detach();
}

void CustomTextSidebar::rebuild()
{
    // First of all, since the reset destroys the open editor and its focus loss would commit a
    // half-typed name. The draft itself stays in the actions.
    detachRenameField();
    // Cleared so that followRenaming sees no open editor and makes a new one for the row's new
    // index.
    renameIndex_ = QPersistentModelIndex();
    model_->rebuild();
    list_->expandAll();
    for (int row = 0; model_->isGrouped() && row < model_->rowCount(); ++row)
        list_->setFirstColumnSpanned(row, {}, true);
    applySelection();
    // A reset closes every editor: a rename in progress opens again.
    followRenaming();
    updateNoResults();
}

// Carries the state's selection to the list. Selected texts that are not listed, for instance
// during a search, are skipped here but stay selected in the state.
void CustomTextSidebar::applySelection()
{
    QItemSelection selection;
    for (const QString& id : state_.selectedTextIds()) {
        const QModelIndex index = model_->indexOfId(id);
        if (index.isValid())
            selection.select(index, index);
    }
    // The selection model reports changes during the calls below. Without the flag,
    // userSelectionChanged would write the listed rows back and drop the selected texts that the
    // search hides.
    applyingSelection_ = true;
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (const std::optional<QString>& primary = state_.selectedTextId()) {
        const QModelIndex current = model_->indexOfId(*primary);
        if (current.isValid()) {
            // NoUpdate moves the current row, from which keyboard steps start, without touching
            // the selection just made.
            list_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            list_->scrollTo(current);
        }
    }
    applyingSelection_ = false;
    list_->viewport()->update();
    updateTrash();
}

void CustomTextSidebar::userSelectionChanged()
{
    if (applyingSelection_)
        return;
    // Collects the whole selection rather than the change, so the state's set is replaced by
    // exactly the selected rows.
    QSet<QString> ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        const QString id = index.data(LibraryListModel::IdRole).toString();
        if (!id.isEmpty())
            ids.insert(id);
    }
    state_.setSelectedTextIds(ids);
}

// Brings the open editor in line with renamingId: closes the one on another row, then opens the
// wanted one. It does nothing to an editor already in the right place, so it can be called at any
// time.
void CustomTextSidebar::followRenaming()
{
    const std::optional<QString>& id = actions_.renamingId();
    // Invalid when no rename is under way and also when the renamed text is not listed; in the
    // second case a later rebuild that lists it again reopens the field.
    const QModelIndex wanted = id ? model_->indexOfId(*id) : QModelIndex();
    if (renameIndex_.isValid() && renameIndex_ != wanted) {
        // The order matters: detached first, so that the closing field's focus loss commits
        // nothing, and renameIndex_ emptied before the close, so that a repaint or a nested call
        // no longer sees the row as being renamed.
        detachRenameField();
        const QPersistentModelIndex closing = renameIndex_;
        renameIndex_ = QPersistentModelIndex();
        list_->closePersistentEditor(closing);
        // The closed field had the keys; the list takes them so that arrows and Delete work on at
        // once.
        list_->setFocus(Qt::OtherFocusReason);
    }
    if (wanted.isValid() && renameIndex_ != wanted) {
        // Set before the editor opens, so the row is already painted without its name.
        renameIndex_ = wanted;
        list_->openPersistentEditor(wanted);
        if (renameField_)
            renameField_->setFocus(Qt::OtherFocusReason);
    }
    list_->viewport()->update();
}

void CustomTextSidebar::followPendingDelete()
{
    const QList<CustomText>& pending = actions_.pendingDelete();
    // An empty list is the end of a request, not a new one. While a question is open, further
    // changes do not open a second one.
    if (pending.isEmpty() || confirming_ || !desktop_.confirm)
        return;
    CustomTextManagerView::Desktop::Confirmation confirmation;
    confirmation.style = CustomTextManagerView::Desktop::Style::warning;
    // One text is named in the title; several are given by their number.
    if (pending.size() == 1) {
        confirmation.title = localizedFormat(QStringLiteral("customtext.delete.title"), QStringLiteral("Delete “%@”?"),
                                             {pending.first().name});
        confirmation.message = localized(
            QStringLiteral("customtext.delete.message"),
            QStringLiteral("The text and its reading position are removed. Typing stats from past sessions are kept."));
        confirmation.buttons = {localized(QStringLiteral("customtext.delete.confirm"), QStringLiteral("Delete Text"))};
    } else {
        confirmation.title = localizedFormat(QStringLiteral("customtext.delete.title.multi"),
                                             QStringLiteral("Delete %lld texts?"), {pending.size()});
        confirmation.message = localized(QStringLiteral("customtext.delete.message.multi"),
                                         QStringLiteral("The texts and their reading positions are removed. Typing "
                                                        "stats from past sessions are kept."));
        confirmation.buttons = {
            localized(QStringLiteral("customtext.delete.confirm.multi"), QStringLiteral("Delete Texts"))};
    }
    // Index 0 is the single button passed along, so Return deletes; Cancel is added by the
    // platform.
    confirmation.defaultButton = 0;
    confirmation.destructiveButton = 0;
    confirming_ = true;
    // The answer comes later and may find the sidebar gone, for instance after a language change
    // has built the content anew; the guarded pointer then drops it.
    desktop_.confirm(confirmation, [sidebar = QPointer(this)](std::optional<int> button) {
        if (!sidebar)
            return;
        sidebar->confirming_ = false;
        // A cancelled question answers with no value, which is not equal to 0 and so ends in
        // cancelDelete.
        if (button == 0)
            sidebar->actions_.confirmDelete();
        else
            sidebar->actions_.cancelDelete();
    });
}

void CustomTextSidebar::updateNoResults()
{
    // Needs a search under way: a list that is empty without one shows no message.
    const bool show = state_.searchMatchIds() && actions_.filteredTexts().isEmpty();
    // The view is built for one query, so a new query replaces it. When "ab" and then "abc" find
    // nothing, the first view goes and a second is made.
    if (noResults_ && (!show || noResultsQuery_ != state_.searchQuery())) {
        // Hidden at once because deleteLater waits for the event loop, and both views would show
        // until then.
        noResults_->hide();
        noResults_->deleteLater();
        noResults_ = nullptr;
    }
    if (show && !noResults_) {
        noResultsQuery_ = state_.searchQuery();
        noResults_ = ContentUnavailableView::search(noResultsQuery_, listArea_);
        noResults_->setObjectName(QStringLiteral("noResults"));
        static_cast<QGridLayout*>(listArea_->layout())->addWidget(noResults_, 0, 0);
        noResults_->show();
        noResults_->raise();
    }
}

void CustomTextSidebar::updateTrash()
{
    // Follows the state, not the rows in view, so the button stays on for a selected text that the
    // search hides.
    trash_->setEnabled(state_.selectedTextId().has_value());
}

// The actions hold the text's id, not its row, so they still mean the same text if the list is
// rebuilt while the menu is open. The parent owns the menu.
QMenu* CustomTextSidebar::makeContextMenu(const QString& id, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const std::optional<CustomText> text = state_.store().entry(id);
    QAction* rename = menu->addAction(localized(QStringLiteral("customtext.menu.rename"), QStringLiteral("Rename")),
                                      this, [this, id] { actions_.startRename(id); });
    rename->setObjectName(QStringLiteral("rename"));
    QAction* up = menu->addAction(localized(QStringLiteral("customtext.menu.moveUp"), QStringLiteral("Move Up")), this,
                                  [this, id] { actions_.moveText(id, -1); });
    up->setObjectName(QStringLiteral("moveUp"));
    // There is no neighbour to trade places with at that end, so the item is greyed out.
    up->setEnabled(actions_.moveNeighbour(id, -1).has_value());
    QAction* down = menu->addAction(localized(QStringLiteral("customtext.menu.moveDown"), QStringLiteral("Move Down")),
                                    this, [this, id] { actions_.moveText(id, 1); });
    down->setObjectName(QStringLiteral("moveDown"));
    down->setEnabled(actions_.moveNeighbour(id, 1).has_value());
    QAction* reset = menu->addAction(
        localized(QStringLiteral("customtext.menu.resetProgress"), QStringLiteral("Reset Reading Position")), this,
        [this, id] { actions_.resetReadingPosition(id); });
    reset->setObjectName(QStringLiteral("resetProgress"));
    // Off when the position is already at the start, and also when the store no longer has the
    // text.
    reset->setEnabled(text && text->cursorIndex != 0);
    menu->addSeparator();
    QAction* remove = menu->addAction(localized(QStringLiteral("customtext.menu.delete"), QStringLiteral("Delete…")),
                                      this, [this, id] { actions_.requestDelete(id); });
    remove->setObjectName(QStringLiteral("delete"));
    return menu;
}

void CustomTextSidebar::showContextMenu(const QPoint& pos)
{
    // Empty space gives an invalid index and a section title has no text id; both give an empty
    // string and no menu.
    const QString id = list_->indexAt(pos).data(LibraryListModel::IdRole).toString();
    if (id.isEmpty())
        return;
    QMenu* menu = makeContextMenu(id, this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(pos));
}

// Turns a drop into row numbers for the actions. Both the offsets and the destination count rows
// as they stand before the move: on row 2, the upper half gives 2 and the lower half 3.
void CustomTextSidebar::dropRows(const QStringList& ids, const QModelIndex& target, bool after)
{
    // While a search filters the list, its row numbers are not those of the full order, so nothing
    // is moved.
    if (ids.isEmpty() || state_.searchMatchIds())
        return;
    // The section (or the flat list) the drop lands in and the row before
    // which it lands.
    QModelIndex parent;
    int destination = 0;
    if (!target.isValid()) {
        // Below the last row there is no telling which section is meant; in the flat list the same
        // place means the end.
        if (model_->isGrouped())
            return;
        destination = model_->rowCount();
    } else if (LibraryListModel::isSection(target)) {
        parent = target;
        // On a section title the upper half means the start of its texts and the lower half their
        // end.
        destination = after ? model_->rowCount(target) : 0;
    } else {
        parent = target.parent();
        destination = target.row() + (after ? 1 : 0);
    }
    QList<int> offsets;
    for (const QString& id : ids) {
        const QModelIndex index = model_->indexOfId(id);
        // One row that is unknown or belongs elsewhere cancels the whole drop, so no part of it is
        // moved. In the flat list both parents are invalid and compare equal.
        if (!index.isValid() || index.parent() != parent)
            return;  // a row of another section
        offsets.append(index.row());
    }
    if (model_->isGrouped())
        actions_.moveInGroup(parent.data(LibraryListModel::SectionIdRole).toString(), offsets, destination);
    else
        actions_.moveInList(offsets, destination);
}

}  // namespace tavlo
