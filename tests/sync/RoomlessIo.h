#pragma once

#include "platform/cloud/FolderIo.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <memory>

namespace tavlo::test {

// A copy's plain calls, with no room for anything new while `full`: a full
// disk that a test fills and empties at will.
class RoomlessIo final : public cloud::FolderIo {
public:
    Listing list(const QString& folder) override { return inner_->list(folder); }
    Stat lstat(const QString& path) override { return inner_->lstat(path); }
    Read read(const QString& path, qint64 maxBytes) override { return inner_->read(path, maxBytes); }
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        return full ? ENOSPC : inner_->writeAtomically(root, path, bytes);
    }
    int makeDirectories(const QString& root, const QString& path) override
    {
        return full && !QFileInfo::exists(path) ? ENOSPC : inner_->makeDirectories(root, path);
    }
    int remove(const QString& root, const QString& path) override { return inner_->remove(root, path); }

    std::atomic<bool> full{false};

private:
    std::shared_ptr<cloud::FolderIo> inner_ = cloud::FolderIo::unflushed();
};

}  // namespace tavlo::test
