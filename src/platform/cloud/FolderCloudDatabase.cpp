#include "platform/cloud/FolderCloudDatabase.h"

#include "platform/Clock.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/DeviceLedger.h"
#include "platform/cloud/FolderAccount.h"
#include "platform/cloud/FolderAssetChecks.h"
#include "platform/cloud/FolderHoldings.h"
#include "platform/cloud/FolderIndex.h"
#include "platform/cloud/FolderLayout.h"
#include "platform/cloud/FolderLog.h"
#include "platform/cloud/FolderPages.h"
#include "platform/cloud/FolderToken.h"
#include "platform/cloud/FolderWriter.h"
#include "platform/cloud/OwnFileCheck.h"
#include "platform/cloud/RecordVersions.h"

#include <QFileInfo>
#include <QPromise>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

TAVLO_LOGGING_CATEGORY(lcFolderCloud, "com.tavlo.FolderCloudDatabase")

namespace tavlo::cloud {

namespace {

constexpr char kQueueLabel[] = "com.tavlo.cloud.folder";
// The space a zone made again draws its generation from.
const QUuid kGenerationSpace(0x6f1c2a4e, 0x93d5, 0x4b7a, 0x8e, 0x21, 0x5c, 0x0d, 0x7b, 0x3f, 0x19, 0xa2);
// What a new database compacts after (setDefaultCompactAfterSegments).
std::atomic<int> defaultCompactAfter{FolderCloudDatabase::kCompactAfterSegments};

// What a zone holds, in one number: which seqs of which devices it holds
// versions of, and its generation. A database token keeps it per zone, so a
// zone is listed as changed when anything came or went.
qint64 fingerprint(const FolderIndex& index)
{
    quint64 hash = 14695981039346656037ULL;
    auto add = [&hash](const QByteArray& bytes) {
        for (const char c : bytes) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        }
    };
    add(index.generation.value_or(QStringLiteral("-")).toUtf8());
    for (const auto& [device, files] : index.devices()) {
        add(device.toLatin1());
        if (const auto* origins = index.origins(device)) {
            for (auto it = origins->cbegin(); it != origins->cend(); ++it)
                add(QByteArray::number(it.key()) + ':' + QByteArray::number(it->size()) + ',');
        }
    }
    return qint64(hash & 0x7fffffffffffffffULL);
}

}  // namespace

struct FolderCloudDatabase::State : std::enable_shared_from_this<FolderCloudDatabase::State> {
    State(QString r, QString d, const Clock& c, std::shared_ptr<FolderIo> i, std::shared_ptr<DeviceLedger> l)
        : root(std::move(r)),
          givenDevice(std::move(d)),
          clock(c),
          io(std::move(i)),
          ledger(l ? std::move(l) : std::make_shared<DeviceLedger>()),
          device(givenDevice),
          shownDevice(givenDevice)
    {
    }

    const QString root;
    const QString givenDevice;
    const Clock& clock;
    const std::shared_ptr<FolderIo> io;
    const std::shared_ptr<DeviceLedger> ledger;
    SerialQueue* workQueue = nullptr;       // set once, before any work
    std::shared_ptr<AssetStaging> staging;  // set once, before any work
    // Whether this computer's files are the ones it wrote.
    mutable OwnFileCheck ownFileCheck;
    // The id this database writes under: the given one, or the one this
    // computer took for the account when its files could not be continued.
    QString device;
    QString account;  // what account.json named at the last call
    mutable std::mutex shownDeviceMutex;
    QString shownDevice;  // `device` as other threads may read it
    QHash<QString, FolderIndex> zones;
    // Zones this database has found, or been given a token of: one it makes
    // again after its folder went is a new generation.
    QSet<QString> knownZones;
    QHash<QString, QString> lastGenerations;  // the generation each was last found in
    // Per zone: how many versions the last page left owed (the zone is
    // listed at every fetch of the database's changes while any are).
    QHash<QString, qsizetype> owedByZone;
    QSet<QString> listedZones;  // named by a fetch of the database's changes since made
    // Per zone: the token of the page just given that said more is coming;
    // its next page comes from the index as it was.
    QHash<QString, QByteArray> pagedOn;
    FolderPages::FileCache fileCache;
    FolderAssetChecks assetChecks;
    std::atomic<int> compactAfterSegments{defaultCompactAfter.load()};
    std::atomic<qsizetype> maxOwedItems{FolderCloudDatabase::kMaxOwed};
    mutable FolderPages::Counters counters;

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

