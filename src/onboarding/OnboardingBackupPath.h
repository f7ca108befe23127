#pragma once

#include <QString>

namespace tavlo {

// Where the backups of `backupFolder` go, as the tour's backup page shows it:
// its "Tavlo" subfolder, no trailing slash, with the home folder as "~".
QString shownBackupPath(const QString& backupFolder);
QString shownBackupPath(const QString& backupFolder, const QString& homeFolder);

}  // namespace tavlo
