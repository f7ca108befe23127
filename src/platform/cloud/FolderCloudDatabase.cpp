#include "platform/cloud/FolderCloudDatabase.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/DeviceLedger.h"
#include "platform/cloud/FolderAccount.h"
#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/OwnFileCheck.h"
#include "platform/cloud/VersionOrder.h"
#include "platform/cloud/VersionedCbor.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

TAVLO_LOGGING_CATEGORY(lcFolderCloud, "com.tavlo.FolderCloudDatabase")

namespace tavlo::cloud {

namespace {

constexpr qint64 kTokenVersion = 1;
constexpr qsizetype kMaxTokenBytes = 1024 * 1024;
constexpr char kQueueLabel[] = "com.tavlo.cloud.folder";
// The space a zone made again draws its generation from.
const QUuid kGenerationSpace(0x6f1c2a4e, 0x93d5, 0x4b7a, 0x8e, 0x21, 0x5c, 0x0d, 0x7b, 0x3f, 0x19, 0xa2);
// Times of entries: milliseconds of the years 1 to 9999, so that arithmetic
// on them cannot overflow and every date stays readable.
constexpr qint64 kEarliestTimeMs = -62'135'596'800'000;  // 0001-01-01T00:00:00Z
constexpr qint64 kLatestTimeMs = 253'402'300'799'999;    // 9999-12-31T23:59:59.999Z

bool isFolderTime(qint64 ms)
{
    return ms >= kEarliestTimeMs && ms <= kLatestTimeMs;
}

// Where an entry's line lives now.
struct Location {
    qint64 fileSeq = 0;
    bool snapshot = false;
    int line = 0;
};

using Seen = QMap<QString, qint64>;

// One line of a segment: a save or a delete of one record name.
struct Entry {
    QString name;
    QString type;  // empty for a delete of a name its writer did not know
    bool deleted = false;
    qint64 createdAt = 0;
    qint64 modifiedAt = 0;
    QString device;
    qint64 origSeq = 0;
    QString tag;
    Location at;
    // The entries of other devices its writer had taken in, as the highest
    // origSeq per device: they are superseded by this one. A line written
    // before this was kept ("legacy") supersedes every entry of a lower key.
    Seen seen;
    bool legacy = false;
    // The files of its writer's assets folder a save names.
    QStringList assets;

    // The order of the entries of one name (the newest in folder time last).
    std::tuple<qint64, const QString&, qint64> key() const { return {modifiedAt, device, origSeq}; }
};

using EntryKey = std::tuple<qint64, QString, qint64>;

// What the folder knows of one record name. Its heads are the entries no
// other entry supersedes: one when the devices took turns, more when two
// changed the name before each other's files arrived. Every head reaches
// every device. A device's later entry of a name supersedes its earlier ones,
// so a device holds one head of a name at most, and taking an entry in looks
// only at the heads of the devices it names.
struct NameState {
    QMap<QString, Entry> heads;            // by device
    std::map<EntryKey, QString> headKeys;  // the heads' devices by key, for lines without "seen"
    Seen covered;                          // per device: its entries up to this origSeq are superseded
    std::optional<EntryKey> legacyTop;     // entries of a lower key are superseded
    Seen ownSeen;                          // what this device's own entries of the name had taken in
    QString type;                          // the type its saves carry

    bool isCovered(const Entry& entry) const
    {
        if (entry.origSeq <= covered.value(entry.device, 0))
            return true;
        return legacyTop && EntryKey(entry.modifiedAt, entry.device, entry.origSeq) < *legacyTop
               && !cameAfter(entry, *legacyTop);
    }
    // Whether `entry` was written after the line of `key`: a later line of
    // its device, or one whose writer had taken that line in. A line without
    // "seen" never supersedes those, whatever its time: at the calendar's
    // last moment an edit made on top of it cannot be given a later one.
    static bool cameAfter(const Entry& entry, const EntryKey& key)
    {
        const auto& [modifiedAt, device, origSeq] = key;
        return entry.device == device ? entry.origSeq > origSeq : entry.seen.value(device, 0) >= origSeq;
    }
    const Entry* head(const QString& device, qint64 origSeq) const
    {
        const auto it = heads.constFind(device);
        return it != heads.cend() && it->origSeq == origSeq ? &*it : nullptr;
    }
    void setHead(const Entry& entry)
    {
        dropHead(entry.device);
        heads.insert(entry.device, entry);
        headKeys.emplace(EntryKey(entry.modifiedAt, entry.device, entry.origSeq), entry.device);
    }
    void dropHead(const QString& device)
    {
        const auto it = heads.find(device);
        if (it == heads.end())
            return;
        headKeys.erase(EntryKey(it->modifiedAt, it->device, it->origSeq));
        heads.erase(it);
    }
    // The entries of `device` up to `origSeq` are superseded.
    void cover(const QString& device, qint64 origSeq, std::atomic<qint64>& compared)
    {
        qint64& known = covered[device];
        if (origSeq <= known)
            return;
        known = origSeq;
        ++compared;
        const auto it = heads.constFind(device);
        if (it != heads.cend() && it->origSeq <= origSeq)
            dropHead(device);
    }
    // A line without "seen" supersedes every entry of a lower key written
    // before it.
    void coverBelow(const EntryKey& key, std::atomic<qint64>& compared)
    {
        if (legacyTop && key <= *legacyTop)
            return;
        legacyTop = key;
        QStringList dropped;
        for (auto it = headKeys.cbegin(); it != headKeys.cend() && it->first < key; ++it) {
            ++compared;
            if (!cameAfter(*heads.constFind(it->second), key))
                dropped.append(it->second);
        }
        for (const QString& device : std::as_const(dropped))
            dropHead(device);
    }
    // Everything this copy of the folder holds of the name: what a
    // deletion, or a save of a name with no live record, supersedes.
    Seen everything() const
    {
        Seen all = covered;
        for (const Entry& entry : heads)
            all[entry.device] = std::max(all.value(entry.device, 0), entry.origSeq);
        return all;
    }
    qint64 latestModifiedAt() const
    {
        qint64 latest = std::numeric_limits<qint64>::min();
        for (const Entry& entry : heads)
            latest = std::max(latest, entry.modifiedAt);
        return latest;
    }
};

void mergeSeen(Seen& into, const Seen& from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into[it.key()] = std::max(into.value(it.key(), 0), it.value());
}

struct SegmentInfo {
    qint64 seq = 0;
    bool snapshot = false;
    QList<std::pair<QString, qint64>> entries;  // name and origSeq of each usable line
    // Read with lines that did not arrive whole: read again once its file
    // is another version. While so, `taken` holds the tag taken per name.
    bool damaged = false;
    FolderIo::Stat version;
    QHash<QString, QString> taken;
    // Names taken in once it arrived whole: what its readers were owed.
    QSet<QString> late;
    bool lateKnown = false;
};

struct DeviceIndex {
    qint64 readSeq = 0;
    QList<SegmentInfo> segments;  // rising seqs, only those still standing
    QSet<qint64> waitsTold;       // segments told of as waiting for other devices' files
};

struct ZoneIndex {
    QHash<QString, NameState> names;
    std::map<QString, DeviceIndex> devices;  // ordered by device id
    // The generation of the zone these entries belong to; none while its
    // zone.json could not be read.
    std::optional<QString> generation;
    // Lines of this device's naming assets taken in: while none, no head of
    // its can have lost one.
    qint64 ownAssetLines = 0;
};

// What a reader was given nothing of yet though its token is past it: a
// record whose assets had not arrived whole (by device, origSeq and name),
// or a segment that arrived with damaged lines (by device and seq: which
// records its lost lines hold is known once they arrive).
struct Owed {
    QString device;
    qint64 origSeq = 0;
    QString name;
    bool segment = false;
    bool snapshot = false;

    static Owed record(const QString& device, qint64 origSeq, const QString& name)
    {
        Owed owed;
        owed.device = device;
        owed.origSeq = origSeq;
        owed.name = name;
        return owed;
    }
    static Owed wholeSegment(const QString& device, qint64 seq, bool snapshot)
    {
        Owed owed;
        owed.device = device;
        owed.origSeq = seq;
        owed.segment = true;
        owed.snapshot = snapshot;
        return owed;
    }

    bool operator==(const Owed& other) const
    {
        return device == other.device && origSeq == other.origSeq && name == other.name && segment == other.segment
               && snapshot == other.snapshot;
    }
};

// What a zone token says: the seq read per device, the generation of the
// zone it was read from (none in a token of a version before them), and
// what its reader is owed.
struct ZoneToken {
    QMap<QString, qint64> seqs;
    std::optional<QString> generation;
    QList<Owed> owed;
};

// One parsed line with its fields still as JSON (they have been checked).
struct ParsedLine {
    Entry entry;
    QJsonArray fields;
    QByteArray raw;
    bool hasOrigSeq = false;
    qint64 assetBytes = 0;  // of the distinct assets its fields name
};

// A read segment: its usable lines, or why there are none yet, and what to
// say of the lines it skipped once it is taken in.
struct SegmentRead {
    enum class Outcome { complete, incomplete, missing, failed };
    Outcome outcome = Outcome::missing;
    QList<ParsedLine> lines;
    int lineCount = 0;
    int error = 0;
    QStringList skipped;
    // All there (it ends with its end line), with lines that did not arrive
    // whole: torn in two, garbled, or more or fewer than its end line says.
    // Its other lines count; the rest is waited for as it arrives again.
    bool damaged = false;
    // The file's version as it was before the read.
    FolderIo::Stat version;
};

// A record named twice in one segment (a save and a delete in one call, or
// another version's writer): the later line is what the segment says of it.
template <class T, class EntryOf>
QList<T> laterOfEachName(const QList<T>& items, EntryOf entryOf)
{
    QSet<std::pair<QString, qint64>> named;
    QList<T> kept;
    kept.reserve(items.size());
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const Entry& entry = entryOf(*it);
        if (!named.contains({entry.name, entry.origSeq})) {
            named.insert({entry.name, entry.origSeq});
            kept.append(*it);
        }
    }
    if (kept.size() == items.size())
        return items;
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// --- JSON text written by hand: QJsonDocument sorts keys and turns -0.0
// into 0, and fields must keep their order.

void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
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
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    // Without a point or exponent the reader would take it for an integer
    // and lose the sign of -0.
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A link below the root (ELOOP) makes the folder unusable as a read-only
// one does: the user is told, and nothing is written through it.
// EOVERFLOW: this device's folder holds a seq as high as readers take, so
// nothing more can be named there (a stray file): the folder can't be used
// as it is. EFBIG: the segment would be larger than readers take.
CloudError ioItemError(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return CloudError::make(CloudError::quotaExceeded);
    if (error == EFBIG)
        return CloudError::make(CloudError::limitExceeded);
    return CloudError::make(CloudError::permissionFailure);
}

bool isItemIoError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EACCES || error == EPERM || error == EROFS || error == ELOOP
           || error == EOVERFLOW || error == EFBIG;
}

QString errnoText(int error) { return QString::fromLocal8Bit(strerror(error)); }

QString writeErrorText(int error)
{
    if (error == ELOOP)
        return QStringLiteral("a folder on the way is a symbolic link, which is never written through");
    if (error == EOVERFLOW)
        return QStringLiteral("this computer's folder holds a file numbered %1, the highest readers take, so no "
                              "later file can be named; remove that stray file")
            .arg(FolderLayout::kMaxSeq);
    if (error == EFBIG)
        return QStringLiteral("the file would be over the %1 bytes readers take")
            .arg(FolderCloudDatabase::kMaxSegmentBytes);
    return errnoText(error);
}

std::optional<qint64> jsonInt(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    const qint64 i = value.toInteger(std::numeric_limits<qint64>::min());
    if (i == std::numeric_limits<qint64>::min() && d != double(i))
        return std::nullopt;
    return i;
}

// An asset as a save line names it: the file of its writer's assets folder.
struct AssetSpec {
    QString sha256;
    qint64 size = 0;
};

using LineValue = std::variant<QString, qint64, double, QDateTime, QByteArray, AssetSpec>;

// One [key, {kind: value}] pair of a save line; none for one no reader can
// take, which makes its whole line unusable.
std::optional<std::pair<QString, LineValue>> decodeField(const QJsonValue& pairValue)
{
    const QJsonArray pair = pairValue.toArray();
    if (pair.size() != 2 || !pair[0].isString() || !pair[1].isObject())
        return std::nullopt;
    const QString key = pair[0].toString();
    const QJsonObject value = pair[1].toObject();
    if (value.size() != 1)
        return std::nullopt;
    const QString kind = value.begin().key();
    const QJsonValue v = value.begin().value();
    if (kind == QLatin1String("s") && v.isString())
        return std::pair{key, LineValue(v.toString())};
    if (kind == QLatin1String("i") && v.isString()) {
        bool ok = false;
        const qint64 i = v.toString().toLongLong(&ok);
        return ok ? std::optional(std::pair{key, LineValue(i)}) : std::nullopt;
    }
    if (kind == QLatin1String("d") && (v.isDouble() || v.toString() == QLatin1String("-0")))
        return std::pair{key, LineValue(v.isDouble() ? v.toDouble() : -0.0)};
    if (kind == QLatin1String("t")) {
        const auto ms = jsonInt(v);
        return ms ? std::optional(std::pair{key, LineValue(QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC))})
                  : std::nullopt;
    }
    if (kind == QLatin1String("b") && v.isString()) {
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional(std::pair{key, LineValue(*decoded)}) : std::nullopt;
    }
    if (kind == QLatin1String("a") && v.isObject()) {
        const QJsonObject spec = v.toObject();
        const QString sha = spec.value(QStringLiteral("sha256")).toString();
        const auto size = jsonInt(spec.value(QStringLiteral("size")));
        if (!FolderLayout::isSha256Hex(sha) || !size || *size < 0 || *size > CloudDatabase::kMaxAssetFileSize)
            return std::nullopt;
        return std::pair{key, LineValue(AssetSpec{sha, *size})};
    }
    return std::nullopt;
}