    // Within the years readers take, whatever the clock reads.
    qint64 nowMs() const
    {
        const double ms = clock.now() * 1000.0;
        if (std::isnan(ms))
            return 0;
        return qint64(
            std::llround(std::clamp(ms, double(FolderLine::kEarliestTimeMs), double(FolderLine::kLatestTimeMs))));
    }

    FolderWriter writer() const { return FolderWriter{root, device, account, *io, *ledger, nowMs()}; }

    // --- Account

    AccountInfo accountInfo() const
    {
        AccountInfo info;
        const FolderIo::Stat rootStat = io->lstat(root);
        if (root.isEmpty() || (rootStat.kind != FolderIo::Kind::directory && !QFileInfo(root).isDir())) {
            info.status = AccountStatus::temporarilyUnavailable;
            return info;
        }
        // Two computers that each started the account are one account, by
        // the least id (FolderAccount).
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
        // No id this computer can keep (one it took could not be stored):
        // asked for again at every call, and nothing written meanwhile.
        if (device.isEmpty())
            writeUnder(ledger->deviceFor(account, givenDevice));
        if (device.isEmpty())
            return ledger->unkeptIdError();
        return std::nullopt;
    }

    void writeUnder(const QString& id)
    {
        device = id;
        std::lock_guard lock(shownDeviceMutex);
        shownDevice = id;
    }

    // --- Zones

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
        FolderIndex& index = zones[zone.zoneName];
        const FolderIo::Read read = io->read(FolderLayout::zoneFile(*zoneFolder), FolderLayout::kMaxSmallFileBytes);
        if (const auto generation = read.ok() ? FolderLayout::parseZoneGeneration(read.bytes) : std::nullopt) {
            // Tokens of another generation start over; the versions its
            // files hold are what they are, whatever generation wrote them.
            if (index.generation && *index.generation != *generation)
                qCInfo(lcFolderCloud) << "A zone was started again";
            index.generation = generation;
            lastGenerations.insert(zone.zoneName, *generation);
        }
        if (readDevices)
            index.refresh(*io, *zoneFolder, counters.foldersListed, counters.entriesCompared);
        return true;
    }

    // This computer's ids whose files in the zone end below what they wrote
    // there (removed, an older copy put back), with where they end: what
    // they wrote is lost to every reader.
    QMap<QString, qint64> lostOwnFiles(const QString& zoneName)
    {
        QMap<QString, qint64> lost;
        const auto index = zones.constFind(zoneName);
        const auto zoneFolder = FolderLayout::zoneFolder(root, zoneName);
        if (index == zones.cend() || !index->generation || account.isEmpty() || !zoneFolder)
            return lost;
        const QMap<QString, qint64> written = ledger->written(account, zoneName, *index->generation);
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            const auto folder = FolderLayout::deviceFolder(*zoneFolder, it.key());
            const FolderFiles::Listing files = folder ? FolderFiles::list(*io, *folder) : FolderFiles::Listing{};
            if (!folder || (files.error && files.error != ENOENT))
                continue;
            if (files.maxSeq < it.value())
                lost.insert(it.key(), files.maxSeq);
        }
        return lost;
    }

    bool assetWhole(const QString& deviceFolder, const FolderLine::AssetSpec& spec)
    {
        const auto path = FolderLayout::assetFile(deviceFolder, spec.sha256);
        return path && assetChecks.check(*io, *path, spec, nullptr) == FolderAssetChecks::Here::whole;
    }

    // This computer's ids under which another computer wrote in the zone
    // (OwnFileCheck) are given up; when it writes under one, it goes on
    // under a new id. Every zone's index is then read again. True when any was.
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

    // --- Operations

    CloudResult<SaveZonesResult> saveZones(const QList<ZoneID>& zoneIds)
    {
        if (auto blocked = accountBlock())
            return CloudResult<SaveZonesResult>::failure(*blocked);
        SaveZonesResult result;
        const FolderWriter write = writer();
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
                // another generation, drawn from the one removed, so
                // computers that make it again at once write the same bytes.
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
                qCWarning(lcFolderCloud) << "Cannot make a zone:" << FolderWriter::errorText(error);
                result.failedZones.append({zone, FolderWriter::isItemError(error)
                                                     ? write.itemError(error, deviceFolder.value_or(*zoneFolder))
                                                     : CloudError::make(CloudError::networkFailure)});
                continue;
            }
            result.savedZones.append(zone);
        }
        return CloudResult<SaveZonesResult>::success(result);
    }

    CloudResult<DatabaseChanges> fetchDatabaseChanges(const std::optional<QByteArray>& token);
    CloudResult<ZoneChanges> fetchZoneChanges(const ZoneID& zone, const std::optional<QByteArray>& token,
                                              int maxRecords);
    CloudResult<ModifyRecordsResult> modifyRecords(const QList<Record>& saves, const QList<RecordID>& deletes);
    CloudResult<ZoneHoldings> fetchHoldings(const ZoneID& zone, bool withVersions);
};

