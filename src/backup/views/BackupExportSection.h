#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavlo {

class BackupTabController;

// The backup tab's "Export & Restore" section: "Export…" and "Restore from
// Archive…" at the leading edge, both always enabled; the controller runs
// what they start. GUI thread.
class BackupExportSection final : public QWidget {
    Q_OBJECT
public:
    explicit BackupExportSection(BackupTabController& controller, QWidget* parent = nullptr);

    QPushButton* exportButton() const { return export_; }
    QPushButton* restoreButton() const { return restore_; }
    QLabel* savedToLabel() const { return savedTo_; }
    // "Restoring…" with a spinner while a restore runs.
    QWidget* restoringRow() const { return restoring_; }

private:
    QLabel* savedTo_;
    QWidget* restoring_;
    QPushButton* export_;
    QPushButton* restore_;
};

}  // namespace tavlo
