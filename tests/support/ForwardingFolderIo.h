/*
 * Passes each folder call to a wrapped FolderIo with its arguments and result unchanged, so a
 * subclass that overrides one call keeps the wrapped behaviour for the others.
 */
#pragma once

#include "platform/cloud/FolderIo.h"

#include <memory>

namespace tavlo::test {

// A folder's file calls passed on to another FolderIo: a test's stand-in
// overrides only the calls it changes.
class ForwardingFolderIo : public cloud::FolderIo {
public:
    // `inner` must not be null: the calls below use it unchecked.
    explicit ForwardingFolderIo(std::shared_ptr<cloud::FolderIo> inner = cloud::FolderIo::unflushed())
        : inner_(std::move(inner))
    {
    }

    Listing list(const QString& folder) override { return inner_->list(folder); }
    Stat lstat(const QString& path) override { return inner_->lstat(path); }
    Read read(const QString& path, qint64 maxBytes) override { return inner_->read(path, maxBytes); }
    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        return inner_->writeAtomically(root, path, bytes);
    }
    int makeDirectories(const QString& root, const QString& path) override
    {
        return inner_->makeDirectories(root, path);
    }
    int remove(const QString& root, const QString& path) override { return inner_->remove(root, path); }

protected:
    // Protected so that an override can still reach the wrapped object, say to fail one write and
    // pass on the next.
    std::shared_ptr<cloud::FolderIo> inner_;
};

}  // namespace tavlo::test
