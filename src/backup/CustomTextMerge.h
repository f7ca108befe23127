#pragma once

#include "backup/ArchiveLimits.h"
#include "backup/FileOps.h"
#include "customtext/CustomText.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// What a restore's custom-text merge could not bring back.
struct MergeOutcome {
    // The library's index was written from the merge; false when the
    // package's index was unusable or nothing could be changed safely.
    bool merged = false;
    // Texts whose package content won but did not land.
    QStringList notRestoredIds;
    // Package files that were skipped (their check, copy or rename failed).
    QStringList notRestoredFiles;
};

// Merges an archive package's custom texts into the live library entry by
// entry: a strictly later updatedAt wins the content, a strictly later
// cursorUpdatedAt the reading position, each on its own. Works on files
// only; the caller reloads the store afterwards.
namespace CustomTextMerge {

struct Entries {
    QList<CustomText> merged;  // sorted by order, then createdAt (stable)
    QSet<QString> won;         // ids whose content comes from the package
};

// Pure. Entries with an invalid id on either side take no part.
Entries mergeEntries(const QList<CustomText>& live, const QList<CustomText>& package);

// `packageTexts` is the package's "CustomTexts", `liveFolder` the library
// folder (it must exist), `package` the package. Never throws; logs every
// problem. The live index is read and set aside by the library's own
// rules; the package's files are staged beside their destinations and put
// in place only after the merged index is written, so a failure leaves the
// library as it was.
MergeOutcome mergeCustomTexts(const QString& packageTexts, const QString& liveFolder, const QString& package,
                              FileOps& fileOps, const Clock& clock, const ArchiveLimits& limits = {});

// An archived index decoded strictly: none when it is not a JSON array or
// any record does not decode. Entries with invalid ids are kept.
std::optional<QList<CustomText>> decodeArchivedIndex(const QByteArray& bytes, const Clock& clock);

}  // namespace CustomTextMerge

}  // namespace tavlo
