#pragma once

#include "platform/cloud/FolderIo.h"
#include "platform/cloud/FolderLine.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace tavlo::cloud {

// Whether an asset file of the folder is there whole: of its size, and of
// the bytes its name is the digest of. What a file held when hashed is kept by
// its version (FolderIo::Stat), so a file is hashed once, however many pages
// and comparisons look at it, until another version of it is there. Used on
// the folder's queue.
class FolderAssetChecks {
public:
    enum class Here { missing, whole, damaged };

    // The file at `path` against `spec`; its bytes in `bytes` when asked for
    // and whole.
    Here check(FolderIo& io, const QString& path, const FolderLine::AssetSpec& spec, QByteArray* bytes);

    static constexpr qsizetype kKept = 8192;

private:
    struct Checked {
        FolderIo::Stat version;
        bool whole = false;
    };
    QHash<QString, Checked> checked_;
};

}  // namespace tavlo::cloud
