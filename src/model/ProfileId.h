#pragma once

#include <QString>

namespace tavlo {

// The longest identifier in UTF-8 bytes: the longest file name built from one
// ("learn_progress_<id>.json" and the atomic writer's ".XXXXXX" temporary)
// stays well within the 255 bytes a file name may have.
inline constexpr qsizetype kMaxProfileIdBytes = 200;

// A profile identifier is 1 to 64 user-perceived characters, each a
// lowercase or numeric scalar, "-" or "_", optionally extended by combining
// marks, and at most kMaxProfileIdBytes long. Identifiers end up in settings
// keys and file names, and can arrive from restored archives and synced
// records, so every read and write of one is checked with this.
bool isValidProfileId(const QString& id);

// The profile every install starts with.
inline constexpr char kDefaultProfileIdText[] = "default";
inline const QString kDefaultProfileId = QString::fromLatin1(kDefaultProfileIdText);

}  // namespace tavlo
