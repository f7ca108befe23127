/*
 * Turns versions of records into lines of JSON and back. To write, encodeFields makes the field
 * array and gathers the asset bytes, text puts the line around it, and fileBytes joins the lines
 * of a segment under a closing count. To read, parse checks one line and gives either its version
 * with the raw bytes or a Fault, which faultText puts into words. A snapshot takes lines over
 * through restated, which adds only the origSeq prefix; contentKey leaves that prefix out again,
 * so a version keeps its key wherever it is stated.
 */
#include "platform/cloud/FolderLine.h"

#include "platform/Files.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderLayout.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>
#include <limits>

namespace tavlo::cloud::FolderLine {

namespace {

// restated writes these exact bytes and contentKey looks for them. If the two differed, a restated
// line would get another key than its first form.
const QByteArray kOrigSeqPrefix = QByteArrayLiteral("{\"origSeq\":");

std::optional<qint64> jsonInt(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    const qint64 i = value.toInteger(std::numeric_limits<qint64>::min());
    // The smallest qint64 doubles as the mark for "not a whole number", so it counts only when the
    // value really is that number: 1.5 comes back as the mark, differs from it as a double, and
    // gives none.
    if (i == std::numeric_limits<qint64>::min() && d != double(i))
        return std::nullopt;
    return i;
}

void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Unsigned, since a plain char may be negative for the bytes of a non-ASCII character,
        // which would then pass for control characters. Those bytes go out unchanged as UTF-8.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

QByteArray doubleText(double value)
{
    // The shortest text that reads back as the same double: 0.1 stays "0.1", while 3 comes out as
    // "3" and gets its point below. The value must be finite, which encodeFields sees to, as JSON
    // has no form for the others.
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    // Without a point or exponent the reader would take it for an integer
    // and lose the sign of -0.
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

// The same line, read from the file that first held it or restated in a
// snapshot, gives the same key; two lines that differ in any byte give two
// (a digest no one can make collide), so equal stamps are settled by the
// whole content alike everywhere.
QByteArray contentKey(const QByteArray& raw)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qsizetype from = 0;
    // For {"origSeq":7,"op":"save"...} the digest takes "{" and then everything after the first
    // comma, which are the bytes of the line before it was restated.
    if (raw.startsWith(kOrigSeqPrefix)) {
        const qsizetype comma = raw.indexOf(',', kOrigSeqPrefix.size());
        if (comma > 0) {
            hash.addData(QByteArrayView("{"));
            from = comma + 1;
        }
    }
    hash.addData(QByteArrayView(raw).sliced(from));
    return hash.result();
}

// The fields are all readable and their assets consistent.
bool checkFields(const QJsonArray& fields, Version& version)
{
    // An asset named by several fields is listed and counted once: two fields with the same hash
    // and a size of 100 add 100 bytes, not 200. The same hash with two sizes fails the line, as
    // one content has one size. On failure the version is left partly filled, and parse drops it.
    QHash<QString, qint64> sizes;
    for (const QJsonValue& pair : fields) {
        const auto field = decodeField(pair);
        if (!field)
            return false;
        if (const auto* asset = std::get_if<AssetSpec>(&field->second)) {
            const auto known = sizes.constFind(asset->sha256);
            if (known != sizes.cend()) {
                if (*known != asset->size)
                    return false;
                continue;
            }
            sizes.insert(asset->sha256, asset->size);
            version.assets.append(*asset);
            version.assetBytes += asset->size;
        }
    }
    return true;
}

}  // namespace

QString faultText(Fault fault, qint64 fileSeq)
{
    switch (fault) {
    case Fault::timeOutOfRange:
        return QStringLiteral("Skipped a line with a time outside the years 1 to 9999 in segment %1").arg(fileSeq);
    case Fault::stampPastClocks:
        return QStringLiteral("Skipped a line stamped past the start of the year 9999 in segment %1: no computer "
                              "writes one, and no later change could sort after it")
            .arg(fileSeq);
    case Fault::overLong:
        return QStringLiteral("Skipped a line over %1 bytes in segment %2").arg(kMaxLineBytes).arg(fileSeq);
    case Fault::malformed:
        break;
    }
    return QStringLiteral("Skipped a malformed line in segment %1").arg(fileSeq);
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Reads one pair of the form [key, {kind: value}], the reverse of what encodeFields writes. None
// for any other shape.
std::optional<std::pair<QString, FieldValueOrAsset>> decodeField(const QJsonValue& pairValue)
{
    const QJsonArray pair = pairValue.toArray();
    if (pair.size() != 2 || !pair[0].isString() || !pair[1].isObject())
        return std::nullopt;
    const QString key = pair[0].toString();
    const QJsonObject value = pair[1].toObject();
    // With exactly one member the kind is never in doubt, and begin() below has something to point
    // to.
    if (value.size() != 1)
        return std::nullopt;
    const QString kind = value.begin().key();
    const QJsonValue v = value.begin().value();
    using Field = std::pair<QString, FieldValueOrAsset>;
    if (kind == QLatin1String("s") && v.isString())
        return Field{key, v.toString()};
    // Integers travel as text, because a JSON reader that keeps numbers as doubles rounds them
    // past 2^53: 9007199254740993 would become 9007199254740992.
    if (kind == QLatin1String("i") && v.isString()) {
        bool ok = false;
        const qint64 i = v.toString().toLongLong(&ok);
        return ok ? std::optional(Field{key, i}) : std::nullopt;
    }
    // Text is taken for negative zero alone; any other string under this kind falls through to
    // none.
    if (kind == QLatin1String("d") && (v.isDouble() || v.toString() == QLatin1String("-0")))
        return Field{key, v.isDouble() ? v.toDouble() : -0.0};
    if (kind == QLatin1String("t")) {
        const auto ms = jsonInt(v);
        return ms ? std::optional(Field{key, QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC)}) : std::nullopt;
    }
    if (kind == QLatin1String("b") && v.isString()) {
        // Aborts at a character outside the alphabet; the default would skip it and give other
        // bytes than were written.
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional(Field{key, *decoded}) : std::nullopt;
    }
    if (kind == QLatin1String("a") && v.isObject()) {
        const QJsonObject spec = v.toObject();
        const QString sha = spec.value(QStringLiteral("sha256")).toString();
        const auto size = jsonInt(spec.value(QStringLiteral("size")));
        if (!FolderLayout::isSha256Hex(sha) || !size || *size < 0 || *size > CloudDatabase::kMaxAssetFileSize)
            return std::nullopt;
        return Field{key, AssetSpec{sha, *size}};
    }
    // A kind not known here makes checkFields fail, so the whole line is refused instead of being
    // taken in with a field short.
    return std::nullopt;
}

// The checks run from cheap to costly and the first to fail names the fault: length before any
// JSON is read, then form, then times, then fields. The device and the seq come from the caller,
// who knows which file the line is from; the line does not name its device.
std::variant<Parsed, Fault> parse(const QByteArray& raw, const QString& device, qint64 fileSeq, bool snapshot,
                                  int lineNo)
{
    constexpr Fault malformed = Fault::malformed;
    if (raw.size() > kMaxLineBytes)
        return Fault::overLong;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return malformed;
    const QJsonObject object = document.object();
    Parsed line;
    line.raw = raw;
    Version& v = line.version;
    // A key that is missing or of another type reads as empty text, so the checks below refuse it
    // where a value is required.
    const QString op = object.value(QStringLiteral("op")).toString();
    if (op != QLatin1String("save") && op != QLatin1String("delete"))
        return malformed;
    v.deleted = op == QLatin1String("delete");
    v.name = object.value(QStringLiteral("name")).toString();
    v.type = object.value(QStringLiteral("type")).toString();
    v.tag = object.value(QStringLiteral("tag")).toString();
    const auto created = jsonInt(object.value(QStringLiteral("createdAt")));
    const auto modified = jsonInt(object.value(QStringLiteral("modifiedAt")));
    if (!isValidRecordName(v.name) || v.tag.isEmpty() || !created || !modified)
        return malformed;
    // A save must carry a valid type. A deletion may leave it empty, but one that is given must be
    // valid too.
    if (!v.deleted && !isValidRecordType(v.type))
        return malformed;
    if (v.deleted && !v.type.isEmpty() && !isValidRecordType(v.type))
        return malformed;
    if (!isFolderTime(*created) || !isFolderTime(*modified))
        return Fault::timeOutOfRange;
    // Past what a clock gives, a stamp would leave no room for the changes
    // made after it: no computer of ours writes one.
    if (*modified > kLatestClockStamp)
        return Fault::stampPastClocks;
    v.createdAt = *created;
    v.stamp = VersionStamp{*modified, device};
    const QJsonValue orig = object.value(QStringLiteral("origSeq"));
    line.hasOrigSeq = !orig.isUndefined();
    if (line.hasOrigSeq) {
        const auto origSeq = jsonInt(orig);
        // A line cannot have been held first in a later file than the one stating it: in segment
        // 40 an origSeq of 12 passes, 41 does not.
        if (!origSeq || *origSeq < 1 || *origSeq > fileSeq)
            return malformed;
        v.origSeq = *origSeq;
    } else if (snapshot) {
        // A snapshot's own seq says nothing of where its lines were first held, so each must tell.
        // In a plain segment a line without origSeq was first held there and takes the file's seq.
        return malformed;
    } else {
        v.origSeq = fileSeq;
    }
    v.at = Spot{fileSeq, snapshot, lineNo};
    // What a version before this one claimed its writer had seen is read
    // past: it decides nothing, yet a line whose claim is not even of the
    // form it wrote is no line of a writer's.
    const QJsonValue seen = object.value(QStringLiteral("seen"));
    if (!seen.isUndefined() && !seen.isObject())
        return malformed;
    if (!v.deleted) {
        const QJsonValue fields = object.value(QStringLiteral("fields"));
        // The fields are decoded only to show that they can be read and to collect the assets. The
        // values are let go, and the line keeps the JSON array.
        if (!fields.isArray() || !checkFields(fields.toArray(), v))
            return malformed;
        line.fields = fields.toArray();
    }
    // Taken from the raw bytes, so keys that parse does not look at count as well.
    v.content = contentKey(raw);
    return line;
}

// Fields go out in the order the record gives them, and that order is part of the bytes contentKey
// digests. On an error `assets` may already hold files of earlier fields.
std::variant<QByteArray, CloudError> encodeFields(const Record& record, QHash<QString, QByteArray>& assets)
{
    QByteArray out = "[";
    bool first = true;
    for (const auto& [key, value] : record.fields()) {
        if (!first)
            out += ',';
        first = false;
        out += '[';
        appendJsonString(out, key);
        out += ",{";
        if (const auto* text = std::get_if<QString>(&value)) {
            out += "\"s\":";
            appendJsonString(out, *text);
        } else if (const auto* integer = std::get_if<qint64>(&value)) {
            out += "\"i\":\"" + QByteArray::number(*integer) + '"';
        } else if (const auto* number = std::get_if<double>(&value)) {
            if (!std::isfinite(*number))
                return CloudError::make(CloudError::invalidArguments);
            // JSON readers collapse -0 into an integer 0: it travels as text.
            out += std::signbit(*number) && *number == 0 ? QByteArray("\"d\":\"-0\"") : "\"d\":" + doubleText(*number);
        } else if (const auto* date = std::get_if<QDateTime>(&value)) {
            if (!date->isValid())
                return CloudError::make(CloudError::invalidArguments);
            out += "\"t\":" + QByteArray::number(date->toMSecsSinceEpoch());
        } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            out += "\"b\":\"" + bytes->toBase64() + '"';
        } else if (const auto* asset = std::get_if<Asset>(&value)) {
            // The file is read once, and the hash, the size and the bytes handed on all come from
            // that reading, so they agree even if the file changes afterwards.
            const Files::CappedRead read = Files::readCapped(asset->localPath, CloudDatabase::kMaxAssetFileSize);
            if (!read) {
                return CloudError::make(read.error == Files::ReadError::tooLarge ? CloudError::limitExceeded
                                                                                 : CloudError::invalidArguments);
            }
            const QString sha = sha256Hex(read.bytes);
            out +=
                "\"a\":{\"sha256\":\"" + sha.toLatin1() + "\",\"size\":" + QByteArray::number(read.bytes.size()) + '}';
            assets.insert(sha, read.bytes);
        }
        out += "}]";
    }
    out += ']';
    return out;
}

