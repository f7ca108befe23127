/*
 * Keeps typed settings by key in memory and mirrors them to a JSON file. set() converts a value to
 * one of a few stored types, checks its size and puts it in values_; scheduleWrite then queues
 * writeNow on the serial queue, which encodes a snapshot and writes the file. At construction
 * load() reads the file back through decode, and the typed getters convert what object() finds.
 * mutex_ guards the values and flags, writeMutex_ the order of writes; where both are held,
 * writeMutex_ is taken first.
 */
#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Numeric.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

TAVLO_LOGGING_CATEGORY(lcDefaults, "com.tavlo.UserDefaults")

namespace tavlo {
namespace {

// Arrays and dictionaries inside one another. Each level is two levels of
// the file's JSON, which Qt refuses to parse beyond 1024.
constexpr int kMaxNesting = 256;

QString encodedDate(const QDateTime& date)
{
    // UTC, so the text does not depend on the time zone the value came in.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> decodedDate(const QString& text)
{
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional<QDateTime>(date.toUTC()) : std::nullopt;
}

// Converts an incoming value to the stored form; none for unsupported types
// and for values the file could not give back (a date outside the years the
// ISO form holds, nesting too deep to parse).
std::optional<QVariant> normalized(const QVariant& value, int depth = 0)
{
    // The result is one of eight types: QString, bool, double, QByteArray, qint64, a UTC
    // QDateTime, QVariantList or QVariantMap. A new stored type needs a case here, in encodeValue
    // and in decodeValue.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QByteArray:
    case QMetaType::LongLong:
        return value;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
        // The other signed integers become qint64, so the getters test for LongLong alone.
        return QVariant::fromValue(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QVariant::fromValue(static_cast<qint64>(value.toUInt()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // 2^63 - 1 is the largest value qint64 holds; 2^63 and above are refused rather than
        // wrapped to a negative number.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QVariant::fromValue(static_cast<qint64>(u));
    }
    case QMetaType::Float:
        return QVariant(static_cast<double>(value.toFloat()));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date passes when writing it and reading it back gives the same moment. The comparison
        // is by instant, so a date in another time zone passes as well.
        if (!dt.isValid() || decodedDate(encodedDate(dt)) != dt)
            return std::nullopt;
        return QVariant(dt.toUTC());
    }
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list.append(s);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        // depth counts the containers around this one: a list at depth 255 is taken, a list inside
        // it at 256 is refused.
        if (depth >= kMaxNesting)
            return std::nullopt;
        QVariantList out;
        for (const QVariant& item : value.toList()) {
            auto n = normalized(item, depth + 1);
            // One item that cannot be stored refuses the whole list, so a list is not shortened
            // silently.
            if (!n)
                return std::nullopt;
            out.append(*n);
        }
        return QVariant(out);
    }
    case QMetaType::QVariantMap: {
        if (depth >= kMaxNesting)
            return std::nullopt;
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            auto n = normalized(it.value(), depth + 1);
            if (!n)
                return std::nullopt;
            out.insert(it.key(), *n);
        }
        return QVariant(out);
    }
    default:
        return std::nullopt;
    }
}

// Wraps a value in an object with one member whose name is the type tag, so that decodeValue gets
// back the type that plain JSON would blur: the integer 5 becomes {"int": "5"} and the double 5
// becomes {"double": 5}. Containers recurse, and each item carries its own tag.
QJsonValue encodeValue(const QVariant& v)
{
    QJsonObject o;
    switch (v.typeId()) {
    case QMetaType::QString:
        o[QStringLiteral("string")] = v.toString();
        break;
    case QMetaType::LongLong:
        // As text: a JSON number loses integers above 2^53.
        o[QStringLiteral("int")] = QString::number(v.toLongLong());
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // JSON has no infinities or NaN, so these three go out as text under the same tag.
        if (std::isfinite(d))
            o[QStringLiteral("double")] = d;
        else
            o[QStringLiteral("double")] = std::isnan(d) ? QStringLiteral("nan")
                                          : d > 0       ? QStringLiteral("inf")
                                                        : QStringLiteral("-inf");
        break;
    }
    case QMetaType::Bool:
        o[QStringLiteral("bool")] = v.toBool();
        break;
    case QMetaType::QDateTime:
        o[QStringLiteral("date")] = encodedDate(v.toDateTime());
        break;
    case QMetaType::QByteArray:
        o[QStringLiteral("data")] = QString::fromLatin1(v.toByteArray().toBase64());
        break;
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& item : v.toList())
            a.append(encodeValue(item));
        o[QStringLiteral("array")] = a;
        break;
    }
    case QMetaType::QVariantMap: {
        QJsonObject d;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            d[it.key()] = encodeValue(it.value());
        o[QStringLiteral("dict")] = d;
        break;
    }
    // The object stays empty for any other type, and decodeValue refuses an object without a tag.
    default:
        break;
    }
    return o;
}

