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

QString machineHash(const QString& machineIdFile)
{
    const Files::CappedRead read = Files::readCapped(machineIdFile, kMaxMachineIdBytes);
    const QByteArray id = read ? read.bytes.trimmed() : QByteArray();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex());
}

}  // namespace

QString DeviceIdentity::current()
{
    return load(AppPaths::applicationSupportDir() + QStringLiteral("/CloudSync/device.json"),
                QStringLiteral("/etc/machine-id"));
}

QString DeviceIdentity::load(const QString& identityFile, const QString& machineIdFile)
{
    const QString machine = machineHash(machineIdFile);
    const Files::CappedRead read = Files::readCapped(identityFile, FolderLayout::kMaxSmallFileBytes);
    if (read) {
        const QJsonObject object = QJsonDocument::fromJson(read.bytes).object();
        const QString id = object.value(QStringLiteral("deviceId")).toString();
        if (FolderLayout::isDeviceId(id) && object.value(QStringLiteral("machine")).toString() == machine)
            return id.toLower();
        qCInfo(lcDeviceIdentity) << "The device file belongs to another machine or is damaged; a new id is made";
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject object;
    object.insert(QStringLiteral("deviceId"), id);
    object.insert(QStringLiteral("machine"), machine);
    QString error;
    if (!Files::writeAtomically(identityFile, QJsonDocument(object).toJson(QJsonDocument::Compact), &error))
        qCWarning(lcDeviceIdentity) << "Cannot store the device id:" << privatePayload(error);
    return id;
}

}  // namespace tavlo::cloud
