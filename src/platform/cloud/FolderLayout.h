#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where the folder cloud keeps each thing under the chosen root, and the
// checks every name passes before it becomes part of a path:
//   account.json                                   {"accountId":"<UUID>","format":1}
//   accounts/<UUID>.json                           the same, one per computer that started it
//   zones/<zone>/zone.json                         {"format":1,"zone":"<name>"}\n
//                                                  (a zone made again: ...,"generation":"<UUID>"}\n)
//   zones/<zone>/devices/<deviceId>/<seq>.jsonl    one immutable segment per write
//   zones/<zone>/devices/<deviceId>/<seq>.snapshot.jsonl
//   zones/<zone>/devices/<deviceId>/assets/<sha256>
// Record names never become file names. Paths are built only from a known
// zone name, a UUID text, a decimal seq and 64 hex digits.
namespace tavlo::cloud::FolderLayout {

inline constexpr int kFormat = 1;
inline constexpr qint64 kMaxSmallFileBytes = 64 * 1024;
// The highest seq a segment name may carry (15 digits: exact as a double, far
// beyond any real count). Readers skip a name above it and writers never
// make one.
inline constexpr qint64 kMaxSeq = 999'999'999'999'999;

// 1 to 64 ASCII letters, digits or "_".
bool isZoneName(const QString& name);
// A UUID in its 36-character form.
bool isDeviceId(const QString& name);
bool isSha256Hex(const QString& name);

QString accountFile(const QString& root);
QString accountsFolder(const QString& root);
QString zonesFolder(const QString& root);
std::optional<QString> zoneFolder(const QString& root, const QString& zoneName);
QString zoneFile(const QString& zoneFolder);
QString devicesFolder(const QString& zoneFolder);
std::optional<QString> deviceFolder(const QString& zoneFolder, const QString& deviceId);
QString assetsFolder(const QString& deviceFolder);
std::optional<QString> assetFile(const QString& deviceFolder, const QString& sha256);

struct SegmentName {
    qint64 seq = 0;
    bool snapshot = false;
};
QString segmentFileName(qint64 seq, bool snapshot);
// None for any other file (temporary files, conflict copies, notes).
std::optional<SegmentName> parseSegmentFileName(const QString& name);

QByteArray accountFileBytes(const QString& accountId);
// The account id, or none for bytes that are not such a file.
std::optional<QString> parseAccountFile(const QByteArray& bytes);
// A zone made for the first time has the same bytes from every device and
// every version, so two copies never conflict. A zone made again after its
// folder was removed names a new generation, drawn from the one removed so
// that devices making it again at once agree: readers that knew the old one
// start over, which no file missing from a copy can tell them.
QByteArray zoneFileBytes(const QString& zoneName, const QString& generation = {});
// The generation zone.json names: empty for a zone as first made, none for
// bytes that are not such a file (half delivered, damaged, a later format).
std::optional<QString> parseZoneGeneration(const QByteArray& bytes);

}  // namespace tavlo::cloud::FolderLayout