// A line's fields are all readable; `assetBytes` is what its distinct assets
// hold, `shas` their names.
bool checkFields(const QJsonArray& fields, qint64& assetBytes, QStringList& shas)
{
    QHash<QString, qint64> assets;
    for (const QJsonValue& pair : fields) {
        const auto field = decodeField(pair);
        if (!field)
            return false;
        if (const auto* asset = std::get_if<AssetSpec>(&field->second)) {
            const auto known = assets.constFind(asset->sha256);
            if (known != assets.cend() && *known != asset->size)
                return false;
            assets.insert(asset->sha256, asset->size);
        }
    }
    assetBytes = 0;
    for (const qint64 size : std::as_const(assets))
        assetBytes += size;
    shas = assets.keys();
    return true;
}

// Why a line is skipped, for the one log line that says so.
enum class LineFault { malformed, unreachableSeq, timeOutOfRange };

std::variant<ParsedLine, LineFault> parseLine(const QByteArray& raw, const QString& device, qint64 fileSeq,
                                              bool snapshot, int lineNo)
{
    constexpr LineFault malformed = LineFault::malformed;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return malformed;
    const QJsonObject object = document.object();
    ParsedLine line;
    line.raw = raw;
    Entry& entry = line.entry;
    const QString op = object.value(QStringLiteral("op")).toString();
    if (op != QLatin1String("save") && op != QLatin1String("delete"))
        return malformed;
    entry.deleted = op == QLatin1String("delete");
    entry.name = object.value(QStringLiteral("name")).toString();
    entry.type = object.value(QStringLiteral("type")).toString();
    entry.tag = object.value(QStringLiteral("tag")).toString();
    const auto created = jsonInt(object.value(QStringLiteral("createdAt")));
    const auto modified = jsonInt(object.value(QStringLiteral("modifiedAt")));
    if (!isValidRecordName(entry.name) || entry.tag.isEmpty() || !created || !modified)
        return malformed;
    if (!entry.deleted && !isValidRecordType(entry.type))
        return malformed;
    if (entry.deleted && !entry.type.isEmpty() && !isValidRecordType(entry.type))
        return malformed;
    if (!isFolderTime(*created) || !isFolderTime(*modified))
        return LineFault::timeOutOfRange;
    entry.createdAt = *created;
    entry.modifiedAt = *modified;
    entry.device = device;
    const QJsonValue orig = object.value(QStringLiteral("origSeq"));
    line.hasOrigSeq = !orig.isUndefined();
    if (line.hasOrigSeq) {
        const auto origSeq = jsonInt(orig);
        if (!origSeq || *origSeq < 1 || *origSeq > fileSeq)
            return malformed;
        entry.origSeq = *origSeq;
    } else if (snapshot) {
        return malformed;
    } else {
        entry.origSeq = fileSeq;
    }
    entry.at = Location{fileSeq, snapshot, lineNo};
    const QJsonValue seen = object.value(QStringLiteral("seen"));
    entry.legacy = seen.isUndefined();
    if (!entry.legacy) {
        if (!seen.isObject())
            return malformed;
        const QJsonObject devices = seen.toObject();
        for (auto it = devices.begin(); it != devices.end(); ++it) {
            const auto seq = jsonInt(it.value());
            if (!FolderLayout::isDeviceId(it.key()) || !seq || *seq < 0)
                return malformed;
            // More than any device can write: a claim that would supersede
            // every later entry of that device.
            if (*seq > FolderLayout::kMaxSeq)
                return LineFault::unreachableSeq;
            // Its own device: its later lines supersede it by their seq, so
            // this says nothing, and carried into a line built on this one it
            // would name more of this device than it ever wrote.
            if (it.key() == device)
                continue;
            // All a device can ever write of another: those files never come,
            // and a line waiting for them would hold back every later one.
            if (*seq == FolderLayout::kMaxSeq)
                return LineFault::unreachableSeq;
            entry.seen.insert(it.key(), *seq);
        }
    }
    if (!entry.deleted) {
        const QJsonValue fields = object.value(QStringLiteral("fields"));
        if (!fields.isArray() || !checkFields(fields.toArray(), line.assetBytes, entry.assets))
            return malformed;
        line.fields = fields.toArray();
    }
    return line;
}

QString skippedLineText(LineFault fault, qint64 seq)
{
    switch (fault) {
    case LineFault::unreachableSeq:
        return QStringLiteral("Skipped a line naming a seq no device can reach in segment %1").arg(seq);
    case LineFault::timeOutOfRange:
        return QStringLiteral("Skipped a line with a time outside the years 1 to 9999 in segment %1").arg(seq);
    case LineFault::malformed:
        break;
    }
    return QStringLiteral("Skipped a malformed line in segment %1").arg(seq);
}

}  // namespace

namespace {
// What a new database compacts after (setDefaultCompactAfterSegments).
std::atomic<int> defaultCompactAfter{FolderCloudDatabase::kCompactAfterSegments};
} // namespace

struct FolderCloudDatabase::State : std::enable_shared_from_this<FolderCloudDatabase::State> {
    State(QString r, QString d, const Clock& c, std::shared_ptr<FolderIo> i, std::shared_ptr<DeviceLedger> l)
        : root(std::move(r)), givenDevice(std::move(d)), clock(c), io(std::move(i)),
          ledger(l ? std::move(l) : std::make_shared<DeviceLedger>()), device(givenDevice), shownDevice(givenDevice)
    {
    }

    const QString root;
    const QString givenDevice;
    const Clock& clock;
    const std::shared_ptr<FolderIo> io;
    const std::shared_ptr<DeviceLedger> ledger;
    // Set once, before any work.
    SerialQueue* workQueue = nullptr;
    std::shared_ptr<AssetStaging> staging;
    // The id this database writes under: the given one, or the one this
    // computer took for the account when its files could not be continued.
    QString device;
    // The account account.json named at the last call.
    QString account;
    // `device` as other threads may read it.
    mutable std::mutex shownDeviceMutex;
    QString shownDevice;
    QHash<QString, ZoneIndex> zones;  // touched only on the queue
    // Whether this computer's files are the ones it wrote (OwnFileCheck).
    mutable OwnFileCheck ownFileCheck;
    // Zones this database has found, or been given a token of: one it makes
    // again after its folder went is a new generation.
    QSet<QString> knownZones;
    // The generation each of them was last found in ("" as first made).
    QHash<QString, QString> lastGenerations;
    // Per device of the zone being refreshed: the highest seq its files show.
    QHash<QString, qint64> shownSeqs;
    // Per zone: how many records and segments the last page given left owed
    // (waited for, whole or not, at every fetch of the database's changes).
    QHash<QString, qsizetype> owedByZone;
    // Zones a fetch of the database's changes has named since this database
    // was made.
    QSet<QString> listedZones;
    // Per zone: the token of the page just given that said more is coming.
    // Its next page comes from the index as it was, so paging through N
    // heads of one name lists the device folders once, not N times.
    QHash<QString, QByteArray> pagedOn;
    std::atomic<int> compactAfterSegments{defaultCompactAfter.load()};
    std::atomic<qsizetype> maxOwedItems{FolderCloudDatabase::kMaxOwed};
    struct Counters {
        std::atomic<qint64> entriesCompared{0};
        std::atomic<qint64> assetFilesCopied{0};
        std::atomic<qint64> assetBytesCopied{0};
        std::atomic<qint64> mostAssetBytesInAPage{0};
        std::atomic<qint64> foldersListed{0};
    };
    mutable Counters counters;

    template <class T>
    QFuture<CloudResult<T>> submit(std::function<CloudResult<T>(State&)> work)
    {
        auto promise = std::make_shared<QPromise<CloudResult<T>>>();
        QFuture<CloudResult<T>> future = promise->future();
        promise->start();
        workQueue->async([self = shared_from_this(), promise, work = std::move(work)] {
            promise->addResult(work(*self));
            promise->finish();
        });
        return future;
    }

    // Within the years readers take, whatever the clock reads: a line with
    // a time outside them would be saved and never read.
    qint64 nowMs() const
    {
        const double ms = clock.now() * 1000.0;
        if (std::isnan(ms))
            return 0;
        return qint64(std::llround(std::clamp(ms, double(kEarliestTimeMs), double(kLatestTimeMs))));
    }

    // --- Account

    AccountInfo accountInfo() const
    {
        AccountInfo info;
        const FolderIo::Stat rootStat = io->lstat(root);
        if (root.isEmpty() || (rootStat.kind != FolderIo::Kind::directory && !QFileInfo(root).isDir())) {
            info.status = AccountStatus::temporarilyUnavailable;
            return info;
        }
        // --- The account files (FolderAccount): two computers that each
        // started the account are one account, by the least id.
        const FolderAccount::Found found = FolderAccount::read(*io, root);
        if (found.state == FolderAccount::Found::State::none) {
            // Its files may still be on their way.
            info.status = AccountStatus::temporarilyUnavailable;
            return info;
        }
        if (found.state == FolderAccount::Found::State::unreadable) {
            qCWarning(lcFolderCloud) << "account.json cannot be used";
            info.status = AccountStatus::couldNotDetermine;
            return info;
        }
        info.status = AccountStatus::available;
        info.accountId = found.id;
        info.aliases = found.aliases;
        return info;
    }

    // The first folder on the way from the root to `path` that is a link,
    // relative to the root.
    std::optional<QString> linkOnTheWay(const QString& path) const
    {
        if (!path.startsWith(root + QLatin1Char('/')))
            return std::nullopt;
        QString relative;
        for (const QString& part : path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            relative = relative.isEmpty() ? part : relative + QLatin1Char('/') + part;
            if (io->lstat(root + QLatin1Char('/') + relative).kind == FolderIo::Kind::link)
                return relative;
        }
        return std::nullopt;
    }

    // The error of a write on the way to `path` that failed with `error`. A
    // link there is a stall only the user can mend: the error names it.
    CloudError writeError(int error, const QString& path) const
    {
        CloudError item = ioItemError(error);
        if (error == ELOOP) {
            if (const auto link = linkOnTheWay(path)) {
                item.remedy = localizedFormat(QStringLiteral("cloud.folder.linkInside"),
                                              QStringLiteral("“%@” in the sync folder is a symbolic link, which Tavlo "
                                                             "never writes through. Replace it with a real folder."),
                                              {*link});
            }
        }
        return item;
    }

    std::optional<CloudError> accountBlock()
    {
        const AccountInfo info = accountInfo();
        if (info.status != AccountStatus::available)
            return CloudError::make(CloudError::networkUnavailable);
        if (info.accountId != account) {
            ledger->settle(info.accountId, info.aliases);
            account = info.accountId;
            writeUnder(ledger->deviceFor(account, givenDevice));
        }
        return std::nullopt;
    }

    void writeUnder(const QString& id)
    {
        device = id;
        std::lock_guard lock(shownDeviceMutex);
        shownDevice = id;
    }

    // --- Reading

    std::optional<QString> zoneFolderOf(const ZoneID& zone) const
    {
        if (zone.ownerName != QLatin1String(kCurrentUserOwner))
            return std::nullopt;
        return FolderLayout::zoneFolder(root, zone.zoneName);
    }

    bool zoneExists(const QString& zoneFolder) const
    {
        return io->lstat(FolderLayout::zoneFile(zoneFolder)).kind == FolderIo::Kind::regular;
    }

    // None when zone.json cannot be read or understood now.
    std::optional<QString> zoneGeneration(const QString& zoneFolder) const
    {
        const FolderIo::Read read = io->read(FolderLayout::zoneFile(zoneFolder), FolderLayout::kMaxSmallFileBytes);
        return read.ok() ? FolderLayout::parseZoneGeneration(read.bytes) : std::nullopt;
    }

