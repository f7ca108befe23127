// gallery backup-sections --cloud idle|error|uploading --local
// none|configured|working|error: the backup tab's cloud and local sections
// at the settings window's width, over a session sync service whose state
// is set here and a backup service in a temporary home, at a fixed clock.
// "working" starts a run whose export waits two seconds, so the picture is
// taken while it works.
#include "ShotFolderDialog.h"
#include "ShotRegistry.h"
#include "backup/BackupService.h"
#include "backup/ExportArchiveService.h"
#include "backup/FileOps.h"
#include "backup/views/BackupCloudSection.h"
#include "backup/views/BackupLocalFolderSection.h"
#include "db/DatabaseManager.h"
#include "kit/GroupedForm.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"
#include "settings/views/SettingsWindowController.h"
#include "sync/CloudSyncService.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <stdexcept>

namespace tavlo::shot {
namespace {

// Builds the two backup sections over real service classes whose state is forced, so that a
// picture shows a chosen condition. The registrar checks both options, then backupSectionsPage()
// seeds the settings, creates the services, sets the cloud status and lays out the sections. The
// local "error" and "working" states are triggered last, through the backup service's own calls.
// Times are set relative to the fixed clock, so "ago" texts do not change from day to day.
const double kBackupShotNow = 1'740'052'800.0;  // 2025-02-20 12:00 UTC

// The using lines make the base class's setters public here, so a status can be shown without any
// sync taking place.
class ShotSyncService final : public CloudSyncService {
public:
    explicit ShotSyncService(UserDefaults& defaults) : CloudSyncService(Dependencies{&defaults}) {}
    using CloudSyncService::setPendingInitialUploads;
    using CloudSyncService::setStatus;
    using CloudSyncService::setTotalInitialUploads;
    using CloudSyncService::setUnsyncedCount;
};

QWidget* backupSectionsPage(const QString& cloudState, const QString& localState)
{
    // These are static because the page's widgets refer to them long after this function returns.
    // Statics are destroyed in reverse order, so the temporary folder, made first, goes last. A
    // second call in one process would find the first call's state.
    static QTemporaryDir home;
    static UserDefaults defaults;
    static ManualClock clock(kBackupShotNow);
    static ShotSyncService sessions(defaults);
    static AppActivation activation;
    static ShotFolderDialog dialogs;
    static ExportArchiveService exporter(
        []() -> std::shared_ptr<DatabaseWriter> {
            // The throw after the wait ends the run without an archive, so the "working" picture
            // has to be taken within these two seconds.
            QThread::msleep(2000);
            throw std::runtime_error("tavlo-shot has no database");
        },
        [] { return home.filePath(QStringLiteral("Data")); }, FileOps::real(), clock);

    const QString data = home.filePath(QStringLiteral("Data"));
    const QString backups = home.filePath(QStringLiteral("Documents/Backups of the typing history"));
    QDir().mkpath(data);
    QDir().mkpath(backups);
    // Written before the service is built, so the folder is there whenever it reads it. "error"
    // and "working" get it too. The last backup lies 259,200 s back: 17 February, 12:00 UTC.
    if (localState != QLatin1String("none")) {
        Setting::set(Setting::backupFolder, backups.toUtf8(), defaults);
        AppSettings::setLastLocalBackupAt(QDateTime::fromSecsSinceEpoch(qint64(kBackupShotNow) - 3 * 86'400, Qt::UTC),
                                          defaults);
    }
    static BackupService backup(defaults, clock, data, exporter, FileOps::real(), &dialogs, activation);

    Setting::set(Setting::cloudSyncEnabled, true, defaults);
    if (cloudState == QLatin1String("idle")) {
        sessions.setUnsyncedCount(2);
        // 7200 seconds put the last sync two hours before the fixed clock.
        sessions.setStatus(
            cloud::SyncStatus::idle(QDateTime::fromSecsSinceEpoch(qint64(kBackupShotNow) - 7200, Qt::UTC)));
    } else if (cloudState == QLatin1String("error")) {
        sessions.setStatus(cloud::SyncStatus::error(
            QStringLiteral("Couldn't write to the sync folder. Check that it is still there and writable.")));
    } else {
        // 150 of 200 still pending means 50 are done, a quarter of the way. This branch takes
        // every other value, so the caller must have checked the option.
        sessions.setTotalInitialUploads(200);
        sessions.setPendingInitialUploads(150);
        sessions.setStatus(cloud::SyncStatus::uploadingInitial());
    }

    auto* page = new QWidget;
    page->setFixedWidth(SettingsContent::kWidth);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(GroupedForm::kMargin, GroupedForm::kMargin, GroupedForm::kMargin, GroupedForm::kMargin);
    layout->setSpacing(GroupedForm::kSectionSpacing);
    BackupCloudActions actions;  // the picture presses nothing
    layout->addWidget(new BackupCloudSection(sessions, nullptr, actions, defaults, clock, page));
    layout->addWidget(new BackupLocalFolderSection(backup, clock, page, home.path()));
    layout->addStretch(1);

    if (localState == QLatin1String("error")) {
        // Set the answer first: ShotFolderDialog calls the completion with it straight away,
        // inside chooseFolder().
        dialogs.answer = data;  // the data folder is refused
        backup.chooseFolder();
    } else if (localState == QLatin1String("working")) {
        // Started once the page is complete, so that building it does not use up the two-second
        // wait.
        backup.backUpNow();
    }
    return page;
}

const Registrar registrar({
    QStringLiteral("gallery-backup-sections"),
    QStringLiteral("[--cloud idle|error|uploading] [--local none|configured|working|error] (as: gallery "
                   "backup-sections)"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const QString cloud = optionValue(request.options, QStringLiteral("--cloud"), QStringLiteral("idle"));
        const QString local = optionValue(request.options, QStringLiteral("--local"), QStringLiteral("configured"));
        // Without these checks a misspelt value would pass silently: an unknown cloud state would
        // show as uploading, an unknown local one as configured.
        if (!QStringList{QStringLiteral("idle"), QStringLiteral("error"), QStringLiteral("uploading")}.contains(
                cloud)) {
            *error = QStringLiteral("--cloud takes idle, error or uploading");
            return {};
        }
        if (!QStringList{QStringLiteral("none"), QStringLiteral("configured"), QStringLiteral("working"),
                         QStringLiteral("error")}
                 .contains(local)) {
            *error = QStringLiteral("--local takes none, configured, working or error");
            return {};
        }
        QWidget* page = backupSectionsPage(cloud, local);
        // Sized again once shown: only polished widgets know their heights.
        return ShotView{std::unique_ptr<QWidget>(page), QSize(SettingsContent::kWidth, 600), [page] {
                            // The 600 above is only a first height; this replaces it with the one
                            // the content needs at the fixed width.
                            page->resize(SettingsContent::kWidth, page->heightForWidth(SettingsContent::kWidth));
                        }};
    },
});

}  // namespace
}  // namespace tavlo::shot
