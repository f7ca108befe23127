#pragma once

#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderFiles.h"
#include "platform/cloud/FolderIndex.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

// The pages of a zone's changes since a token. A token says, per device,
// which of its files' first seqs (origSeq) it has been given, the zone's
// generation, and what it is owed: versions it was due that were not whole
// yet (an asset on its way or damaged). A record is news when a version of
// it comes from a seq the token was not given; a page then gives what the
// index holds of it now (RecordVersions::toGive), so a reader always gets
// the record's whole current state, whichever of its versions moved.
namespace tavlo::cloud {
class AssetStaging;
}

namespace tavlo::cloud::FolderPages {

// Sorted, disjoint ranges of seqs.
class SeqSet {
public:
    bool contains(qint64 seq) const;
    void add(qint64 seq);
    // The highest n with 1..n all in it (what a version before this read).
    qint64 prefix() const;
    QList<qint64> flat() const;  // lo, hi, lo, hi, ...
    static std::optional<SeqSet> fromFlat(const QList<qint64>& flat);
    static SeqSet upTo(qint64 seq);

    friend bool operator==(const SeqSet&, const SeqSet&) = default;

private:
    QList<std::pair<qint64, qint64>> ranges_;
};

// A version owed (its asset not whole yet), or, with no name, a file whose
// lines did not all arrive whole: what it holds is given once it has.
struct Owed {
    QString device;
    qint64 origSeq = 0;
    QString name;

    friend bool operator==(const Owed&, const Owed&) = default;
};

struct Token {
    QMap<QString, SeqSet> given;
    std::optional<QString> generation;
    QList<Owed> owed;
};

// Versioned CBOR; a token of a version before this (seqs read per device)
// reads as given up to those seqs.
QByteArray encode(const Token& token);
std::optional<Token> decode(const QByteArray& bytes);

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

// The asset `spec` of a device folder copied into `staging`: its path; none
// when the folder does not hold it whole, with `damaged` set when it holds
// other bytes, or when the copy cannot be written here, with what the user
// is told in `stop`.
std::optional<QString> copyAsset(FolderIo& io, const AssetStaging& staging, const QString& deviceFolder,
                                 const FolderLine::AssetSpec& spec, bool* damaged, QString* stop);

// What the zone holds now (CloudDatabase::fetchHoldings): the records
// live and deleted, and with `withVersions` every version a reader is given
// of the live ones, their asset fields naming no file.
ZoneHoldings holdings(const Input& input, bool withVersions);

// This computer's own versions given by no page: their assets are gone
// from its folder (removed with the zone in another copy). It writes them
// again, or no one ever gets them.
QList<RecordID> ownAssetsLost(const Input& input);

}  // namespace tavlo::cloud::FolderPages
