/*
 * Merges the custom texts of an archive package into the live library folder. mergeEntries decides
 * in memory, id by id, which version of each part survives and which texts need their files from
 * the package. stageCustomTexts copies those files beside the live ones under a temporary suffix,
 * corrects the index for texts whose files did not arrive, and lists the renames that would put
 * everything in place. mergeCustomTexts has RestoreJournal carry out that list and then removes
 * the leftovers. Live text files are untouched until the renames, and the new index takes its name
 * last.
 */
#include "backup/CustomTextMerge.h"

#include "backup/ExportArchiveService.h"
#include "backup/RestoreJournal.h"
#include "customtext/CustomTextStore.h"
#include "model/JsonFields.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/cloud/VersionOrder.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

TAVLO_DECLARE_LOGGING_CATEGORY(lcExportArchiveService)

namespace tavlo::CustomTextMerge {

namespace {

const QString kMergeIndexName = QStringLiteral("index.json");
// Staged files lie in the live folder itself, so putting one in place is a rename within that
// folder.
const QString kStagedSuffix = QStringLiteral(".restore-tmp");

// The reading position of `from` on `onto`: the fields together, and the
// cursor within the receiving text (never below its start), the position's
// own index kept.
CustomText withPositionOf(CustomText onto, const CustomText& from)
{
    onto.placePosition(from.syncedPosition());
    onto.cursorUpdatedAt = from.cursorUpdatedAt;
    onto.cursorBy = from.cursorBy;
    onto.rememberPosition = from.rememberPosition;
    onto.startModeRaw = from.startModeRaw;
    onto.lastUsedAt = from.lastUsedAt;
    return onto;
}

// The parts of a live text as versions of the one order sync uses, so a
// restore chooses as every computer does, by the versions' stamps and never
// by two computers' clocks.
cloud::Version nameOf(const CustomText& text)
{
    return {text.nameStamp, false, text.name.toUtf8()};
}
cloud::Version wordsOf(const CustomText& text)
{
    // The content is size, word count and digest joined by colons: 1200 bytes, 200 words and
    // digest "ab" give "1200:200:ab". Two texts with equal stamps but different digests thus still
    // make different versions.
    return {text.wordsStamp, false,
            QByteArray::number(text.byteSize) + ':' + QByteArray::number(text.wordCount) + ':' + text.wordsDigest};
}
bool positionWins(const CustomText& a, const CustomText& b)
{
    // A position without a date never wins, not even against another without one, so the receiving
    // side's stays.
    if (!a.cursorUpdatedAt)
        return false;
    if (!b.cursorUpdatedAt)
        return true;
    const auto version = [](const CustomText& t) {
        // Padding to 20 digits makes byte order agree with number order: unpadded, "9" would sort
        // after "10".
        return cloud::Version{{t.cursorUpdatedAt->toMSecsSinceEpoch(), t.cursorBy},
                              false,
                              QByteArray::number(t.syncedPosition()).rightJustified(20, '0')};
    };
    return cloud::winsOver(version(a), version(b));
}

// The package's files of one won text, by name.
struct PackageFiles {
    QString cleaned;
    QString raw;
};

}  // namespace

// All or nothing: one record that does not decode refuses the whole index. An empty array is valid
// and gives an empty list, which callers must keep apart from no value.
std::optional<QList<CustomText>> decodeArchivedIndex(const QByteArray& bytes, const Clock& clock)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<CustomText> entries;
    const QJsonArray records = document.array();
    try {
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QString at = QStringLiteral("[%1]").arg(i);
            entries.append(CustomText::fromJson(json::toObject(records.at(i), at), clock, at));
        }
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
    return entries;
}

