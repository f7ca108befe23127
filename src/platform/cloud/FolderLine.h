#pragma once

#include "platform/cloud/CloudError.h"
#include "platform/cloud/Record.h"
#include "platform/cloud/VersionOrder.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// One line of a device's file in the sync folder: one version of one record.
//
//   {"op":"save"|"delete","name":<record name>,"type":<record type>,"tag":<t>,
//    "createdAt":<ms>,"modifiedAt":<ms>,"fields":[[<key>,{<kind>:<value>}],...]}
//
// A snapshot restates a line with "origSeq":<seq> first, the seq of the file
// that first held it. Kinds: "s" text, "i" int64 as decimal text, "d" double
// ("-0" as text), "t" date in ms, "b" base64 bytes, "a" {"sha256","size"} an
// asset file of the writer's assets folder. Lines of a version before this
// one also carry "seen", which nothing reads any more. Text is written by
// hand: QJsonDocument sorts keys and turns -0.0 into 0, and fields keep their
// order. Any thread.
namespace tavlo::cloud::FolderLine {

// Times the folder takes: milliseconds of the years 1 to 9999, so arithmetic
// on them cannot overflow and every date stays readable.
inline constexpr qint64 kEarliestTimeMs = -62'135'596'800'000;  // 0001-01-01T00:00:00Z
inline constexpr qint64 kLatestTimeMs = 253'402'300'799'999;    // 9999-12-31T23:59:59.999Z
inline bool isFolderTime(qint64 ms)
{
    return ms >= kEarliestTimeMs && ms <= kLatestTimeMs;
}

struct AssetSpec {
    QString sha256;
    qint64 size = 0;
};

// Where a version's line is: which file of its device, and which line.
struct Spot {
    qint64 fileSeq = 0;
    bool snapshot = false;
    int line = 0;
};

// One version as a line states it.
struct Version {
    QString name;
    QString type;  // empty for a deletion of a name its writer did not know
    bool deleted = false;
    qint64 createdAt = 0;
    VersionStamp stamp;  // modifiedAt and the writer's device
    qint64 origSeq = 0;  // with the device and the name, which version it is
    QString tag;
    QList<AssetSpec> assets;  // distinct
    qint64 assetBytes = 0;
    // Tells apart two versions at one stamp by what they hold, the same on
    // every computer (SHA-256 of the line without its origSeq).
    QByteArray content;
    Spot at;

    cloud::Version ordered() const { return cloud::Version{stamp, deleted, content}; }
};

struct Parsed {
    Version version;
    QJsonArray fields;
    QByteArray raw;
    bool hasOrigSeq = false;
};

// Why a line is skipped, for the one log line that says so.
enum class Fault { malformed, timeOutOfRange, stampPastClocks, overLong };
QString faultText(Fault fault, qint64 fileSeq);

inline constexpr qint64 kMaxLineBytes = 4 * 1024 * 1024;

// `raw` read as line `lineNo` of file `fileSeq` of `device`.
std::variant<Parsed, Fault> parse(const QByteArray& raw, const QString& device, qint64 fileSeq, bool snapshot,
                                  int lineNo);

// The fields as a line keeps them, or the item error that refuses the record.
// Reads the asset files (size first) and notes their bytes in `assets`.
std::variant<QByteArray, CloudError> encodeFields(const Record& record, QHash<QString, QByteArray>& assets);
// The line of a version; `fields` is ignored for a deletion.
QByteArray text(const Version& version, const QByteArray& fields);
// The line restated in a snapshot (its origSeq first).
QByteArray restated(const Parsed& line);
// A file's bytes: its lines, then {"end":<count>}.
QByteArray fileBytes(const QList<QByteArray>& lines);

// The record a line carries, each distinct asset given by `copyAsset`
// (its sha and size in, the caller's copy out; none when it cannot be had,
// which gives no record: the copies made so far are the caller's to remove).
template <class CopyAsset>
std::optional<Record> record(const Parsed& line, const ZoneID& zone, CopyAsset copyAsset);

// One [key, {kind: value}] pair; none for one no reader can take.
using FieldValueOrAsset = std::variant<QString, qint64, double, QDateTime, QByteArray, AssetSpec>;
std::optional<std::pair<QString, FieldValueOrAsset>> decodeField(const QJsonValue& pair);

QString sha256Hex(const QByteArray& bytes);

template <class CopyAsset>
std::optional<Record> record(const Parsed& line, const ZoneID& zone, CopyAsset copyAsset)
{
    const Version& v = line.version;
    Record out(RecordID{v.name, zone}, v.type);
    out.changeTag = v.tag;
    out.creationDate = QDateTime::fromMSecsSinceEpoch(v.createdAt, Qt::UTC);
    out.modificationDate = QDateTime::fromMSecsSinceEpoch(v.stamp.at, Qt::UTC);
    out.lastModifiedBy = v.stamp.device;
    QHash<QString, QString> copies;
    for (const QJsonValue& pair : line.fields) {
        auto field = decodeField(pair);
        if (!field)
            return std::nullopt;
        if (const auto* spec = std::get_if<AssetSpec>(&field->second)) {
            auto copy = copies.constFind(spec->sha256);
            if (copy == copies.cend()) {
                const std::optional<QString> path = copyAsset(*spec);
                if (!path)
                    return std::nullopt;
                copy = copies.insert(spec->sha256, *path);
            }
            out.setField(field->first, Asset{*copy});
            continue;
        }
        std::visit(
            [&](auto&& value) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, AssetSpec>)
                    out.setField(field->first, FieldValue(std::move(value)));
            },
            std::move(field->second));
    }
    return out;
}

}  // namespace tavlo::cloud::FolderLine
