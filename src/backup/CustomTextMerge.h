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
// problem. Stages the merge (stageCustomTexts), then installs it by its
// renames, undone when one fails, so a failure leaves the library as it
// was. The restore itself installs the staged merge together with the rest
// of the package.
MergeOutcome mergeCustomTexts(const QString& packageTexts, const QString& liveFolder, const QString& package,
                              FileOps& fileOps, const Clock& clock, const ArchiveLimits& limits = {});

// A merge ready to be installed: the package's files of the texts it takes
// and the merged index are staged beside their destinations as
// "<name>.restore-tmp"; nothing of the live library has changed.
struct StagedMerge {
    // `merged`: the merged index is staged.
    MergeOutcome outcome;
    // The renames that install it, in order: a live file first goes into
    // the aside folder, then the staged one takes its name (the index last).
    QList<std::pair<QString, QString>> moves;
    // What to remove when it is not installed (the aside folder included).
    QStringList staged;
};

// The merge up to its install: reads and sets aside the live index by the
// library's own rules, stages what the package brings and plans the renames,
// with `asideFolder` (made when needed) for the live files they replace.
// Never throws; logs every problem.
StagedMerge stageCustomTexts(const QString& packageTexts, const QString& liveFolder, const QString& asideFolder,
                             const QString& package, FileOps& fileOps, const Clock& clock,
                             const ArchiveLimits& limits = {});

// An archived index decoded strictly: none when it is not a JSON array or
// any record does not decode. Entries with invalid ids are kept.
std::optional<QList<CustomText>> decodeArchivedIndex(const QByteArray& bytes, const Clock& clock);

}  // namespace CustomTextMerge

}  // namespace tavlo