// Starts from the live entries and lays the package over them. Ids that are not valid text ids are
// skipped on both sides. `won` collects the ids whose package entry or words were taken, and the
// staging step looks for files of those alone.
Entries mergeEntries(const QList<CustomText>& live, const QList<CustomText>& package)
{
    QHash<QString, CustomText> table;
    QStringList order;  // first insertion, so equal sort keys keep it
    for (const CustomText& entry : live) {
        if (!CustomTextStore::isValidTextId(entry.id))
            continue;
        if (!table.contains(entry.id))
            order.append(entry.id);
        table.insert(entry.id, entry);
    }
    Entries result;
    for (CustomText x : package) {
        if (!CustomTextStore::isValidTextId(x.id))
            continue;
        // These flags reach the result only where the package's entry is taken whole. A
        // part-by-part merge starts from the live entry and sets its own flags further down.
        x.needsContentUpload = true;
        x.needsPositionUpload = true;
        const auto it = table.constFind(x.id);
        if (it == table.constEnd()) {
            order.append(x.id);
            result.won.insert(x.id);
            table.insert(x.id, x);
            continue;
        }
        const CustomText& y = *it;
        // The archive's copy comes back over this computer's deletion, as the
        // restored history brings back its sessions; a deletion the folder
        // holds applies again after, as to every copy. The archive's deletion
        // stands.
        if (x.isDeleted() || y.isDeleted()) {
            // With both sides deleted the live record stays and the id is not won, so no file is
            // looked for.
            if (x.isDeleted() && y.isDeleted()) {
                table.insert(x.id, y);
                continue;
            }
            result.won.insert(x.id);
            table.insert(x.id, x);
            continue;
        }
        // Each part to the greater version, the name and the words apart.
        CustomText merged = y;
        // The parts can go different ways: with a newer name in the archive and newer words here,
        // the result has the archive's name and the live words, and the live file stays.
        if (cloud::winsOver(nameOf(x), nameOf(y))) {
            merged.name = x.name;
            merged.order = x.order;
            merged.profileId = x.profileId;
            merged.isSample = x.isSample;
            merged.createdAt = x.createdAt;
            merged.nameStamp = x.nameStamp;
        }
        if (cloud::winsOver(wordsOf(x), wordsOf(y))) {
            merged.wordCount = x.wordCount;
            merged.byteSize = x.byteSize;
            merged.cleanup = x.cleanup;
            merged.languageCode = x.languageCode;
            merged.wordsStamp = x.wordsStamp;
            merged.wordsBasis = x.wordsBasis;
            merged.wordsDigest = x.wordsDigest;
            // The size has just changed, so the cursor is placed again. One kept from a longer
            // live text would otherwise lie past the end of a shorter one.
            merged.placePosition(merged.syncedPosition());
            // Only winning words need files from the package; a winning name is carried by the
            // index alone.
            result.won.insert(x.id);
        }
        // What the archive brings goes up, as the archive's entries all do.
        if (cloud::winsOver(nameOf(x), nameOf(y)) || cloud::winsOver(wordsOf(x), wordsOf(y))) {
            merged.needsContentUpload = true;
            merged.needsPositionUpload = true;
        }
        // Derived again from the merged entry, since its parts may now come from both sides.
        merged.updatedAt = merged.latestChange();
        // Decided after the words, because the cursor has to fit the text that was finally chosen.
        if (positionWins(x, merged)) {
            merged = withPositionOf(merged, x);
            merged.needsPositionUpload = true;
        }
        table.insert(x.id, merged);
    }
    result.merged.reserve(order.size());
    for (const QString& id : std::as_const(order))
        result.merged.append(table.value(id));
    // Sorted by order, then by creation date. Where both are equal the stable sort keeps first
    // insertion, so live entries come before those only the archive has.
    std::stable_sort(result.merged.begin(), result.merged.end(), [](const CustomText& a, const CustomText& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.createdAt < b.createdAt;
    });
    return result;
}

