#pragma once

// What the parts of SyncEngine share: one operation's state and the small
// rules of its steps. Included by SyncEngine*.cpp alone.
#include "platform/Log.h"
#include "platform/cloud/SyncEngine.h"

#include <QFile>
#include <QPromise>

TAVLO_DECLARE_LOGGING_CATEGORY(lcSyncEngine)

namespace tavlo::cloud {

struct SyncEngine::Operation {
    enum class Kind { send, fetch };
    Kind kind = Kind::send;
    QPromise<std::optional<CloudError>> promise;
    bool done = false;
    SendChangesOptions sendOptions;
    FetchChangesOptions fetchOptions;
    // The error the operation ends with once its closing events are out.
    std::optional<CloudError> error;
    // Changes offered (or left out by the delegate) in this send.
    QSet<PendingRecordZoneChange> offered;
    // The version of each change when the delegate was asked for the batch
    // in flight: a change made while the batch was being packed is newer
    // than what the batch carries, and its outcome must not clear it.
    QHash<PendingRecordZoneChange, quint64> sentVersions;

    // Fetching: the scope the delegate chose, the zones to fetch, the
    // database token to keep once every zone is applied.
    Scope fetchScope;
    QList<ZoneID> zones;
    std::optional<QByteArray> newDatabaseToken;
    bool everyZoneApplied = true;
    bool databaseTokenRetried = false;
    QSet<ZoneID> zoneTokenRetried;
};

inline CloudError cancelledError()
{
    return CloudError::make(CloudError::operationCancelled);
}

inline void removeAssetFiles(const QList<Record>& records)
{
    for (const Record& record : records) {
        for (const auto& field : record.fields()) {
            if (const auto* asset = std::get_if<Asset>(&field.second))
                QFile::remove(asset->localPath);
        }
    }
}

// The result of a finished future, or the cancellation a dropped promise means.
template <class T>
CloudResult<T> resultOf(const QFuture<CloudResult<T>>& future)
{
    if (future.isCanceled() || future.resultCount() == 0)
        return CloudResult<T>::failure(cancelledError());
    return future.result();
}

inline std::optional<CloudError> unavailableAccountError(AccountStatus status)
{
    switch (status) {
    case AccountStatus::available:
        return std::nullopt;
    case AccountStatus::noAccount:
        return CloudError::make(CloudError::notAuthenticated);
    case AccountStatus::restricted:
        return CloudError::make(CloudError::managedAccountRestricted);
    case AccountStatus::temporarilyUnavailable:
        return CloudError::make(CloudError::networkUnavailable);
    case AccountStatus::couldNotDetermine:
        return CloudError::make(CloudError::networkFailure);
    }
    return CloudError::make(CloudError::networkFailure);
}

inline bool gatesOperations(const CloudError& error)
{
    return error.retryAfterSeconds
           && (error.is(CloudError::serviceUnavailable) || error.is(CloudError::requestRateLimited));
}

}  // namespace tavlo::cloud