// Undoes encodeValue, and strictly: the value must be an object with exactly one member, a known
// tag and JSON of the kind that tag calls for. Anything else gives none, and one bad item inside a
// container makes the whole container fail.
std::optional<QVariant> decodeValue(const QJsonValue& json, int depth = 0)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    if (o.size() != 1)
        return std::nullopt;
    const QString tag = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (tag == QLatin1String("string") && v.isString())
        return QVariant(v.toString());
    if (tag == QLatin1String("int") && v.isString()) {
        bool ok = false;
        const qint64 i = v.toString().toLongLong(&ok);
        // Text that is no integer, or one beyond qint64, sets ok to false and gives none instead
        // of 0.
        return ok ? std::optional<QVariant>(QVariant::fromValue(i)) : std::nullopt;
    }
    if (tag == QLatin1String("double")) {
        if (v.isDouble())
            return QVariant(v.toDouble());
        const QString s = v.toString();
        if (s == QLatin1String("nan"))
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (s == QLatin1String("inf"))
            return QVariant(std::numeric_limits<double>::infinity());
        if (s == QLatin1String("-inf"))
            return QVariant(-std::numeric_limits<double>::infinity());
        return std::nullopt;
    }
    if (tag == QLatin1String("bool") && v.isBool())
        return QVariant(v.toBool());
    if (tag == QLatin1String("date") && v.isString()) {
        const auto date = decodedDate(v.toString());
        return date ? std::optional<QVariant>(QVariant(*date)) : std::nullopt;
    }
    if (tag == QLatin1String("data") && v.isString()) {
        // AbortOnBase64DecodingErrors makes a stray character fail; the default would skip it and
        // give altered bytes.
        auto r = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return r ? std::optional<QVariant>(QVariant(*r)) : std::nullopt;
    }
    // The depth test bounds the recursion; a container past the limit falls through to none.
    if (tag == QLatin1String("array") && v.isArray() && depth < kMaxNesting) {
        QVariantList list;
        for (const QJsonValue& item : v.toArray()) {
            auto d = decodeValue(item, depth + 1);
            if (!d)
                return std::nullopt;
            list.append(*d);
        }
        return QVariant(list);
    }
    if (tag == QLatin1String("dict") && v.isObject() && depth < kMaxNesting) {
        QVariantMap map;
        const QJsonObject d = v.toObject();
        for (auto it = d.begin(); it != d.end(); ++it) {
            auto item = decodeValue(it.value(), depth + 1);
            if (!item)
                return std::nullopt;
            map.insert(it.key(), *item);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// What one entry adds to the file, at the file's indentation, with a little
// to spare; the file's frame is counted once in kFrameBytes.
qint64 entryBytes(const QString& key, const QVariant& value)
{
    const QByteArray text = QJsonDocument(QJsonObject{{key, encodeValue(value)}}).toJson(QJsonDocument::Indented);
    // In the file an entry sits one level deeper than in this document, so each line gets 4 more
    // spaces; the 2 covers the comma and a spare byte. For key a and the integer 5 the text is 40
    // bytes in 5 lines, so the result is 40 + 20 + 2 = 62, where the file grows by 49.
    return text.size() + 4 * text.count('\n') + 2;
}

constexpr qint64 kFrameBytes = 1024;

std::optional<double> parseNumber(const QString& s)
{
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Infinite values read as 0 like NaN; finite ones outside the range clamp.
qint64 truncatedToInt64(double d)
{
    return std::isfinite(d) ? saturatedInt64(d) : 0;
}

}  // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(const QString& filePath, qint64 maxFileBytes)
    : path_(filePath),
      maxFileBytes_(maxFileBytes),
      writer_(std::make_unique<SerialQueue>(QStringLiteral("com.tavlo.defaults")))
{
    load();
}

UserDefaults::~UserDefaults()
{
    if (isFileBacked())
        flush();
}

UserDefaults& UserDefaults::standard()
{
    // Made on first use; its destructor flushes when the process exits normally.
    static UserDefaults defaults(AppPaths::defaultsFile());
    return defaults;
}

QByteArray UserDefaults::encode(const QHash<QString, QVariant>& values)
{
    QJsonObject entries;
    for (auto it = values.begin(); it != values.end(); ++it)
        entries[it.key()] = encodeValue(it.value());
    QJsonObject root;
    root[QStringLiteral("format")] = QStringLiteral("tavlo.defaults");
    root[QStringLiteral("version")] = 1;
    root[QStringLiteral("values")] = entries;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Gives none when the file as a whole does not fit: broken JSON, another format mark, or a values
// member that is no object. load() then sets the file aside. A single bad entry is dropped
// instead.
std::optional<QHash<QString, QVariant>> UserDefaults::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("tavlo.defaults")
        || !root.value(QStringLiteral("values")).isObject())
        return std::nullopt;
    QHash<QString, QVariant> values;
    const QJsonObject entries = root.value(QStringLiteral("values")).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        auto v = decodeValue(it.value());
        if (!v) {
            // One unreadable setting costs only itself, not every other one.
            qCWarning(lcDefaults).noquote() << "dropped the unreadable setting" << it.key();
            continue;
        }
        values.insert(it.key(), *v);
    }
    return values;
}

