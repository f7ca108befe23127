#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderAssetChecks.h"
#include "platform/cloud/FolderFiles.h"
#include "platform/cloud/FolderIndex.h"
#include "platform/cloud/FolderToken.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

// The pages of a zone's changes since a token (FolderToken::Token). A
// record is news when a version of
// it comes from a seq the token was not given; a page then gives what the
// index holds of it now (RecordVersions::toGive), so a reader always gets
// the record's whole current state, whichever of its versions moved.
namespace tavlo::cloud {
class AssetStaging;
}

namespace tavlo::cloud::FolderPages {

using FolderToken::decode;
using FolderToken::encode;
using FolderToken::Owed;
using FolderToken::SeqSet;
using FolderToken::Token;

// Parsed files kept between the pages of one fetch, so a snapshot read for
// one page is not read again for the next.
class FileCache {
public:
    const FolderFiles::Read* read(FolderIo& io, const QString& deviceFolder, const QString& device,
                                  FolderFiles::FileKey key);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        QString device;
        FolderFiles::FileKey key;
        FolderFiles::Read read;
    };
    QList<Entry> entries_;
};

struct Counters {
    std::atomic<qint64> entriesCompared{0};
    std::atomic<qint64> assetFilesCopied{0};
    std::atomic<qint64> assetBytesCopied{0};
    std::atomic<qint64> mostAssetBytesInAPage{0};
    std::atomic<qint64> foldersListed{0};
};

struct Input {
    const FolderIndex& index;
    ZoneID zone;
    QString zoneFolder;
    FolderIo& io;
    QString ownDevice;
    int maxRecords = 400;
    qint64 maxAssetBytes = 0;
    qsizetype maxOwed = 4000;
    // Copies an asset of a device folder for the caller (copyAsset below):
    // its path, none when it is not whole here; `damaged` when all there
    // with other bytes; `stop` when this computer could not make the copy.
    std::function<std::optional<QString>(const QString& deviceFolder, const FolderLine::AssetSpec&, bool* damaged,
                                         QString* stop)>
        copyAsset;
    // Whether an asset of a device folder is here whole (its size and bytes).
    std::function<bool(const QString& deviceFolder, const FolderLine::AssetSpec&)> assetWhole;
    FileCache& cache;
    Counters& counters;
};

struct Page {
    ZoneChanges changes;  // token left empty
    Token next;
    // Why this computer could not copy an asset the page gives (its
    // temporary folder refused, its disk full), for the user: the page is
    // then empty and its token the one given, as nothing of it is on its
    // way from elsewhere.
    std::optional<QString> stopped;
};

Page page(const Input& input, const Token& given);

// The versions of `name` a reader is given now (RecordVersions::toGive), the
// record's current value first.
QList<const FolderIndex::Held*> given(const FolderIndex& index, const QString& name);
// The line that states `v`, read through the input's cache; none when its
// file is gone or no longer whole.
const FolderLine::Parsed* lineOf(const Input& in, const FolderLine::Version& v);

// The asset `spec` of a device folder copied into `staging`: its path; none
// when the folder does not hold it whole (`checks` hashes each version of a
// file once), with `damaged` set when it holds other bytes, or when the copy
// cannot be written here, with what the user is told in `stop`.
std::optional<QString> copyAsset(FolderIo& io, const AssetStaging& staging, FolderAssetChecks& checks,
                                 const QString& deviceFolder, const FolderLine::AssetSpec& spec, bool* damaged,
                                 QString* stop);

}  // namespace tavlo::cloud::FolderPages
