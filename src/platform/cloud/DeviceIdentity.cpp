/*
 * Gives this computer a lasting device id and ties it to the machine it was made on. load() hashes
 * the first usable machine id, then accepts the stored id only if it is well formed and its stored
 * hash agrees. Otherwise it makes a random id and returns it after the write has succeeded, or an
 * empty string if the write failed.
 */
#include "platform/cloud/DeviceIdentity.h"

#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/cloud/FolderLayout.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

TAVLO_LOGGING_CATEGORY(lcDeviceIdentity, "com.tavlo.DeviceIdentity")

namespace tavlo::cloud {

namespace {

constexpr qint64 kMaxMachineIdBytes = 4096;

QString sha256Text(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The hash of the first machine id one of the files holds; empty when none
// does.
QString machineHash(const QStringList& machineIdFiles)
{
    for (const QString& file : machineIdFiles) {
        const Files::CappedRead read = Files::readCapped(file, kMaxMachineIdBytes);
        // Trimming keeps a trailing newline out of the hash. A file that can't be read or holds
        // only blanks counts as empty, and the next one is tried.
        const QByteArray id = read ? read.bytes.trimmed() : QByteArray();
        if (!id.isEmpty())
            return sha256Text(id);
    }
    return {};
}

// The machine a device file names; a version before this one wrote the hash
// of nothing where no machine id was, which names none.
QString storedMachine(const QJsonObject& object)
{
    const QString machine = object.value(QStringLiteral("machine")).toString();
    return machine == sha256Text({}) ? QString() : machine;
}

}  // namespace

QString DeviceIdentity::current()
{
    return load(AppPaths::applicationSupportDir() + QStringLiteral("/CloudSync/device.json"),
                {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
}

QString DeviceIdentity::load(const QString& identityFile, const QStringList& machineIdFiles)
{
    const QString machine = machineHash(machineIdFiles);
    const Files::CappedRead read = Files::readCapped(identityFile, FolderLayout::kMaxSmallFileBytes);
    if (read) {
        const QJsonObject object = QJsonDocument::fromJson(read.bytes).object();
        const QString id = object.value(QStringLiteral("deviceId")).toString();
        // Two empty values also match, so a computer without a machine id keeps its id from launch
        // to launch. A stored hash against no machine id now, or the other way round, does not
        // match.
        if (FolderLayout::isDeviceId(id) && storedMachine(object) == machine)
            return id.toLower();
        qCInfo(lcDeviceIdentity) << "The device file belongs to another machine or is damaged; a new id is made";
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject object;
    object.insert(QStringLiteral("deviceId"), id);
    // Leaving the key out makes storedMachine() return an empty string at the next load, which is
    // what machineHash() gives where there is no machine id.
    if (!machine.isEmpty())
        object.insert(QStringLiteral("machine"), machine);
    QString error;
    if (!Files::writeAtomically(identityFile, QJsonDocument(object).toJson(QJsonDocument::Compact), &error)) {
        qCWarning(lcDeviceIdentity) << "Cannot store the device id; sync waits until it can be:"
                                    << privatePayload(error);
        return {};
    }
    return id;
}

}  // namespace tavlo::cloud
