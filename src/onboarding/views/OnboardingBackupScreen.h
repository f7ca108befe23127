#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tavlo {

class BackupService;
class CloudSyncService;
class CustomTextSyncService;
class FileDialogs;
class KitText;
class OnboardingFlowState;
class PillToggle;
class UserDefaults;

// Page 3 of the tour: a cloud card (the sync switch; "Choose Folder…" while
// sync waits for its folder, the page choosing it as Settings would; or,
// with no way to choose one, "Unavailable" with the sync service's reason)
// and a local folder card (the switch, and the chosen folder's path with
// "Change…"). Every choice reaches the services at once; the tour's
// Continue commits nothing more. What it shows comes from
// the flow state and the services and is redrawn whenever they change.
// GUI thread.
class OnboardingBackupScreen final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        CloudSyncService& cloud;
        CustomTextSyncService& customTexts;
        BackupService& backup;
        // None (tools without dialogs): the folder switch opens nothing.
        FileDialogs* dialogs;
        // Where "iCloudSyncEnabled" and "backupFolderBookmark" live.
        UserDefaults& defaults;
        // Shown as "~" in the path row; empty: the user's home folder.
        QString homeFolder = {};
        // Makes a path the sync folder: none, or the reason it was refused.
        // Empty: the page cannot choose one, so it recommends sync only
        // while sync is available.
        std::function<std::optional<QString>(const QString& path)> chooseSyncFolder = {};
    };

    static constexpr int kColumnMaxWidth = 540;
    static constexpr int kCardBoxHeight = 280;
    static constexpr int kCardsTop = (kCardBoxHeight - 150) / 2;
    static constexpr int kCaptionMaxWidth = 480;

    // The app's shared services and its installed dialogs.
    static Services sharedServices();

    OnboardingBackupScreen(OnboardingFlowState& state, Services services, QWidget* parent = nullptr);
    ~OnboardingBackupScreen() override;

    // Run each time the page is shown: switches sync on once per run of the
    // tour when it is available, has its folder and was not stored as on.
    void applyICloudDefault();
    void setICloudEnabled(bool enabled);
    void setFolderEnabled(bool enabled);
    void pickBackupFolder();
    void finishFolderPick(const std::optional<QString>& path);
    // "Choose Folder…": the folder dialog, then the chooser; a folder taken
    // switches sync on, a refusal shows in the reason's place.
    void pickSyncFolder();
    void finishSyncFolderPick(const std::optional<QString>& path);

    bool isPickingFolder() const { return isPickingFolder_; }
    bool isPickingSyncFolder() const { return isPickingSyncFolder_; }

    // What the tests and the screenshots look at.
    PillToggle* cloudToggle() const { return cloudToggle_; }
    KitText* unavailableText() const { return unavailable_; }
    QLabel* reasonLabel() const { return reason_; }
    QLabel* cloudIcon() const { return cloudIcon_; }
    QString cloudIconName() const { return cloudIconName_; }
    PillToggle* folderToggle() const { return folderToggle_; }
    QLabel* folderIcon() const { return folderIcon_; }
    QString folderIconName() const { return folderIconName_; }
    QWidget* pathRow() const { return pathRow_; }
    QString shownPath() const { return shownPath_; }
    QPushButton* changeButton() const { return change_; }
    // "Choose Folder…" on the cloud card, shown while sync waits for a folder.
    QPushButton* syncFolderButton() const { return syncFolderButton_; }
    KitText* caption() const { return caption_; }
    QWidget* cardColumn() const { return column_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QWidget* dialogWindow() const;
    bool hasSyncFolder() const;
    // Sync cannot run until a folder is chosen here.
    bool wantsSyncFolder() const;

    QPointer<OnboardingFlowState> state_;
    Services services_;
    bool isPickingFolder_ = false;
    bool isPickingSyncFolder_ = false;
    std::optional<QString> syncFolderRefusal_;
    bool refreshing_ = false;
    // Raised by every switch change, so an enable that finishes after a
    // later change does not start the custom-text sync.
    std::shared_ptr<quint64> switchGeneration_;

    QWidget* column_ = nullptr;
    QLabel* cloudIcon_ = nullptr;
    KitText* cloudTitle_ = nullptr;
    KitText* cloudTitlePlain_ = nullptr;
    QString cloudIconName_;
    QLabel* reason_ = nullptr;
    PillToggle* cloudToggle_ = nullptr;
    KitText* unavailable_ = nullptr;
    QLabel* folderIcon_ = nullptr;
    QString folderIconName_;
    PillToggle* folderToggle_ = nullptr;
    QWidget* pathRow_ = nullptr;
    QLabel* pathIcon_ = nullptr;
    QLabel* path_ = nullptr;
    QString shownPath_;
    QPushButton* change_ = nullptr;
    QPushButton* syncFolderButton_ = nullptr;
    KitText* caption_ = nullptr;
};

}  // namespace tavlo
