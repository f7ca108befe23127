/*
 * Joins asynchronous steps into single futures by sharing a promise between this code and its
 * callbacks. The sync pass chains a send behind a fetch, and the account query reduces an answer
 * or failure to a plain status. The activation wait settles on whichever comes first, a check of
 * the current state or the signal.
 */
#include "platform/cloud/SyncRoutines.h"

#include "platform/AppActivation.h"
#include "platform/Log.h"
#include "platform/cloud/Futures.h"
#include "platform/cloud/SyncEngine.h"

#include <QPromise>
#include <memory>

namespace tavlo::cloud {

namespace {

std::optional<CloudError> outcomeOf(const QFuture<std::optional<CloudError>>& future)
{
    // A future without a result has nothing for result() to return. It becomes an
    // operationCancelled error, since an empty optional would read as success.
    if (future.isCanceled() || future.resultCount() == 0)
        return CloudError::make(CloudError::operationCancelled);
    return future.result();
}

}  // namespace

QFuture<void> waitUntilAppActive(AppActivation& activation)
{
    struct Wait {
        QPromise<void> promise;
        QMetaObject::Connection connection;
        bool resumed = false;
    };
    auto wait = std::make_shared<Wait>();
    wait->promise.start();
    QFuture<void> future = wait->promise.future();
    if (activation.isActive()) {
        wait->promise.finish();
        return future;
    }
    // One flag: the signal and the check after connecting may both succeed.
    auto resume = [wait] {
        if (wait->resumed)
            return;
        // Set before finish(), which may run the caller's continuation at once.
        wait->resumed = true;
        QObject::disconnect(wait->connection);
        wait->promise.finish();
    };
    // After this function returns, only the slot keeps the promise alive. If the activation object
    // is destroyed first, the promise goes too and the future ends cancelled.
    wait->connection = QObject::connect(&activation, &AppActivation::didBecomeActive, &activation, resume);
    // Catches an activation between the first check and the connect. The connection is already
    // stored, so resume can drop it.
    if (activation.isActive())
        resume();
    return future;
}

QFuture<std::optional<CloudError>> runSyncPass(SyncEngine& engine)
{
    // QPromise is move-only; sharing it lets the fetch callback and the nested send callback each
    // complete it.
    auto promise = std::make_shared<QPromise<std::optional<CloudError>>>();
    promise->start();
    QFuture<std::optional<CloudError>> future = promise->future();
    SyncEngine* target = &engine;
    whenFinished(engine.fetchChanges(), target, [promise, target](const QFuture<std::optional<CloudError>>& fetched) {
        if (auto error = outcomeOf(fetched)) {
            // A failed fetch skips the send.
            promise->addResult(std::move(error));
            promise->finish();
            return;
        }
        whenFinished(target->sendChanges(), target, [promise](const QFuture<std::optional<CloudError>>& sent) {
            promise->addResult(outcomeOf(sent));
            promise->finish();
        });
    });
    return future;
}

// Hands on the engine's own future, so a cancelled send stays a cancelled future here, while
// runSyncPass turns it into an error result.
QFuture<std::optional<CloudError>> sendAllChanges(SyncEngine& engine)
{
    return engine.sendChanges();
}

QFuture<AccountStatus> queryAccountStatus(CloudContainer* container, QObject* context, const QLoggingCategory& category)
{
    if (!container)
        return finishedFuture(AccountStatus::couldNotDetermine);
    auto promise = std::make_shared<QPromise<AccountStatus>>();
    promise->start();
    QFuture<AccountStatus> future = promise->future();
    // The callback holds `category` by reference, so it must still exist when the answer arrives.
    whenFinished(
        container->accountStatus(), context, [promise, &category](const QFuture<CloudResult<AccountStatus>>& answer) {
            AccountStatus status = AccountStatus::couldNotDetermine;
            const auto result =
                answer.resultCount() > 0
                    ? answer.result()
                    : CloudResult<AccountStatus>::failure(CloudError::make(CloudError::operationCancelled));
            // An answer with neither error nor value leaves the status at couldNotDetermine.
            if (result.error) {
                qCWarning(category).noquote()
                    << QStringLiteral("accountStatus failed: %1").arg(privatePayload(result.error->description));
            } else if (result.value) {
                status = *result.value;
            }
            promise->addResult(status);
            promise->finish();
        });
    return future;
}

}  // namespace tavlo::cloud
