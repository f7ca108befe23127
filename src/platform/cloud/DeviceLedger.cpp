#include "platform/cloud/DeviceLedger.h"

#include "platform/Log.h"
#include "platform/cloud/FolderLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>
#include <cerrno>

TAVLO_LOGGING_CATEGORY(lcDeviceLedger, "com.tavlo.DeviceLedger")

namespace tavlo::cloud {

namespace {

constexpr int kLedgerFormat = 1;
constexpr qsizetype kMaxGenerationLength = 64;

std::optional<qint64> seqValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 seq = value.toInteger(-1);
    if (seq < 1 || seq > FolderLayout::kMaxSeq || double(seq) != value.toDouble())
        return std::nullopt;
    return seq;
}

// What a zone's entry holds that can be used; none when nothing can.
std::optional<QJsonObject> checkedZone(const QJsonValue& value)
{
    const QJsonObject zone = value.toObject();
    const QJsonValue generation = zone.value(QStringLiteral("generation"));
    if (!generation.isString() || generation.toString().size() > kMaxGenerationLength)
        return std::nullopt;
    const auto seqs = [&zone](const QString& key) {
        QJsonObject checked;
        const QJsonObject devices = zone.value(key).toObject();
        for (auto it = devices.begin(); it != devices.end() && checked.size() < DeviceLedger::kMaxEntries; ++it) {
            if (FolderLayout::isDeviceId(it.key()) && seqValue(it.value()))
                checked.insert(it.key(), it.value());
        }
        return checked;
    };
    return QJsonObject{{QStringLiteral("generation"), generation},
                       {QStringLiteral("written"), seqs(QStringLiteral("written"))},
                       {QStringLiteral("highest"), seqs(QStringLiteral("highest"))}};
}

// The file's accounts, each value checked as it enters; what fails a check
// is left out.
QJsonObject checkedAccounts(const QJsonObject& root)
{
    QJsonObject accounts;
    if (root.value(QStringLiteral("format")).toInt() != kLedgerFormat)
        return accounts;
    const QJsonObject stored = root.value(QStringLiteral("accounts")).toObject();
    for (auto it = stored.begin(); it != stored.end() && accounts.size() < DeviceLedger::kMaxEntries; ++it) {
        if (!FolderLayout::isDeviceId(it.key()))
            continue;
        const QJsonObject account = it.value().toObject();
        QJsonObject kept;
        const QString device = account.value(QStringLiteral("deviceId")).toString();
        if (FolderLayout::isDeviceId(device))
            kept.insert(QStringLiteral("deviceId"), device.toLower());
        QJsonObject zones;
        const QJsonObject storedZones = account.value(QStringLiteral("zones")).toObject();
        for (auto zone = storedZones.begin(); zone != storedZones.end() && zones.size() < DeviceLedger::kMaxEntries;
             ++zone) {
            if (!FolderLayout::isZoneName(zone.key()))
                continue;
            if (const auto checked = checkedZone(zone.value()))
                zones.insert(zone.key(), *checked);
        }
        kept.insert(QStringLiteral("zones"), zones);
        accounts.insert(it.key(), kept);
    }
    return accounts;
}

}  // namespace

DeviceLedger::DeviceLedger(QString file, std::shared_ptr<FolderIo> io, QString owner)
    : file_(std::move(file)), io_(std::move(io)), owner_(std::move(owner).toLower())
{
}

QJsonObject& DeviceLedger::accounts()
{
    if (accounts_)
        return *accounts_;
    accounts_.emplace();
    if (file_.isEmpty())
        return *accounts_;
    const FolderIo::Read read = io_->read(file_, kMaxFileBytes);
    if (!read.ok()) {
        if (read.error != ENOENT)
            qCWarning(lcDeviceLedger) << "Cannot read what this computer wrote into sync folders:"
                                      << QString::fromLocal8Bit(strerror(read.error));
        return *accounts_;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcDeviceLedger) << "What this computer wrote into sync folders is not readable; it starts afresh";
        return *accounts_;
    }
    const QString owner = document.object().value(QStringLiteral("owner")).toString().toLower();
    if (!owner.isEmpty() && !owner_.isEmpty() && owner != owner_) {
        qCInfo(lcDeviceLedger) << "What this data folder wrote into sync folders was written on another computer;"
                                  " it starts afresh";
        return *accounts_;
    }
    *accounts_ = checkedAccounts(document.object());
    return *accounts_;
}

