#pragma once

#include "platform/Jobs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavlo {

class BackupService;
class CustomTextStore;
class CustomTextSyncService;
class ExportArchiveService;
class FileDialogs;
class UserDefaults;

// The backup tab's flows and the four states its alerts show: the archive
// chosen for a restore (while its confirmation is up), the error text,
// the confirmation to stop local backups, and the relaunch request after a
// restore. It outlives the tab, which the settings window rebuilds on every
// language change, so an export or restore that finishes later still
// reveals its package, reloads the library and raises its alert.
// GUI thread; lives as long as the process.
class BackupTabController final : public QObject {
    Q_OBJECT
public:
    // None: the process's own (the standard export, the shared backup
    // service, the installed dialogs, the shared library and text sync,
    // the standard defaults, the system clock, QCoreApplication::quit).
    struct Dependencies {
        ExportArchiveService* exporter = nullptr;
        BackupService* backup = nullptr;
        FileDialogs* dialogs = nullptr;
        CustomTextStore* store = nullptr;
        CustomTextSyncService* textSync = nullptr;
        UserDefaults* defaults = nullptr;
        std::function<void()> quit;
    };

    static BackupTabController& shared();
    BackupTabController();
    explicit BackupTabController(Dependencies dependencies, QObject* parent = nullptr);

    // --- The alerts' states, in the order their boxes come up.
    const std::optional<QString>& pendingRestoreURL() const { return pendingRestoreURL_; }
    void setPendingRestoreURL(const std::optional<QString>& path);
    const std::optional<QString>& importError() const { return importError_; }
    void setImportError(const std::optional<QString>& text);
    bool pendingClearFolder() const { return pendingClearFolder_; }
    void setPendingClearFolder(bool pending);
    bool showRelaunchAlert() const { return showRelaunchAlert_; }
    void setShowRelaunchAlert(bool show);
    // What the last successful restore could not bring back.
    const QStringList& notRestored() const { return notRestored_; }
    // Where the last export in this process wrote its package: shown in the
    // tab, since no file manager may answer the reveal.
    const std::optional<QString>& lastExport() const { return lastExport_; }
    // A restore runs: the tab shows that it works and offers no second one.
    bool isRestoring() const { return isRestoring_; }
    // The tab is shown anew: every state back to none.
    void resetStates();

    // The window the dialogs stand over (none: on their own).
    void setDialogParent(QObject* window) { dialogParent_ = window; }

    // --- The flows.
    // Save dialog, then the export in the background; success reveals the
    // package, failure raises the error.
    void exportArchive();
    // Open dialog; a ".tavloarchive" raises the confirmation, anything else
    // the error.
    void pickArchiveForRestore();
    // The restore in the background, the library's saves held meanwhile;
    // success reloads the library, queues its pending uploads and asks for a
    // relaunch; failure raises the error.
    void restoreArchive(const QString& package);
    // Forgets the local backup folder; the packages stay on disk.
    void clearBackupFolder();
    void quit();

    // "Tavlo-<stamp>.tavloarchive", the save dialog's suggestion.
    QString suggestedExportName() const;
    // `path` with ".tavloarchive" appended unless its last suffix is exactly that.
    static QString withArchiveExtension(const QString& path);

Q_SIGNALS:
    void pendingRestoreURLChanged();
    void importErrorChanged();
    void pendingClearFolderChanged();
    void showRelaunchAlertChanged();
    void lastExportChanged();
    void isRestoringChanged();
    // Just before the restore pick's answer or an export's or restore's
    // outcome sets its state: the settings window shows itself on the Backup
    // tab.
    void outcomeArriving();

private:
    void setRestoring(bool restoring);
    ExportArchiveService& exporter() const;
    BackupService& backup() const;
    FileDialogs* dialogs() const;
    CustomTextStore& store() const;
    CustomTextSyncService& textSync() const;
    UserDefaults& defaults() const;

    Dependencies dependencies_;
    QPointer<QObject> dialogParent_;
    std::optional<QString> pendingRestoreURL_;
    std::optional<QString> importError_;
    bool pendingClearFolder_ = false;
    bool showRelaunchAlert_ = false;
    QStringList notRestored_;
    std::optional<QString> lastExport_;
    bool isRestoring_ = false;
    Jobs jobs_;
};

}  // namespace tavlo
