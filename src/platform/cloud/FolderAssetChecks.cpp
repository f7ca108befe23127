/*
 * Compares asset files with the size and digest expected of them, and remembers each verdict by
 * path and file version so that an unchanged file need not be hashed again.
 */
#include "platform/cloud/FolderAssetChecks.h"

#include "platform/cloud/CloudDatabase.h"

namespace tavlo::cloud {

FolderAssetChecks::Here FolderAssetChecks::check(FolderIo& io, const QString& path, const FolderLine::AssetSpec& spec,
                                                 QByteArray* bytes)
{
    const FolderIo::Stat stat = io.lstat(path);
    if (stat.kind != FolderIo::Kind::regular || stat.size != spec.size)
        return Here::missing;
    const auto known = checked_.constFind(path);
    const bool checked = known != checked_.cend() && known->version.sameVersion(stat);
    // A version known to be damaged is answered without reading it, even when the bytes are asked
    // for.
    if (checked && !known->whole)
        return Here::damaged;
    if (checked && !bytes)
        return Here::whole;
    const FolderIo::Read read = io.read(path, CloudDatabase::kMaxAssetFileSize);
    // Gone or resized since the first look: reported as missing, with no verdict kept.
    if (!read.ok() || read.bytes.size() != spec.size)
        return Here::missing;
    // The bytes of a version found whole need no hashing again.
    if (!checked || !io.lstat(path).sameVersion(stat)) {
        const bool whole = FolderLine::sha256Hex(read.bytes) == spec.sha256;
        // Emptying the whole table loses nothing but time, as files are hashed again when next
        // asked for.
        if (checked_.size() >= kKept)
            checked_.clear();
        checked_.insert(path, Checked{stat, whole});
        if (!whole)
            return Here::damaged;
    }
    if (bytes)
        *bytes = read.bytes;
    return Here::whole;
}

}  // namespace tavlo::cloud