void DeviceLedger::save()
{
    if (file_.isEmpty())
        return;
    QJsonObject root{{QStringLiteral("format"), kLedgerFormat}, {QStringLiteral("accounts"), accounts()}};
    if (!owner_.isEmpty())
        root.insert(QStringLiteral("owner"), owner_);
    const QString folder = QFileInfo(file_).path();
    int error = QDir().mkpath(folder) ? 0 : EACCES;
    if (!error)
        error = io_->writeAtomically(folder, file_, QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (error)
        qCWarning(lcDeviceLedger) << "Cannot keep what this computer wrote into sync folders:"
                                  << QString::fromLocal8Bit(strerror(error));
}

QString DeviceLedger::deviceFor(const QString& account, const QString& fallback)
{
    const QString taken = accounts().value(account).toObject().value(QStringLiteral("deviceId")).toString();
    return taken.isEmpty() ? fallback : taken;
}

QString DeviceLedger::takeNewDevice(const QString& account)
{
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject& all = accounts();
    if (!all.contains(account) && all.size() >= kMaxEntries)
        all.erase(all.begin());
    QJsonObject entry = all.value(account).toObject();
    entry.insert(QStringLiteral("deviceId"), device);
    all.insert(account, entry);
    save();
    return device;
}

QMap<QString, qint64> DeviceLedger::written(const QString& account, const QString& zone, const QString& generation)
{
    QMap<QString, qint64> seqs;
    const QJsonObject entry =
        accounts().value(account).toObject().value(QStringLiteral("zones")).toObject().value(zone).toObject();
    if (entry.value(QStringLiteral("generation")).toString() != generation)
        return seqs;
    const QJsonObject devices = entry.value(QStringLiteral("written")).toObject();
    for (auto it = devices.begin(); it != devices.end(); ++it)
        seqs.insert(it.key(), it.value().toInteger());
    return seqs;
}

QMap<QString, qint64> DeviceLedger::highestWritten(const QString& account, const QString& zone)
{
    QMap<QString, qint64> seqs;
    const QJsonObject entry =
        accounts().value(account).toObject().value(QStringLiteral("zones")).toObject().value(zone).toObject();
    const QJsonObject devices = entry.value(QStringLiteral("highest")).toObject();
    for (auto it = devices.begin(); it != devices.end(); ++it)
        seqs.insert(it.key(), it.value().toInteger());
    // A ledger of a version before this kept the current generation's only.
    const QJsonObject written = entry.value(QStringLiteral("written")).toObject();
    for (auto it = written.begin(); it != written.end(); ++it)
        seqs.insert(it.key(), std::max(seqs.value(it.key()), it.value().toInteger()));
    return seqs;
}

void DeviceLedger::noteWritten(const QString& account, const QString& zone, const QString& generation,
                               const QString& device, qint64 seq)
{
    if (!FolderLayout::isDeviceId(account) || !FolderLayout::isZoneName(zone) || !FolderLayout::isDeviceId(device)
        || seq < 1 || seq > FolderLayout::kMaxSeq || generation.size() > kMaxGenerationLength)
        return;
    QJsonObject& all = accounts();
    if (!all.contains(account) && all.size() >= kMaxEntries)
        all.erase(all.begin());
    QJsonObject entry = all.value(account).toObject();
    QJsonObject zones = entry.value(QStringLiteral("zones")).toObject();
    QJsonObject zoneEntry = zones.value(zone).toObject();
    QJsonObject devices = zoneEntry.value(QStringLiteral("written")).toObject();
    // A zone made again starts its devices at seq 1: what they wrote in the
    // one before tells nothing of it.
    if (zoneEntry.value(QStringLiteral("generation")).toString() != generation)
        devices = QJsonObject();
    // Across generations, the highest seq each id ever wrote here: files of
    // a generation before can still stand in a copy of the folder, and a
    // seq used twice would be taken for what a reader was given already.
    QJsonObject highest = zoneEntry.value(QStringLiteral("highest")).toObject();
    const qint64 highestBefore = std::max(highest.value(device).toInteger(), devices.value(device).toInteger());
    if (devices.value(device).toInteger() >= seq && highestBefore >= seq)
        return;
    if (!devices.contains(device) && devices.size() >= kMaxEntries)
        devices.erase(devices.begin());
    devices.insert(device, std::max(devices.value(device).toInteger(), seq));
    if (!highest.contains(device) && highest.size() >= kMaxEntries)
        highest.erase(highest.begin());
    highest.insert(device, std::max(highestBefore, seq));
    zoneEntry.insert(QStringLiteral("generation"), generation);
    zoneEntry.insert(QStringLiteral("written"), devices);
    zoneEntry.insert(QStringLiteral("highest"), highest);
    if (!zones.contains(zone) && zones.size() >= kMaxEntries)
        zones.erase(zones.begin());
    zones.insert(zone, zoneEntry);
    entry.insert(QStringLiteral("zones"), zones);
    all.insert(account, entry);
    save();
}

}  // namespace tavlo::cloud
