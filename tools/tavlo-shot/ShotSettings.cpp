// settings [--tab general|themes|backup] [--open help] [--lang CODE]
// [--backup-states] [--alert restore|error|disable|relaunch]: the settings
// window's client area on a tab, fitted to it. --theme dark commits Dracula,
// light commits Latte (hidden, so no row is marked). --backup-states gives
// the Backup tab a sync folder and a sync error, a local folder in a
// temporary home and a refused folder choice as its last error. --alert
// (with --tab backup) shoots one of the Backup tab's boxes alone: they are
// windows of their own, which a shot of the settings window does not hold.
#include "ShotFolderDialog.h"
#include "ShotRegistry.h"
#include "backup/BackupService.h"
#include "backup/views/BackupAlertsModifier.h"
#include "db/DatabaseManager.h"
#include "kit/SettingsHelpButton.h"
#include "kit/SolidPopoverButton.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "settings/LocalizationManager.h"
#include "settings/SettingDeclarations.h"
#include "settings/SettingsTabState.h"
#include "settings/ThemeManager.h"
#include "settings/views/SettingsWindowController.h"
#include "sync/CloudSyncService.h"

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

namespace tavlo::shot {
namespace {

void fakeBackupStates()
{
    static QTemporaryDir home;
    static ShotFolderDialog dialogs;
    const QString folder = home.filePath(QStringLiteral("Backups"));
    QDir().mkpath(folder);
    const QString syncFolder = home.filePath(QStringLiteral("Syncthing/Shared with the laptop/Tavlo sync"));
    QDir().mkpath(syncFolder);
    Setting::set(Setting::cloudSyncFolder, syncFolder, UserDefaults::standard());
    Setting::set(Setting::cloudSyncEnabled, true, UserDefaults::standard());
    CloudSyncService::shared().setErrorStatus(
        QStringLiteral("Couldn't write to the sync folder. Check that it is still there and writable."));
    BackupService& backup = BackupService::shared();
    backup.setBackupFolder(folder);
    FileDialogs::install(&dialogs);
    dialogs.answer = DatabaseManager::databaseFolder();  // refused: the data folder
    backup.chooseFolder();
}

// The box as the tab opens it, with a sample archive, error and partial
// restore.
ShotView alertBox(const QString& name, QString* error)
{
    using Alert = BackupAlertsModifier::Alert;
    const struct {
        const char* name;
        Alert alert;
    } alerts[] = {{"restore", Alert::restore},
                  {"error", Alert::error},
                  {"disable", Alert::disableLocal},
                  {"relaunch", Alert::relaunch}};
    for (const auto& each : alerts) {
        if (name != QLatin1String(each.name))
            continue;
        const BackupAlertsModifier::Subject subject{
            QStringLiteral("/home/user/Backups/Tavlo-2026-12-15-091500.tavloarchive"),
            QStringLiteral("Incompatible archive: missing or unreadable manifest"),
            {QStringLiteral("learn_progress_de.json")}};
        std::unique_ptr<QMessageBox> box(BackupAlertsModifier::makeBox(each.alert, subject, nullptr));
        // Shown as a window of its own here, not over the settings window.
        box->setWindowModality(Qt::NonModal);
        return ShotView{std::move(box), QSize()};
    }
    *error = QStringLiteral("--alert takes restore, error, disable or relaunch");
    return ShotView{};
}

const Registrar registrar({
    QStringLiteral("settings"),
    QStringLiteral("[--tab general|themes|backup] [--open help] [--lang CODE] [--backup-states] "
                   "[--alert restore|error|disable|relaunch]"),
    [](const ShotRequest& request, QString* error) {
        const auto tab =
            SettingsTab::fromRawValue(optionValue(request.options, QStringLiteral("--tab"), QStringLiteral("general")));
        if (!tab) {
            *error = QStringLiteral("--tab takes general, themes or backup");
            return ShotView{};
        }
        const QString open = optionValue(request.options, QStringLiteral("--open"));
        if (!open.isEmpty() && open != QLatin1String("help")) {
            *error = QStringLiteral("--open takes help");
            return ShotView{};
        }
        const QString lang = optionValue(request.options, QStringLiteral("--lang"));
        if (!lang.isEmpty()) {
            if (!LocalizationManager::supportedCodes().contains(lang)) {
                *error = QStringLiteral("--lang takes one of the offered language codes");
                return ShotView{};
            }
            LocalizationManager::shared().setAppLanguage(lang);
        }
        const QString alert = optionValue(request.options, QStringLiteral("--alert"));
        if (!alert.isEmpty()) {
            if (*tab != SettingsTab::backup) {
                *error = QStringLiteral("--alert needs --tab backup");
                return ShotView{};
            }
            return alertBox(alert, error);
        }
        if (hasFlag(request.options, QStringLiteral("--backup-states")))
            fakeBackupStates();
        ThemeManager::shared().setCommittedThemeId(request.lightTheme ? ThemeId(ThemeId::latte)
                                                                      : ThemeId(ThemeId::dracula));
        // The fitted size at once, not a frame of the animation.
        AccessibilityPrefs::shared().setReduceMotion(true);
        auto window = std::make_unique<SettingsWindow>(SettingsServices{}, *tab);
        SettingsWindow* raw = window.get();
        const QSize size = raw->size();
        return ShotView{std::move(window), size, [raw, open] {
                            raw->refit();
                            if (open == QLatin1String("help")) {
                                if (auto* help = raw->findChild<SettingsHelpButton*>())
                                    help->popover().setOpen(true);
                            }
                        }};
    },
});

}  // namespace
}  // namespace tavlo::shot
