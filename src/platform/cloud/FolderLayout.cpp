/*
 * Builds each path of the folder cloud step by step, from the root to a zone, a device and its
 * assets, and turns segment names into seqs and back. A function that puts a caller's name into a
 * path checks it first and gives none when it fails; the others append a fixed name to the folder
 * they are handed. The two small JSON files are put together by hand, so their bytes are fixed,
 * and both are read back through one check of size, form and format.
 */
#include "platform/cloud/FolderLayout.h"

#include "platform/Files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace tavlo::cloud::FolderLayout {

namespace {

// Counts one digit for each division by ten: 999 gives 1 + 1 + 1 = 3. Worked out at compile time
// for the limit below, which comes to 15.
constexpr int digitCount(qint64 n)
{
    return n < 10 ? 1 : 1 + digitCount(n / 10);
}
constexpr int kMaxSeqDigits = digitCount(kMaxSeq);

bool isAsciiDigits(QStringView text)
{
    // Empty text is refused here, so the parser may look at the first digit once this has passed.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// A small file of ours: one JSON object of this format.
std::optional<QJsonObject> smallFileObject(const QByteArray& bytes)
{
    if (bytes.size() > kMaxSmallFileBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    // A format that is missing or not a whole number reads as -1, which never equals kFormat.
    if (object.value(QStringLiteral("format")).toInteger(-1) != kFormat)
        return std::nullopt;
    return object;
}

}  // namespace

bool isZoneName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

bool isDeviceId(const QString& name)
{
    // The length rules out the form in braces, which QUuid would read as well. The all-zero UUID
    // counts as null and is refused. Both letter cases pass, so the parsers below lower what they
    // return.
    return name.size() == 36 && !QUuid::fromString(name).isNull();
}

bool isSha256Hex(const QString& name)
{
    if (name.size() != 64)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Lower case only, the form sha256Hex writes, so one content has one file name.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

QString accountFile(const QString& root)
{
    return root + QStringLiteral("/account.json");
}

QString accountsFolder(const QString& root)
{
    return root + QStringLiteral("/accounts");
}

QString zonesFolder(const QString& root)
{
    return root + QStringLiteral("/zones");
}

std::optional<QString> zoneFolder(const QString& root, const QString& zoneName)
{
    if (!isZoneName(zoneName))
        return std::nullopt;
    return Files::childPath(zonesFolder(root), zoneName);
}

QString zoneFile(const QString& zoneFolder)
{
    return zoneFolder + QStringLiteral("/zone.json");
}

QString devicesFolder(const QString& zoneFolder)
{
    return zoneFolder + QStringLiteral("/devices");
}

std::optional<QString> deviceFolder(const QString& zoneFolder, const QString& deviceId)
{
    if (!isDeviceId(deviceId))
        return std::nullopt;
    return Files::childPath(devicesFolder(zoneFolder), deviceId);
}

QString assetsFolder(const QString& deviceFolder)
{
    return deviceFolder + QStringLiteral("/assets");
}

std::optional<QString> assetFile(const QString& deviceFolder, const QString& sha256)
{
    if (!isSha256Hex(sha256))
        return std::nullopt;
    return Files::childPath(assetsFolder(deviceFolder), sha256);
}

QString segmentFileName(qint64 seq, bool snapshot)
{
    return QString::number(seq) + (snapshot ? QStringLiteral(".snapshot.jsonl") : QStringLiteral(".jsonl"));
}

std::optional<SegmentName> parseSegmentFileName(const QString& name)
{
    static const QString kSnapshotSuffix = QStringLiteral(".snapshot.jsonl");
    static const QString kPlainSuffix = QStringLiteral(".jsonl");
    SegmentName parsed;
    QStringView digits;
    // The longer suffix goes first: "12.snapshot.jsonl" ends with ".jsonl" too, and would leave
    // "12.snapshot", which is no number.
    if (name.endsWith(kSnapshotSuffix)) {
        digits = QStringView(name).left(name.size() - kSnapshotSuffix.size());
        parsed.snapshot = true;
    } else if (name.endsWith(kPlainSuffix)) {
        digits = QStringView(name).left(name.size() - kPlainSuffix.size());
    } else {
        return std::nullopt;
    }
    // Sixteen digits or more are refused before the conversion, so it cannot overflow. A leading
    // zero is refused so that each seq has one name: "7.jsonl" is read, "07.jsonl" and "0.jsonl"
    // are not.
    if (!isAsciiDigits(digits) || digits.size() > kMaxSeqDigits || digits.front() == u'0')
        return std::nullopt;
    parsed.seq = digits.toLongLong();
    if (parsed.seq > kMaxSeq)
        return std::nullopt;
    return parsed;
}

QByteArray accountFileBytes(const QString& accountId)
{
    // The id goes in unescaped and must already be a UUID's text.
    return QByteArrayLiteral("{\"accountId\":\"") + accountId.toLatin1() + QByteArrayLiteral("\",\"format\":1}\n");
}

std::optional<QString> parseAccountFile(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = smallFileObject(bytes);
    if (!object)
        return std::nullopt;
    const QString id = object->value(QStringLiteral("accountId")).toString();
    if (!isDeviceId(id))
        return std::nullopt;
    return id.toLower();
}

QByteArray zoneFileBytes(const QString& zoneName, const QString& generation)
{
    QByteArray bytes = QByteArrayLiteral("{\"format\":1,\"zone\":\"") + zoneName.toLatin1() + '"';
    if (!generation.isEmpty())
        bytes += QByteArrayLiteral(",\"generation\":\"") + generation.toLatin1() + '"';
    return bytes + QByteArrayLiteral("}\n");
}

std::optional<QString> parseZoneGeneration(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = smallFileObject(bytes);
    if (!object)
        return std::nullopt;
    // Only an absent key means a zone as first made. A null or a number here reads as empty text,
    // which fails the id check below and gives none.
    const QJsonValue generation = object->value(QStringLiteral("generation"));
    if (generation.isUndefined())
        return QString();
    // The same form as a device id: a UUID in its 36-character text.
    if (!isDeviceId(generation.toString()))
        return std::nullopt;
    return generation.toString().toLower();
}

}  // namespace tavlo::cloud::FolderLayout
