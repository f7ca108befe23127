/*
 * Runs the backup tab's export and restore flows on the GUI thread and keeps the states its alerts
 * read. A flow takes a path from a dialog or its caller, hands the slow archive call to jobs_, and
 * receives the outcome in a callback that changes the states. The setters emit only on a real
 * change, so the tab follows the signals. Picking an archive only records it; the restore itself
 * is a separate call, made after the confirmation. During a restore the library's saves are held,
 * and both outcomes must release them.
 */
#include "backup/BackupTabController.h"

#include "backup/ArchiveError.h"
#include "backup/BackupService.h"
#include "backup/ExportArchiveService.h"
#include "customtext/CustomTextStore.h"
#include "platform/FileDialogs.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/RevealFile.h"
#include "settings/SettingDeclarations.h"
#include "sync/CustomTextSyncService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <variant>

namespace tavlo {
namespace {

const QString kArchiveSuffix = QStringLiteral("tavloarchive");

// What a background archive operation hands back: its outcome, or the text
// of its failure (empty: an error without a description of its own).
template <typename T>
using ArchiveResult = std::variant<T, QString>;

// Rethrows the stored exception to get its type back. An ExportError gives its own description;
// anything else gives an empty string, which the callers replace with a localized fallback. The
// catch-all keeps every C++ exception from leaving this function.
QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ExportError& exportError) {
        return exportError.errorDescription();
    } catch (...) {
        return QString();
    }
}

}  // namespace

BackupTabController& BackupTabController::shared()
{
    // Allocated once and never deleted, so its destructor does not run while the process tears
    // down its statics.
    static BackupTabController* controller = new BackupTabController;
    return *controller;
}

BackupTabController::BackupTabController() : BackupTabController(Dependencies{}) {}

// The pointers in the dependencies are borrowed: whoever passes its own services must keep them
// alive as long as this controller and its jobs use them.
BackupTabController::BackupTabController(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies))
{
}

ExportArchiveService& BackupTabController::exporter() const
{
    // A null dependency is resolved at each call, not in the constructor, so making a controller
    // does not bring the process-wide service into being. The accessors below work the same way.
    return dependencies_.exporter ? *dependencies_.exporter : ExportArchiveService::standard();
}

BackupService& BackupTabController::backup() const
{
    return dependencies_.backup ? *dependencies_.backup : BackupService::shared();
}

FileDialogs* BackupTabController::dialogs() const
{
    // Unlike the other accessors this one may return null, when no dialogs are installed, so both
    // dialog flows check it and end quietly.
    return dependencies_.dialogs ? dependencies_.dialogs : FileDialogs::installed();
}

CustomTextStore& BackupTabController::store() const
{
    return dependencies_.store ? *dependencies_.store : CustomTextStore::shared();
}

CustomTextSyncService& BackupTabController::textSync() const
{
    return dependencies_.textSync ? *dependencies_.textSync : CustomTextSyncService::shared();
}

UserDefaults& BackupTabController::defaults() const
{
    return dependencies_.defaults ? *dependencies_.defaults : Setting::standardStore();
}

void BackupTabController::setPendingRestoreURL(const std::optional<QString>& path)
{
    if (pendingRestoreURL_ == path)
        return;
    pendingRestoreURL_ = path;
    Q_EMIT pendingRestoreURLChanged();
}

void BackupTabController::setImportError(const std::optional<QString>& text)
{
    // The same text set twice emits once. A second identical failure is only signalled again if
    // the state was cleared in between.
    if (importError_ == text)
        return;
    importError_ = text;
    Q_EMIT importErrorChanged();
}

void BackupTabController::setPendingClearFolder(bool pending)
{
    if (pendingClearFolder_ == pending)
        return;
    pendingClearFolder_ = pending;
    Q_EMIT pendingClearFolderChanged();
}

void BackupTabController::setShowRelaunchAlert(bool show)
{
    if (showRelaunchAlert_ == show)
        return;
    showRelaunchAlert_ = show;
    Q_EMIT showRelaunchAlertChanged();
}

