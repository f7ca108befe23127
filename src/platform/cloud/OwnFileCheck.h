#pragma once

#include "platform/cloud/FolderIo.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo::cloud {

class DeviceLedger;

// Whether the files under this computer's ids in a zone are the ones it
// wrote. Two computers can write under one id (a data folder copied to
// another computer with no machine id to tell them apart, a disk cloned):
// the file-sync tool then keeps one version of each file both wrote, and a
// computer finds under its id a file it did not write. That id is then given
// up (DeviceLedger::giveUp): the computer goes on under a new one and sends
// everything it holds again, so what the lost files held reaches every
// computer. Files are judged by the digests the ledger notes before each
// write, each file read again only once another version of it is in place.
// Used on the folder's queue.
class OwnFileCheck {
public:
    // The digest the ledger notes of a file's bytes.
    static QString digest(const QByteArray& bytes);

    // This computer's ids in the zone's `generation` under which the folder
    // holds a file it did not write: one with other bytes than those noted,
    // or, with nothing noted of it, one numbered above every file noted and
    // every seq written there. Each is given up in the ledger before it is
    // returned.
    QStringList givenUp(FolderIo& io, DeviceLedger& ledger, const QString& account, const QString& zoneName,
                        const QString& generation, const QString& zoneFolder, const QString& currentDevice);

private:
    // The first file of `device` in `deviceFolder` it did not write.
    std::optional<QString> foreignFile(FolderIo& io, DeviceLedger& ledger, const QString& account,
                                       const QString& zoneName, const QString& generation, const QString& deviceFolder,
                                       const QString& device);

    // Per path: the version of the file found to hold what was noted.
    QHash<QString, FolderIo::Stat> verified_;
};

}  // namespace tavlo::cloud