    // Lines that cannot be used are told of in `skipped`, for the index to
    // warn of once, when it takes the segment in.
    SegmentRead readSegment(const QString& deviceFolder, const QString& device, qint64 seq, bool snapshot) const
    {
        SegmentRead result;
        const QString path = deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(seq, snapshot);
        result.version = io->lstat(path);
        const FolderIo::Read read = io->read(path, kMaxSegmentBytes);
        if (!read.ok()) {
            result.outcome = read.error == ENOENT ? SegmentRead::Outcome::missing : SegmentRead::Outcome::failed;
            result.error = read.error;
            return result;
        }
        QList<QByteArray> rawLines = read.bytes.split('\n');
        if (!rawLines.isEmpty() && rawLines.last().isEmpty())
            rawLines.removeLast();
        // Half-delivered files end before their end line.
        if (rawLines.isEmpty()) {
            result.outcome = SegmentRead::Outcome::incomplete;
            return result;
        }
        // A file that ends with its end line is all there, whatever its
        // lines say: one torn or garbled on the way excuses its own record
        // only, and holds back nothing after it.
        QJsonParseError error;
        const QJsonDocument endDocument = QJsonDocument::fromJson(rawLines.last(), &error);
        const auto end = endDocument.isObject() ? jsonInt(endDocument.object().value(QStringLiteral("end")))
                                                : std::nullopt;
        if (error.error != QJsonParseError::NoError || !end || *end < 0 || *end > kMaxSegmentBytes) {
            result.outcome = SegmentRead::Outcome::incomplete;
            return result;
        }
        const qsizetype given = rawLines.size() - 1;
        result.lineCount = int(*end);
        result.damaged = given != *end;
        QList<ParsedLine> lines;
        for (int i = 0; i < given; ++i) {
            const QByteArray& raw = rawLines[i];
            if (raw.size() > kMaxLineBytes) {
                result.skipped.append(
                    QStringLiteral("Skipped a line over %1 bytes in segment %2").arg(kMaxLineBytes).arg(seq));
                continue;
            }
            auto line = parseLine(raw, device, seq, snapshot, i);
            if (const auto* fault = std::get_if<LineFault>(&line)) {
                result.skipped.append(skippedLineText(*fault, seq));
                result.damaged = result.damaged || *fault == LineFault::malformed;
                continue;
            }
            lines.append(std::move(std::get<ParsedLine>(line)));
        }
        result.lines = laterOfEachName(lines, [](const ParsedLine& line) -> const Entry& { return line.entry; });
        result.outcome = SegmentRead::Outcome::complete;
        return result;
    }

    // Takes one entry into the index of its name: what it supersedes goes,
    // and it becomes a head unless something read before supersedes it. A
    // snapshot restating an entry replaces it: the entry lives there now.
    void consider(ZoneIndex& index, const Entry& entry) const
    {
        NameState& state = index.names[entry.name];
        std::atomic<qint64>& compared = counters.entriesCompared;
        if (!entry.type.isEmpty())
            state.type = entry.type;
        state.cover(entry.device, entry.origSeq - 1, compared);
        for (auto it = entry.seen.cbegin(); it != entry.seen.cend(); ++it) {
            if (it.key() != entry.device)
                state.cover(it.key(), it.value(), compared);
        }
        if (entry.device == device) {
            mergeSeen(state.ownSeen, entry.seen);
            if (!entry.assets.isEmpty())
                ++index.ownAssetLines;
        }
        if (entry.legacy)
            state.coverBelow(EntryKey(entry.modifiedAt, entry.device, entry.origSeq), compared);
        ++compared;
        if (!state.isCovered(entry))
            state.setHead(entry);
    }

    void apply(ZoneIndex& index, DeviceIndex& deviceIndex, qint64 seq, bool snapshot, const QList<Entry>& entries) const
    {
        SegmentInfo info;
        info.seq = seq;
        info.snapshot = snapshot;
        for (const Entry& entry : laterOfEachName(entries, [](const Entry& e) -> const Entry& { return e; })) {
            info.entries.append({entry.name, entry.origSeq});
            consider(index, entry);
        }
        if (snapshot) {
            // It stands for everything of its device below it.
            deviceIndex.segments.erase(std::remove_if(deviceIndex.segments.begin(), deviceIndex.segments.end(),
                                                 [seq](const SegmentInfo& s) { return s.seq < seq; }),
                                  deviceIndex.segments.end());
        }
        deviceIndex.segments.append(std::move(info));
        deviceIndex.readSeq = seq;
    }

    // The segment files of a device folder by seq: plain and snapshot.
    struct DeviceFiles {
        QMap<qint64, bool> plain;
        QMap<qint64, bool> snapshots;
        qint64 maxSeq = 0;
        int error = 0;
    };

    DeviceFiles listDevice(const QString& deviceFolder) const
    {
        DeviceFiles files;
        ++counters.foldersListed;
        const FolderIo::Listing listing = io->list(deviceFolder);
        files.error = listing.error;
        for (const QString& name : listing.names) {
            const auto parsed = FolderLayout::parseSegmentFileName(name);
            if (!parsed)
                continue;
            (parsed->snapshot ? files.snapshots : files.plain).insert(parsed->seq, true);
            files.maxSeq = std::max(files.maxSeq, parsed->seq);
        }
        return files;
    }

    // How far a reader that starts afresh reads a device's files, as their
    // names show: each next seq, else the newest snapshot above.
    static qint64 reachable(const DeviceFiles& files)
    {
        qint64 at = 0;
        for (;;) {
            if (files.plain.contains(at + 1)) {
                ++at;
                continue;
            }
            if (files.snapshots.isEmpty() || files.snapshots.lastKey() <= at)
                return at;
            at = files.snapshots.lastKey();
        }
    }

    // Reads what follows the last seq read of one device: the next seq when
    // it is there and complete, else the newest complete snapshot above.
    void advanceDevice(ZoneIndex& index, const QString& zoneFolder, const QString& device)
    {
        const auto folder = FolderLayout::deviceFolder(zoneFolder, device);
        if (!folder)
            return;
        DeviceIndex& state = index.devices[device];
        const DeviceFiles files = listDevice(*folder);
        if (files.error) {
            qCWarning(lcFolderCloud) << "Cannot list a device folder:" << device << errnoText(files.error);
            return;
        }
        for (;;) {
            const qint64 next = state.readSeq + 1;
            if (files.plain.contains(next)) {
                const SegmentRead read = readSegment(*folder, device, next, false);
                if (read.outcome == SegmentRead::Outcome::failed) {
                    qCWarning(lcFolderCloud) << "Cannot read segment" << next << ":" << errnoText(read.error);
                    return;
                }
                if (read.outcome == SegmentRead::Outcome::complete
                    && !waitsForOthers(index, zoneFolder, state, read, next)) {
                    applyRead(index, state, next, false, read);
                    continue;
                }
            }
            bool advanced = false;
            const QList<qint64> snapshots = files.snapshots.keys();
            for (auto it = snapshots.crbegin(); it != snapshots.crend() && *it > state.readSeq; ++it) {
                const SegmentRead read = readSegment(*folder, device, *it, true);
                if (read.outcome == SegmentRead::Outcome::failed) {
                    qCWarning(lcFolderCloud) << "Cannot read snapshot" << *it << ":" << errnoText(read.error);
                    return;
                }
                if (read.outcome == SegmentRead::Outcome::complete
                    && !waitsForOthers(index, zoneFolder, state, read, *it)) {
                    applyRead(index, state, *it, true, read);
                    advanced = true;
                    break;
                }
            }
            if (!advanced)
                return;
        }
    }

    // The highest seq the files of `device` show now, listed once a refresh.
    qint64 shownSeq(const QString& zoneFolder, const QString& device)
    {
        const auto known = shownSeqs.constFind(device);
        if (known != shownSeqs.cend())
            return *known;
        const auto folder = FolderLayout::deviceFolder(zoneFolder, device);
        const qint64 shown = folder ? listDevice(*folder).maxSeq : 0;
        shownSeqs.insert(device, shown);
        return shown;
    }

    // Whether a line of `read` names more of another device than that
    // device's files show: a faster computer's line, whose writer had files
    // this copy has not been given yet. Taken before them, a claim past what
    // that device ever writes would hide its later entries; the segment waits
    // for them as for a gap. Never for a device with no files here: its
    // folder went with a retired computer and nothing more can come, or it
    // has not come yet, and what the line names of it is superseded all the
    // same when it does.
    bool waitsForOthers(const ZoneIndex& index, const QString& zoneFolder, DeviceIndex& deviceIndex,
                        const SegmentRead& read, qint64 seq)
    {
        for (const ParsedLine& line : read.lines) {
            for (auto it = line.entry.seen.cbegin(); it != line.entry.seen.cend(); ++it) {
                if (it.key() == line.entry.device || it.value() == 0)
                    continue;
                const auto other = index.devices.find(it.key());
                if (other != index.devices.end() && it.value() <= other->second.readSeq)
                    continue;
                const qint64 shown = shownSeq(zoneFolder, it.key());
                if (shown == 0 || it.value() <= shown)
                    continue;
                if (!deviceIndex.waitsTold.contains(seq)) {
                    deviceIndex.waitsTold.insert(seq);
                    qCInfo(lcFolderCloud).noquote()
                        << QStringLiteral("Segment %1 of a device waits for another device's files it names").arg(seq);
                }
                return true;
            }
        }
        return false;
    }

    void applyRead(ZoneIndex& index, DeviceIndex& deviceIndex, qint64 seq, bool snapshot, const SegmentRead& read) const
    {
        for (const QString& skipped : read.skipped)
            qCWarning(lcFolderCloud).noquote() << skipped;
        QList<Entry> entries;
        entries.reserve(read.lines.size());
        for (const ParsedLine& line : read.lines)
            entries.append(line.entry);
        apply(index, deviceIndex, seq, snapshot, entries);
        if (!read.damaged)
            return;
        qCInfo(lcFolderCloud).noquote()
            << QStringLiteral("Segment %1 of a device arrived with damaged lines; its other lines are taken in, "
                              "the rest once it arrives whole")
                   .arg(seq);
        SegmentInfo& info = deviceIndex.segments.last();
        info.damaged = true;
        info.lateKnown = true;
        info.version = read.version;
        for (const ParsedLine& line : read.lines)
            info.taken.insert(line.entry.name, line.entry.tag);
    }

    // Segments of `device` read with damaged lines are read again once their
    // file is another version; what arrived whole since is taken in, as
    // late lines of their device.
    void mendDamaged(ZoneIndex& index, const QString& zoneFolder, const QString& device)
    {
        const auto found = index.devices.find(device);
        const auto folder = FolderLayout::deviceFolder(zoneFolder, device);
        if (found == index.devices.end() || !folder)
            return;
        for (SegmentInfo& info : found->second.segments) {
            if (!info.damaged)
                continue;
            const QString path = *folder + QLatin1Char('/') + FolderLayout::segmentFileName(info.seq, info.snapshot);
            if (io->lstat(path).sameVersion(info.version))
                continue;
            const SegmentRead read = readSegment(*folder, device, info.seq, info.snapshot);
            // Taken in as when first read: not before another device's
            // files its lines name.
            if (read.outcome != SegmentRead::Outcome::complete
                || waitsForOthers(index, zoneFolder, found->second, read, info.seq))
                continue;
            QSet<std::pair<QString, qint64>> listed(info.entries.cbegin(), info.entries.cend());
            for (const ParsedLine& line : read.lines) {
                const auto taken = info.taken.constFind(line.entry.name);
                if (taken != info.taken.cend() && *taken == line.entry.tag)
                    continue;
                info.taken.insert(line.entry.name, line.entry.tag);
                const std::pair<QString, qint64> named{line.entry.name, line.entry.origSeq};
                if (!listed.contains(named)) {
                    listed.insert(named);
                    info.entries.append(named);
                }
                info.late.insert(line.entry.name);
                consider(index, line.entry);
            }
            info.version = read.version;
            info.damaged = read.damaged;
            if (!info.damaged) {
                info.taken.clear();
                qCInfo(lcFolderCloud).noquote()
                    << QStringLiteral("Segment %1 of a device arrived whole; its lines are all taken in").arg(info.seq);
            }
        }
    }

    // Brings the zone's index up to what the folder holds. False when the
    // zone is not there.
    bool refresh(const ZoneID& zone, bool readDevices = true)
    {
        const auto zoneFolder = zoneFolderOf(zone);
        if (!zoneFolder || !zoneExists(*zoneFolder)) {
            zones.remove(zone.zoneName);
            return false;
        }
        knownZones.insert(zone.zoneName);
        shownSeqs.clear();
        ZoneIndex& index = zones[zone.zoneName];
        if (const auto generation = zoneGeneration(*zoneFolder)) {
            // A zone removed and made again starts its devices at seq 1: what
            // this index holds belongs to the old one.
            if (index.generation && *index.generation != *generation) {
                qCInfo(lcFolderCloud) << "A zone was started again; its index is rebuilt";
                index = ZoneIndex{};
            }
            index.generation = generation;
            lastGenerations.insert(zone.zoneName, *generation);
        }
        if (!readDevices)
            return true;
        ++counters.foldersListed;
        const FolderIo::Listing listing = io->list(FolderLayout::devicesFolder(*zoneFolder));
        if (listing.error && listing.error != ENOENT) {
            // Not a sign of a zone started again: the index stays as it is.
            qCWarning(lcFolderCloud) << "Cannot list the devices of a zone:" << errnoText(listing.error);
            return true;
        }
        QStringList devices;
        for (const QString& name : listing.names) {
            if (!FolderLayout::isDeviceId(name))
                continue;
            const FolderIo::Stat stat = io->lstat(FolderLayout::devicesFolder(*zoneFolder) + QLatin1Char('/') + name);
            if (stat.kind == FolderIo::Kind::directory)
                devices.append(name);
            else if (stat.kind == FolderIo::Kind::link)
                qCWarning(lcFolderCloud) << "Cannot list a device folder:" << name
                                         << "is a symbolic link, never followed";
            else if (stat.kind != FolderIo::Kind::missing)
                qCWarning(lcFolderCloud) << "Cannot list a device folder:" << name << "is not a folder";
            else if (stat.error)
                qCWarning(lcFolderCloud) << "Cannot list a device folder:" << name << errnoText(stat.error);
        }
        // A device whose files fall below what was read is waited for as a
        // gap is: a file-sync tool may carry a compaction's removals before
        // its new files. One whose folder is gone (a retired computer) keeps
        // what was read of it, and nothing waits for it. Only the zone itself
        // tells of a zone started again.
        std::sort(devices.begin(), devices.end());
        for (const QString& device : std::as_const(devices)) {
            mendDamaged(index, *zoneFolder, device);
            advanceDevice(index, *zoneFolder, device);
        }
        return true;
    }

