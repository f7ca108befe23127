/*
 * Detects segment files that another computer wrote under one of this computer's device ids, and
 * gives those ids up. givenUp collects the ids to look at and asks foreignFile about each, which
 * compares the folder's listing with the names and digests the ledger noted. Files that matched
 * are remembered in verified_, so a later pass reads them again only when their version has
 * changed.
 */
#include "platform/cloud/OwnFileCheck.h"

#include "platform/Log.h"
#include "platform/cloud/DeviceLedger.h"
#include "platform/cloud/FolderLayout.h"

#include <QCryptographicHash>

TAVLO_LOGGING_CATEGORY(lcOwnFileCheck, "com.tavlo.OwnFileCheck")

namespace tavlo::cloud {

namespace {

// As readers take them: a segment is at most this large.
constexpr qint64 kMaxOwnFileBytes = 512LL * 1024 * 1024;

}  // namespace

QString OwnFileCheck::digest(const QByteArray& bytes)
{
    // Half of the SHA-256: the first 32 of its 64 hex digits. Noted digests are compared with this
    // result as text, so another length would make every noted file that is read look foreign.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
}

QStringList OwnFileCheck::givenUp(FolderIo& io, DeviceLedger& ledger, const QString& account, const QString& zoneName,
                                  const QString& generation, const QString& zoneFolder, const QString& currentDevice)
{
    QStringList devices = ledger.written(account, zoneName, generation).keys();
    // The current id may have nothing written in this generation yet, so it is added and checked
    // like the others.
    if (!devices.contains(currentDevice))
        devices.append(currentDevice);
    QStringList given;
    for (const QString& device : std::as_const(devices)) {
        const auto folder = FolderLayout::deviceFolder(zoneFolder, device);
        if (!folder)
            continue;
        const std::optional<QString> foreign = foreignFile(io, ledger, account, zoneName, generation, *folder, device);
        if (!foreign)
            continue;
        qCWarning(lcOwnFileCheck).noquote()
            << QStringLiteral("A file under this computer's id in a zone was written by another computer under the "
                              "same id (%1); this computer gives that id up and sends everything again")
                   .arg(*foreign);
        ledger.giveUp(account, device);
        given.append(device);
    }
    return given;
}

std::optional<QString> OwnFileCheck::foreignFile(FolderIo& io, DeviceLedger& ledger, const QString& account,
                                                 const QString& zoneName, const QString& generation,
                                                 const QString& deviceFolder, const QString& device)
{
    const QHash<QString, QString> noted = ledger.ownFiles(account, zoneName, generation, device);
    // Files this version wrote before it noted them are its own; with
    // nothing noted, nothing is known.
    if (noted.isEmpty())
        return std::nullopt;
    qint64 highest = ledger.written(account, zoneName, generation).value(device, 0);
    for (auto it = noted.cbegin(); it != noted.cend(); ++it)
        highest = std::max(highest, FolderLayout::parseSegmentFileName(it.key())->seq);
    const FolderIo::Listing listing = io.list(deviceFolder);
    for (const QString& name : listing.names) {
        const auto parsed = FolderLayout::parseSegmentFileName(name);
        if (!parsed)
            continue;
        const auto digest = noted.constFind(name);
        if (digest == noted.cend()) {
            // With 3 and 5 noted and 7 the last seq written, an unnoted 6 is passed over, while an
            // unnoted 8 counts as foreign.
            if (parsed->seq > highest)
                return name;
            continue;
        }
        const QString path = deviceFolder + u'/' + name;
        // Taken before the read: if the file is replaced in between, verified_ keeps the older
        // stat, and the next pass reads the file again.
        const FolderIo::Stat stat = io.lstat(path);
        if (stat.kind != FolderIo::Kind::regular)
            continue;
        if (const auto known = verified_.constFind(path); known != verified_.cend() && known->sameVersion(stat))
            continue;
        const FolderIo::Read read = io.read(path, kMaxOwnFileBytes);
        // One that cannot be read now is judged when it can.
        if (!read.ok())
            continue;
        if (OwnFileCheck::digest(read.bytes) != *digest)
            return name;
        verified_.insert(path, stat);
    }
    return std::nullopt;
}

}  // namespace tavlo::cloud
