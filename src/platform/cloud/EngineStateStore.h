#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace tavlo {
class SerialQueue;
}

namespace tavlo::cloud {

// Where the sync services keep their engine's state bytes: one file per key,
// "<key>.state" in a folder of its own. The state can hold thousands of
// pending changes and is rewritten after every batch, so it lives apart from
// the user defaults. Writes go through a temporary file renamed into place on
// the serial queue "com.tavlo.cloud.state" (or the queue given: a test's
// computers each their own); a read sees a write still queued. Any thread.
class EngineStateStore {
public:
    // The folder is made on the first write.
    explicit EngineStateStore(QString folder, SerialQueue* writeQueue = nullptr);

    // The process's store: AppPaths::applicationSupportDir() + "/CloudSync".
    static EngineStateStore& standard();

    // None when absent, unreadable, over kMaxBytes, or the key is not a safe
    // file name.
    std::optional<QByteArray> data(const QString& key) const;
    // Bytes past kMaxBytes, which `data` would not give back, are refused
    // with a warning: the value stored before stays.
    void setData(const QString& key, const QByteArray& bytes);
    void remove(const QString& key);

    const QString& folder() const { return folder_; }

    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

private:
    struct Shared;
    void enqueue(const QString& key, std::optional<QByteArray> bytes);

    QString folder_;
    SerialQueue* writeQueue_ = nullptr;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavlo::cloud