    // This computer's ids whose files in the zone no longer hold all they
    // wrote there, as far as a reader that starts afresh reads them, with
    // how far that is: what they wrote is lost to such readers. An index that
    // holds more of them is read again, so that it no longer counts records
    // the folder has lost as there.
    QMap<QString, qint64> lostOwnFiles(const QString& zoneName)
    {
        QMap<QString, qint64> lost;
        const auto index = zones.constFind(zoneName);
        const auto zoneFolder = FolderLayout::zoneFolder(root, zoneName);
        if (index == zones.cend() || !index->generation || account.isEmpty() || !zoneFolder)
            return lost;
        bool readMore = false;
        const QMap<QString, qint64> written = ledger->written(account, zoneName, *index->generation);
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            const auto folder = FolderLayout::deviceFolder(*zoneFolder, it.key());
            const DeviceFiles files = folder ? listDevice(*folder) : DeviceFiles{};
            if (!folder || (files.error && files.error != ENOENT))
                continue;
            const qint64 reach = reachable(files);
            if (reach >= it.value())
                continue;
            lost.insert(it.key(), reach);
            const auto known = index->devices.find(it.key());
            readMore = readMore || (known != index->devices.end() && known->second.readSeq > reach);
        }
        if (readMore) {
            qCWarning(lcFolderCloud) << "This computer's files in a zone no longer hold all it wrote there; the "
                                        "zone's index is read again";
            zones.remove(zoneName);
            refresh(ZoneID{zoneName});
        }
        return lost;
    }

    QMap<QString, qint64> deviceSeqs(const QString& zoneName) const
    {
        QMap<QString, qint64> seqs;
        const auto it = zones.constFind(zoneName);
        if (it == zones.cend())
            return seqs;
        for (const auto& [device, state] : it->devices) {
            if (state.readSeq > 0)
                seqs.insert(device, state.readSeq);
        }
        return seqs;
    }

    // --- Records

    // A temporary copy of an asset of `deviceFolder`, checked by size and
    // hash; none when it is missing or differs. `damaged`: the file is all
    // there, and holds other bytes (a file on its way is short of its size).
    std::optional<QString> materialiseAsset(const QString& deviceFolder, const AssetSpec& spec,
                                            bool* damaged = nullptr) const
    {
        const auto path = FolderLayout::assetFile(deviceFolder, spec.sha256);
        if (!path)
            return std::nullopt;
        const FolderIo::Stat stat = io->lstat(*path);
        if (stat.kind != FolderIo::Kind::regular || stat.size != spec.size)
            return std::nullopt;
        const FolderIo::Read read = io->read(*path, kMaxAssetFileSize);
        if (!read.ok() || read.bytes.size() != spec.size)
            return std::nullopt;
        if (sha256Hex(read.bytes) != spec.sha256) {
            if (damaged)
                *damaged = true;
            return std::nullopt;
        }
        std::optional<QString> copy = staging->write(read.bytes);
        if (!copy)
            return std::nullopt;
        ++counters.assetFilesCopied;
        counters.assetBytesCopied += read.bytes.size();
        return copy;
    }

    static void removeAssetFiles(const Record& record)
    {
        QSet<QString> removed;
        for (const auto& field : record.fields()) {
            const auto* asset = std::get_if<Asset>(&field.second);
            if (asset && !removed.contains(asset->localPath)) {
                removed.insert(asset->localPath);
                QFile::remove(asset->localPath);
            }
        }
    }

    // The record a save line carries, its assets copied for the caller: one
    // copy of each asset, however many of its fields name it. The record owns
    // its copies (a caller removes them record by record).
    std::optional<Record> recordOf(const ParsedLine& line, const ZoneID& zone, const QString& deviceFolder,
                                   bool* damaged = nullptr) const
    {
        Record record(RecordID{line.entry.name, zone}, line.entry.type);
        record.changeTag = line.entry.tag;
        record.creationDate = QDateTime::fromMSecsSinceEpoch(line.entry.createdAt, Qt::UTC);
        record.modificationDate = QDateTime::fromMSecsSinceEpoch(line.entry.modifiedAt, Qt::UTC);
        record.lastModifiedBy = line.entry.device;
        QHash<QString, QString> copies;
        for (const QJsonValue& pair : line.fields) {
            auto field = decodeField(pair);
            if (!field) {
                removeAssetFiles(record);
                return std::nullopt;
            }
            auto* spec = std::get_if<AssetSpec>(&field->second);
            if (!spec) {
                std::visit(
                    [&](auto&& value) {
                        if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, AssetSpec>)
                            record.setField(field->first, FieldValue(std::move(value)));
                    },
                    std::move(field->second));
                continue;
            }
            auto copy = copies.constFind(spec->sha256);
            if (copy == copies.cend()) {
                const auto path = materialiseAsset(deviceFolder, *spec, damaged);
                if (!path) {
                    removeAssetFiles(record);
                    return std::nullopt;
                }
                copy = copies.insert(spec->sha256, *path);
            }
            record.setField(field->first, Asset{*copy});
        }
        return record;
    }

    // The line of `entry` in a read of the file it lives in: a segment holds
    // one line of a name and origSeq (the later one counts), wherever a torn
    // line before it moved it.
    static const ParsedLine* lineOf(const SegmentRead& read, const Entry& entry)
    {
        for (const ParsedLine& line : read.lines) {
            if (line.entry.origSeq == entry.origSeq && line.entry.name == entry.name)
                return &line;
        }
        return nullptr;
    }

    // The winner's record read back from the segment it lives in.
    std::optional<Record> readBack(const ZoneID& zone, const Entry& entry) const
    {
        const auto zoneFolder = zoneFolderOf(zone);
        const auto deviceFolder = zoneFolder ? FolderLayout::deviceFolder(*zoneFolder, entry.device) : std::nullopt;
        if (!deviceFolder)
            return std::nullopt;
        const SegmentRead read = readSegment(*deviceFolder, entry.device, entry.at.fileSeq, entry.at.snapshot);
        if (const ParsedLine* line = lineOf(read, entry))
            return recordOf(*line, zone, *deviceFolder);
        return std::nullopt;
    }

    // --- Tokens

    // {"version":1,"devices":{<id>:<seq>},"generation":<text>,
    // "owed":[{"d":<id>,"o":<origSeq>,"n":<name>} or {"d":<id>,"s":<seq>,
    // "snapshot":<bool>}]}; a version before generations reads the seqs and
    // passes the rest by, one before "owed" is given nothing more of them.
    static QByteArray encodeZoneToken(const ZoneToken& token)
    {
        QCborMap devices;
        for (auto it = token.seqs.cbegin(); it != token.seqs.cend(); ++it)
            devices.insert(it.key(), it.value());
        QCborMap map;
        map.insert(QStringLiteral("version"), kTokenVersion);
        map.insert(QStringLiteral("devices"), devices);
        if (token.generation)
            map.insert(QStringLiteral("generation"), *token.generation);
        if (!token.owed.isEmpty()) {
            QCborArray owed;
            for (const Owed& item : token.owed) {
                QCborMap entry;
                entry.insert(QStringLiteral("d"), item.device);
                if (item.segment) {
                    entry.insert(QStringLiteral("s"), item.origSeq);
                    entry.insert(QStringLiteral("snapshot"), item.snapshot);
                } else {
                    entry.insert(QStringLiteral("o"), item.origSeq);
                    entry.insert(QStringLiteral("n"), item.name);
                }
                owed.append(entry);
            }
            map.insert(QStringLiteral("owed"), owed);
        }
        return map.toCborValue().toCbor();
    }

    static std::optional<QList<Owed>> owedOf(const QCborValue& value)
    {
        QList<Owed> owed;
        if (value.isUndefined())
            return owed;
        if (!value.isArray())
            return std::nullopt;
        for (const QCborValue& item : value.toArray()) {
            const QCborMap map = item.toMap();
            Owed entry;
            entry.device = map.value(QStringLiteral("d")).toString();
            entry.segment = map.contains(QStringLiteral("s"));
            const QCborValue seq = map.value(entry.segment ? QStringLiteral("s") : QStringLiteral("o"));
            entry.origSeq = seq.toInteger();
            entry.snapshot = map.value(QStringLiteral("snapshot")).toBool();
            entry.name = map.value(QStringLiteral("n")).toString();
            if (!item.isMap() || !FolderLayout::isDeviceId(entry.device) || !seq.isInteger() || entry.origSeq < 1
                || (!entry.segment && !isValidRecordName(entry.name)))
                return std::nullopt;
            owed.append(entry);
        }
        return owed;
    }

    static std::optional<QMap<QString, qint64>> seqsOf(const QCborValue& value)
    {
        if (!value.isMap())
            return std::nullopt;
        QMap<QString, qint64> seqs;
        const QCborMap devices = value.toMap();
        for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
            if (!it.key().isString() || !it.value().isInteger() || !FolderLayout::isDeviceId(it.key().toString()))
                return std::nullopt;
            seqs.insert(it.key().toString(), it.value().toInteger());
        }
        return seqs;
    }

    // A generation as a token holds it: absent is none, anything but text
    // a damaged token.
    static std::optional<std::optional<QString>> generationOf(const QCborValue& value)
    {
        if (value.isUndefined())
            return std::optional<QString>();
        if (!value.isString())
            return std::nullopt;
        return std::optional<QString>(value.toString());
    }

    static std::optional<ZoneToken> decodeZoneToken(const QByteArray& bytes)
    {
        const auto map = versionedCborMap(bytes, kMaxTokenBytes, kTokenVersion);
        if (!map)
            return std::nullopt;
        const auto seqs = seqsOf(map->value(QStringLiteral("devices")));
        const auto generation = generationOf(map->value(QStringLiteral("generation")));
        const auto owed = owedOf(map->value(QStringLiteral("owed")));
        if (!seqs || !generation || !owed)
            return std::nullopt;
        return ZoneToken{*seqs, *generation, *owed};
    }

    // Tokens made on another generation of the zone than the one read now.
    static bool otherGeneration(const std::optional<QString>& token, const std::optional<QString>& now)
    {
        return token && now && *token != *now;
    }

    // --- Operations

    CloudResult<SaveZonesResult> saveZones(const QList<ZoneID>& zoneIds)
    {
        if (auto blocked = accountBlock())
            return CloudResult<SaveZonesResult>::failure(*blocked);
        SaveZonesResult result;
        for (const ZoneID& zone : zoneIds) {
            const auto zoneFolder = zoneFolderOf(zone);
            if (!zoneFolder) {
                result.failedZones.append({zone, CloudError::make(CloudError::invalidArguments)});
                continue;
            }
            const auto deviceFolder = FolderLayout::deviceFolder(*zoneFolder, device);
            int error = deviceFolder ? io->makeDirectories(root, *deviceFolder) : EINVAL;
            if (!error && !zoneExists(*zoneFolder)) {
                const QString before = lastGenerations.value(zone.zoneName);
                zones.remove(zone.zoneName);
                // A zone this database knew was removed: the one made now is
                // another generation. It follows from the one removed, so
                // computers that make it again at once write the same bytes
                // and their lines belong to one generation; a zone never seen
                // here is written as every device and version writes it.
                const QString generation =
                    knownZones.contains(zone.zoneName)
                        ? QUuid::createUuidV5(kGenerationSpace, zone.zoneName + QLatin1Char('/') + before)
                              .toString(QUuid::WithoutBraces)
                        : QString();
                error = io->writeAtomically(root, FolderLayout::zoneFile(*zoneFolder),
                                            FolderLayout::zoneFileBytes(zone.zoneName, generation));
                if (!error)
                    lastGenerations.insert(zone.zoneName, generation);
            }
            if (error) {
                qCWarning(lcFolderCloud) << "Cannot make a zone:" << writeErrorText(error);
                result.failedZones.append(
                    {zone, isItemIoError(error) ? writeError(error, deviceFolder.value_or(*zoneFolder))
                                                : CloudError::make(CloudError::networkFailure)});
                continue;
            }
            result.savedZones.append(zone);
        }
        return CloudResult<SaveZonesResult>::success(result);
    }

    CloudResult<DatabaseChanges> fetchDatabaseChanges(const std::optional<QByteArray>& token)
    {
        if (auto blocked = accountBlock())
            return CloudResult<DatabaseChanges>::failure(*blocked);
        // The token: {"version":1,"zones":{<zone>:{<id>:<seq>}},
        // "generations":{<zone>:<text>},"owing":[<zone>]}, the generations
        // absent in one of a version before them; "owing" names the zones
        // whose last page left something owed, fetched again at every call
        // until nothing is (an asset that lands moves no seq).
        QMap<QString, QMap<QString, qint64>> known;
        QMap<QString, QString> knownGenerations;
        QSet<QString> knownOwing;
        qint64 knownSentAgain = 0;  // OwnFileCheck
        if (token) {
            const auto map = versionedCborMap(*token, kMaxTokenBytes, kTokenVersion);
            knownSentAgain = map ? map->value(QStringLiteral("sentAgain")).toInteger(0) : 0;
            const QCborValue zonesValue = map ? map->value(QStringLiteral("zones")) : QCborValue();
            const QCborValue generationsValue = map ? map->value(QStringLiteral("generations")) : QCborValue();
            for (const QCborValue& zone : map ? map->value(QStringLiteral("owing")).toArray() : QCborArray())
                knownOwing.insert(zone.toString());
            if (!zonesValue.isMap() || !(generationsValue.isUndefined() || generationsValue.isMap()))
                return CloudResult<DatabaseChanges>::failure(CloudError::make(CloudError::changeTokenExpired));
            const QCborMap zoneMap = zonesValue.toMap();
            for (auto it = zoneMap.cbegin(); it != zoneMap.cend(); ++it) {
                const auto seqs = seqsOf(it.value());
                if (!it.key().isString() || !FolderLayout::isZoneName(it.key().toString()) || !seqs)
                    return CloudResult<DatabaseChanges>::failure(CloudError::make(CloudError::changeTokenExpired));
                known.insert(it.key().toString(), *seqs);
                knownZones.insert(it.key().toString());
            }
            const QCborMap generationMap = generationsValue.toMap();
            for (auto it = generationMap.cbegin(); it != generationMap.cend(); ++it) {
                if (!it.key().isString() || !it.value().isString())
                    return CloudResult<DatabaseChanges>::failure(CloudError::make(CloudError::changeTokenExpired));
                knownGenerations.insert(it.key().toString(), it.value().toString());
                if (!lastGenerations.contains(it.key().toString()))
                    lastGenerations.insert(it.key().toString(), it.value().toString());
            }
        }
        QStringList present;
        for (const QString& name : io->list(FolderLayout::zonesFolder(root)).names) {
            if (FolderLayout::isZoneName(name) && refresh(ZoneID{name}))
                present.append(name);
        }
        std::sort(present.begin(), present.end());
        // --- OwnFileCheck: once this computer gave up an id another wrote
        // under too, each token is told once that every zone's data was
        // reset, so that what it holds is all sent again.
        for (const QString& name : std::as_const(present))
            giveUpSharedIds(name);
        const qint64 sentAgain = account.isEmpty() ? 0 : ledger->sentAgain(account);
        const bool sendAgain = token && sentAgain > knownSentAgain;
        DatabaseChanges changes;
        QCborMap current;
        QCborMap generations;
        QCborArray owingNow;
        for (const QString& name : std::as_const(present)) {
            // Files of this computer's that a reader no longer reads to the
            // end are told as read that far: a token says once that they fell
            // below what it had read.
            const QMap<QString, qint64> lost = lostOwnFiles(name);
            QMap<QString, qint64> seqs = deviceSeqs(name);
            for (auto it = lost.cbegin(); it != lost.cend(); ++it)
                seqs.insert(it.key(), it.value());
            QCborMap devices;
            for (auto it = seqs.cbegin(); it != seqs.cend(); ++it)
                devices.insert(it.key(), it.value());
            current.insert(name, devices);
            const auto before = known.constFind(name);
            const std::optional<QString> knownGeneration =
                knownGenerations.contains(name) ? std::optional<QString>(knownGenerations.value(name)) : std::nullopt;
            const auto index = zones.constFind(name);
            std::optional<QString> generation = index != zones.cend() ? index->generation : std::nullopt;
            // Seqs below the token's are a device waited for, never a zone
            // started again: only its generation tells that.
            const bool restarted = before != known.cend() && otherGeneration(knownGeneration, generation);
            // What this computer wrote there is lost to a reader that starts
            // afresh. Both that and a zone made again are told as a reset of
            // the zone's data: what this computer holds goes up again at
            // once, not only once the user switches sync on again.
            const bool ownLost =
                before != known.cend() && std::any_of(lost.keyValueBegin(), lost.keyValueEnd(), [&](const auto& own) {
                    return !before->contains(own.first) || before->value(own.first) > own.second;
                });
            if (restarted || ownLost || sendAgain)
                changes.deletedZones.append({ZoneID{name}, ZoneDeletionReason::encryptedDataReset});
            const bool news = !token || before == known.cend() || *before != seqs || restarted || ownLost || sendAgain;
            // What a zone's page leaves owed is known here only once a page of
            // it was given, and is forgotten at a quit: the token made before
            // that page cannot say it. So a zone this database has not given a
            // page of, nor listed before, is listed once: a record left
            // waiting just before a quit is looked for again after a launch.
            const bool owedKnown = owedByZone.contains(name);
            const bool owing = owedByZone.value(name, 0) > 0 || knownOwing.contains(name)
                               || (!owedKnown && !listedZones.contains(name));
            listedZones.insert(name);
            if (owedByZone.value(name, 0) > 0)
                owingNow.append(name);
            if (news || owing)
                changes.modifiedZones.append(ZoneID{name});
            if (!generation)
                generation = knownGeneration;
            if (generation)
                generations.insert(name, *generation);
        }
        for (auto it = known.cbegin(); it != known.cend(); ++it) {
            if (!present.contains(it.key()))
                changes.deletedZones.append({ZoneID{it.key()}, ZoneDeletionReason::deleted});
        }
        QCborMap map;
        map.insert(QStringLiteral("version"), kTokenVersion);
        map.insert(QStringLiteral("zones"), current);
        map.insert(QStringLiteral("generations"), generations);
        if (!owingNow.isEmpty())
            map.insert(QStringLiteral("owing"), owingNow);
        if (sentAgain > 0)
            map.insert(QStringLiteral("sentAgain"), sentAgain);
        changes.token = map.toCborValue().toCbor();
        return CloudResult<DatabaseChanges>::success(changes);
    }

    CloudResult<ZoneChanges> fetchZoneChanges(const ZoneID& zone, const std::optional<QByteArray>& token,
                                              int maxRecords)
    {
        using Result = CloudResult<ZoneChanges>;
        if (auto blocked = accountBlock())
            return Result::failure(*blocked);
        const auto paged = pagedOn.constFind(zone.zoneName);
        const bool nextPage = token && paged != pagedOn.cend() && *paged == *token;
        pagedOn.remove(zone.zoneName);
        if (!refresh(zone, !nextPage))
            return Result::failure(CloudError::make(CloudError::zoneNotFound));
        ZoneToken given;
        if (token) {
            const auto decoded = decodeZoneToken(*token);
            if (!decoded)
                return Result::failure(CloudError::make(CloudError::changeTokenExpired));
            given = *decoded;
        }
        ZoneIndex& index = zones[zone.zoneName];
        if (otherGeneration(given.generation, index.generation))
            return Result::failure(CloudError::make(CloudError::changeTokenExpired));
        // A device read past what this copy holds now (a compaction's
        // removals arrived before its new files, or this index was built
        // afresh meanwhile) gives nothing until it is read past the token
        // again; the token keeps its seq.
        QMap<QString, qint64> seqs = given.seqs;
        const QString zoneFolder = *zoneFolderOf(zone);
        const qsizetype pageSize = std::max(1, maxRecords);
        std::atomic<qint64>& compared = counters.entriesCompared;
        const qint64 copiedBefore = counters.assetBytesCopied;
        auto copiedInPage = [this, copiedBefore] { return counters.assetBytesCopied - copiedBefore; };
        ZoneChanges changes;
        qsizetype passed = 0;
        int leftOut = 0;
        int damagedOut = 0;
        int waitingOut = 0;
        int ownLostOut = 0;
        // What this page leaves owed: what the token owed and is still not
        // whole, and what the page passes by that is not.
        QList<Owed> owed;
        const qsizetype maxOwed = maxOwedItems.load();
        // Two heads of one name never share a page, so each meets the
        // receiver's rules against what the other left.
        QSet<QString> namesInPage;

        // A save's record into the page, its assets copied; why not, else.
        enum class Taken { taken, damaged, onItsWay, ownLost, folderGone };
        // A device whose folder went from this copy (a retired computer)
        // sends nothing more: what is not whole of it never will be.
        QHash<QString, bool> goneDevices;
        auto folderGone = [&](const QString& device) {
            const auto known = goneDevices.constFind(device);
            if (known != goneDevices.cend())
                return *known;
            const auto folder = FolderLayout::deviceFolder(zoneFolder, device);
            const bool gone = !folder || io->lstat(*folder).kind == FolderIo::Kind::missing;
            goneDevices.insert(device, gone);
            return gone;
        };
        int goneOut = 0;
        auto takeSave = [&](const ParsedLine& line, const QString& device, const QString& deviceFolder) {
            bool damaged = false;
            auto record = recordOf(line, zone, deviceFolder, &damaged);
            if (record) {
                changes.modifications.append(std::move(*record));
                return Taken::taken;
            }
            // This computer writes an asset before the line that names it:
            // one missing from its own folder was removed (the zone removed
            // in another copy) and never comes; it writes the record again.
            if (device == this->device)
                return Taken::ownLost;
            if (folderGone(device))
                return Taken::folderGone;
            // Damaged or on its way, it excuses its own record alone, until
            // it arrives whole.
            return damaged ? Taken::damaged : Taken::onItsWay;
        };
        auto owe = [&](const Owed& item, Taken why) {
            if (why == Taken::ownLost || why == Taken::folderGone) {
                ++(why == Taken::ownLost ? ownLostOut : goneOut);
                return;
            }
            ++(why == Taken::damaged ? damagedOut : waitingOut);
            owed.append(item);
        };

        // What the token owed comes first: each record that is still a
        // head and now whole is given, the rest stays owed.
        QList<Owed> owedRecords;
        QSet<QString> listedRecords;
        auto oweRecord = [&](const Owed& item) {
            const QString key =
                item.device + QLatin1Char('/') + QString::number(item.origSeq) + QLatin1Char('/') + item.name;
            if (!listedRecords.contains(key)) {
                listedRecords.insert(key);
                owedRecords.append(item);
            }
        };
        for (const Owed& item : std::as_const(given.owed)) {
            if (folderGone(item.device)) {
                ++goneOut;
                continue;
            }
            if (!item.segment) {
                oweRecord(item);
                continue;
            }
            const auto device = index.devices.find(item.device);
            if (device == index.devices.end() || device->second.readSeq < item.origSeq) {
                owed.append(item);
                continue;
            }
            const auto& segments = device->second.segments;
            const auto info = std::find_if(segments.cbegin(), segments.cend(), [&item](const SegmentInfo& s) {
                return s.seq == item.origSeq && s.snapshot == item.snapshot;
            });
            if (info != segments.cend() && info->damaged) {
                owed.append(item);
                continue;
            }
            // Arrived whole: what it held that its reader lacks. A file a
            // snapshot has replaced since is known by its origSeqs alone.
            auto owes = [&](const QString& name, qint64 origSeq) {
                if (info != segments.cend())
                    return !info->lateKnown || info->late.contains(name);
                return item.snapshot ? origSeq <= item.origSeq : origSeq == item.origSeq;
            };
            for (auto s = segments.cbegin(); s != segments.cend(); ++s) {
                if (info != segments.cend() && s != info)
                    continue;
                for (const auto& [name, origSeq] : s->entries) {
                    ++compared;
                    const auto names = index.names.constFind(name);
                    if (owes(name, origSeq) && names != index.names.cend() && names->head(item.device, origSeq))
                        oweRecord(Owed::record(item.device, origSeq, name));
                }
            }
        }
        // Owed records of one file come together: it is read once for them.
        struct LastRead {
            QString device;
            Location at;
            SegmentRead read;
            QHash<std::pair<QString, qint64>, const ParsedLine*> lines;

            const ParsedLine* lineOf(const State& state, const QString& folder, const Entry& head)
            {
                if (device != head.device || at.fileSeq != head.at.fileSeq || at.snapshot != head.at.snapshot) {
                    device = head.device;
                    at = head.at;
                    read = state.readSegment(folder, head.device, head.at.fileSeq, head.at.snapshot);
                    lines.clear();
                    for (const ParsedLine& line : std::as_const(read.lines))
                        lines.insert({line.entry.name, line.entry.origSeq}, &line);
                }
                return lines.value({head.name, head.origSeq});
            }
        } lastRead;
        for (const Owed& item : std::as_const(owedRecords)) {
            ++compared;
            const auto names = index.names.constFind(item.name);
            const Entry* head = names == index.names.cend() ? nullptr : names->head(item.device, item.origSeq);
            // Superseded meanwhile: what superseded it is news of its own.
            if (!head)
                continue;
            if (passed >= pageSize || namesInPage.contains(item.name)) {
                owed.append(item);
                changes.moreComing = true;
                continue;
            }
            if (head->deleted) {
                changes.deletions.append({RecordID{item.name, zone}, head->type.isEmpty() ? names->type : head->type});
                namesInPage.insert(item.name);
                ++passed;
                continue;
            }
            const QString deviceFolder = *FolderLayout::deviceFolder(zoneFolder, item.device);
            const ParsedLine* line = lastRead.lineOf(*this, deviceFolder, *head);
            if (!line) {
                owed.append(item);
                continue;
            }
            if (passed > 0 && copiedInPage() + line->assetBytes > kMaxAssetBytesInAPage) {
                owed.append(item);
                changes.moreComing = true;
                continue;
            }
            if (copiedInPage() + line->assetBytes > kMaxAssetBytesInAPage) {
                ++leftOut;
                continue;
            }
            const Taken taken = takeSave(*line, item.device, deviceFolder);
            if (taken == Taken::taken) {
                namesInPage.insert(item.name);
                ++passed;
            } else if (taken != Taken::ownLost && taken != Taken::folderGone) {
                owed.append(item);
            }
        }

        for (const auto& [device, state] : index.devices) {
            if (changes.moreComing)
                break;
            const qint64 since = seqs.value(device, 0);
            if (state.readSeq <= since)
                continue;
            const QString deviceFolder = *FolderLayout::deviceFolder(zoneFolder, device);
            const auto unread = std::upper_bound(state.segments.cbegin(), state.segments.cend(), since,
                                                 [](qint64 seq, const SegmentInfo& s) { return seq < s.seq; });
            bool held = false;
            for (auto segment = unread; segment != state.segments.cend(); ++segment) {
                // Only an entry that is still a head is news.
                QStringList heads;
                for (const auto& [name, origSeq] : segment->entries) {
                    ++compared;
                    const auto names = index.names.constFind(name);
                    if (origSeq > since && names != index.names.cend() && names->head(device, origSeq))
                        heads.append(name);
                }
                const bool clash = std::any_of(heads.cbegin(), heads.cend(),
                                               [&namesInPage](const QString& name) { return namesInPage.contains(name); });
                if (passed >= pageSize || clash) {
                    changes.moreComing = true;
                    break;
                }
                // A token owes only so much: past it, this device's later
                // files wait for the next fetch.
                if (owed.size() >= maxOwed) {
                    held = true;
                    break;
                }
                // The lines of the segment that are news, with their heads.
                SegmentRead read;
                QList<std::pair<const ParsedLine*, const Entry*>> news;
                qint64 assetBytes = 0;
                if (!heads.isEmpty()) {
                    read = readSegment(deviceFolder, device, segment->seq, segment->snapshot);
                    if (read.outcome != SegmentRead::Outcome::complete
                        && io->lstat(deviceFolder).kind == FolderIo::Kind::missing) {
                        // Its folder went with a retired computer since it was
                        // read: what is left of it can never come.
                        qCInfo(lcFolderCloud) << "A device's folder is gone; its files not given yet are passed by";
                        break;
                    }
                    // Gone from this copy since it was read (a compaction's
                    // removal carried before its snapshot, an older copy of
                    // the folder put back) or replaced half-way: this device
                    // waits here, and nothing else does.
                    if (read.outcome != SegmentRead::Outcome::complete) {
                        qCInfo(lcFolderCloud).noquote()
                            << QStringLiteral("Segment %1 of a device, read before, is not whole in this copy now; "
                                              "its device waits there")
                                   .arg(segment->seq);
                        held = true;
                        break;
                    }
                    for (const ParsedLine& line : std::as_const(read.lines)) {
                        ++compared;
                        const auto names = index.names.constFind(line.entry.name);
                        const Entry* head =
                            names == index.names.cend() ? nullptr : names->head(device, line.entry.origSeq);
                        if (!head || line.entry.origSeq <= since)
                            continue;
                        news.append({&line, head});
                        assetBytes += head->deleted ? 0 : line.assetBytes;
                    }
                    // The asset copies of a page stay under the cap: a
                    // segment that would take it past waits for the next page.
                    if (passed > 0 && copiedInPage() + assetBytes > kMaxAssetBytesInAPage) {
                        changes.moreComing = true;
                        break;
                    }
                }
                // What the page held before this segment, should it owe too
                // much to be taken.
                const qsizetype modificationsBefore = changes.modifications.size();
                const qsizetype deletionsBefore = changes.deletions.size();
                const qsizetype owedBefore = owed.size();
                const qsizetype passedBefore = passed;
                const auto countsBefore = std::tuple(leftOut, damagedOut, waitingOut, ownLostOut, goneOut);
                const std::optional<qint64> seqBefore =
                    seqs.contains(device) ? std::optional<qint64>(seqs.value(device)) : std::nullopt;
                passed += segment->entries.size();
                seqs.insert(device, segment->seq);
                for (const QString& name : std::as_const(heads))
                    namesInPage.insert(name);
                // Its lines that did not arrive whole are owed to this
                // reader until they do.
                if (segment->damaged)
                    owed.append(Owed::wholeSegment(device, segment->seq, segment->snapshot));
                for (const auto& [linePointer, head] : std::as_const(news)) {
                    const ParsedLine& line = *linePointer;
                    if (head->deleted) {
                        changes.deletions.append(
                            {RecordID{line.entry.name, zone},
                             head->type.isEmpty() ? index.names.value(line.entry.name).type : head->type});
                        continue;
                    }
                    // Alone in its page and past the cap all the same: what
                    // does not fit is never copied.
                    if (copiedInPage() + line.assetBytes > kMaxAssetBytesInAPage) {
                        ++leftOut;
                        continue;
                    }
                    const Taken taken = takeSave(line, device, deviceFolder);
                    if (taken != Taken::taken)
                        owe(Owed::record(device, line.entry.origSeq, line.entry.name), taken);
                }
                if (owed.size() > maxOwed && owedBefore < owed.size()) {
                    for (qsizetype i = modificationsBefore; i < changes.modifications.size(); ++i)
                        removeAssetFiles(changes.modifications[i]);
                    changes.modifications.erase(changes.modifications.begin() + modificationsBefore,
                                                changes.modifications.end());
                    changes.deletions.erase(changes.deletions.begin() + deletionsBefore, changes.deletions.end());
                    owed.erase(owed.begin() + owedBefore, owed.end());
                    std::tie(leftOut, damagedOut, waitingOut, ownLostOut, goneOut) = countsBefore;
                    passed = passedBefore;
                    if (seqBefore)
                        seqs.insert(device, *seqBefore);
                    else
                        seqs.remove(device);
                    for (const QString& name : std::as_const(heads))
                        namesInPage.remove(name);
                    held = true;
                    break;
                }
            }
            if (changes.moreComing || held)
                continue;
            if (state.readSeq > seqs.value(device, 0))
                seqs.insert(device, state.readSeq);
        }
        if (leftOut > 0) {
            qCWarning(lcFolderCloud).noquote()
                << QStringLiteral("Left out %1 records whose assets go past what one page copies").arg(leftOut);
        }
        if (damagedOut > 0) {
            qCWarning(lcFolderCloud).noquote()
                << QStringLiteral("Left out %1 records whose assets are damaged; each is taken once its assets "
                                  "arrive whole")
                       .arg(damagedOut);
        }
        if (waitingOut > 0) {
            qCInfo(lcFolderCloud).noquote()
                << QStringLiteral("Waiting for the assets of %1 records still on their way").arg(waitingOut);
        }
        if (goneOut > 0) {
            qCInfo(lcFolderCloud).noquote()
                << QStringLiteral("Passed by %1 records not whole here of devices whose folders are gone").arg(goneOut);
        }
        if (ownLostOut > 0) {
            qCWarning(lcFolderCloud).noquote()
                << QStringLiteral("Left out %1 of this computer's records whose assets are gone from its folder")
                       .arg(ownLostOut);
        }
        if (!nextPage)
            changes.sendAgain = ownAssetsLost(zone, index);
        counters.mostAssetBytesInAPage = std::max(counters.mostAssetBytesInAPage.load(), copiedInPage());
        owedByZone.insert(zone.zoneName, owed.size());
        changes.token =
            encodeZoneToken(ZoneToken{seqs, index.generation ? index.generation : given.generation, owed});
        if (changes.moreComing)
            pagedOn.insert(zone.zoneName, changes.token);
        return Result::success(changes);
    }

    // This computer's records whose line here names an asset its folder no
    // longer holds (removed with the zone in another copy): they are written
    // again, or every other computer waits on that line for good.
    QList<RecordID> ownAssetsLost(const ZoneID& zone, const ZoneIndex& index) const
    {
        QList<RecordID> lost;
        const auto folder = FolderLayout::deviceFolder(*zoneFolderOf(zone), device);
        if (index.ownAssetLines == 0 || !folder)
            return lost;
        const FolderIo::Listing listing = io->list(FolderLayout::assetsFolder(*folder));
        if (listing.error && listing.error != ENOENT)
            return lost;
        const QSet<QString> present(listing.names.cbegin(), listing.names.cend());
        for (const NameState& state : index.names) {
            const auto head = state.heads.constFind(device);
            if (head == state.heads.cend() || head->deleted)
                continue;
            const bool missing = std::any_of(head->assets.cbegin(), head->assets.cend(),
                                             [&present](const QString& sha) { return !present.contains(sha); });
            if (missing)
                lost.append(RecordID{head->name, zone});
        }
        if (!lost.isEmpty()) {
            qCWarning(lcFolderCloud).noquote()
                << QStringLiteral("%1 of this computer's records name assets gone from its folder; they are written "
                                  "again")
                       .arg(lost.size());
        }
        return lost;
    }

    // The fields as the segment keeps them, or the item error that refuses
    // the record. Reads the asset files (size first) and notes them to copy in.
    std::variant<QByteArray, CloudError> encodeFields(const Record& record, QHash<QString, QByteArray>& assets) const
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
                out += std::signbit(*number) && *number == 0 ? QByteArray("\"d\":\"-0\"")
                                                             : "\"d\":" + doubleText(*number);
            } else if (const auto* date = std::get_if<QDateTime>(&value)) {
                if (!date->isValid())
                    return CloudError::make(CloudError::invalidArguments);
                out += "\"t\":" + QByteArray::number(date->toMSecsSinceEpoch());
            } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
                out += "\"b\":\"" + bytes->toBase64() + '"';
            } else if (const auto* asset = std::get_if<Asset>(&value)) {
                const FolderIo::Stat stat = io->lstat(asset->localPath);
                if (stat.kind == FolderIo::Kind::regular && stat.size > kMaxAssetFileSize)
                    return CloudError::make(CloudError::limitExceeded);
                const Files::CappedRead read = Files::readCapped(asset->localPath, kMaxAssetFileSize);
                if (!read) {
                    return CloudError::make(read.error == Files::ReadError::tooLarge ? CloudError::limitExceeded
                                                                                     : CloudError::invalidArguments);
                }
                const QString sha = sha256Hex(read.bytes);
                out += "\"a\":{\"sha256\":\"" + sha.toLatin1() + "\",\"size\":" + QByteArray::number(read.bytes.size())
                       + '}';
                assets.insert(sha, read.bytes);
            }
            out += "}]";
        }
        out += ']';
        return out;
    }

    static QByteArray lineText(const Entry& entry, const QByteArray& fields)
    {
        QByteArray out = "{\"op\":";
        out += entry.deleted ? "\"delete\"" : "\"save\"";
        out += ",\"name\":";
        appendJsonString(out, entry.name);
        out += ",\"type\":";
        appendJsonString(out, entry.type);
        out += ",\"tag\":";
        appendJsonString(out, entry.tag);
        out += ",\"seen\":{";
        for (auto it = entry.seen.cbegin(); it != entry.seen.cend(); ++it) {
            if (it != entry.seen.cbegin())
                out += ',';
            appendJsonString(out, it.key());
            out += ':' + QByteArray::number(it.value());
        }
        out += '}';
        out += ",\"createdAt\":" + QByteArray::number(entry.createdAt);
        out += ",\"modifiedAt\":" + QByteArray::number(entry.modifiedAt);
        if (!entry.deleted)
            out += ",\"fields\":" + fields;
        out += '}';
        return out;
    }

    static QByteArray segmentBytes(const QList<QByteArray>& lines)
    {
        QByteArray out;
        for (const QByteArray& line : lines) {
            out += line;
            out += '\n';
        }
        out += "{\"end\":" + QByteArray::number(lines.size()) + "}\n";
        return out;
    }

    // The seq this device writes next in a zone; above FolderLayout::kMaxSeq
    // when no more can be named.
    qint64 nextSeq(const ZoneIndex& index, const QString& deviceFolder) const
    {
        const auto own = index.devices.find(device);
        const qint64 read = own == index.devices.end() ? 0 : own->second.readSeq;
        return std::max(read, listDevice(deviceFolder).maxSeq) + 1;
    }

    // Why this device's next file in the zone would be one that readers
    // never take, or none: its folder there is no folder, its files end
    // below what it wrote there (removed, an older copy put back), one is
    // numbered so high no later one can be named, or a reader stops before
    // its newest at a gap or at a file it cannot take. A reader that stops
    // at a line waiting for another device's files is on its way.
    std::optional<QString> whyOwnFilesStop(const QString& zoneName, const ZoneIndex& index,
                                           const QString& deviceFolder, const DeviceFiles& files) const
    {
        // A link is refused by the write, which the user is told: it is
        // never written through, nor passed by for good.
        const FolderIo::Stat stat = io->lstat(deviceFolder);
        if (stat.kind == FolderIo::Kind::regular || stat.kind == FolderIo::Kind::other)
            return QStringLiteral("its folder there is not a folder");
        if (stat.kind == FolderIo::Kind::link)
            return std::nullopt;
        if (files.error && files.error != ENOENT)
            return std::nullopt;  // the write tells
        const auto own = index.devices.find(device);
        const qint64 read = own == index.devices.end() ? 0 : own->second.readSeq;
        qint64 written = read;
        if (index.generation)
            written = std::max(written, ledger->written(account, zoneName, *index.generation).value(device, 0));
        if (written > files.maxSeq) {
            return files.maxSeq == 0 ? QStringLiteral("its files there are gone")
                                     : QStringLiteral("its files there end at %1, below the %2 it wrote")
                                           .arg(files.maxSeq)
                                           .arg(written);
        }
        if (files.maxSeq >= FolderLayout::kMaxSeq)
            return QStringLiteral("it holds a file numbered %1, past which no file can be named").arg(files.maxSeq);
        if (read >= files.maxSeq)
            return std::nullopt;
        const qint64 next = read + 1;
        if (files.plain.contains(next)) {
            const SegmentRead segment = readSegment(deviceFolder, device, next, false);
            const bool cannotRead = segment.error == EACCES || segment.error == EPERM || segment.error == EIO;
            if (segment.outcome == SegmentRead::Outcome::complete
                || (segment.outcome == SegmentRead::Outcome::failed && cannotRead))
                return std::nullopt;
            return QStringLiteral("readers stop at its file %1").arg(FolderLayout::segmentFileName(next, false));
        }
        const QList<qint64> snapshots = files.snapshots.keys();
        for (auto it = snapshots.crbegin(); it != snapshots.crend() && *it > read; ++it) {
            if (readSegment(deviceFolder, device, *it, true).outcome == SegmentRead::Outcome::complete)
                return std::nullopt;
        }
        const auto plainAfter = files.plain.upperBound(read);
        const auto snapshotAfter = files.snapshots.upperBound(read);
        const bool snapshotFirst = snapshotAfter != files.snapshots.cend()
                                   && (plainAfter == files.plain.cend() || snapshotAfter.key() < plainAfter.key());
        return QStringLiteral("readers stop at a gap before its file %1")
            .arg(snapshotFirst ? FolderLayout::segmentFileName(snapshotAfter.key(), true)
                               : FolderLayout::segmentFileName(plainAfter.key(), false));
    }

    // The zone's index once this device's next file there is one every
    // reader takes: a device whose files there cannot be continued goes on
    // under a new id, whose files start at 1 where no reader has read, and
    // the index is read again without what it held of files that are gone.
    // None when the zone went meanwhile.
    ZoneIndex* ownFilesContinued(const ZoneID& zone, ZoneIndex& index)
    {
        const auto folder = FolderLayout::deviceFolder(*zoneFolderOf(zone), device);
        if (!folder)
            return &index;
        const std::optional<QString> why = whyOwnFilesStop(zone.zoneName, index, *folder, listDevice(*folder));
        if (!why)
            return &index;
        writeUnder(ledger->takeNewDevice(account));
        qCWarning(lcFolderCloud).noquote()
            << QStringLiteral("This computer's files in a zone cannot be continued (%1); it goes on under a new "
                              "device id")
                   .arg(*why);
        zones.remove(zone.zoneName);
        return refresh(zone) ? &zones[zone.zoneName] : nullptr;
    }

    QString tagOf(qint64 seq, qsizetype line) const
    {
        return QStringLiteral("%1:%2:%3").arg(device).arg(seq).arg(line);
    }

    // Whether the line of `entry`, written as line `line` of segment `seq`,
    // would be over what readers take, there or restated in a snapshot
    // (which adds its origSeq).
    bool overLineLimit(Entry entry, qint64 seq, qsizetype line, const QByteArray& fields) const
    {
        entry.tag = tagOf(seq, line);
        const qint64 restated = qint64(sizeof("{\"origSeq\":,") - 1) + QByteArray::number(seq).size();
        return lineText(entry, fields).size() + restated > kMaxLineBytes;
    }

    // Kept outside the folder, so that files of this device's that go from
    // it are noticed.
    void noteWritten(const ZoneID& zone, const ZoneIndex& index, qint64 seq) const
    {
        if (index.generation)
            ledger->noteWritten(account, zone.zoneName, *index.generation, device, seq);
    }

    // --- OwnFileCheck: a file of this device's is noted before it is
    // written (`bytes`), and forgotten when its write failed (none).
    void noteOwnFile(const ZoneID& zone, const ZoneIndex& index, const QString& name, const QByteArray* bytes) const
    {
        if (!index.generation)
            return;
        if (bytes)
            ledger->noteFile(account, zone.zoneName, *index.generation, device, name, OwnFileCheck::digest(*bytes));
        else
            ledger->forgetFiles(account, zone.zoneName, *index.generation, device, {name});
    }

    // --- OwnFileCheck: this computer's ids under which another computer
    // wrote in the zone are given up; when it writes under one, it goes on
    // under a new id. Every zone's index is then read again, without what
    // it held of their files that are gone. True when any was.
    bool giveUpSharedIds(const QString& zoneName)
    {
        const auto index = zones.constFind(zoneName);
        if (index == zones.cend() || !index->generation || account.isEmpty())
            return false;
        const QStringList given = ownFileCheck.givenUp(*io, *ledger, account, zoneName, *index->generation,
                                                       *FolderLayout::zoneFolder(root, zoneName), device);
        if (given.isEmpty())
            return false;
        if (given.contains(device))
            writeUnder(ledger->takeNewDevice(account));
        const QStringList read = zones.keys();
        zones.clear();
        pagedOn.clear();
        for (const QString& name : read)
            refresh(ZoneID{name});
        return true;
    }

    // Writes the assets nothing holds yet; 0 or errno.
    int writeAssets(const QString& deviceFolder, const QHash<QString, QByteArray>& assets) const
    {
        if (assets.isEmpty())
            return 0;
        if (const int error = io->makeDirectories(root, FolderLayout::assetsFolder(deviceFolder)))
            return error;
        for (auto it = assets.cbegin(); it != assets.cend(); ++it) {
            const QString path = *FolderLayout::assetFile(deviceFolder, it.key());
            // One already there is kept only when it holds these bytes: a
            // damaged copy would make the record unreadable everywhere.
            const FolderIo::Stat stat = io->lstat(path);
            if (stat.kind == FolderIo::Kind::regular && stat.size == it.value().size()) {
                const FolderIo::Read read = io->read(path, kMaxAssetFileSize);
                if (read.ok() && read.bytes == it.value())
                    continue;
            }
            if (const int error = io->writeAtomically(root, path, it.value()))
                return error;
        }
        return 0;
    }

    // Whether the folder of `device` is in this copy (not removed with a
    // retired computer).
    bool deviceFolderHere(const ZoneID& zone, const QString& device) const
    {
        const auto folder = FolderLayout::deviceFolder(*zoneFolderOf(zone), device);
        return folder && io->lstat(*folder).kind == FolderIo::Kind::directory;
    }

    // Whether a line of this computer's names an asset its folder no longer
    // holds.
    bool ownAssetGone(const ZoneID& zone, const Entry& entry) const
    {
        const auto folder = FolderLayout::deviceFolder(*zoneFolderOf(zone), device);
        return folder && std::any_of(entry.assets.cbegin(), entry.assets.cend(), [&](const QString& sha) {
                   const auto path = FolderLayout::assetFile(*folder, sha);
                   return path && io->lstat(*path).kind == FolderIo::Kind::missing;
               });
    }

    // The head a refused save is shown: the newest live one of another
    // device, else the newest live one.
    const Entry* serverHead(const NameState& state) const
    {
        const Entry* best = nullptr;
        for (const Entry& head : state.heads) {
            if (head.deleted)
                continue;
            const bool foreign = head.device != device;
            const bool bestForeign = best && best->device != device;
            if (!best || (foreign && !bestForeign) || (foreign == bestForeign && head.key() > best->key()))
                best = &head;
        }
        return best;
    }

    CloudResult<ModifyRecordsResult> modifyRecords(const QList<Record>& saves, const QList<RecordID>& deletes)
    {
        using Result = CloudResult<ModifyRecordsResult>;
        if (auto blocked = accountBlock())
            return Result::failure(*blocked);
        const BatchLimits batch;
        qint64 bytes = 0;
        qint64 assetBytes = 0;
        for (const Record& record : saves) {
            bytes += record.estimatedSize();
            assetBytes += record.assetBytes();
        }
        if (saves.size() + deletes.size() > batch.maxRecords || bytes > batch.maxRecordBytes
            || assetBytes > batch.maxAssetBytes)
            return Result::failure(CloudError::make(CloudError::limitExceeded));

        ModifyRecordsResult result;
        // The zones in the order the call names them.
        QList<ZoneID> zoneOrder;
        for (const Record& record : saves) {
            if (!zoneOrder.contains(record.id.zone))
                zoneOrder.append(record.id.zone);
        }
        for (const RecordID& id : deletes) {
            if (!zoneOrder.contains(id.zone))
                zoneOrder.append(id.zone);
        }
        const qint64 now = nowMs();
        pagedOn.clear();
        for (const ZoneID& zone : zoneOrder) {
            bool exists = refresh(zone);
            if (exists && giveUpSharedIds(zone.zoneName))  // OwnFileCheck
                exists = refresh(zone);
            ZoneIndex* index = exists ? ownFilesContinued(zone, zones[zone.zoneName]) : nullptr;
            // Known first, so that each line is measured as it is written.
            const qint64 seq = index ? nextSeq(*index, *FolderLayout::deviceFolder(*zoneFolderOf(zone), device)) : 0;
            QList<Record> accepted;
            QList<Entry> entries;
            QList<QByteArray> fieldTexts;
            QList<RecordID> acceptedDeletes;
            QHash<QString, QByteArray> assets;
            QSet<QString> namesInBatch;
            for (const Record& record : saves) {
                if (record.id.zone != zone)
                    continue;
                auto refuse = [&result, &record](const CloudError& error) {
                    result.failedSaves.append({record, error});
                };
                if (auto naming = checkRecordNaming(record)) {
                    refuse(*naming);
                    continue;
                }
                if (!index) {
                    refuse(CloudError::make(CloudError::zoneNotFound));
                    continue;
                }
                if (record.estimatedSize() > kMaxRecordSize) {
                    refuse(CloudError::make(CloudError::limitExceeded));
                    continue;
                }
                // The save must name a live head as its base: a base another
                // device's entry has superseded is a changed server record.
                const NameState* state = nullptr;
                if (const auto found = index->names.constFind(record.id.recordName); found != index->names.cend())
                    state = &*found;
                const Entry* base = nullptr;
                bool live = false;
                const Entry* ownLost = nullptr;
                if (state) {
                    for (const Entry& head : state->heads) {
                        if (!head.deleted && head.device == device && ownAssetGone(zone, head)) {
                            ownLost = &head;
                            continue;
                        }
                        live = live || !head.deleted;
                        if (!head.deleted && !record.changeTag.isEmpty() && head.tag == record.changeTag)
                            base = &head;
                    }
                }
                // This computer's own line that lost an asset is read by no
                // one: what it sends of the name now is written on top of it,
                // whatever base it names, unless another computer's version
                // stands beside it.
                if (ownLost && !base && (!live || ownLost->tag == record.changeTag)) {
                    base = ownLost;
                    live = true;
                }
                if (namesInBatch.contains(record.id.recordName) || (live && !base)) {
                    CloudError error = CloudError::make(CloudError::serverRecordChanged);
                    if (const Entry* server = state ? serverHead(*state) : nullptr) {
                        if (auto read = readBack(zone, *server)) {
                            error.serverRecord = std::make_shared<const Record>(std::move(*read));
                        } else if (server->device != device && !server->assets.isEmpty()
                                   && deviceFolderHere(zone, server->device)) {
                            // The version it crossed has not arrived whole
                            // here: judged against nothing, the change would
                            // be given up; it waits for the next send (while
                            // that version can still arrive: its device's
                            // folder is here).
                            error = CloudError::make(CloudError::zoneBusy);
                        }
                    }
                    refuse(error);
                    continue;
                }
                if (!live && !record.changeTag.isEmpty()) {
                    refuse(CloudError::make(CloudError::unknownItem));
                    continue;
                }
                QHash<QString, QByteArray> recordAssets;
                auto fields = encodeFields(record, recordAssets);
                if (auto* error = std::get_if<CloudError>(&fields)) {
                    refuse(*error);
                    continue;
                }
                Entry entry;
                entry.name = record.id.recordName;
                entry.type = record.recordType;
                entry.createdAt = base ? base->createdAt : now;
                // A save judged against the heads comes after them, whatever
                // the clocks of the two computers say.
                // Read times are within the calendar, so this cannot overflow;
                // it stays within what readers take.
                entry.modifiedAt = state && !state->heads.isEmpty()
                                       ? std::min(kLatestTimeMs, nextStamp(now, state->latestModifiedAt()))
                                       : now;
                entry.device = device;
                entry.tag = QStringLiteral("x");
                // It supersedes its base and what the base had taken in; a
                // head of another device it was not based on stays.
                if (base) {
                    entry.seen = base->seen;
                    entry.seen[base->device] = std::max(entry.seen.value(base->device, 0), base->origSeq);
                    mergeSeen(entry.seen, state->ownSeen);
                } else if (state) {
                    entry.seen = state->everything();
                }
                entry.seen.remove(device);
                if (overLineLimit(entry, seq, entries.size(), std::get<QByteArray>(fields))) {
                    qCWarning(lcFolderCloud) << "Refused a save: its line would be over the" << kMaxLineBytes
                                             << "bytes of a line that readers take";
                    refuse(CloudError::make(CloudError::limitExceeded));
                    continue;
                }
                namesInBatch.insert(record.id.recordName);
                assets.insert(recordAssets);
                accepted.append(record);
                entries.append(entry);
                fieldTexts.append(std::get<QByteArray>(fields));
            }
            for (const RecordID& id : deletes) {
                if (id.zone != zone)
                    continue;
                if (!isValidRecordName(id.recordName)) {
                    result.failedDeletes.append({id, CloudError::make(CloudError::invalidArguments)});
                    continue;
                }
                if (!index) {
                    result.failedDeletes.append({id, CloudError::make(CloudError::zoneNotFound)});
                    continue;
                }
                // Written even for a name unknown here: another device may
                // hold it.
                Entry entry;
                entry.name = id.recordName;
                entry.deleted = true;
                entry.device = device;
                entry.createdAt = now;
                entry.modifiedAt = now;
                if (const auto found = index->names.constFind(id.recordName); found != index->names.cend()) {
                    entry.type = found->type;
                    if (const Entry* head = serverHead(*found))
                        entry.createdAt = head->createdAt;
                    if (!found->heads.isEmpty())
                        entry.modifiedAt = std::min(kLatestTimeMs, nextStamp(now, found->latestModifiedAt()));
                    // A deletion beats every version this copy holds.
                    entry.seen = found->everything();
                    entry.seen.remove(device);
                }
                if (namesInBatch.contains(id.recordName))
                    entry.modifiedAt = std::min(kLatestTimeMs, entry.modifiedAt + 1);
                // Superseding many heads, it names all they had taken in.
                if (overLineLimit(entry, seq, entries.size(), {})) {
                    qCWarning(lcFolderCloud) << "Refused a deletion: its line would be over the" << kMaxLineBytes
                                             << "bytes of a line that readers take";
                    result.failedDeletes.append({id, CloudError::make(CloudError::limitExceeded)});
                    continue;
                }
                acceptedDeletes.append(id);
                entries.append(entry);
                fieldTexts.append(QByteArray());
            }
            if (entries.isEmpty())
                continue;

            const QString zoneFolder = *zoneFolderOf(zone);
            const QString deviceFolder = *FolderLayout::deviceFolder(zoneFolder, device);
            QList<QByteArray> lines;
            for (qsizetype i = 0; i < entries.size(); ++i) {
                Entry& entry = entries[i];
                entry.origSeq = seq;
                entry.tag = tagOf(seq, i);
                entry.at = Location{seq, false, int(i)};
                lines.append(lineText(entry, fieldTexts[i]));
            }
            const QByteArray segment = segmentBytes(lines);
            // A name or a file readers would skip is never written.
            int error = seq > FolderLayout::kMaxSeq ? EOVERFLOW : segment.size() > kMaxSegmentBytes ? EFBIG : 0;
            // Assets first, then the segment: a crash between leaves files
            // nothing references, which compaction removes.
            if (!error)
                error = io->makeDirectories(root, deviceFolder);
            if (!error)
                error = writeAssets(deviceFolder, assets);
            if (!error) {
                noteOwnFile(zone, *index, FolderLayout::segmentFileName(seq, false), &segment);  // OwnFileCheck
                error = io->writeAtomically(
                    root, deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(seq, false), segment);
                if (error)
                    noteOwnFile(zone, *index, FolderLayout::segmentFileName(seq, false), nullptr);
            }
            if (error) {
                qCWarning(lcFolderCloud) << "Cannot write to the sync folder:" << writeErrorText(error);
                if (!isItemIoError(error))
                    return Result::failure(CloudError::make(CloudError::networkFailure));
                const CloudError itemError = writeError(error, FolderLayout::assetsFolder(deviceFolder));
                for (const Record& record : std::as_const(accepted))
                    result.failedSaves.append({record, itemError});
                for (const RecordID& id : std::as_const(acceptedDeletes))
                    result.failedDeletes.append({id, itemError});
                continue;
            }
            apply(*index, index->devices[device], seq, false, entries);
            noteWritten(zone, *index, seq);
            for (qsizetype i = 0; i < accepted.size(); ++i) {
                Record saved = accepted[i];
                saved.changeTag = entries[i].tag;
                saved.creationDate = QDateTime::fromMSecsSinceEpoch(entries[i].createdAt, Qt::UTC);
                saved.modificationDate = QDateTime::fromMSecsSinceEpoch(entries[i].modifiedAt, Qt::UTC);
                saved.lastModifiedBy = device;
                result.savedRecords.append(std::move(saved));
            }
            result.deletedRecordIDs.append(acceptedDeletes);
            compactIfDue(zone, *index, deviceFolder);
        }
        return Result::success(result);
    }

    // --- Compaction

    void compactIfDue(const ZoneID& zone, ZoneIndex& index, const QString& deviceFolder)
    {
        DeviceIndex& own = index.devices[device];
        if (own.segments.size() <= compactAfterSegments)
            return;
        // A snapshot would lose for good what has not arrived whole of a
        // file it stands for.
        if (std::any_of(own.segments.cbegin(), own.segments.cend(), [](const SegmentInfo& s) { return s.damaged; })) {
            qCWarning(lcFolderCloud) << "Compaction put off: a segment of this device is damaged in this copy";
            return;
        }
        // Own heads, by the file they live in, so each file is read once.
        // Deletions too, however old: another device may still hold, or
        // deliver late, a save the deletion crossed, which a reader that
        // builds its index afresh would find live without it.
        QMap<std::pair<qint64, bool>, QList<const Entry*>> byFile;
        for (const NameState& state : std::as_const(index.names)) {
            for (const Entry& entry : state.heads) {
                if (entry.device != device)
                    continue;
                byFile[{entry.at.fileSeq, entry.at.snapshot}].append(&entry);
            }
        }
        struct Kept {
            Entry entry;
            QByteArray line;
        };
        QList<Kept> kept;
        QSet<QString> referenced;
        for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
            const SegmentRead read = readSegment(deviceFolder, device, it.key().first, it.key().second);
            if (read.outcome != SegmentRead::Outcome::complete) {
                qCWarning(lcFolderCloud) << "Compaction put off: a segment of this device cannot be read";
                return;
            }
            QHash<std::pair<QString, qint64>, const ParsedLine*> lines;
            for (const ParsedLine& line : read.lines)
                lines.insert({line.entry.name, line.entry.origSeq}, &line);
            for (const Entry* entry : it.value()) {
                const ParsedLine* line = lines.value({entry->name, entry->origSeq});
                if (!line) {
                    qCWarning(lcFolderCloud) << "Compaction put off: an entry is not where the index says";
                    return;
                }
                QByteArray text = line->raw;
                if (!line->hasOrigSeq)
                    text = "{\"origSeq\":" + QByteArray::number(entry->origSeq) + ',' + text.mid(1);
                for (const QJsonValue& pair : line->fields) {
                    const QJsonObject value = pair.toArray().at(1).toObject();
                    if (value.contains(QStringLiteral("a")))
                        referenced.insert(value.value(QStringLiteral("a")).toObject().value(QStringLiteral("sha256")).toString());
                }
                kept.append({*entry, text});
            }
        }
        std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
            return std::tie(a.entry.origSeq, a.entry.at.line) < std::tie(b.entry.origSeq, b.entry.at.line);
        });
        const qint64 seq = nextSeq(index, deviceFolder);
        QList<QByteArray> lines;
        QList<Entry> entries;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            lines.append(kept[i].line);
            Entry entry = kept[i].entry;
            entry.at = Location{seq, true, int(i)};
            entries.append(entry);
        }
        const QByteArray snapshot = segmentBytes(lines);
        // A snapshot readers would skip would take with it the files it
        // stands for.
        const bool lineTooLong = std::any_of(lines.cbegin(), lines.cend(),
                                             [](const QByteArray& line) { return line.size() > kMaxLineBytes; });
        if (seq > FolderLayout::kMaxSeq || lineTooLong || snapshot.size() > kMaxSegmentBytes) {
            qCWarning(lcFolderCloud) << "Compaction put off: the snapshot would be one readers skip:"
                                     << (lineTooLong ? QStringLiteral("a line over the bytes readers take")
                                                     : writeErrorText(seq > FolderLayout::kMaxSeq ? EOVERFLOW : EFBIG));
            return;
        }
        noteOwnFile(zone, index, FolderLayout::segmentFileName(seq, true), &snapshot);  // OwnFileCheck
        if (const int error = io->writeAtomically(
                root, deviceFolder + QLatin1Char('/') + FolderLayout::segmentFileName(seq, true), snapshot)) {
            noteOwnFile(zone, index, FolderLayout::segmentFileName(seq, true), nullptr);
            qCWarning(lcFolderCloud) << "Cannot write a snapshot:" << writeErrorText(error);
            return;
        }
        apply(index, own, seq, true, entries);
        noteWritten(zone, index, seq);
        // Only now may the files it stands for go. A reader the removals
        // reach before the new files waits for them as for a gap. The newest
        // segment stays until the next compaction all the same: a version
        // before generations takes a device with no seq as high as it has
        // read for a zone started again, and when that segment arrives first
        // it does not.
        const DeviceFiles files = listDevice(deviceFolder);
        const qint64 newestPlain = seq - 1;
        QStringList removed;
        for (auto it = files.plain.cbegin(); it != files.plain.cend(); ++it) {
            if (it.key() < newestPlain)
                removed.append(FolderLayout::segmentFileName(it.key(), false));
        }
        for (auto it = files.snapshots.cbegin(); it != files.snapshots.cend(); ++it) {
            if (it.key() < seq)
                removed.append(FolderLayout::segmentFileName(it.key(), true));
        }
        for (const QString& name : std::as_const(removed))
            io->remove(root, deviceFolder + QLatin1Char('/') + name);
        if (index.generation)  // OwnFileCheck
            ledger->forgetFiles(account, zone.zoneName, *index.generation, device, removed);
        const QString assets = FolderLayout::assetsFolder(deviceFolder);
        for (const QString& name : io->list(assets).names) {
            if (FolderLayout::isSha256Hex(name) && !referenced.contains(name))
                io->remove(root, assets + QLatin1Char('/') + name);
        }
        qCInfo(lcFolderCloud) << "Compacted" << zone.zoneName << "into snapshot" << seq << "with" << kept.size()
                              << "entries";
    }
};

