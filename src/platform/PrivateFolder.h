#pragma once

#include <QString>
#include <optional>

// Folders only this user can enter: where files go that another account of
// the computer must neither read nor plant (temporary files, the
// single-instance socket). Any thread.
namespace tavlo::PrivateFolder {

// Why `path` is not a folder of this user alone (missing, a link, not a
// folder, owned by another user, open to its group or to others), or nothing
// when it is. Never follows a link.
std::optional<QString> whyNot(const QString& path);

// Makes `path` when missing (its parents as any folder, the folder itself
// 0700), then checks it as whyNot does: why it cannot be used, or nothing
// when it can. A folder that is there is never changed: one made by someone
// else, or left open, is refused rather than taken over.
std::optional<QString> make(const QString& path);

}  // namespace tavlo::PrivateFolder
