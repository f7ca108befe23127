#pragma once

#include "platform/Clock.h"
#include "platform/Jobs.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tavlo {

class AppActivation;
class ExportArchiveService;
class FileDialogs;
class FileOps;
class UserDefaults;

// Weekly archive packages of the whole library in a folder the user chose
// outside the data folder: "<folder>/Tavlo/Tavlo-backup-<stamp>.tavloarchive",
// the four newest kept. A run is due seven days after the last successful
// one; runs start at launch, when the app stops being the active one, after
// a folder is chosen, and by "Back Up Now". The export runs in the
// background; everything else here on the GUI thread, where the service
// lives. Runs never overlap: one asked for while another works ends at once,
// but a copy due for a folder chosen meanwhile is made once that run ends.
class BackupService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)

public:
    class BackupError : public std::runtime_error {
    public:
        enum Case { folderInsideAppContainer };
        explicit BackupError(Case value) : std::runtime_error("backup error"), value_(value) {}
        Case value() const noexcept { return value_; }
        // "Choose a folder outside the app's own data directory."
        QString errorDescription() const;

    private:
        Case value_;
    };

    // Only picks the word of the completion log line.
    enum class BackupKind { scheduled, manual };

    using Done = std::function<void()>;

    static constexpr double kBackupInterval = 604'800;
    // A deactivation after a failed scheduled run waits this long before
    // the next try, so a failing export is not repeated on every focus change.
    static constexpr double kRetryAfterFailure = 3'600;
    static constexpr int kKeptBackups = 4;

    // Made on first use over the standard defaults, the system clock, the
    // database folder, the standard export, the real file operations, the
    // installed dialogs and the application's activation; never destroyed.
    // `dialogs` none: the ones installed when a dialog is shown.
    static BackupService& shared();

    // Reads the stored folder and last date, and starts watching `activation`.
    BackupService(UserDefaults& defaults, const Clock& clock, const QString& dataFolder, ExportArchiveService& exporter,
                  FileOps& fileOps, FileDialogs* dialogs, AppActivation& activation, QObject* parent = nullptr);
    ~BackupService() override;

    // The chosen folder (absolute); none: local backups are off.
    const std::optional<QString>& backupFolder() const { return backupFolder_; }
    const std::optional<QDateTime>& lastBackupDate() const { return lastBackupDate_; }
    // The message of the last failure; cleared only by a successful run.
    const std::optional<QString>& lastBackupError() const { return lastBackupError_; }
    bool isWorking() const { return isWorking_; }
    // "<folder>/Tavlo", where the packages go; empty without a folder.
    QString backupTargetFolder() const;

    // Makes `path` the backup folder and remembers it, then checks for a
    // due run. Throws BackupError for the data folder, a folder inside it or
    // one that holds it as its "Tavlo", and FileError for a path that is no
    // existing folder; nothing changes then.
    void selectBackupFolder(const QString& path);
    // The plain write: callers forget the folder with none (after removing
    // the stored key themselves).
    void setBackupFolder(const std::optional<QString>& folder);
    // Shows the folder dialog and selects what the user picks; a refusal
    // lands in lastBackupError.
    void chooseFolder(Done done = {});

    // A folder is set and the last run is missing or at least a week old.
    bool isDue() const;
    void backupIfDue(Done done = {});
    // A run whatever the date; without a folder only sets the error.
    void backUpNow(Done done = {});
    // The newest package in the target folder (read in the background);
    // none without a folder or packages.
    void latestBackupURL(std::function<void(std::optional<QString>)> callback);

Q_SIGNALS:
    void backupFolderChanged();
    void lastBackupDateChanged();
    void lastBackupErrorChanged();
    void isWorkingChanged();

private:
    void onResignActive();
    void run(const QString& folder, BackupKind kind, Done done);
    void finishRun(BackupKind kind, const std::optional<QString>& error, const QString& target, Done done);
    void fail(BackupKind kind, const QString& description);
    // Throws FileError when the folder cannot be listed.
    void prune(const QString& target);
    void setLastBackupDate(const std::optional<QDateTime>& date);
    void setLastBackupError(const std::optional<QString>& error);
    void setIsWorking(bool working);
    bool isInsideDataFolder(const QString& path) const;

    UserDefaults& defaults_;
    const Clock& clock_;
    QString dataFolder_;
    ExportArchiveService& exporter_;
    FileOps& fileOps_;
    FileDialogs* dialogs_;
    std::optional<QString> backupFolder_;
    std::optional<QDateTime> lastBackupDate_;
    std::optional<QString> lastBackupError_;
    bool isWorking_ = false;
    // The folder the run in flight writes into.
    std::optional<QString> runFolder_;
    // A copy fell due for another folder, chosen while a run wrote into
    // the old one: it follows that run, whatever date the run leaves.
    bool dueAfterRun_ = false;
    std::optional<double> lastScheduledFailureAt_;
    Jobs jobs_;
};

}  // namespace tavlo
