#pragma once

#include "kit/GroupedForm.h"

namespace tavlo {

class BackupAlertsModifier;
class BackupCloudSection;
class BackupExportSection;
class BackupLocalFolderSection;
class BackupService;
class BackupTabController;
class Clock;
class CloudSyncService;
class CustomTextSyncService;
class UserDefaults;

// The settings window's Backup tab: one grouped form of the cloud sync,
// local backups and export sections, and the alerts of the controller's
// states over it. Showing the tab anew starts every state from none; the
// flows live in the controller, which outlives the tab. GUI thread.
class BackupSettingsTab final : public GroupedForm {
    Q_OBJECT
public:
    // None: the process's own.
    struct Services {
        CloudSyncService* sessions = nullptr;
        CustomTextSyncService* texts = nullptr;
        BackupService* backup = nullptr;
        UserDefaults* defaults = nullptr;
        const Clock* clock = nullptr;
    };

    explicit BackupSettingsTab(BackupTabController& controller, QWidget* parent = nullptr);
    BackupSettingsTab(BackupTabController& controller, Services services, QWidget* parent = nullptr);

    BackupCloudSection* cloudSection() const { return cloud_; }
    BackupLocalFolderSection* localSection() const { return local_; }
    BackupExportSection* exportSection() const { return export_; }
    BackupAlertsModifier* alerts() const { return alerts_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    BackupTabController& controller_;
    BackupCloudSection* cloud_;
    BackupLocalFolderSection* local_;
    BackupExportSection* export_;
    BackupAlertsModifier* alerts_;
};

}  // namespace tavlo
