#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavlo {

class BackupPageStack;
class BackupPathLabel;
class BackupService;
class BackupSymbolLabel;
class BusySpinner;
class Clock;
class SettingsHelpButton;

// The backup tab's "Local Backups" section over the rolling backup service:
// without a folder a description and "Choose Folder…"; with one the folder
// and its "Reveal", the last backup over the schedule line, the last error,
// and "Back Up Now", "Change Folder…" and "Disable". It keeps no state of
// its own: every field of the service redraws it, and the relative times are
// computed then, not on a timer. "Disable" only asks the tab, which confirms
// and forgets the folder. GUI thread.
class BackupLocalFolderSection final : public QWidget {
    Q_OBJECT
public:
    // `homeFolder`: the folder shown as "~" (empty: the user's own).
    BackupLocalFolderSection(BackupService& backup, const Clock& clock, QWidget* parent = nullptr,
                             const QString& homeFolder = {});

    bool isConfigured() const;
    BackupPageStack* pages() const { return pages_; }
    BackupPathLabel* folderPath() const { return folderPath_; }
    QLabel* lastBackupLabel() const { return lastBackup_; }
    QLabel* scheduleLabel() const { return schedule_; }
    BackupSymbolLabel* errorLabel() const { return error_; }
    BusySpinner* spinner() const { return spinner_; }
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* backUpNowButton() const { return backUpNow_; }
    QPushButton* changeFolderButton() const { return changeFolder_; }
    QPushButton* disableButton() const { return disable_; }
    QLabel* descriptionLabel() const { return description_; }

    // The newest package selected in the file manager; without one the
    // "Tavlo" subfolder, else the chosen folder, opened. Failures are silent.
    void reveal();

Q_SIGNALS:
    // "Disable" was pressed: the tab asks whether to stop local backups.
    void clearFolderRequested();

private:
    QWidget* makeUnconfiguredPage();
    QWidget* makeConfiguredPage();
    void redraw();

    BackupService& backup_;
    const Clock& clock_;
    QString homeFolder_;

    BackupPageStack* pages_;
    QLabel* unconfiguredHeader_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* chooseFolder_ = nullptr;
    QLabel* configuredHeader_ = nullptr;
    SettingsHelpButton* help_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    BackupPathLabel* folderPath_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QLabel* lastBackupTitle_ = nullptr;
    QLabel* lastBackup_ = nullptr;
    QLabel* schedule_ = nullptr;
    BackupSymbolLabel* error_ = nullptr;
    QPushButton* backUpNow_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QPushButton* changeFolder_ = nullptr;
    QPushButton* disable_ = nullptr;
};

}  // namespace tavlo
