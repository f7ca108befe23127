#pragma once

#include "platform/cloud/FolderFiles.h"
#include "platform/cloud/FolderIo.h"
#include "platform/cloud/FolderLine.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <atomic>
#include <map>
#include <optional>

// What one zone of the sync folder holds, as this copy shows it: the
// versions stated by every whole file of every device folder present. A
// version is held while some file present states it (a snapshot restates
// what it stands for); files are read in any order, and the index is the
// same whether built at once or step by step as files come and go. Nothing
// waits: a file missing, not yet whole or gone takes only its own lines
// with it. Used on the folder's queue.
namespace tavlo::cloud {

class FolderIndex {
public:
    // One version and the files of its device that state it.
    struct Held {
        FolderLine::Version version;
        QList<FolderFiles::FileKey> files;
    };
    // Which version a line states: its device's seq that first held it and
    // what it holds.
    struct VersionKey {
        qint64 origSeq = 0;
        QByteArray content;

        friend bool operator==(const VersionKey&, const VersionKey&) = default;
        friend size_t qHash(const VersionKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.origSeq, key.content);
        }
    };
    struct Name {
        QString type;  // what its saves carry, for a deletion that names none
        QList<Held> versions;
        // Where each version is in `versions`, by device: a line is taken in
        // or let go of in constant time, however many versions a name has.
        QHash<QString, QHash<VersionKey, qsizetype>> where;
    };
    struct File {
        FolderIo::Stat version;
        bool damaged = false;
        QList<std::pair<QString, VersionKey>> keys;  // name and key of each version
    };
    struct Device {
        QMap<FolderFiles::FileKey, File> files;
        // What files of a device still here held before they went, until its
        // snapshot of them or a later file arrives: a compaction's removals
        // may come before its snapshot. Name to whether it was a deletion.
        QHash<QString, bool> onTheirWay;
        qint64 onTheirWayUpTo = 0;
        // Files read that were not whole yet, by the version read: read
        // again only once another version of them is there.
        QMap<FolderFiles::FileKey, FolderIo::Stat> notWhole;
    };

    // Reads what changed in the zone's device folders since the last call:
    // files new or of another version, files and folders gone. `own` is the
    // device this computer writes under (its lost assets are counted).
    // `entriesCompared` counts the versions held looked at on the way.
    void refresh(FolderIo& io, const QString& zoneFolder, std::atomic<qint64>& foldersListed,
                 std::atomic<qint64>& entriesCompared);
    // Takes in a file this computer just wrote, as a refresh would.
    void take(const QString& device, FolderFiles::FileKey key, const FolderFiles::Read& read);
    // Lets go of a file this computer just removed.
    void forget(const QString& device, FolderFiles::FileKey key) { dropFile(device, key); }

    const QHash<QString, Name>& names() const { return names_; }
    const Name* name(const QString& name) const;
    const std::map<QString, Device>& devices() const { return devices_; }
    // Per device, the names each origSeq held holds (the keys; the values
    // count its versions of them held).
    using Origins = QMap<qint64, QHash<QString, int>>;
    const Origins* origins(const QString& device) const;
    // The greatest stamp time of a name seen since this index was made, its
    // files gone or not, for a change stamped after every version this
    // computer held.
    std::optional<qint64> latestAt(const QString& name) const;
    // Whether the file `device` first wrote `seq` in is here with lines
    // that did not arrive whole.
    bool damaged(const QString& device, qint64 seq) const;
    // The highest seq a file of `device` was seen with, and of its versions.
    qint64 highestSeq(const QString& device) const;

    std::optional<QString> generation;

private:
    void dropFile(const QString& device, FolderFiles::FileKey key);
    void addFile(const QString& device, FolderFiles::FileKey key, const FolderFiles::Read& read);
    void dropDevice(const QString& device);
    void noteOnTheirWay(Device& owner, const QString& device, FolderFiles::FileKey key) const;

    QHash<QString, Name> names_;
    std::map<QString, Device> devices_;  // ordered by device id
    QHash<QString, Origins> origins_;
    QHash<QString, qint64> latestSeen_;
    qint64 lookedAt_ = 0;
};

}  // namespace tavlo::cloud
