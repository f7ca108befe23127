/*
 * Fills one batch from the pending changes, in their order, on a thread of the shared pool.
 * Deletions go in by id, while saves are first built by the provider and weighed against the
 * limits.
 */
#include "platform/cloud/RecordZoneChangeBatch.h"

#include "platform/Background.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tavlo::cloud {

QFuture<RecordZoneChangeBatch> RecordZoneChangeBatch::make(QList<PendingRecordZoneChange> pendingInScope,
                                                           RecordProvider recordProvider, BatchLimits limits)
{
    // The task owns its list and provider and copies the limits, so it needs nothing of the
    // caller's. The provider runs on the pool's thread.
    return QtConcurrent::run(&sharedPool(), [pending = std::move(pendingInScope), provider = std::move(recordProvider),
                                             limits] {
        RecordZoneChangeBatch batch;
        qint64 bytes = 0;
        qint64 assetBytes = 0;
        int items = 0;
        for (const PendingRecordZoneChange& change : pending) {
            if (items >= limits.maxRecords)
                break;
            if (!change.isSave()) {
                batch.recordIDsToDelete.append(change.id);
                batch.considered.append(change);
                ++items;
                continue;
            }
            std::optional<Record> record = provider ? provider(change.id) : std::nullopt;
            // Nothing to save: the change is noted as considered but takes no place in the batch.
            if (!record) {
                batch.considered.append(change);
                continue;
            }
            const qint64 recordBytes = record->estimatedSize();
            const qint64 recordAssets = record->assetBytes();
            // A first item goes in whatever its size, or it would never leave. With a limit of 100
            // bytes, 60 then 50 stops at the second.
            if (items > 0
                && (bytes + recordBytes > limits.maxRecordBytes || assetBytes + recordAssets > limits.maxAssetBytes))
                break;  // this change waits for the next batch
            bytes += recordBytes;
            assetBytes += recordAssets;
            batch.recordsToSave.append(std::move(*record));
            batch.considered.append(change);
            ++items;
        }
        return batch;
    });
}

}  // namespace tavlo::cloud
