#pragma once

#include <QString>

namespace tavlo::cloud {

// The id this computer writes its sync-folder files under: a UUID kept in
// <application support>/CloudSync/device.json with the SHA-256 of the
// machine id. A missing file, or one made on another machine (a home folder
// copied to a new computer), gives a new id, so two computers never write
// the same device's segments.
class DeviceIdentity {
public:
    // The id for this computer, made and stored when needed. Reads files:
    // not for the start-up path.
    static QString current();
    // The same, with the files named (tests).
    static QString load(const QString& identityFile, const QString& machineIdFile);
};

}  // namespace tavlo::cloud
