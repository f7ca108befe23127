#pragma once

#include "platform/cloud/CloudError.h"
#include "platform/cloud/FolderIo.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo::cloud {

// What this computer keeps, outside the sync folder, of its own files in it:
// per account, the device id it took when its files there could no longer be
// continued, and per zone the highest seq each of its ids wrote there, in the
// zone's generation. Its files can go from the folder (removed, an older
// copy put back) while readers have read them: this is how it knows, and
// its next files go under an id no reader has read past.
//
// It also keeps the digest of each file it writes there, noted before the
// write, so that a file under one of its ids that it did not write (another
// computer writing under the same id: a data folder copied over) is known,
// and how many times it gave an id up for that, so that everything it holds
// is sent again once.
//
// One JSON file, {"format":1,"owner":<id>,"accounts":{<account>:{"deviceId":<id>,
// "sentAgain":<n>,"zones":{<zone>:{"generation":<g>,"written":{<id>:<seq>},
// "files":{<id>:{<file name>:<digest>}}}},"highest":{<zone>:{<id>:<seq>}}}}},
// read once and written
// atomically after each change; a file that cannot be used counts as empty,
// a value that cannot is left out. An empty path keeps it in memory. Used on
// the folder's queue.
//
// `owner` is this computer's own device id. A data folder copied to another
// computer brings this file along: there the owner differs, and the ids it
// names are another computer's to write under, so it counts as empty. A
// file without an owner (written before it was kept) is taken as ours.
class DeviceLedger {
public:
    explicit DeviceLedger(QString file = {}, std::shared_ptr<FolderIo> io = FolderIo::standard(), QString owner = {});

    // The id this computer writes under in the account's folder: the one it
    // took there, else `fallback`.
    QString deviceFor(const QString& account, const QString& fallback);
    // A new id for the account from now on; empty when it could not be kept
    // (the file not written), as the next launch would not know it.
    QString takeNewDevice(const QString& account);
    // What every call of a database fails with while this computer has no id
    // it can keep: the folder of this file, and what to do.
    CloudError unkeptIdError() const;
    // The highest seq each of this computer's ids wrote in the zone, in its
    // `generation` (none of another).
    QMap<QString, qint64> written(const QString& account, const QString& zone, const QString& generation);
    void noteWritten(const QString& account, const QString& zone, const QString& generation, const QString& device,
                     qint64 seq);
    // The highest seq each of this computer's ids ever wrote in the zone,
    // whatever its generation: where its next file starts above.
    QMap<QString, qint64> highestWritten(const QString& account, const QString& zone);

    // The files this computer wrote under `device` in the zone's
    // `generation`, by name, with their digests (OwnFileCheck::digest).
    QHash<QString, QString> ownFiles(const QString& account, const QString& zone, const QString& generation,
                                     const QString& device);
    // Before a file is written: a kill after the write still leaves it known.
    void noteFile(const QString& account, const QString& zone, const QString& generation, const QString& device,
                  const QString& fileName, const QString& digest);
    // Files no longer there: not written, or removed by a compaction.
    void forgetFiles(const QString& account, const QString& zone, const QString& generation, const QString& device,
                     const QStringList& fileNames);
    // `device` is not this computer's alone in the account: what it wrote
    // under it is forgotten, and everything it holds is to be sent again.
    void giveUp(const QString& account, const QString& device);
    // How many times that was so in the account.
    qint64 sentAgain(const QString& account);
    // The account a folder holds, settled from the ids `aliases` it was
    // also started under (two computers that each started it): what this
    // computer kept under those moves to `account`.
    void settle(const QString& account, const QStringList& aliases);

    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // Accounts and zones kept at most: a computer has a handful.
    static constexpr int kMaxEntries = 64;
    // Files noted per device and zone: a compaction leaves a few hundred.
    static constexpr int kMaxFiles = 1024;

private:
    QJsonObject& accounts();
    // False when the file could not be written.
    bool save();
    // The zone's entry of the account, of `generation` (emptied when of
    // another), changed by `change` and kept.
    void changeZone(const QString& account, const QString& zone, const QString& generation,
                    const std::function<void(QJsonObject&)>& change);
    QJsonObject zoneEntry(const QString& account, const QString& zone, const QString& generation);

    const QString file_;
    const std::shared_ptr<FolderIo> io_;
    const QString owner_;
    std::optional<QJsonObject> accounts_;
};

}  // namespace tavlo::cloud
