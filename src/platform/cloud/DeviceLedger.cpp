/*
 * Keeps in one JSON file what this computer wrote into sync folders: per account the device id
 * taken, and per zone the highest seq of each device and the digests of its files. accounts()
 * loads and checks the file on first use; from then on the copy in memory answers reads. Changes
 * edit copies of the nested objects, insert them back level by level and end in save(). The notes
 * of a zone count for one generation only, while the `highest` seqs outlive it. Sizes are capped,
 * so an entry may be dropped to make room.
 */
#include "platform/cloud/DeviceLedger.h"

#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "platform/cloud/FolderLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <limits>

TAVLO_LOGGING_CATEGORY(lcDeviceLedger, "com.tavlo.DeviceLedger")

namespace tavlo::cloud {

namespace {

// A file with another format number, or none, loads as a ledger without accounts.
constexpr int kLedgerFormat = 1;
constexpr qsizetype kMaxGenerationLength = 64;

std::optional<qint64> seqValue(const QJsonValue& value)
{
    // JSON has a single number type, so whole numbers must be told from fractions here: 2.5 has no
    // integer form, toInteger() gives the default -1, and the range check refuses it. Text such as
    // "7" is refused by the type check.
    if (!value.isDouble())
        return std::nullopt;
    const qint64 seq = value.toInteger(-1);
    if (seq < 1 || seq > FolderLayout::kMaxSeq || double(seq) != value.toDouble())
        return std::nullopt;
    return seq;
}

constexpr qsizetype kMaxDigestLength = 64;

bool isDigest(const QJsonValue& value)
{
    const QString text = value.toString();
    // Only lower-case hex digits pass, up to the maximum length; shorter digests are accepted. A
    // QString converts to a QJsonValue by itself, so noteFile() puts its argument through the same
    // test the loader uses.
    return value.isString() && !text.isEmpty() && text.size() <= kMaxDigestLength
           && std::all_of(text.cbegin(), text.cend(),
                          [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// The noted files of one device that can be used.
QJsonObject checkedFiles(const QJsonObject& files)
{
    QJsonObject kept;
    // A bad name or digest drops that one file and leaves the others. The size test stops the loop
    // once the cap is reached, so an oversized ledger can't grow the copy in memory.
    for (auto it = files.begin(); it != files.end() && kept.size() < DeviceLedger::kMaxFiles; ++it) {
        if (FolderLayout::parseSegmentFileName(it.key()) && isDigest(it.value()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// What a zone's entry holds that can be used; none when nothing can.
std::optional<QJsonObject> checkedZone(const QJsonValue& value)
{
    // A value that is no object becomes an empty one here, which then has no generation and so is
    // refused just below.
    const QJsonObject zone = value.toObject();
    const QJsonValue generation = zone.value(QStringLiteral("generation"));
    // Without a usable generation the notes can't be matched to any state of the zone, so the
    // whole entry goes, not just this field.
    if (!generation.isString() || generation.toString().size() > kMaxGenerationLength)
        return std::nullopt;
    QJsonObject written;
    const QJsonObject devices = zone.value(QStringLiteral("written")).toObject();
    for (auto it = devices.begin(); it != devices.end() && written.size() < DeviceLedger::kMaxEntries; ++it) {
        if (FolderLayout::isDeviceId(it.key()) && seqValue(it.value()))
            written.insert(it.key(), it.value());
    }
    QJsonObject files;
    const QJsonObject noted = zone.value(QStringLiteral("files")).toObject();
    for (auto it = noted.begin(); it != noted.end() && files.size() < DeviceLedger::kMaxEntries; ++it) {
        if (FolderLayout::isDeviceId(it.key()))
            files.insert(it.key(), checkedFiles(it.value().toObject()));
    }
    // Built anew from the checked parts, so keys this code doesn't know are not carried over and
    // are gone from the file after the next save().
    return QJsonObject{{QStringLiteral("generation"), generation},
                       {QStringLiteral("written"), written},
                       {QStringLiteral("files"), files}};
}

// A zone's entry when it is of `generation`, else an empty one.
QJsonObject ofGeneration(const QJsonObject& zone, const QString& generation)
{
    return zone.value(QStringLiteral("generation")).toString() == generation ? zone : QJsonObject();
}

// The lowest of the seqs `files` names (their names checked).
QString lowestFile(const QJsonObject& files)
{
    QString lowest;
    // Starting from the largest possible value lets the first parsed name win. The numbers are
    // compared, not the names: of files with seqs 12, 7 and 30, the one with 7 is returned. With
    // no files the result is an empty string.
    qint64 lowestSeq = std::numeric_limits<qint64>::max();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const auto parsed = FolderLayout::parseSegmentFileName(it.key());
        if (parsed && parsed->seq < lowestSeq) {
            lowestSeq = parsed->seq;
            lowest = it.key();
        }
    }
    return lowest;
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
        // A malformed id is left out while the account stays, and deviceFor() then answers with
        // its fallback.
        if (FolderLayout::isDeviceId(device))
            kept.insert(QStringLiteral("deviceId"), device.toLower());
        const qint64 sentAgain = account.value(QStringLiteral("sentAgain")).toInteger(0);
        if (sentAgain > 0)
            kept.insert(QStringLiteral("sentAgain"), sentAgain);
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
        QJsonObject highest;
        const QJsonObject storedHighest = account.value(QStringLiteral("highest")).toObject();
        // These seqs are stored beside the zones rather than in them, so they survive when a
        // zone's entry is replaced by one of a new generation.
        for (auto zone = storedHighest.begin();
             zone != storedHighest.end() && highest.size() < DeviceLedger::kMaxEntries; ++zone) {
            QJsonObject seqs;
            const QJsonObject devices = zone.value().toObject();
            for (auto d = devices.begin(); d != devices.end() && seqs.size() < DeviceLedger::kMaxEntries; ++d) {
                if (FolderLayout::isDeviceId(d.key()) && seqValue(d.value()))
                    seqs.insert(d.key(), d.value());
            }
            if (FolderLayout::isZoneName(zone.key()))
                highest.insert(zone.key(), seqs);
        }
        if (!highest.isEmpty())
            kept.insert(QStringLiteral("highest"), highest);
        accounts.insert(it.key(), kept);
    }
    return accounts;
}

}  // namespace

// The owner is lowered here and the stored one when it is read, so the two compare without regard
// to case.
DeviceLedger::DeviceLedger(QString file, std::shared_ptr<FolderIo> io, QString owner)
    : file_(std::move(file)), io_(std::move(io)), owner_(std::move(owner).toLower())
{
}

QJsonObject& DeviceLedger::accounts()
{
    if (accounts_)
        return *accounts_;
    // The empty ledger is set before anything is read. Each early return below thus leaves a
    // valid, empty state, and the file is not read a second time by this object.
    accounts_.emplace();
    if (file_.isEmpty())
        return *accounts_;
    const FolderIo::Read read = io_->read(file_, kMaxFileBytes);
    if (!read.ok()) {
        // No file yet is the normal state of a first run and is not worth a warning.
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
    // Only two known and different owners are a mismatch. A file without an owner, or a ledger
    // made without one, is accepted as it stands.
    if (!owner.isEmpty() && !owner_.isEmpty() && owner != owner_) {
        qCInfo(lcDeviceLedger) << "What this data folder wrote into sync folders was written on another computer;"
                                  " it starts afresh";
        return *accounts_;
    }
    *accounts_ = checkedAccounts(document.object());
    return *accounts_;
}

bool DeviceLedger::save()
{
    // With no file name the ledger lives in memory alone, and saving counts as a success so that
    // takeNewDevice() still hands out ids.
    if (file_.isEmpty())
        return true;
    // Calling accounts() here makes sure that the stored content has been loaded before the file
    // is replaced.
    QJsonObject root{{QStringLiteral("format"), kLedgerFormat}, {QStringLiteral("accounts"), accounts()}};
    if (!owner_.isEmpty())
        root.insert(QStringLiteral("owner"), owner_);
    const QString folder = QFileInfo(file_).path();
    // mkpath() tells only whether it worked, so EACCES stands in for whatever reason it failed.
    // The write is tried only when the folder is there.
    int error = QDir().mkpath(folder) ? 0 : EACCES;
    if (!error)
        error = io_->writeAtomically(folder, file_, QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (error)
        qCWarning(lcDeviceLedger) << "Cannot keep what this computer wrote into sync folders:"
                                  << QString::fromLocal8Bit(strerror(error));
    return !error;
}

CloudError DeviceLedger::unkeptIdError() const
{
    const QString folder = file_.isEmpty() ? QStringLiteral("CloudSync") : QFileInfo(file_).path();
    const QString text = localizedFormat(QStringLiteral("cloud.device.unkept"),
                                         QStringLiteral("Tavlo can't keep this computer's sync id in “%@”. Free some "
                                                        "space on that disk or make the folder writable, then choose "
                                                        "Retry."),
                                         {folder});
    CloudError error = CloudError::make(CloudError::permissionFailure, text);
    // userMessage() shows a remedy before anything else. Without it, permissionFailure would bring
    // up the general advice about the sync folder, though the folder meant here is the one that
    // holds this ledger.
    error.remedy = text;
    return error;
}

QString DeviceLedger::deviceFor(const QString& account, const QString& fallback)
{
    // An unknown account, or one without an id of its own, yields an empty string through the
    // chain of empty objects, and nothing is added to the ledger by asking.
    const QString taken = accounts().value(account).toObject().value(QStringLiteral("deviceId")).toString();
    return taken.isEmpty() ? fallback : taken;
}

QString DeviceLedger::takeNewDevice(const QString& account)
{
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject& all = accounts();
    // Room is made only when the account is new; replacing the id of a known one doesn't change
    // the count. The entry dropped is the first in key order, which is how QJsonObject sorts.
    if (!all.contains(account) && all.size() >= kMaxEntries)
        all.erase(all.begin());
    const QJsonObject before = all;
    QJsonObject entry = all.value(account).toObject();
    entry.insert(QStringLiteral("deviceId"), device);
    all.insert(account, entry);
    // An id the next launch would not find is never written under.
    if (!save()) {
        // The old state is put back in memory too; otherwise deviceFor() would go on returning the
        // id that could not be stored.
        all = before;
        return {};
    }
    return device;
}

QMap<QString, qint64> DeviceLedger::written(const QString& account, const QString& zone, const QString& generation)
{
    QMap<QString, qint64> seqs;
    // Notes of another generation give an empty map, as if no device had written yet.
    const QJsonObject devices = zoneEntry(account, zone, generation).value(QStringLiteral("written")).toObject();
    for (auto it = devices.begin(); it != devices.end(); ++it)
        seqs.insert(it.key(), it.value().toInteger());
    return seqs;
}

QJsonObject DeviceLedger::zoneEntry(const QString& account, const QString& zone, const QString& generation)
{
    // Each step that finds nothing passes on an empty object, so callers need no checks of their
    // own, and an entry of another generation looks the same as a missing one.
    return ofGeneration(
        accounts().value(account).toObject().value(QStringLiteral("zones")).toObject().value(zone).toObject(),
        generation);
}

void DeviceLedger::changeZone(const QString& account, const QString& zone, const QString& generation,
                              const std::function<void(QJsonObject&)>& change)
{
    // The loader applies the same tests to names and generation length, so an entry that passed
    // here is not thrown out when the file is read again.
    if (!FolderLayout::isDeviceId(account) || !FolderLayout::isZoneName(zone)
        || generation.size() > kMaxGenerationLength)
        return;
    QJsonObject& all = accounts();
    QJsonObject entry = all.value(account).toObject();
    QJsonObject zones = entry.value(QStringLiteral("zones")).toObject();
    // A zone made again starts its devices at seq 1: what they wrote in the
    // one before tells nothing of it.
    QJsonObject zoneEntry = ofGeneration(zones.value(zone).toObject(), generation);
    const QJsonObject before = zoneEntry;
    change(zoneEntry);
    // A callback that left the entry alone costs no write and pushes out no other entry. It also
    // leaves the notes of an earlier generation in place, since they are replaced only by an
    // actual change.
    if (zoneEntry == before)
        return;
    if (!all.contains(account) && all.size() >= kMaxEntries)
        all.erase(all.begin());
    // Stamped after the comparison, because the stamp alone would make an empty entry look
    // changed. ofGeneration() needs it to recognize the entry next time.
    zoneEntry.insert(QStringLiteral("generation"), generation);
    if (!zones.contains(zone) && zones.size() >= kMaxEntries)
        zones.erase(zones.begin());
    // The nested objects are copies, so each level has to be inserted into the one above it;
    // leaving out one of these steps would lose the change.
    zones.insert(zone, zoneEntry);
    entry.insert(QStringLiteral("zones"), zones);
    all.insert(account, entry);
    // If this fails, save() logs it and the change stays in memory, to go out with the next save
    // that succeeds.
    save();
}

void DeviceLedger::noteWritten(const QString& account, const QString& zone, const QString& generation,
                               const QString& device, qint64 seq)
{
    if (!FolderLayout::isDeviceId(device) || seq < 1 || seq > FolderLayout::kMaxSeq)
        return;
    changeZone(account, zone, generation, [&](QJsonObject& entry) {
        QJsonObject devices = entry.value(QStringLiteral("written")).toObject();
        // The seq only moves up, and a repeated or late note changes nothing. For a device not yet
        // listed the value reads as 0, so its first seq of 1 or more gets through.
        if (devices.value(device).toInteger() >= seq)
            return;
        if (!devices.contains(device) && devices.size() >= kMaxEntries)
            devices.erase(devices.begin());
        devices.insert(device, seq);
        entry.insert(QStringLiteral("written"), devices);
    });
    // Across generations, the highest seq each id ever wrote in the zone:
    // files of a generation before can still stand in a copy of the folder,
    // and a seq used twice would be taken for one a reader was given.
    QJsonObject& all = accounts();
    // There is no entry when changeZone() refused the names, and none is made here.
    if (!all.contains(account))
        return;
    QJsonObject entry = all.value(account).toObject();
    QJsonObject highest = entry.value(QStringLiteral("highest")).toObject();
    QJsonObject seqs = highest.value(zone).toObject();
    // Suppose a device reached 40 and the zone was then made again: a note of seq 1 sets `written`
    // to 1 under the new generation, while this test sees 40 and keeps it.
    if (seqs.value(device).toInteger() >= seq)
        return;
    if (!seqs.contains(device) && seqs.size() >= kMaxEntries)
        seqs.erase(seqs.begin());
    seqs.insert(device, seq);
    if (!highest.contains(zone) && highest.size() >= kMaxEntries)
        highest.erase(highest.begin());
    highest.insert(zone, seqs);
    entry.insert(QStringLiteral("highest"), highest);
    all.insert(account, entry);
    save();
}

QMap<QString, qint64> DeviceLedger::highestWritten(const QString& account, const QString& zone)
{
    QMap<QString, qint64> seqs;
    const QJsonObject entry = accounts().value(account).toObject();
    const QJsonObject highest = entry.value(QStringLiteral("highest")).toObject().value(zone).toObject();
    for (auto it = highest.begin(); it != highest.end(); ++it)
        seqs.insert(it.key(), it.value().toInteger());
    // A ledger of a version before this kept the current generation's only.
    const QJsonObject written = entry.value(QStringLiteral("zones"))
                                    .toObject()
                                    .value(zone)
                                    .toObject()
                                    .value(QStringLiteral("written"))
                                    .toObject();
    // The larger value counts for each device: 12 in `highest` and 15 in `written` give 15. A
    // device found only in `written` is compared with 0 and so enters with its own seq. The
    // generation is not checked here on purpose of the result, which spans them.
    for (auto it = written.begin(); it != written.end(); ++it)
        seqs.insert(it.key(), std::max(seqs.value(it.key()), it.value().toInteger()));
    return seqs;
}

QHash<QString, QString> DeviceLedger::ownFiles(const QString& account, const QString& zone, const QString& generation,
                                               const QString& device)
{
    QHash<QString, QString> files;
    // The map goes from file name to digest. It is empty when the device has no notes or the
    // zone's entry is of another generation.
    const QJsonObject noted =
        zoneEntry(account, zone, generation).value(QStringLiteral("files")).toObject().value(device).toObject();
    for (auto it = noted.begin(); it != noted.end(); ++it)
        files.insert(it.key(), it.value().toString());
    return files;
}

void DeviceLedger::noteFile(const QString& account, const QString& zone, const QString& generation,
                            const QString& device, const QString& fileName, const QString& digest)
{
    // The digest and names must pass what the loader demands, or the note would vanish at the next
    // start.
    if (!FolderLayout::isDeviceId(device) || !FolderLayout::parseSegmentFileName(fileName) || !isDigest(digest))
        return;
    changeZone(account, zone, generation, [&](QJsonObject& entry) {
        QJsonObject all = entry.value(QStringLiteral("files")).toObject();
        // Noting a known name again replaces its digest and removes nothing, even when the list is
        // full.
        QJsonObject files = all.value(device).toObject();
        // The oldest goes first: a compaction has removed it long since.
        if (!files.contains(fileName) && files.size() >= kMaxFiles)
            files.remove(lowestFile(files));
        if (!all.contains(device) && all.size() >= kMaxEntries)
            all.erase(all.begin());
        files.insert(fileName, digest);
        all.insert(device, files);
        entry.insert(QStringLiteral("files"), all);
    });
}

void DeviceLedger::forgetFiles(const QString& account, const QString& zone, const QString& generation,
                               const QString& device, const QStringList& fileNames)
{
    if (fileNames.isEmpty())
        return;
    changeZone(account, zone, generation, [&](QJsonObject& entry) {
        QJsonObject all = entry.value(QStringLiteral("files")).toObject();
        // Returning before anything is inserted keeps an empty list for an unknown device out of
        // the entry, which would otherwise count as a change and cause a write.
        if (!all.contains(device))
            return;
        QJsonObject files = all.value(device).toObject();
        // Names that were not noted are passed over. Only the digests go: the device's seq in
        // `written` stays, so forgetting files doesn't lower the number it has reached.
        for (const QString& name : fileNames)
            files.remove(name);
        all.insert(device, files);
        entry.insert(QStringLiteral("files"), all);
    });
}

void DeviceLedger::giveUp(const QString& account, const QString& device)
{
    QJsonObject& all = accounts();
    QJsonObject entry = all.value(account).toObject();
    QJsonObject zones = entry.value(QStringLiteral("zones")).toObject();
    for (auto it = zones.begin(); it != zones.end(); ++it) {
        QJsonObject zone = it.value().toObject();
        // The device leaves both lists in every zone of the account, whatever the generation. The
        // `highest` seqs are not touched, so highestWritten() still reports what was reached under
        // the id, and the account's own "deviceId" stays until takeNewDevice() replaces it.
        for (const char* key : {"written", "files"}) {
            QJsonObject devices = zone.value(QLatin1String(key)).toObject();
            devices.remove(device);
            zone.insert(QLatin1String(key), devices);
        }
        *it = zone;
    }
    entry.insert(QStringLiteral("zones"), zones);
    // The count grows with each call, from 0 to 1 the first time, even if the device had no notes.
    // It is stored with the account, so sentAgain() gives the same number after a restart.
    entry.insert(QStringLiteral("sentAgain"), entry.value(QStringLiteral("sentAgain")).toInteger(0) + 1);
    if (!all.contains(account) && all.size() >= kMaxEntries)
        all.erase(all.begin());
    all.insert(account, entry);
    save();
}

qint64 DeviceLedger::sentAgain(const QString& account)
{
    return accounts().value(account).toObject().value(QStringLiteral("sentAgain")).toInteger(0);
}

void DeviceLedger::settle(const QString& account, const QStringList& aliases)
{
    QJsonObject& all = accounts();
    bool moved = false;
    // The work is done on a copy of the account's entry, so taking aliases out of the ledger below
    // does not disturb it; the copy goes back in at the end.
    QJsonObject entry = all.value(account).toObject();
    for (const QString& alias : aliases) {
        // An alias equal to the account must be skipped, since take() would remove the very entry
        // the others are joined into.
        if (alias == account || !all.contains(alias))
            continue;
        const QJsonObject from = all.take(alias).toObject();
        moved = true;
        // An id the account already has is kept. Otherwise the first alias in the list that brings
        // one decides, and those after it no longer can.
        if (!entry.contains(QStringLiteral("deviceId")) && from.contains(QStringLiteral("deviceId")))
            entry.insert(QStringLiteral("deviceId"), from.value(QStringLiteral("deviceId")));
        // The counts are added up: 2 for the account and 1 for an alias make 3.
        entry.insert(QStringLiteral("sentAgain"), entry.value(QStringLiteral("sentAgain")).toInteger(0)
                                                      + from.value(QStringLiteral("sentAgain")).toInteger(0));
        // Zones: the entries of one generation joined, the higher seq of
        // each device and every file noted.
        QJsonObject zones = entry.value(QStringLiteral("zones")).toObject();
        const QJsonObject fromZones = from.value(QStringLiteral("zones")).toObject();
        for (auto it = fromZones.begin(); it != fromZones.end(); ++it) {
            const QJsonObject source = it.value().toObject();
            QJsonObject target = zones.value(it.key()).toObject();
            // A zone the account doesn't know is taken over whole. Where both know it under
            // different generations, the account's entry stays and the alias's is dropped, because
            // seqs of two generations can't be compared. Only equal generations go on to be
            // joined.
            if (!zones.contains(it.key())
                || target.value(QStringLiteral("generation")) != source.value(QStringLiteral("generation"))) {
                if (!zones.contains(it.key()))
                    zones.insert(it.key(), source);
                continue;
            }
            QJsonObject written = target.value(QStringLiteral("written")).toObject();
            const QJsonObject fromWritten = source.value(QStringLiteral("written")).toObject();
            for (auto seq = fromWritten.begin(); seq != fromWritten.end(); ++seq) {
                // With 4 here and 9 in the alias's entry, 9 is kept; an unlisted device reads as 0
                // and is added.
                if (seq.value().toInteger() > written.value(seq.key()).toInteger())
                    written.insert(seq.key(), seq.value());
            }
            QJsonObject files = target.value(QStringLiteral("files")).toObject();
            const QJsonObject fromFiles = source.value(QStringLiteral("files")).toObject();
            for (auto device = fromFiles.begin(); device != fromFiles.end(); ++device) {
                QJsonObject joined = files.value(device.key()).toObject();
                const QJsonObject more = device.value().toObject();
                // If both sides noted the same file name, the digest from the alias replaces the
                // other.
                for (auto file = more.begin(); file != more.end(); ++file)
                    joined.insert(file.key(), file.value());
                // Two full lists joined can exceed kMaxFiles; checkedFiles() cuts the result back
                // to the cap.
                files.insert(device.key(), checkedFiles(joined));
            }
            target.insert(QStringLiteral("written"), written);
            target.insert(QStringLiteral("files"), files);
            zones.insert(it.key(), target);
        }
        entry.insert(QStringLiteral("zones"), zones);
    }
    // When no alias was in the ledger nothing has changed, so the file is not written.
    if (!moved)
        return;
    // The sum above is inserted even when it is 0. Removing it gives the entry the form the loader
    // produces, which keeps the key only for a count above 0.
    if (entry.value(QStringLiteral("sentAgain")).toInteger(0) == 0)
        entry.remove(QStringLiteral("sentAgain"));
    all.insert(account, entry);
    save();
}

}  // namespace tavlo::cloud