CloudResult<ZoneHoldings> FolderCloudDatabase::State::fetchHoldings(const ZoneID& zone, bool withVersions)
{
    using Result = CloudResult<ZoneHoldings>;
    if (auto blocked = accountBlock())
        return Result::failure(*blocked);
    if (!refresh(zone))
        return Result::failure(CloudError::make(CloudError::zoneNotFound));
    const FolderPages::Input input{
        zones[zone.zoneName],
        zone,
        *zoneFolderOf(zone),
        *io,
        device,
        0,
        0,
        0,
        {},
        [this](const QString& folder, const FolderLine::AssetSpec& spec) { return assetWhole(folder, spec); },
        fileCache,
        counters};
    ZoneHoldings holdings = FolderHoldings::holdings(input, withVersions);
    fileCache.clear();
    return Result::success(std::move(holdings));
}

// The token (FolderToken::DatabaseToken): a zone is listed when what it holds
// moved, its generation changed, this computer's files there were lost, or
// its last page left something owed (listed at every call until nothing is:
// an asset that lands moves nothing else).
CloudResult<DatabaseChanges> FolderCloudDatabase::State::fetchDatabaseChanges(const std::optional<QByteArray>& token)
{
    using Result = CloudResult<DatabaseChanges>;
    if (auto blocked = accountBlock())
        return Result::failure(*blocked);
    FolderToken::DatabaseToken known;
    if (token) {
        const auto decoded = FolderToken::decodeDatabase(*token);
        if (!decoded)
            return Result::failure(CloudError::make(CloudError::changeTokenExpired));
        known = *decoded;
        for (auto it = known.zones.cbegin(); it != known.zones.cend(); ++it)
            knownZones.insert(it.key());
        for (auto it = known.generations.cbegin(); it != known.generations.cend(); ++it) {
            if (!lastGenerations.contains(it.key()))
                lastGenerations.insert(it.key(), it.value());
        }
    }
    QStringList present;
    for (const QString& name : io->list(FolderLayout::zonesFolder(root)).names) {
        if (FolderLayout::isZoneName(name) && refresh(ZoneID{name}))
            present.append(name);
    }
    std::sort(present.begin(), present.end());
    // Once this computer gave up an id another wrote under too, each token
    // is told once that every zone's data was reset, so that what it holds
    // is all sent again.
    for (const QString& name : std::as_const(present))
        giveUpSharedIds(name);
    FolderToken::DatabaseToken now;
    now.sentAgain = account.isEmpty() ? 0 : ledger->sentAgain(account);
    const bool sendAgain = token && now.sentAgain > known.sentAgain;
    DatabaseChanges changes;
    for (const QString& name : std::as_const(present)) {
        const FolderIndex& index = zones[name];
        const qint64 print = fingerprint(index);
        QMap<QString, qint64>& seqs = now.zones[name];
        for (const auto& [device, files] : index.devices())
            seqs.insert(device, index.highestSeq(device));
        now.prints.insert(name, print);
        // What this computer wrote is lost to every reader: told as a reset
        // of the zone's data, once per token, so what this computer holds
        // goes up again at once.
        const QMap<QString, qint64> lost = lostOwnFiles(name);
        const QMap<QString, qint64> lostBefore = known.lost.value(name);
        bool ownLost = false;
        for (auto it = lost.cbegin(); it != lost.cend(); ++it)
            ownLost = ownLost || !lostBefore.contains(it.key()) || lostBefore.value(it.key()) > it.value();
        if (!lost.isEmpty())
            now.lost.insert(name, lost);
        const bool isKnown = known.zones.contains(name);
        ownLost = ownLost && isKnown;
        const std::optional<QString> knownGeneration =
            known.generations.contains(name) ? std::optional(known.generations.value(name)) : std::nullopt;
        std::optional<QString> generation = index.generation;
        const bool restarted = isKnown && knownGeneration && generation && *knownGeneration != *generation;
        if (restarted || ownLost || sendAgain)
            changes.deletedZones.append({ZoneID{name}, ZoneDeletionReason::encryptedDataReset});
        const bool news = !token || !isKnown || !known.prints.contains(name) || known.prints.value(name) != print
                          || restarted || ownLost || sendAgain;
        // What a page leaves owed is known here only once a page of the zone
        // was given, and is forgotten at a quit: a zone this database has
        // not given a page of, nor listed before, is listed once.
        const bool owedKnown = owedByZone.contains(name);
        const bool owing = owedByZone.value(name, 0) > 0 || (known.owing.contains(name) && !owedKnown)
                           || (!owedKnown && !listedZones.contains(name));
        listedZones.insert(name);
        if (owedByZone.value(name, 0) > 0)
            now.owing.insert(name);
        if (news || owing)
            changes.modifiedZones.append(ZoneID{name});
        if (!generation)
            generation = knownGeneration;
        if (generation)
            now.generations.insert(name, *generation);
    }
    for (auto it = known.zones.cbegin(); it != known.zones.cend(); ++it) {
        if (!present.contains(it.key()))
            changes.deletedZones.append({ZoneID{it.key()}, ZoneDeletionReason::deleted});
    }
    changes.token = FolderToken::encodeDatabase(now);
    return Result::success(changes);
}

