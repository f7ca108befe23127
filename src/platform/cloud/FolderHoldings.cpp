/*
 * Answers from the index what a zone holds at this moment, and which of this computer's own
 * versions have lost their asset files. Both walk the index name by name and ask
 * FolderPages::given for the versions that count. holdings settles names as live or deleted and
 * then adds those whose files vanished from another device's folder; ownAssetsLost compares the
 * assets named with a listing of this computer's assets folder.
 */
#include "platform/cloud/FolderHoldings.h"

#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/FolderLog.h"

#include <QSet>
#include <cerrno>

namespace tavlo::cloud::FolderHoldings {

namespace {

// Assets are looked for in the folder of the device that stamped the version, whichever device is
// asking. A deletion or a version without assets has nothing to wait for.
bool wholeHere(const FolderPages::Input& in, const FolderLine::Version& v)
{
    if (v.deleted || v.assets.isEmpty())
        return true;
    const auto folder = FolderLayout::deviceFolder(in.zoneFolder, v.stamp.device);
    return folder && std::all_of(v.assets.cbegin(), v.assets.cend(), [&](const FolderLine::AssetSpec& spec) {
               return in.assetWhole(*folder, spec);
           });
}

}  // namespace

ZoneHoldings holdings(const FolderPages::Input& in, bool withVersions)
{
    ZoneHoldings held;
    for (auto it = in.index.names().cbegin(); it != in.index.names().cend(); ++it) {
        const QList<const FolderIndex::Held*> given = FolderPages::given(in.index, it.key());
        if (given.isEmpty())
            continue;
        // The first version given decides for the record: if it is a deletion, the others are not
        // looked at.
        if (given.first()->version.deleted) {
            held.deleted.insert(it.key());
            continue;
        }
        held.live.insert(it.key());
        if (!withVersions)
            continue;
        for (const FolderIndex::Held* h : given) {
            // The name is in live by now, so a record can be live with fewer versions listed than
            // given, or none.
            if (!wholeHere(in, h->version))
                continue;
            const FolderLine::Parsed* line = FolderPages::lineOf(in, h->version);
            auto record = line ? FolderLine::record(
                              *line, in.zone, [](const FolderLine::AssetSpec&) { return std::optional(QString()); })
                               : std::nullopt;
            if (record)
                held.versions.append(std::move(*record));
        }
    }
    // This computer's own files that went are lost, not on their way: its
    // ledger knows what it wrote, and it writes them again.
    for (const auto& [device, state] : in.index.devices()) {
        if (device == in.ownDevice)
            continue;
        for (auto it = state.onTheirWay.cbegin(); it != state.onTheirWay.cend(); ++it) {
            // A name that still has a version was settled by the loop above; a vanished file
            // speaks just for names not settled yet.
            if (held.live.contains(it.key()) || held.deleted.contains(it.key()))
                continue;
            if (it.value()) {
                held.deleted.insert(it.key());
            } else {
                held.live.insert(it.key());
                held.onTheirWay.insert(it.key());
            }
        }
    }
    return held;
}

QList<RecordID> ownAssetsLost(const FolderPages::Input& in)
{
    QList<RecordID> lost;
    const auto folder = FolderLayout::deviceFolder(in.zoneFolder, in.ownDevice);
    if (!folder)
        return lost;
    // Filled at the first version that needs it, so the folder is listed once at most, and not at
    // all when no own version has assets.
    std::optional<QSet<QString>> present;
    for (auto it = in.index.names().cbegin(); it != in.index.names().cend(); ++it) {
        const bool ownAssets =
            std::any_of(it->versions.cbegin(), it->versions.cend(), [&in](const FolderIndex::Held& h) {
                return h.version.stamp.device == in.ownDevice && !h.version.deleted && !h.version.assets.isEmpty();
            });
        if (!ownAssets)
            continue;
        for (const FolderIndex::Held* given : FolderPages::given(in.index, it.key())) {
            const FolderIndex::Held& h = *given;
            if (h.version.stamp.device != in.ownDevice || h.version.deleted || h.version.assets.isEmpty())
                continue;
            if (!present) {
                const FolderIo::Listing listing = in.io.list(FolderLayout::assetsFolder(*folder));
                // Another error says nothing about which assets are gone, so none is reported
                // lost; a folder that does not exist counts as holding none.
                if (listing.error && listing.error != ENOENT)
                    return lost;
                present = QSet<QString>(listing.names.cbegin(), listing.names.cend());
            }
            const bool missing =
                std::any_of(h.version.assets.cbegin(), h.version.assets.cend(),
                            [&](const FolderLine::AssetSpec& a) { return !present->contains(a.sha256); });
            if (missing) {
                lost.append(RecordID{it.key(), in.zone});
                break;
            }
        }
    }
    if (!lost.isEmpty()) {
        qCWarning(lcFolderCloud).noquote()
            << QStringLiteral("%1 of this computer's records name assets gone from its folder; they are written "
                              "again")
                   .arg(lost.size());
    }
    return lost;
}

}  // namespace tavlo::cloud::FolderHoldings