// Runs in the constructor, before other threads can share the object, which is why it takes no
// lock. A missing file leaves the store empty without a warning. A file that cannot be read or
// decoded, an empty one included, is moved aside.
void UserDefaults::load()
{
    QFileInfo info(path_);
    if (!info.exists())
        return;
    auto bytes = Files::readCapped(path_, maxFileBytes_);
    std::optional<QHash<QString, QVariant>> decoded;
    if (bytes)
        decoded = decode(*bytes);
    if (decoded) {
        values_ = std::move(*decoded);
        // Starts the running size that set() and remove() adjust.
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            totalBytes_ += entryBytes(it.key(), it.value());
        return;
    }
    // Keep the damaged file for the user (or support) and start empty.
    const QString aside = Files::freeAsidePath(path_, QStringLiteral("damaged"), QDateTime::currentDateTimeUtc());
    // rename fails rather than overwrite a file that already has that name.
    if (QFile::rename(path_, aside)) {
        setAside_ = aside;
        qCWarning(lcDefaults) << "settings file was unreadable; set aside as" << privatePayload(aside);
    } else {
        // Never overwrite what we could not move away.
        writable_ = false;
        qCWarning(lcDefaults) << "settings file is unreadable and could not be set aside;"
                                 " changes stay in memory";
    }
}

bool UserDefaults::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::optional<QVariant> UserDefaults::object(const QString& key) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.constFind(key);
    if (it == values_.cend())
        return std::nullopt;
    // A copy made under the lock, so the caller's value stays as it is while others write.
    return *it;
}

QStringList UserDefaults::keys() const
{
    std::lock_guard lock(mutex_);
    QStringList k = values_.keys();
    // QHash has no fixed order; sorting gives the same keys in the same order each time.
    k.sort();
    return k;
}

// Numbers and booleans read as text too; dates, data and containers give none.
std::optional<QString> UserDefaults::string(const QString& key) const
{
    auto v = object(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::QString:
        return v->toString();
    case QMetaType::LongLong:
        return QString::number(v->toLongLong());
    case QMetaType::Double:
        // 17 significant digits bring the exact double back when parsed: 0.1 reads as
        // 0.10000000000000001.
        return QString::number(v->toDouble(), 'g', 17);
    case QMetaType::Bool:
        return v->toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return std::nullopt;
    }
}

