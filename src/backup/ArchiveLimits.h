#pragma once

#include <QtGlobal>

namespace tavlo {

// The largest item of each kind that a reader of an archive package accepts;
// a size equal to the limit passes. The export checks a finished package
// against the same table, so a backup it writes can always be restored.
struct ArchiveLimits {
    qint64 manifest = 256'000;
    qint64 database = 500'000'000;
    qint64 learnFile = 5'000'000;
    // Large enough for a library whose deletion records were never purged.
    qint64 customTextIndex = 16'777'216;
    // A text received from the cloud may reach this size.
    qint64 customTextFile = 6'242'880;
};

}  // namespace tavlo