FolderCloudDatabase::FolderCloudDatabase(QString root, QString deviceId, const Clock& clock,
                                         std::shared_ptr<FolderIo> io, std::shared_ptr<DeviceLedger> ledger,
                                         SerialQueue* workQueue, std::shared_ptr<AssetStaging> staging)
    : state_(std::make_shared<State>(std::move(root), std::move(deviceId), clock, std::move(io), std::move(ledger)))
{
    state_->workQueue = workQueue ? workQueue : &queue();
    state_->staging = staging ? std::move(staging) : std::make_shared<AssetStaging>(clock);
}

FolderCloudDatabase::~FolderCloudDatabase() = default;

SerialQueue& FolderCloudDatabase::queue() { return SerialQueue::named(QString::fromLatin1(kQueueLabel)); }

void FolderCloudDatabase::setDefaultCompactAfterSegments(int segments)
{
    defaultCompactAfter.store(std::max(1, segments));
}

QString FolderCloudDatabase::deviceId() const
{
    std::lock_guard lock(state_->shownDeviceMutex);
    return state_->shownDevice;
}

const QString& FolderCloudDatabase::root() const { return state_->root; }

BatchLimits FolderCloudDatabase::limits() const { return BatchLimits{}; }

std::shared_ptr<AssetStaging> FolderCloudDatabase::assetStaging() const { return state_->staging; }

