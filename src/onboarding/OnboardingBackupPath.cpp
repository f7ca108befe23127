#include "onboarding/OnboardingBackupPath.h"

#include "model/SharedValues.h"

#include <QDir>

namespace tavlo {
namespace {

QString backupSubfolder(const QString& backupFolder)
{
    return QDir::cleanPath(backupFolder + QStringLiteral("/Tavlo"));
}

}  // namespace

QString shownBackupPath(const QString& backupFolder)
{
    return tildeAbbreviatedPath(backupSubfolder(backupFolder));
}

QString shownBackupPath(const QString& backupFolder, const QString& homeFolder)
{
    // A home given as "/home/ada/" still abbreviates what lies below it.
    QString home = homeFolder;
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return tildeAbbreviatedPath(backupSubfolder(backupFolder), home);
}

}  // namespace tavlo
