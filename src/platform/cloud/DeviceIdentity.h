#pragma once

#include <QString>
#include <QStringList>

namespace tavlo::cloud {

// The id this computer writes its sync-folder files under: a random UUID
// kept in <application support>/CloudSync/device.json with the SHA-256 of
// the machine id (/etc/machine-id, else D-Bus's). A missing file, or one
// made on another machine (a home folder copied to a new computer), gives a
// new id, so two computers never write the same device's segments. A
// missing or empty machine id is no machine's: the id is then bound to none
// (not to the hash of nothing, which every such computer shares), and a copy
// of it on another such computer is told by the sync folder, where one of
// the two finds a file under the id it did not write (OwnFileCheck).
//
// An id is given only once it is stored: one that could not be (a full or
// read-only disk) would be another at the next launch, and the sync folder
// would gain a computer per launch. Then none is given, and sync waits.
class DeviceIdentity {
public:
    // The id for this computer, made and stored when needed; empty when a
    // new one could not be stored. Reads files: not for the start-up path.
    static QString current();
    // The same, with the files named (tests): the first machine id file
    // that holds one counts.
    static QString load(const QString& identityFile, const QStringList& machineIdFiles);
};

}  // namespace tavlo::cloud
