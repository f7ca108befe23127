#pragma once

#include "platform/cloud/FolderIo.h"
#include "support/ForwardingFolderIo.h"

#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <memory>

namespace tavlo::test {

// A copy's plain calls, with no room for anything new while `full`: a full
// disk that a test fills and empties at will.
class RoomlessIo final : public ForwardingFolderIo {
public:
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        return full ? ENOSPC : inner_->writeAtomically(root, path, bytes);
    }
    int makeDirectories(const QString& root, const QString& path) override
    {
        return full && !QFileInfo::exists(path) ? ENOSPC : inner_->makeDirectories(root, path);
    }

    std::atomic<bool> full{false};
};

}  // namespace tavlo::test
