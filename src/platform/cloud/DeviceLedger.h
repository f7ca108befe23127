#pragma once

#include "platform/cloud/FolderIo.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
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
// One JSON file, {"format":1,"owner":<id>,"accounts":{<account>:{"deviceId":<id>,
// "zones":{<zone>:{"generation":<g>,"written":{<id>:<seq>},"highest":{<id>:<seq>}}}}}},
// read once and written atomically after each change; a file that cannot be used counts
// as empty. An empty path keeps it in memory. Used on the folder's queue.
//
// `owner` is this computer's own device id. A data folder copied to another
// computer brings this file along: there the owner differs, and the ids it
// names are another computer's to write under, so it counts as empty. A
// file without an owner (written before it was kept) is taken as ours.
class DeviceLedger {
public:
    explicit DeviceLedger(QString file = {}, std::shared_ptr<FolderIo> io = FolderIo::standard(),
                          QString owner = {});

    // The id this computer writes under in the account's folder: the one it
    // took there, else `fallback`.
    QString deviceFor(const QString& account, const QString& fallback);
    // A new id for the account from now on.
    QString takeNewDevice(const QString& account);
    // The highest seq each of this computer's ids wrote in the zone, in its
    // `generation` (none of another).
    QMap<QString, qint64> written(const QString& account, const QString& zone, const QString& generation);
    void noteWritten(const QString& account, const QString& zone, const QString& generation, const QString& device,
                     qint64 seq);
    // The highest seq each of this computer's ids ever wrote in the zone,
    // whatever its generation: where its next file starts above.
    QMap<QString, qint64> highestWritten(const QString& account, const QString& zone);

    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    // Accounts and zones kept at most: a computer has a handful.
    static constexpr int kMaxEntries = 64;

private:
    QJsonObject& accounts();
    void save();

    const QString file_;
    const std::shared_ptr<FolderIo> io_;
    const QString owner_;
    std::optional<QJsonObject> accounts_;
};

}  // namespace tavlo::cloud
