/*
 * Decides whether an error is final for sync and which text the user sees for it. Both functions
 * check the domain before they read the code, because the numbers have their meaning only in this
 * layer's domain. An error of another domain is therefore not final, and it is shown with its own
 * description unless it carries a remedy.
 */
#include "platform/cloud/CloudErrorJudgement.h"

#include "platform/Localized.h"

namespace tavlo::cloud {

bool isNonRecoverableError(const CloudError& error)
{
    if (error.domain != QLatin1String(kCloudErrorDomain))
        return false;
    switch (error.code) {
    case CloudError::badContainer:
    case CloudError::missingEntitlement:
    case CloudError::notAuthenticated:
    case CloudError::permissionFailure:
    case CloudError::invalidArguments:
    case CloudError::serverRejectedRequest:
    case CloudError::badDatabase:
    case CloudError::quotaExceeded:
    case CloudError::userDeletedZone:
    case CloudError::managedAccountRestricted:
        return true;
    // The items decide, at any depth: a networkFailure beside a quotaExceeded makes the whole
    // final, a networkFailure alone does not. With no items listed the loop finds nothing and the
    // answer is false.
    case CloudError::partialFailure:
        for (const CloudError& item : error.partialErrors) {
            if (isNonRecoverableError(item))
                return true;
        }
        return false;
    default:
        return false;
    }
}

QString userMessage(const CloudError& error)
{
    // Comes before the domain check, so a remedy set on a wrapped error is shown as well.
    if (!error.remedy.isEmpty())
        return error.remedy;
    if (error.domain != QLatin1String(kCloudErrorDomain))
        return error.description;
    switch (error.code) {
    case CloudError::badContainer:
    case CloudError::missingEntitlement:
    case CloudError::permissionFailure:
        return localized("backup.cloud.error.containerNotSetUp",
                         "The sync folder can't be used. Check that it exists and that Tavlo may write to it.");
    case CloudError::notAuthenticated:
        return localized("backup.cloud.unavailable.notSignedIn", "Choose a sync folder in Settings to turn on sync.");
    case CloudError::invalidArguments:
    case CloudError::serverRejectedRequest:
        return localized("backup.cloud.error.serverRejected",
                         "The sync folder refused the changes — a record may be too large or malformed.");
    case CloudError::quotaExceeded:
        return localized("backup.cloud.error.quotaExceeded",
                         "The disk holding the sync folder is full. Free some space and try again.");
    case CloudError::userDeletedZone:
        return localized("backup.cloud.error.zoneDeleted",
                         "The synced data was removed from the sync folder. Turn sync off and back on to upload it "
                         "again.");
    case CloudError::managedAccountRestricted:
        return localized("backup.cloud.error.managedAccountRestricted",
                         "This sync account is restricted (for example, by a managed or work profile).");
    // Codes without advice of their own, such as the network ones, show the description, which
    // make() has already filled with the localized text when its caller gave none.
    default:
        return error.description;
    }
}

}  // namespace tavlo::cloud
