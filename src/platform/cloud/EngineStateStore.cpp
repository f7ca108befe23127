/*
 * Keeps state bytes in one file per key, with the file work done later on a serial queue and reads
 * answered at once. A write or removal is first noted in a table shared under a mutex, then
 * queued. A read looks in that table before the disk, so it sees the newest call even while the
 * file lags behind. When the queue has done an item, its note is dropped, unless a later call for
 * the same key has replaced it.
 */
#include "platform/cloud/EngineStateStore.h"

#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"

#include <QFile>

TAVLO_LOGGING_CATEGORY(lcEngineStateStore, "com.tavlo.EngineStateStore")

namespace tavlo::cloud {

namespace {

const QString kStateQueueLabel = QStringLiteral("com.tavlo.cloud.state");

std::optional<QString> statePath(const QString& folder, const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    return Files::childPath(folder, key + QStringLiteral(".state"));
}

}  // namespace

// What the queue's items and the readers share: the writes not yet done,
// newest per key (none: a removal).
struct EngineStateStore::Shared {
    std::mutex mutex;
    // An entry without bytes is not the same as no entry: the first hides a file still on disk
    // from readers, the second sends them to it.
    QHash<QString, std::pair<quint64, std::optional<QByteArray>>> queued;
    quint64 generation = 0;
};

EngineStateStore::EngineStateStore(QString folder, SerialQueue* writeQueue)
    : folder_(std::move(folder)), writeQueue_(writeQueue), shared_(std::make_shared<Shared>())
{
}

EngineStateStore& EngineStateStore::standard()
{
    static EngineStateStore store(AppPaths::applicationSupportDir() + QStringLiteral("/CloudSync"));
    return store;
}

std::optional<QByteArray> EngineStateStore::data(const QString& key) const
{
    const auto path = statePath(folder_, key);
    if (!path)
        return std::nullopt;
    {
        std::lock_guard lock(shared_->mutex);
        const auto queued = shared_->queued.constFind(key);
        if (queued != shared_->queued.cend())
            return queued->second;
    }
    Files::CappedRead read = Files::readCapped(*path, kMaxBytes);
    if (!read) {
        if (read.error != Files::ReadError::unavailable)
            qCWarning(lcEngineStateStore) << "Engine state unreadable:" << key;
        return std::nullopt;
    }
    return std::move(read).bytes;
}

void EngineStateStore::setData(const QString& key, const QByteArray& bytes)
{
    if (bytes.size() > kMaxBytes) {
        qCWarning(lcEngineStateStore) << "Refused engine state past its read limit:" << key << bytes.size() << "bytes";
        return;
    }
    enqueue(key, bytes);
}

void EngineStateStore::remove(const QString& key)
{
    enqueue(key, std::nullopt);
}

void EngineStateStore::enqueue(const QString& key, std::optional<QByteArray> bytes)
{
    const auto path = statePath(folder_, key);
    if (!path) {
        qCWarning(lcEngineStateStore) << "Refused engine state key:" << privatePayload(key);
        return;
    }
    quint64 generation = 0;
    {
        std::lock_guard lock(shared_->mutex);
        generation = ++shared_->generation;
        // Noted before the item is queued: the other way round, the item could finish first and
        // its note would then stay for good.
        shared_->queued.insert(key, {generation, bytes});
    }
    (writeQueue_ ? *writeQueue_ : SerialQueue::named(kStateQueueLabel))
        .async([shared = shared_, key, path = *path, bytes, generation] {
            // The item holds the shared table, not the store, so it can still finish after the
            // store is gone.
            if (bytes) {
                QString error;
                if (!Files::writeAtomically(path, *bytes, &error))
                    qCWarning(lcEngineStateStore) << "Engine state write failed:" << key << privatePayload(error);
            } else if (QFile::exists(path) && !QFile::remove(path)) {
                qCWarning(lcEngineStateStore) << "Engine state removal failed:" << key;
            }
            // The note goes only after the file work, or a reader in between would get the old
            // file. It goes after a failed write too; from then on readers get what the disk
            // holds.
            std::lock_guard lock(shared->mutex);
            const auto queued = shared->queued.constFind(key);
            // Two quick writes of a key take, say, generations 1 and 2. The first item finds 2
            // here and leaves the note, the second removes it.
            if (queued != shared->queued.cend() && queued->first == generation)
                shared->queued.erase(queued);
        });
}

}  // namespace tavlo::cloud
