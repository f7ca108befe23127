/*
 * Assembles the backup tab from its cloud, local folder and export sections and ties them to one
 * controller. Services not handed in are replaced by the shared ones. Requests that need an answer
 * go through the controller's state, and the alerts object presents them over the tab's window.
 */
#include "backup/views/BackupSettingsTab.h"

#include "backup/BackupService.h"
#include "backup/BackupTabController.h"
#include "backup/views/BackupAlertsModifier.h"
#include "backup/views/BackupCloudSection.h"
#include "backup/views/BackupExportSection.h"
#include "backup/views/BackupLocalFolderSection.h"
#include "platform/Clock.h"
#include "settings/SettingDeclarations.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

namespace tavlo {

// An empty Services leaves each pointer unset, so the other constructor picks the shared
// instances.
BackupSettingsTab::BackupSettingsTab(BackupTabController& controller, QWidget* parent)
    : BackupSettingsTab(controller, Services{}, parent)
{
}

BackupSettingsTab::BackupSettingsTab(BackupTabController& controller, Services services, QWidget* parent)
    : GroupedForm(parent), controller_(controller)
{
    CloudSyncService& sessions = services.sessions ? *services.sessions : CloudSyncService::shared();
    CustomTextSyncService& texts = services.texts ? *services.texts : CustomTextSyncService::shared();
    BackupService& backup = services.backup ? *services.backup : BackupService::shared();
    UserDefaults& defaults = services.defaults ? *services.defaults : Setting::standardStore();
    const Clock& clock = services.clock ? *services.clock : Clock::system();

    // Comes before the sections are built, because the export section reads the controller's state
    // in its constructor.
    controller_.resetStates();
    cloud_ = new BackupCloudSection(sessions, &texts, BackupCloudActions::of(sessions, texts), defaults, clock);
    addSectionWidget(cloud_);
    local_ = new BackupLocalFolderSection(backup, clock);
    addSectionWidget(local_);
    export_ = new BackupExportSection(controller_);
    addSectionWidget(export_);
    alerts_ = new BackupAlertsModifier(controller_, *this);
    connect(local_, &BackupLocalFolderSection::clearFolderRequested, &controller_,
            [this] { controller_.setPendingClearFolder(true); });
}

void BackupSettingsTab::showEvent(QShowEvent* event)
{
    GroupedForm::showEvent(event);
    // Set at show time, when the tab sits in its final window, and before presentNext(), so a
    // dialog raised there finds its parent.
    controller_.setDialogParent(window());
    alerts_->presentNext();
}

}  // namespace tavlo
