#pragma once

#include "customtext/CustomTextStore.h"

#include <QtGlobal>
#include <limits>

namespace tavlo {

// The largest item of each kind that a reader of an archive package accepts;
// a size equal to the limit passes. The export checks a finished package
// against the same table, so a backup it writes can always be restored.
struct ArchiveLimits {
    qint64 manifest = 256'000;
    // No fixed cap: a backup holds whatever history the app stores. The
    // database is bounded by the free space where it goes and by the size
    // the package's manifest declares.
    qint64 database = std::numeric_limits<qint64>::max();
    // Kept free beyond the database's own size, on both sides.
    qint64 spareBytes = 64LL * 1024 * 1024;
    qint64 learnFile = 5'000'000;
    // The library's index as large as the library writes it (its cap, which
    // its reader shares): every library backs up.
    qint64 customTextIndex = CustomTextStore::indexCap.bytes();
    // A text received from the cloud may reach this size.
    qint64 customTextFile = 6'242'880;
};

}  // namespace tavlo
