/*
 * Builds the error values of the sync layer, sorts them into groups and turns their codes into
 * text. make() stamps an error with this layer's domain and sees that it has a text, while
 * wrapping() carries an error from elsewhere over with its own domain. The group tests go through
 * is(), which looks at domain and code together, so a foreign error whose number happens to match
 * falls into no group. Two switch tables work on the bare code: one gives the user's text, the
 * other a fixed identifier.
 */
#include "platform/cloud/CloudError.h"

#include "platform/Localized.h"
#include "platform/cloud/Record.h"

#include <limits>

namespace tavlo::cloud {

namespace {

// The user's text for a code of this layer. Written for someone who syncs
// through a folder: never a vendor's name.
QString cloudErrorText(int code)
{
    // The code comes as a plain int, so a number outside the enum is possible: 13 has no row and
    // gets the general text. Because of the default, a code added to the enum still compiles
    // without a row here, and its users then see only "Sync failed."
    switch (code) {
    case CloudError::partialFailure:
        return localized("cloud.error.partialFailure", "Some changes couldn't be synced.");
    case CloudError::networkUnavailable:
        return localized("cloud.error.networkUnavailable", "The sync folder isn't reachable right now.");
    case CloudError::networkFailure:
        return localized("cloud.error.networkFailure", "Reading or writing the sync folder failed.");
    case CloudError::badContainer:
        return localized("cloud.error.badContainer", "The sync folder can't be used.");
    case CloudError::serviceUnavailable:
        return localized("cloud.error.serviceUnavailable", "The sync folder is temporarily unavailable.");
    case CloudError::requestRateLimited:
        return localized("cloud.error.requestRateLimited", "The sync folder is busy. Tavlo will try again shortly.");
    case CloudError::missingEntitlement:
        return localized("cloud.error.missingEntitlement", "Tavlo isn't allowed to use the sync folder.");
    case CloudError::notAuthenticated:
        return localized("cloud.error.notAuthenticated", "No sync folder is chosen.");
    case CloudError::permissionFailure:
        return localized("cloud.error.permissionFailure", "Tavlo may not write to the sync folder.");
    case CloudError::unknownItem:
        return localized("cloud.error.unknownItem", "A synced item no longer exists in the sync folder.");
    case CloudError::invalidArguments:
        return localized("cloud.error.invalidArguments", "A synced item isn't valid.");
    case CloudError::serverRecordChanged:
        return localized("cloud.error.serverRecordChanged", "A synced item was changed on another computer.");
    case CloudError::serverRejectedRequest:
        return localized("cloud.error.serverRejectedRequest", "The sync folder refused the changes.");
    case CloudError::operationCancelled:
        return localized("cloud.error.operationCancelled", "The sync was cancelled.");
    case CloudError::changeTokenExpired:
        return localized("cloud.error.changeTokenExpired", "The sync has to start over from the beginning.");
    case CloudError::zoneBusy:
        return localized("cloud.error.zoneBusy",
                         "The synced data is being changed elsewhere. Tavlo will try again shortly.");
    case CloudError::badDatabase:
        return localized("cloud.error.badDatabase", "The synced data in the sync folder can't be read.");
    case CloudError::quotaExceeded:
        return localized("cloud.error.quotaExceeded", "There isn't enough space for the synced data.");
    case CloudError::zoneNotFound:
        return localized("cloud.error.zoneNotFound", "The synced data isn't in the sync folder yet.");
    case CloudError::limitExceeded:
        return localized("cloud.error.limitExceeded", "An item is too large to sync.");
    case CloudError::userDeletedZone:
        return localized("cloud.error.userDeletedZone", "The synced data was removed from the sync folder.");
    case CloudError::managedAccountRestricted:
        return localized("cloud.error.managedAccountRestricted", "Syncing is restricted on this computer.");
    default:
        return localized("cloud.error.unknown", "Sync failed.");
    }
}

}  // namespace

CloudError CloudError::make(int code, const QString& description)
{
    // Remedy, retry time, server record and partial errors start empty; a caller that knows them
    // sets them on the returned value, as DeviceLedger::unkeptIdError() does with the remedy.
    CloudError error;
    error.domain = QString::fromLatin1(kCloudErrorDomain);
    error.code = code;
    // A description given by the caller wins. With quotaExceeded and no description, the text
    // under "cloud.error.quotaExceeded" is taken, so an error made here has something to show even
    // when the caller passes only a code.
    error.description = description.isEmpty() ? cloudErrorText(code) : description;
    return error;
}

CloudError CloudError::wrapping(const QString& domain, qint64 code, const QString& description)
{
    CloudError error;
    error.domain = domain;
    // Both bounds are held as qint64 so the comparison with the code runs in 64 bits and nothing
    // is narrowed before it has been checked.
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // Clamping keeps an out-of-range code recognizably extreme: 5000000000 becomes 2147483647. A
    // bare cast would keep only the low 32 bits, so 4294967298 would turn into 2, a number that
    // looks like an ordinary code.
    error.code = static_cast<int>(code < kMin ? kMin : code > kMax ? kMax : code);
    // The description is taken as given, even when empty. The text table is not asked, since its
    // rows are about this layer's codes and would say something untrue of a foreign one.
    error.description = description;
    return error;
}

bool CloudError::is(Code wanted) const
{
    // Both halves matter: a wrapped error with code 14 is no serverRecordChanged, and code that
    // relies on a server record being there must not mistake it for one.
    return code == wanted && domain == QLatin1String(kCloudErrorDomain);
}

bool CloudError::isTransient() const
{
    // A partialFailure is not transient here, even if each of its items is; the items have to be
    // asked one by one. The retry time plays no part in the answer either.
    return is(networkUnavailable) || is(networkFailure) || is(serviceUnavailable) || is(requestRateLimited)
           || is(zoneBusy);
}

bool CloudError::isAboutThePlace() const
{
    // These codes concern the folder or the account as a whole, not a single record. The set
    // shares no code with isTransient(), and isNonRecoverableError() counts each of them as final.
    return is(quotaExceeded) || is(permissionFailure) || is(badContainer) || is(missingEntitlement)
           || is(notAuthenticated) || is(managedAccountRestricted);
}

QString cloudErrorCodeName(int code)
{
    // Only the number is looked at, so the name fits errors of this layer alone: a foreign error
    // with code 25 would also come out as "quotaExceeded". The names are not localized, unlike the
    // texts of cloudErrorText(), and must match the enumerators by hand.
    switch (code) {
    case CloudError::partialFailure:
        return QStringLiteral("partialFailure");
    case CloudError::networkUnavailable:
        return QStringLiteral("networkUnavailable");
    case CloudError::networkFailure:
        return QStringLiteral("networkFailure");
    case CloudError::badContainer:
        return QStringLiteral("badContainer");
    case CloudError::serviceUnavailable:
        return QStringLiteral("serviceUnavailable");
    case CloudError::requestRateLimited:
        return QStringLiteral("requestRateLimited");
    case CloudError::missingEntitlement:
        return QStringLiteral("missingEntitlement");
    case CloudError::notAuthenticated:
        return QStringLiteral("notAuthenticated");
    case CloudError::permissionFailure:
        return QStringLiteral("permissionFailure");
    case CloudError::unknownItem:
        return QStringLiteral("unknownItem");
    case CloudError::invalidArguments:
        return QStringLiteral("invalidArguments");
    case CloudError::serverRecordChanged:
        return QStringLiteral("serverRecordChanged");
    case CloudError::serverRejectedRequest:
        return QStringLiteral("serverRejectedRequest");
    case CloudError::operationCancelled:
        return QStringLiteral("operationCancelled");
    case CloudError::changeTokenExpired:
        return QStringLiteral("changeTokenExpired");
    case CloudError::zoneBusy:
        return QStringLiteral("zoneBusy");
    case CloudError::badDatabase:
        return QStringLiteral("badDatabase");
    case CloudError::quotaExceeded:
        return QStringLiteral("quotaExceeded");
    case CloudError::zoneNotFound:
        return QStringLiteral("zoneNotFound");
    case CloudError::limitExceeded:
        return QStringLiteral("limitExceeded");
    case CloudError::userDeletedZone:
        return QStringLiteral("userDeletedZone");
    case CloudError::managedAccountRestricted:
        return QStringLiteral("managedAccountRestricted");
    default:
        return QString::number(code);
    }
}

}  // namespace tavlo::cloud
