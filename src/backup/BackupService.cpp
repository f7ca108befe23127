#include "backup/BackupService.h"

namespace tavlo {

BackupService& BackupService::shared()
{
    static auto* instance = new BackupService;
    return *instance;
}

void BackupService::backupIfDue() {}

}  // namespace tavlo