qint64 UserDefaults::integer(const QString& key) const
{
    auto v = object(key);
    // 0 stands for a missing key as well as for a value that is no number; contains() tells the
    // two apart.
    if (!v)
        return 0;
    switch (v->typeId()) {
    case QMetaType::LongLong:
        return v->toLongLong();
    case QMetaType::Double:
        return truncatedToInt64(v->toDouble());
    case QMetaType::Bool:
        return v->toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        // Tried as an integer first, as a double would lose digits: 9007199254740993 would come
        // back as 9007199254740992. Text such as 2e3 fails here and reads as 2000 through
        // parseNumber.
        const qint64 i = v->toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
        auto d = parseNumber(v->toString());
        return d ? truncatedToInt64(*d) : 0;
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString& key) const
{
    auto v = object(key);
    if (!v)
        return 0;
    switch (v->typeId()) {
    case QMetaType::LongLong:
        return static_cast<double>(v->toLongLong());
    case QMetaType::Double:
        return v->toDouble();
    case QMetaType::Bool:
        return v->toBool() ? 1 : 0;
    case QMetaType::QString:
        return parseNumber(v->toString()).value_or(0);
    default:
        return 0;
    }
}

bool UserDefaults::boolean(const QString& key) const
{
    auto v = object(key);
    if (!v)
        return false;
    switch (v->typeId()) {
    case QMetaType::Bool:
        return v->toBool();
    case QMetaType::LongLong:
        return v->toLongLong() != 0;
    case QMetaType::Double:
        return v->toDouble() != 0;
    case QMetaType::QString: {
        // The words yes and true count in upper or lower case, and so does a number other than 0:
        // "2" is true, "0.0" and "no" are false.
        const QString s = v->toString().trimmed();
        if (s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
            || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        auto d = parseNumber(s);
        return d && *d != 0;
    }
    default:
        return false;
    }
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    auto v = object(key);
    // No conversion here or in the three getters below: a text that looks like a date gives none.
    if (!v || v->typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return v->toDateTime();
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v->toByteArray();
}

std::optional<QVariantList> UserDefaults::array(const QString& key) const
{
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return v->toList();
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const
{
    auto v = object(key);
    if (!v || v->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v->toMap();
}

bool UserDefaults::set(const QString& key, const QVariant& value)
{
    // An invalid QVariant means removal, which counts as success even when the key was not there.
    if (!value.isValid()) {
        remove(key);
        return true;
    }
    // What the next start could not read back is never stored: the old
    // value stays.
    auto n = normalized(value);
    if (!n) {
        qCWarning(lcDefaults) << "refused a value that cannot be stored, of type" << value.typeName() << "for" << key;
        return false;
    }
    const qint64 bytes = entryBytes(key, *n);
    {
        std::lock_guard lock(mutex_);
        const auto old = values_.constFind(key);
        // Swaps the old entry's size for the new one's. With a cap of 10000 bytes the entries may
        // sum to 8976, as kFrameBytes keeps 1024 for the frame.
        const qint64 total = totalBytes_ + bytes - (old == values_.cend() ? 0 : entryBytes(key, *old));
        if (total + kFrameBytes > maxFileBytes_) {
            qCWarning(lcDefaults) << "refused a value that would make the settings file too large to read, for" << key;
            return false;
        }
        totalBytes_ = total;
        values_.insert(key, *n);
        dirty_ = true;
    }
    // Called after the block ends, because scheduleWrite takes mutex_ itself.
    scheduleWrite();
    return true;
}

void UserDefaults::remove(const QString& key)
{
    {
        std::lock_guard lock(mutex_);
        const auto it = values_.constFind(key);
        if (it == values_.cend())
            return;
        // Must come before the erase, which makes the iterator invalid.
        totalBytes_ -= entryBytes(key, *it);
        values_.erase(it);
        dirty_ = true;
    }
    scheduleWrite();
}

void UserDefaults::scheduleWrite()
{
    if (!isFileBacked())
        return;
    {
        std::lock_guard lock(mutex_);
        // A burst of changes shares one write: ten quick calls to set() queue writeNow once if it
        // has not started meanwhile.
        if (writeQueued_)
            return;  // the queued write will pick this change up
        writeQueued_ = true;
    }
    writer_->async([this] { writeNow(); });
}

void UserDefaults::flush()
{
    if (isFileBacked())
        writeNow();
}

void UserDefaults::writeNow()
{
    // One writer at a time, and the snapshot is taken inside, so a later
    // snapshot always lands after an earlier one.
    std::lock_guard writeLock(writeMutex_);
    QHash<QString, QVariant> snapshot;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the same lock that copies the values, so a change made after the copy
        // queues a new write and is not missed. When flush() got here first, the queued write
        // finds dirty_ false and does nothing.
        writeQueued_ = false;
        if (!dirty_ || !writable_)
            return;
        snapshot = values_;
        dirty_ = false;
    }
    // Encoding and disk work run without mutex_, so getters and set() do not wait for the disk.
    const QByteArray bytes = encode(snapshot);
    if (bytes.size() > maxFileBytes_) {
        // `set` keeps the sum below the cap; should its measure ever fall
        // short, the file the next start would set aside stays unwritten.
        qCWarning(lcDefaults) << "settings not written: the file would be too large to read";
        std::lock_guard lock(mutex_);
        dirty_ = true;
        return;
    }
    QString error;
    if (!Files::writeAtomically(path_, bytes, &error)) {
        qCWarning(lcDefaults) << "could not write settings:" << privatePayload(error);
        std::lock_guard lock(mutex_);
        dirty_ = true;  // try again with the next change or flush
    }
}

}  // namespace tavlo