// Going through the setters signals just the states that were really set. The restore progress,
// the last export and the list of what was not restored are left alone, since they outlive a
// rebuilt tab.
void BackupTabController::resetStates()
{
    setPendingRestoreURL(std::nullopt);
    setImportError(std::nullopt);
    setPendingClearFolder(false);
    setShowRelaunchAlert(false);
}

QString BackupTabController::suggestedExportName() const
{
    return QStringLiteral("Tavlo-") + exporter().timestamp() + QLatin1Char('.') + kArchiveSuffix;
}

// For example "a.zip" becomes "a.zip.tavloarchive", while "a.tavloarchive" is returned unchanged.
QString BackupTabController::withArchiveExtension(const QString& path)
{
    // The whole last suffix, with case: "Backup.TAVLOARCHIVE" gets one more.
    return QFileInfo(path).suffix() == kArchiveSuffix ? path : path + QLatin1Char('.') + kArchiveSuffix;
}

void BackupTabController::exportArchive()
{
    FileDialogs* shown = dialogs();
    if (!shown)
        return;
    const FileDialogTexts texts{
        localized(QStringLiteral("settings.backup.export.savePanelTitle"), QStringLiteral("Export Tavlo Archive")),
        QString(), localized(QStringLiteral("common.save"), QStringLiteral("Save"))};
    // The dialog answers later, so the callback holds a guarded pointer and does nothing once the
    // controller is gone.
    QPointer<BackupTabController> self(this);
    shown->chooseSaveLocation(
        dialogParent_.data(), texts, suggestedExportName(), {}, [self](const std::optional<QString>& path) {
            if (!self || !path || path->isEmpty())
                return;
            // The final name is fixed once here, so the write, the remembered path and the reveal
            // all use the same one.
            const QString destination = withArchiveExtension(*path);
            // Looked up on the GUI thread and captured as a plain pointer, so the background work
            // never touches the controller.
            ExportArchiveService* service = &self->exporter();
            self->jobs_.start(
                self->jobs_.uniqueSlot(QStringLiteral("export")), {.runsToEnd = true},
                [service, destination]() -> std::optional<QString> {
                    // Exceptions become a value before they reach the job runner. No value means
                    // success; an empty string is still a failure, just one without a description.
                    try {
                        service->exportArchive(destination);
                        return std::nullopt;
                    } catch (...) {
                        return failureText(std::current_exception());
                    }
                },
                [self, destination](const std::optional<QString>& failure) {
                    if (!failure) {
                        // Only a changed path is signalled, but the reveal below runs for a
                        // repeated export to the same place too.
                        if (self->lastExport_ != destination) {
                            self->lastExport_ = destination;
                            Q_EMIT self->lastExportChanged();
                        }
                        RevealFile::reveal(destination);
                        return;
                    }
                    // The reason completes the sentence below: with the fallback it reads
                    // "Couldn't export the archive: the file couldn't be saved".
                    const QString reason =
                        failure->isEmpty() ? localized(QStringLiteral("settings.backup.export.exportFailedFallback"),
                                                       QStringLiteral("the file couldn't be saved"))
                                           : *failure;
                    // Signalled before the state is set, so the window can show the tab first. In
                    // the other order a tab shown anew could reset the error before anyone saw it.
                    Q_EMIT self->outcomeArriving();
                    self->setImportError(localizedFormat(QStringLiteral("settings.backup.export.exportFailed"),
                                                         QStringLiteral("Couldn't export the archive: %@"), {reason}));
                });
        });
}