CloudResult<ZoneChanges>
FolderCloudDatabase::State::fetchZoneChanges(const ZoneID& zone, const std::optional<QByteArray>& token, int maxRecords)
{
    using Result = CloudResult<ZoneChanges>;
    if (auto blocked = accountBlock())
        return Result::failure(*blocked);
    const auto paged = pagedOn.constFind(zone.zoneName);
    const bool nextPage = token && paged != pagedOn.cend() && *paged == *token;
    pagedOn.remove(zone.zoneName);
    if (!nextPage)
        fileCache.clear();
    if (!refresh(zone, !nextPage))
        return Result::failure(CloudError::make(CloudError::zoneNotFound));
    FolderPages::Token given;
    if (token) {
        const auto decoded = FolderPages::decode(*token);
        if (!decoded)
            return Result::failure(CloudError::make(CloudError::changeTokenExpired));
        given = *decoded;
    }
    const FolderIndex& index = zones[zone.zoneName];
    if (given.generation && index.generation && *given.generation != *index.generation)
        return Result::failure(CloudError::make(CloudError::changeTokenExpired));
    const FolderPages::Input input{
        index,
        zone,
        *zoneFolderOf(zone),
        *io,
        device,
        maxRecords,
        kMaxAssetBytesInAPage,
        maxOwedItems.load(),
        [this](const QString& folder, const FolderLine::AssetSpec& spec, bool* damaged, QString* stop) {
            return FolderPages::copyAsset(*io, *staging, assetChecks, folder, spec, damaged, stop);
        },
        [this](const QString& folder, const FolderLine::AssetSpec& spec) { return assetWhole(folder, spec); },
        fileCache,
        counters};
    FolderPages::Page page = FolderPages::page(input, given);
    if (page.stopped) {
        fileCache.clear();
        CloudError stopped = CloudError::make(CloudError::permissionFailure, *page.stopped);
        stopped.remedy = *page.stopped;
        return Result::failure(stopped);
    }
    if (!nextPage)
        page.changes.sendAgain = FolderHoldings::ownAssetsLost(input);
    owedByZone.insert(zone.zoneName, page.next.owed.size());
    page.changes.token = FolderPages::encode(page.next);
    // The next page reads the same index, unless this one gave nothing: a
    // file it stood on went meanwhile, and only a fresh look moves on.
    if (page.changes.moreComing && (!page.changes.modifications.isEmpty() || !page.changes.deletions.isEmpty()))
        pagedOn.insert(zone.zoneName, page.changes.token);
    else
        fileCache.clear();
    return Result::success(std::move(page.changes));
}