FolderCloudDatabase::ReadWork FolderCloudDatabase::readWork() const
{
    const State::Counters& c = state_->counters;
    return ReadWork{c.entriesCompared, c.assetFilesCopied, c.assetBytesCopied, c.mostAssetBytesInAPage,
                    c.foldersListed};
}

void FolderCloudDatabase::setCompactAfterSegments(int segments)
{
    state_->compactAfterSegments = std::max(1, segments);
}

void FolderCloudDatabase::setMaxOwed(qsizetype items)
{
    state_->maxOwedItems = std::max<qsizetype>(1, items);
}

QFuture<CloudResult<AccountInfo>> FolderCloudDatabase::account()
{
    return state_->submit<AccountInfo>(
        [](State& state) { return CloudResult<AccountInfo>::success(state.accountInfo()); });
}

QFuture<CloudResult<SaveZonesResult>> FolderCloudDatabase::saveZones(const QList<ZoneID>& zones)
{
    return state_->submit<SaveZonesResult>([zones](State& state) { return state.saveZones(zones); });
}

QFuture<CloudResult<DatabaseChanges>> FolderCloudDatabase::fetchDatabaseChanges(const std::optional<QByteArray>& token)
{
    return state_->submit<DatabaseChanges>([token](State& state) { return state.fetchDatabaseChanges(token); });
}

QFuture<CloudResult<ZoneChanges>> FolderCloudDatabase::fetchZoneChanges(const ZoneID& zone,
                                                                        const std::optional<QByteArray>& token,
                                                                        int maxRecords)
{
    return state_->submit<ZoneChanges>(
        [zone, token, maxRecords](State& state) { return state.fetchZoneChanges(zone, token, maxRecords); });
}

QFuture<CloudResult<ModifyRecordsResult>> FolderCloudDatabase::modifyRecords(const QList<Record>& saves,
                                                                             const QList<RecordID>& deletes)
{
    return state_->submit<ModifyRecordsResult>(
        [saves, deletes](State& state) { return state.modifyRecords(saves, deletes); });
}

}  // namespace tavlo::cloud
