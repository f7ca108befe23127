#pragma once

#include "platform/Background.h"
#include "platform/FileDialogs.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tavlo {

class BackupPageStack;
class BackupPathLabel;
class BackupSymbolLabel;
class BusySpinner;
class Clock;
class CloudSyncService;
class CustomTextSyncService;
class FileDialogs;
class GroupedFormSection;
class UserDefaults;

namespace cloud {
class FolderCloudContainer;
}

// What the cloud section asks of the two sync services, the sync folder and
// the folder dialog. The section reads the session service's state and the
// stored folder itself; these are only its calls, so a test can hold a
// completion and record the order.
struct BackupCloudActions {
    std::function<QFuture<void>()> enable;
    std::function<void()> disable;
    std::function<QFuture<void>()> syncNow;
    std::function<void()> refreshUnsyncedCount;
    // The custom-text mirror; empty ones are skipped.
    std::function<void()> startTextBoot;
    std::function<void()> disableText;
    std::function<QFuture<void>()> syncTextNow;
    // Makes a path the sync folder: none, or the reason it was refused.
    // Empty: the folder row offers no choice.
    std::function<std::optional<QString>(const QString& path)> chooseSyncFolder;
    // The folder dialog (none: the installed one).
    FileDialogs* dialogs = nullptr;

    // The calls of the two services and of the folder container (none:
    // FolderCloudContainer::shared()).
    static BackupCloudActions of(CloudSyncService& sessions, CustomTextSyncService& texts,
                                 std::shared_ptr<cloud::FolderCloudContainer> folder = nullptr);
};

// The backup tab's "Cloud Sync" section: one switch for both mirrors
// (sessions and custom texts) and a status row chosen by the session sync
// service's status: the reason it is unavailable, its error with "Retry"
// and "Disable Sync", a starting or connecting row, the first upload's
// progress, or the last sync with what is still waiting and "Sync Now".
// Where the sessions are synced and the texts' service shows an error, the
// row shows that error.
// The switch shows the stored "iCloudSyncEnabled" at every redraw and never
// writes it: the services do. Under the switch, the sync folder (the stored
// "cloudSyncFolder") and "Choose…"/"Change…", which opens the folder dialog
// and hands the answer to the container; a refusal shows under the row.
// The folder changes only while sync does not run: the switch off, or the
// status unavailable (sync switched on before a folder was chosen).
// Redraws on every change of the service and of the interface language;
// relative times are computed then. GUI thread.
class BackupCloudSection final : public QWidget {
    Q_OBJECT
public:
    // The rows of the status stack.
    enum class Row { none, unavailable, error, starting, uploading, idle };

    // `texts`: the custom-text service whose status changes also redraw and
    // whose error shows (none: only the session service's). `homeFolder`: the folder shown as
    // "~" (empty: the user's own). The services and defaults outlive the
    // section and any folder dialog it opened.
    BackupCloudSection(CloudSyncService& sessions, CustomTextSyncService* texts, BackupCloudActions actions,
                       UserDefaults& defaults, const Clock& clock, QWidget* parent = nullptr,
                       const QString& homeFolder = {});

    // Whether the sync folder may change now: the switch off (and no enable
    // under way), or the status unavailable.
    static bool mayChangeSyncFolder(const CloudSyncService& sessions, UserDefaults& defaults);
    // The folder dialog's texts, one choice wherever it is offered.
    static FileDialogTexts syncFolderDialogTexts();

    Row row() const;
    QCheckBox* syncSwitch() const { return switch_; }
    BackupSymbolLabel* warningLabel() const { return warning_; }
    BackupSymbolLabel* errorLabel() const { return error_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* disableSyncButton() const { return disableSync_; }
    QLabel* progressLabel() const { return starting_; }
    QLabel* uploadLabel() const { return upload_; }
    QProgressBar* uploadBar() const { return uploadBar_; }
    BackupSymbolLabel* idleLabel() const { return idle_; }
    QPushButton* syncNowButton() const { return syncNow_; }
    QLabel* folderLabel() const { return folderLabel_; }
    BackupPathLabel* folderPath() const { return folderPath_; }
    QLabel* noFolderLabel() const { return noFolder_; }
    QPushButton* folderButton() const { return folderButton_; }
    BackupSymbolLabel* folderRefusalLabel() const { return folderRefusal_; }

    // "Choose…"/"Change…": the folder dialog, then the container. The answer
    // counts even when the section went meanwhile (the settings window
    // rebuilds its tabs), unless sync started since.
    void chooseSyncFolder();

private:
    void makeRows(GroupedFormSection& panel);
    void makeFolderRow(GroupedFormSection& panel);
    void finishFolderPick(const std::optional<QString>& refusal);
    void redraw();
    void switchSync(bool on);
    // Enables the session mirror, then boots the text mirror unless the
    // user switched sync off (or on again) meanwhile.
    void enableBoth();
    void disableBoth();
    void syncBoth();
    bool storedSwitch() const;

    CloudSyncService& sessions_;
    QPointer<CustomTextSyncService> texts_;
    BackupCloudActions actions_;
    UserDefaults& defaults_;
    const Clock& clock_;
    QString homeFolder_;
    GenerationGuard switchActions_;
    bool pickingFolder_ = false;
    std::optional<QString> refusalText_;

    QLabel* header_ = nullptr;
    QLabel* switchNote_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QWidget* statusRow_ = nullptr;
    BackupPageStack* rows_ = nullptr;
    BackupSymbolLabel* warning_ = nullptr;
    BackupSymbolLabel* error_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* disableSync_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QLabel* starting_ = nullptr;
    QLabel* upload_ = nullptr;
    QProgressBar* uploadBar_ = nullptr;
    BackupSymbolLabel* idle_ = nullptr;
    QPushButton* syncNow_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    BackupPathLabel* folderPath_ = nullptr;
    QLabel* noFolder_ = nullptr;
    QPushButton* folderButton_ = nullptr;
    BackupSymbolLabel* folderRefusal_ = nullptr;
    Row shownRow_ = Row::none;
};

}  // namespace tavlo
