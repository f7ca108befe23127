#pragma once

#include "customtext/CustomText.h"
#include "customtext/LibraryListing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

class CustomTextManagerState;
class CustomTextStore;

// The library sidebar's commands and the state they keep while the view
// shows them: the row being renamed with its draft, and the texts waiting
// for the delete confirmation. They work on the store and the window's
// shared state; no widget is involved. Texts are named by id and looked up
// among the visible entries when a command runs, so a text gone meanwhile
// makes the command do nothing. GUI thread.
class SidebarActions final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> renamingId READ renamingId NOTIFY renamingIdChanged)
    Q_PROPERTY(QString renameDraft READ renameDraft WRITE setRenameDraft NOTIFY renameDraftChanged)
    Q_PROPERTY(QList<tavlo::CustomText> pendingDelete READ pendingDelete NOTIFY pendingDeleteChanged)

public:
    // Asks the cloud mirror to upload a text's reading position.
    using PositionUpload = std::function<void(const QString& textId)>;

    // The state (and its store) must outlive the actions.
    SidebarActions(CustomTextManagerState& state, PositionUpload positionUpload, QObject* parent = nullptr);

    const std::optional<QString>& renamingId() const { return renamingId_; }
    const QString& renameDraft() const { return renameDraft_; }
    void setRenameDraft(const QString& draft);
    // Not empty while the confirmation is to be shown.
    const QList<CustomText>& pendingDelete() const { return pendingDelete_; }

    // What the list shows now.
    QList<CustomText> filteredTexts() const;
    std::optional<QList<LanguageGroup>> groupedTexts() const;

    // Opens the name field with the whole name; a rename open on another
    // row is committed first.
    void startRename(const QString& id);
    // Closes the field when it is open on this row, storing a trimmed name
    // that is neither empty nor the current one (the store makes it unique).
    void commitRename(const QString& id);
    // Closes the field, dropping the draft.
    void cancelRename();

    // The texts a move stays within: the text's section while the list is
    // grouped, else every visible text.
    QList<CustomText> peerTexts(const QString& id) const;
    // The peer one step up (-1) or down (+1); none during a search, at a
    // section's end, or for a text no longer visible.
    std::optional<CustomText> moveNeighbour(const QString& id, int direction) const;
    // Swaps the text with its neighbour in the whole store order, then
    // announces its new place one event-loop turn later.
    void moveText(const QString& id, int direction);
    void announceMove(const QString& id);
    // Drag moves. `offsets` are rows of the list as shown (the flat list, or
    // the one section), `destination` the row before which they land,
    // counted before they are removed. Nothing happens during a search.
    void moveInList(const QList<int>& offsets, int destination);
    void moveInGroup(const QString& sectionId, const QList<int>& offsets, int destination);

    // Back to the first word without touching updatedAt; the upload request
    // follows the store's write.
    void resetReadingPosition(const QString& id);

    // The selected texts (in store order, a text the search hides included)
    // await confirmation; nothing while a name is being edited.
    void deleteSelection();
    // The whole selection when the row is one of several selected texts,
    // else the row alone.
    void requestDelete(const QString& id);
    // Deletes what awaited confirmation and moves the selection off it.
    void confirmDelete();
    void cancelDelete();

    // The Add Text menu's New Empty Text: selects the new text; a refusal
    // (a full library, a failed write) changes nothing and says nothing.
    void createEmptyText();

    // `ids` moved to `destination` with the move-rows convention.
    static QStringList movedIds(const QStringList& ids, const QList<int>& offsets, int destination);

Q_SIGNALS:
    void renamingIdChanged();
    void renameDraftChanged();
    void pendingDeleteChanged();

private:
    std::optional<CustomText> visibleText(const QString& id) const;
    QList<CustomText> selectedTexts() const;
    void setRenamingId(const std::optional<QString>& id);
    void setPendingDelete(const QList<CustomText>& texts);

    CustomTextManagerState& state_;
    CustomTextStore& store_;
    PositionUpload positionUpload_;
    std::optional<QString> renamingId_;
    QString renameDraft_;
    QList<CustomText> pendingDelete_;
};

}  // namespace tavlo