// Prepares the merge without renaming any text file. Every early return leaves `merged` false and
// both the moves and the staged paths empty, so the caller has nothing to install; the outcome may
// still name files that were refused.
StagedMerge stageCustomTexts(const QString& packageTexts, const QString& liveFolder, const QString& asideFolder,
                             const QString& package, FileOps& fileOps, const Clock& clock, const ArchiveLimits& limits)
{
    StagedMerge result;
    MergeOutcome& outcome = result.outcome;
    const QString packageIndex = packageTexts + QLatin1Char('/') + kMergeIndexName;
    try {
        ExportArchiveService::validateArchiveItem(packageIndex, package, limits.customTextIndex);
    } catch (const std::exception& error) {
        qCCritical(lcExportArchiveService).noquote()
            << "Archived CustomTexts/index.json failed validation — texts not restored:"
            << privatePayload(archiveErrorDescription(error));
        return result;
    }
    // The limit holds for the read as well as for the check before it.
    const auto bytes = Files::readCapped(packageIndex, limits.customTextIndex);
    const auto archived = bytes ? decodeArchivedIndex(*bytes, clock) : std::nullopt;
    if (!archived) {
        qCCritical(lcExportArchiveService).noquote()
            << "Archive has a CustomTexts dir but no readable index.json — texts not restored";
        return result;
    }

    // The live index by the library's own rules: what cannot be used is kept
    // aside first, and if that fails nothing here may write the index.
    const QString liveIndex = liveFolder + QLatin1Char('/') + kMergeIndexName;
    const CustomTextStore::IndexRead live = CustomTextStore::readIndex(liveIndex, clock);
    if (!CustomTextStore::setAsideIndex(liveIndex, live, clock)) {
        qCCritical(lcExportArchiveService).noquote()
            << "The live custom-text index is unusable and could not be set aside — texts not restored";
        return result;
    }

    const Entries entries = mergeEntries(live.entries, *archived);

    // Which package files belong to which won text, in listing order.
    QStringList names;
    // A failed listing counts as an empty one. Won texts then fall back to their live copy or are
    // dropped below, while changes that need no file still go in.
    try {
        names = fileOps.list(packageTexts);
    } catch (const FileError&) {
    }
    QStringList wonIds;
    QHash<QString, PackageFiles> files;
    for (const QString& name : std::as_const(names)) {
        if (name == kMergeIndexName)
            continue;
        QString id;
        bool raw = false;
        // Tested before ".txt", which also matches these names: "abc.raw.txt" loses 8 characters
        // and gives "abc", where the other branch would give "abc.raw".
        if (name.endsWith(QLatin1String(".raw.txt"))) {
            id = name.chopped(8);
            raw = true;
        } else if (name.endsWith(QLatin1String(".txt"))) {
            id = name.chopped(4);
        } else {
            continue;
        }
        // Files of texts whose live words won, or that the index does not list, are passed over.
        if (!CustomTextStore::isValidTextId(id) || !entries.won.contains(id))
            continue;
        // Asked before the table creates the entry below, so a text with both a cleaned and a raw
        // file is listed once.
        if (!files.contains(id))
            wonIds.append(id);
        (raw ? files[id].raw : files[id].cleaned) = name;
    }

    // Stage: a text lands only when every one of its files is staged.
    QSet<QString> landed;
    QStringList staged;  // file names, staged as "<name>.restore-tmp"
    // Removal is best effort: a staged file that cannot be deleted does not change the outcome.
    auto removeStaged = [&](const QString& name) {
        try {
            fileOps.removeTree(liveFolder + QLatin1Char('/') + name + kStagedSuffix);
        } catch (const FileError&) {
        }
    };
    auto removeAllStaged = [&] {
        for (const QString& name : std::as_const(staged))
            removeStaged(name);
    };
    for (const QString& id : std::as_const(wonIds)) {
        const PackageFiles& mine = files[id];
        // A raw file alone does not bring a text back. The id stays out of `landed` and is dealt
        // with when the index is corrected.
        if (mine.cleaned.isEmpty())
            continue;
        QStringList stagedHere;
        bool ok = true;
        for (const QString& name : {mine.cleaned, mine.raw}) {
            if (name.isEmpty())
                continue;
            try {
                ExportArchiveService::validateArchiveItem(packageTexts + QLatin1Char('/') + name, package,
                                                          limits.customTextFile);
                // Clears a staged copy that an interrupted earlier run may have left under this
                // name.
                removeStaged(name);
                fileOps.copyFile(packageTexts + QLatin1Char('/') + name,
                                 liveFolder + QLatin1Char('/') + name + kStagedSuffix);
                stagedHere.append(name);
            } catch (const std::exception& error) {
                qCCritical(lcExportArchiveService).noquote()
                    << QStringLiteral("Skipping archived custom text %1: %2").arg(name, archiveErrorDescription(error));
                // One refused file gives up the whole text. If the cleaned file was staged and the
                // raw one fails, only the raw name is reported and the staged cleaned copy is
                // removed.
                outcome.notRestoredFiles.append(name);
                ok = false;
                break;
            }
        }
        if (!ok) {
            for (const QString& name : std::as_const(stagedHere))
                removeStaged(name);
            continue;
        }
        staged.append(stagedHere);
        landed.insert(id);
    }

    // The live entries by id; the first of a duplicate wins.
    QHash<QString, CustomText> liveById;
    for (const CustomText& entry : live.entries) {
        if (!liveById.contains(entry.id))
            liveById.insert(entry.id, entry);
    }
    QList<CustomText> kept;
    kept.reserve(entries.merged.size());
    for (const CustomText& entry : entries.merged) {
        // Three kinds of entry stand as merged: deletions, which need no file; entries whose words
        // were not taken from the package; and texts whose files are all staged.
        if (entry.isDeleted() || !entries.won.contains(entry.id) || landed.contains(entry.id)) {
            kept.append(entry);
            continue;
        }
        outcome.notRestoredIds.append(entry.id);
        const auto it = liveById.constFind(entry.id);
        // The merged entry describes words whose file is not there, so the whole live record
        // returns, with its own name and position. Without a live record the entry is dropped, so
        // that the index lists no text without its file.
        if (it != liveById.constEnd()) {
            qCCritical(lcExportArchiveService).noquote()
                << QStringLiteral("Archive won %1 but its file didn't land — keeping the live copy").arg(entry.id);
            kept.append(*it);
        } else {
            qCCritical(lcExportArchiveService).noquote()
                << QStringLiteral("Archive entry %1 has no content file — dropped").arg(entry.id);
        }
    }

    // Added before the write, so the cleanup after a failed write also removes a partly written
    // index.
    staged.append(kMergeIndexName);
    try {
        fileOps.writeFile(liveIndex + kStagedSuffix, CustomTextStore::encodeIndex(kept));
    } catch (const std::exception& error) {
        qCCritical(lcExportArchiveService).noquote()
            << "Merged custom-text index write failed:" << privatePayload(archiveErrorDescription(error));
        removeAllStaged();
        return result;
    } catch (const json::EncodeError& error) {
        qCCritical(lcExportArchiveService).noquote()
            << "Merged custom-text index write failed:" << privatePayload(error.message);
        removeAllStaged();
        return result;
    }

    // The renames: a live file goes aside before its new one takes the name.
    // The raw file of a replaced text goes too: left in place, a later
    // re-clean would bring the old text back. The index comes last.
    bool aside = false;
    // Only records renames; nothing moves yet. Replacing "x.txt" adds two: the live file to the
    // aside folder, then "x.txt.restore-tmp" to "x.txt". A text new to this library adds just the
    // second.
    auto replace = [&](const QString& name, bool withStaged) {
        const QString destination = liveFolder + QLatin1Char('/') + name;
        if (FileOps::exists(destination)) {
            result.moves.append({destination, asideFolder + QLatin1Char('/') + name});
            aside = true;
        }
        if (withStaged)
            result.moves.append({destination + kStagedSuffix, destination});
    };
    for (const QString& name : std::as_const(staged)) {
        if (name != kMergeIndexName)
            replace(name, true);
    }
    // These texts came without a raw file, so nothing takes the old one's place: it is moved aside
    // if it exists, and otherwise no rename is added.
    for (const QString& id : std::as_const(landed)) {
        if (files[id].raw.isEmpty())
            replace(id + QStringLiteral(".raw.txt"), false);
    }
    // Being last, the new index does not take its name before the files it lists have theirs.
    replace(kMergeIndexName, true);
    for (const QString& name : std::as_const(staged))
        result.staged.append(liveFolder + QLatin1Char('/') + name + kStagedSuffix);
    // The folder is made only when some live file has to move into it.
    if (aside) {
        result.staged.append(asideFolder);
        try {
            fileOps.makeFolder(asideFolder);
        } catch (const FileError& error) {
            qCCritical(lcExportArchiveService).noquote()
                << "Merged custom-text index write failed:" << privatePayload(archiveErrorDescription(error));
            removeAllStaged();
            // With the staged copies removed, the recorded renames would have no source, so the
            // lists are emptied as on the other failures.
            result.moves.clear();
            result.staged.clear();
            return result;
        }
    }
    // True here means staged and ready to install; mergeCustomTexts takes it back if the renames
    // fail.
    outcome.merged = true;
    return result;
}