void BackupTabController::pickArchiveForRestore()
{
    FileDialogs* shown = dialogs();
    if (!shown)
        return;
    const FileDialogTexts texts{
        localized(QStringLiteral("settings.backup.export.openPanelTitle"), QStringLiteral("Choose a Tavlo archive")),
        QString(), localized(QStringLiteral("common.open"), QStringLiteral("Open"))};
    QPointer<BackupTabController> self(this);
    shown->chooseFileOrFolder(dialogParent_.data(), texts, QString(), {}, [self](const std::optional<QString>& path) {
        if (!self || !path || path->isEmpty())
            return;
        // The dialog is not modal: the settings window may have been closed
        // meanwhile.
        Q_EMIT self->outcomeArriving();
        // Only the suffix is checked here, and with case, so "Backup.TAVLOARCHIVE" is refused. The
        // contents are not looked at until the restore runs.
        if (QFileInfo(*path).suffix() == kArchiveSuffix) {
            self->setPendingRestoreURL(*path);
            return;
        }
        self->setImportError(localized(QStringLiteral("settings.backup.export.notAnArchive"),
                                       QStringLiteral("That doesn't look like a Tavlo archive (expected .tavloarchive "
                                                      "extension).")));
    });
}

void BackupTabController::restoreArchive(const QString& package)
{
    // The merge rewrites the library's index in the background; a save of
    // the store's old entries meanwhile would write over it.
    store().holdSaves();
    // Set before the job starts, so the tab stops offering a restore at once.
    setRestoring(true);
    ExportArchiveService* service = &exporter();
    QPointer<BackupTabController> self(this);
    jobs_.start(
        jobs_.uniqueSlot(QStringLiteral("restore")), {.runsToEnd = true},
        [service, package]() -> ArchiveResult<ExportArchiveService::RestoreOutcome> {
            try {
                return service->restore(package);
            } catch (...) {
                return failureText(std::current_exception());
            }
        },
        [self](const ArchiveResult<ExportArchiveService::RestoreOutcome>& result) {
            self->setRestoring(false);
            CustomTextStore& library = self->store();
            // The string alternative of the result is the failure, even when it is empty.
            if (const QString* failure = std::get_if<QString>(&result)) {
                // No reload on this path: the store keeps the entries it had in memory and may
                // save again.
                library.releaseSaves();
                Q_EMIT self->outcomeArriving();
                self->setImportError(failure->isEmpty()
                                         ? localized(QStringLiteral("settings.backup.restore.readFailedFallback"),
                                                     QStringLiteral("Couldn't read the archive. The file may be "
                                                                    "damaged or incomplete."))
                                         : *failure);
                return;
            }
            // The reload must come before the release. Released first, the store could save its
            // old entries over the merged index.
            library.reload();
            library.releaseSaves();
            CustomTextSyncService* sync = &self->textSync();
            // The uploads are posted to the event loop instead of being called here, and Qt drops
            // those still waiting if the controller is destroyed first.
            for (const QString& id : library.pendingContentUploadIds())
                QMetaObject::invokeMethod(
                    self.data(), [sync, id] { sync->queueContentUpload(id); }, Qt::QueuedConnection);
            for (const QString& id : library.pendingPositionUploadIds())
                QMetaObject::invokeMethod(
                    self.data(), [sync, id] { sync->queuePositionUpload(id); }, Qt::QueuedConnection);
            // This list has no signal of its own, so it must be in place before the relaunch alert
            // is raised and reads it.
            self->notRestored_ = std::get<ExportArchiveService::RestoreOutcome>(result).notRestored;
            Q_EMIT self->outcomeArriving();
            self->setShowRelaunchAlert(true);
        });
}

void BackupTabController::setRestoring(bool restoring)
{
    if (isRestoring_ == restoring)
        return;
    isRestoring_ = restoring;
    Q_EMIT isRestoringChanged();
}

void BackupTabController::clearBackupFolder()
{
    // setBackupFolder leaves the stored key to its caller. If the key stayed, the service would
    // read the old folder again at the next launch.
    Setting::remove(Setting::backupFolder.key, defaults());
    backup().setBackupFolder(std::nullopt);
}

void BackupTabController::quit()
{
    // A supplied function replaces the application's quit entirely.
    if (dependencies_.quit)
        dependencies_.quit();
    else
        QCoreApplication::quit();
}

}  // namespace tavlo