// `fields` goes in as it stands and must be the array from encodeFields; for a deletion it is not
// used. The type is written even when empty. Another order of the keys would change the content
// key.
QByteArray text(const Version& version, const QByteArray& fields)
{
    QByteArray out = "{\"op\":";
    out += version.deleted ? "\"delete\"" : "\"save\"";
    out += ",\"name\":";
    appendJsonString(out, version.name);
    out += ",\"type\":";
    appendJsonString(out, version.type);
    out += ",\"tag\":";
    appendJsonString(out, version.tag);
    out += ",\"createdAt\":" + QByteArray::number(version.createdAt);
    out += ",\"modifiedAt\":" + QByteArray::number(version.stamp.at);
    if (!version.deleted)
        out += ",\"fields\":" + fields;
    out += '}';
    return out;
}

QByteArray restated(const Parsed& line)
{
    // Returned untouched, so the seq that first held a version survives any number of snapshots.
    // Otherwise the opening brace is replaced by the prefix: {"op":... from segment 7 becomes
    // {"origSeq":7,"op":...
    if (line.hasOrigSeq)
        return line.raw;
    return kOrigSeqPrefix + QByteArray::number(line.version.origSeq) + ',' + line.raw.mid(1);
}

QByteArray fileBytes(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line;
        out += '\n';
    }
    // The last line counts those before it: three lines end with {"end":3}, none at all with
    // {"end":0}. A file cut short lacks it. The lines given must hold no newline of their own.
    out += "{\"end\":" + QByteArray::number(lines.size()) + "}\n";
    return out;
}

}  // namespace tavlo::cloud::FolderLine