CloudResult<ModifyRecordsResult> FolderCloudDatabase::State::modifyRecords(const QList<Record>& saves,
                                                                           const QList<RecordID>& deletes)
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
    QList<ZoneID> zoneOrder;  // in the order the call names them
    for (const Record& record : saves) {
        if (!zoneOrder.contains(record.id.zone))
            zoneOrder.append(record.id.zone);
    }
    for (const RecordID& id : deletes) {
        if (!zoneOrder.contains(id.zone))
            zoneOrder.append(id.zone);
    }
    pagedOn.clear();
    for (const ZoneID& zone : zoneOrder) {
        bool exists = refresh(zone);
        if (exists && giveUpSharedIds(zone.zoneName))
            exists = refresh(zone);
        if (!exists) {
            for (const Record& record : saves) {
                if (record.id.zone == zone)
                    result.failedSaves.append({record, CloudError::make(CloudError::zoneNotFound)});
            }
            for (const RecordID& id : deletes) {
                if (id.zone == zone)
                    result.failedDeletes.append({id, CloudError::make(CloudError::zoneNotFound)});
            }
            continue;
        }
        const QString zoneFolder = *zoneFolderOf(zone);
        // A device never writes where readers would not take its file: it
        // goes on under a new id for the account.
        const auto why = device.isEmpty() ? std::nullopt : writer().whyOwnFilesStop(zoneFolder, zones[zone.zoneName]);
        if (why) {
            writeUnder(ledger->takeNewDevice(account));
            qCWarning(lcFolderCloud).noquote()
                << QStringLiteral("This computer's files in a zone cannot be continued (%1); it goes on under a new "
                                  "device id")
                       .arg(*why);
        }
        // A new id that could not be kept: nothing is written under it.
        if (device.isEmpty())
            return Result::failure(ledger->unkeptIdError());
        FolderIndex& index = zones[zone.zoneName];
        const FolderWriter write = writer();
        if (auto failed = write.write(zone, zoneFolder, index, saves, deletes, result))
            return Result::failure(*failed);
        write.compactIfDue(zone, zoneFolder, index, compactAfterSegments.load());
    }
    return Result::success(result);
}

FolderCloudDatabase::FolderCloudDatabase(QString root, QString deviceId, const Clock& clock,
                                         std::shared_ptr<FolderIo> io, std::shared_ptr<DeviceLedger> ledger,
                                         SerialQueue* workQueue, std::shared_ptr<AssetStaging> staging)
    : state_(std::make_shared<State>(std::move(root), std::move(deviceId), clock, std::move(io), std::move(ledger)))
{
    state_->workQueue = workQueue ? workQueue : &queue();
    state_->staging = staging ? std::move(staging) : std::make_shared<AssetStaging>(clock);
}

std::shared_ptr<AssetStaging> FolderCloudDatabase::assetStaging() const
{
    return state_->staging;
}

FolderCloudDatabase::~FolderCloudDatabase() = default;

SerialQueue& FolderCloudDatabase::queue()
{
    return SerialQueue::named(QString::fromLatin1(kQueueLabel));
}

void FolderCloudDatabase::setDefaultCompactAfterSegments(int segments)
{
    defaultCompactAfter.store(std::max(1, segments));
}

QString FolderCloudDatabase::deviceId() const
{
    std::lock_guard lock(state_->shownDeviceMutex);
    return state_->shownDevice;
}

const QString& FolderCloudDatabase::root() const
{
    return state_->root;
}

BatchLimits FolderCloudDatabase::limits() const
{
    return BatchLimits{};
}

FolderCloudDatabase::ReadWork FolderCloudDatabase::readWork() const
{
    const FolderPages::Counters& c = state_->counters;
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

QFuture<CloudResult<ZoneChanges>>
FolderCloudDatabase::fetchZoneChanges(const ZoneID& zone, const std::optional<QByteArray>& token, int maxRecords)
{
    return state_->submit<ZoneChanges>(
        [zone, token, maxRecords](State& state) { return state.fetchZoneChanges(zone, token, maxRecords); });
}

QFuture<CloudResult<ZoneHoldings>> FolderCloudDatabase::fetchHoldings(const ZoneID& zone, bool withVersions)
{
    return state_->submit<ZoneHoldings>(
        [zone, withVersions](State& state) { return state.fetchHoldings(zone, withVersions); });
}

QFuture<CloudResult<ModifyRecordsResult>> FolderCloudDatabase::modifyRecords(const QList<Record>& saves,
                                                                             const QList<RecordID>& deletes)
{
    return state_->submit<ModifyRecordsResult>(
        [saves, deletes](State& state) { return state.modifyRecords(saves, deletes); });
}

}  // namespace tavlo::cloud
