#pragma once

#include "platform/cloud/FolderIo.h"
#include "platform/cloud/FolderLine.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The reader of one device's files in a zone of the sync folder: which
// files its folder holds, and what one of them says. A file is taken only
// whole, ending with its end line; one whose lines did not all arrive whole
// (torn or garbled on the way, more or fewer than its end line says) gives
// the lines that did. Any thread; `io` does the reading.
namespace tavlo::cloud::FolderFiles {

struct FileKey {
    qint64 seq = 0;
    bool snapshot = false;

    friend bool operator==(const FileKey&, const FileKey&) = default;
    friend auto operator<=>(const FileKey&, const FileKey&) = default;
    friend size_t qHash(const FileKey& key, size_t seed = 0) { return qHashMulti(seed, key.seq, key.snapshot); }
};

struct Listing {
    QMap<FileKey, FolderIo::Stat> files;  // the segment files, by seq
    qint64 maxSeq = 0;
    int error = 0;  // errno of the listing; ENOENT: no folder
};

Listing list(FolderIo& io, const QString& deviceFolder);

struct Read {
    enum class Outcome { whole, notWhole, missing, failed };
    Outcome outcome = Outcome::missing;
    QList<FolderLine::Parsed> lines;
    int error = 0;
    // Whole, with lines that did not arrive whole: read again once the file
    // is another version.
    bool damaged = false;
    QStringList skipped;  // why lines were passed by, for one log line each
    FolderIo::Stat version;
};

// Caps what one file may hold, read or written: a snapshot holds every record
// a device wins; far above any real one.
inline constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

Read read(FolderIo& io, const QString& deviceFolder, const QString& device, FileKey key);

}  // namespace tavlo::cloud::FolderFiles