MergeOutcome mergeCustomTexts(const QString& packageTexts, const QString& liveFolder, const QString& package,
                              FileOps& fileOps, const Clock& clock, const ArchiveLimits& limits)
{
    // A sibling of the live folder, not a folder inside it: ".../Texts" gets
    // ".../Texts.restore-aside".
    const QString asideFolder = liveFolder + QStringLiteral(".restore-aside");
    StagedMerge merge = stageCustomTexts(packageTexts, liveFolder, asideFolder, package, fileOps, clock, limits);
    auto removeQuietly = [&fileOps](const QString& path) {
        try {
            fileOps.removeTree(path);
        } catch (const FileError&) {
        }
    };
    if (merge.outcome.merged) {
        try {
            RestoreJournal::install(fileOps, merge.moves);
        } catch (const FileError& error) {
            qCCritical(lcExportArchiveService).noquote()
                << "Merged custom-text index write failed:" << privatePayload(archiveErrorDescription(error));
            for (const QString& path : std::as_const(merge.staged))
                removeQuietly(path);
            // The lists of texts and files that were not restored stay in the outcome, though
            // nothing was merged.
            merge.outcome.merged = false;
            return merge.outcome;
        }
    }
    // After a successful install this deletes the replaced live files, so it must not run before
    // the renames are done. It also runs when staging ended early, and then clears any folder left
    // from before.
    removeQuietly(asideFolder);
    return merge.outcome;
}

}  // namespace tavlo::CustomTextMerge
