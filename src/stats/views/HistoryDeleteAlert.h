#pragma once

#include <QUuid>
#include <functional>
#include <optional>

class QWidget;

namespace tavlo {

// Asks whether to delete a session; true for Delete. Tests inject their own.
using ConfirmDeleteFn = std::function<bool(QWidget* parent)>;

namespace HistoryDeleteAlert {
// The standard question "Delete Session?" with Cancel (the escape button)
// and Delete (destructive). Closing it any other way is Cancel. It blocks
// in its own event loop; a parent destroyed meanwhile counts as Cancel.
bool ask(QWidget* parent);
}  // namespace HistoryDeleteAlert

// The session of a history table that awaits confirmation of its deletion.
// GUI thread.
class PendingDeletion {
public:
    explicit PendingDeletion(ConfirmDeleteFn confirm = HistoryDeleteAlert::ask) : confirm_(std::move(confirm)) {}

    std::optional<QUuid> sessionToDelete;

    void setConfirm(ConfirmDeleteFn confirm) { confirm_ = std::move(confirm); }
    // Asks about the pending session, if any: on Delete calls `onDelete`
    // once with its id. The id is cleared whatever the answer. When `owner`
    // (which holds this object) is destroyed while the question is up,
    // nothing more happens.
    void present(QWidget* owner, const std::function<void(const QUuid&)>& onDelete);

private:
    ConfirmDeleteFn confirm_;
};

}  // namespace tavlo
