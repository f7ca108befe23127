#pragma once

#include "platform/cloud/RecordIdentity.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace tavlo::cloud {

class Record;

// The domain of the errors this layer makes. Errors from elsewhere (the
// database, a codec, the file system) keep their own domain and code.
inline constexpr char kCloudErrorDomain[] = "TavloCloud";

// A failed cloud operation or item. Domain and code are kept apart: a code
// means one of the cases below only in `kCloudErrorDomain`.
struct CloudError {
    // The platform's numbers, so the message and judgement tables apply as
    // written.
    enum Code : int {
        partialFailure = 2,
        networkUnavailable = 3,
        networkFailure = 4,
        badContainer = 5,
        serviceUnavailable = 6,
        requestRateLimited = 7,
        missingEntitlement = 8,
        notAuthenticated = 9,
        permissionFailure = 10,
        unknownItem = 11,
        invalidArguments = 12,
        serverRecordChanged = 14,
        serverRejectedRequest = 15,
        operationCancelled = 20,
        changeTokenExpired = 21,
        zoneBusy = 23,
        badDatabase = 24,
        quotaExceeded = 25,
        zoneNotFound = 26,
        limitExceeded = 27,
        userDeletedZone = 28,
        managedAccountRestricted = 32,
    };

    QString domain;
    int code = 0;
    QString description;  // localized, for the user
    // What the user must do to mend it, where this layer knows (localized):
    // shown in place of the code's general advice.
    QString remedy;
    // When to try again, for a rate limit or a busy service.
    std::optional<double> retryAfterSeconds;
    // The record the database holds, with a serverRecordChanged.
    std::shared_ptr<const Record> serverRecord;
    // The per-item errors of a partialFailure.
    QHash<RecordID, CloudError> partialErrors;

    // An error of this layer; an empty description takes the localized text
    // of the code.
    static CloudError make(int code, const QString& description = {});
    // An error from elsewhere, keeping its domain and code (a database error
    // passes its domainAndCode()). Codes beyond the int range are clamped.
    static CloudError wrapping(const QString& domain, qint64 code, const QString& description);

    // True only for this layer's error of that code.
    bool is(Code wanted) const;
    // A failure worth retrying as it stands: network, service, rate limit and
    // a busy zone, all of this layer.
    bool isTransient() const;
};

// The code's name ("quotaExceeded"), or its number as text when it has none.
QString cloudErrorCodeName(int code);

}  // namespace tavlo::cloud
