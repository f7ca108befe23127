#pragma once

#include <QObject>

namespace tavlo {

// The rolling backup. Until the backup subsystem exists there is no backup
// folder to write to, so a check finds nothing due. GUI thread.
class BackupService final : public QObject {
    Q_OBJECT
public:
    // Created on first use, never released.
    static BackupService& shared();

    // Writes a backup when a folder is set and the last one is missing or
    // a week old. No folder can be set yet: does nothing.
    void backupIfDue();

private:
    BackupService() = default;
};

}  // namespace tavlo
