#pragma once

#include <QString>

namespace tavlo {

// A profile identifier is 1 to 64 user-perceived characters, each lowercase,
// numeric, "-" or "_". Identifiers end up in settings keys and file names, and
// can arrive from restored archives and synced records, so every read and
// write of one is checked with this.
bool isValidProfileId(const QString& id);

}  // namespace tavlo
