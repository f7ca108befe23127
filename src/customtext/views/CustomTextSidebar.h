#pragma once

#include "customtext/LibraryListing.h"
#include "customtext/SidebarActions.h"
#include "customtext/views/CustomTextManagerView.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

class QLineEdit;
class QMenu;
class QToolButton;

namespace tavlo {

class ContentUnavailableView;
class CustomTextManagerState;
class LibraryRenameField;

// The sidebar's rows: one level of texts for a flat list, or language
// sections holding their texts. Rebuilt whole (a model reset) from the
// store's visible entries and the search's matches. GUI thread.
class LibraryListModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,  // a text row's id
        CaptionRole,                // wordsCaption
        CaptionOpacityRole,         // 1.0 for a selected row, else 0.75
        SectionIdRole,              // a section row's language key
    };
    static inline const QString kMimeType = QStringLiteral("application/x-tavlo-library-text-ids");

    LibraryListModel(CustomTextManagerState& state, SidebarActions& actions, QObject* parent = nullptr);

    void rebuild();
    bool isGrouped() const { return grouped_; }
    // The row of a shown text; invalid when it is not shown.
    QModelIndex indexOfId(const QString& id) const;
    static bool isSection(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // Drops end in SidebarActions through the view; Qt never moves rows.
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override { return false; }

private:
    struct Section {
        QString id;
        QList<CustomText> texts;
    };
    const CustomText* textAt(const QModelIndex& index) const;

    CustomTextManagerState& state_;
    SidebarActions& actions_;
    QList<Section> sections_;  // one, without a row of its own, when flat
    bool grouped_ = false;
};

// The first column of the library window: the search field, the texts in
// language sections with their captions, each row's context menu, the
// delete keys, and the bottom bar with the Add Text menu and the trash
// button. Its list selection is bound both ways to the state's
// selectedTextIds; a rename runs in the row itself. GUI thread.
class CustomTextSidebar final : public QWidget {
    Q_OBJECT
public:
    // `desktop` shows the delete confirmation and the Add Text dialogs;
    // `positionUpload` receives the reading-position uploads a reset asks for.
    CustomTextSidebar(CustomTextManagerState& state, CustomTextManagerView::Desktop desktop,
                      SidebarActions::PositionUpload positionUpload, QWidget* parent = nullptr);
    ~CustomTextSidebar() override;

    SidebarActions& actions() { return actions_; }
    LibraryListModel& model() { return *model_; }
    QTreeView* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* trashButton() const { return trash_; }
    // Shown while a search found nothing; none otherwise.
    ContentUnavailableView* noResultsView() const { return noResults_; }
    // The open rename field, if any.
    QLineEdit* renameField() const;

    // The row's context menu (not shown); the caller owns it.
    QMenu* makeContextMenu(const QString& id, QWidget* parent = nullptr);
    // Ends a drag of the list's own rows: `ids` dropped at `target` (a row,
    // a section, or none for the end), after it when `after`. Rows from
    // another section, or any drop during a search, change nothing.
    void dropRows(const QStringList& ids, const QModelIndex& target, bool after);

private:
    void rebuild();
    void applySelection();
    void userSelectionChanged();
    void followRenaming();
    void followPendingDelete();
    void updateNoResults();
    void updateTrash();
    void showContextMenu(const QPoint& pos);
    void detachRenameField();

    CustomTextManagerState& state_;
    CustomTextManagerView::Desktop desktop_;
    SidebarActions actions_;
    LibraryListModel* model_ = nullptr;
    QTreeView* list_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* listArea_ = nullptr;
    ContentUnavailableView* noResults_ = nullptr;
    QString noResultsQuery_;
    QToolButton* add_ = nullptr;
    QToolButton* trash_ = nullptr;
    QPersistentModelIndex renameIndex_;
    QPointer<LibraryRenameField> renameField_;
    // Set while the view's selection is written from the state, so it
    // writes nothing back.
    bool applyingSelection_ = false;
    bool confirming_ = false;

    friend class LibraryRowDelegate;
};

}  // namespace tavlo
