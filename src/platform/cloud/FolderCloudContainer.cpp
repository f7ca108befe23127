/*
 * Ties the chosen sync folder to the database that works on it. The folder setting is read afresh
 * at each request, and the database made before is handed out again while folder and device id
 * stay the same. The id is settled first, since the ledger names it as owner and the database is
 * built from both. Choosing a folder starts an account where there is none, stores the path, drops
 * the kept database and reports a change of account.
 */
#include "platform/cloud/FolderCloudContainer.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/DeviceIdentity.h"
#include "platform/cloud/DeviceLedger.h"
#include "platform/cloud/FolderAccount.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "platform/cloud/FolderLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QUuid>

TAVLO_LOGGING_CATEGORY(lcFolderCloudContainer, "com.tavlo.FolderCloudContainer")

namespace tavlo::cloud {

namespace {

bool isInside(const QString& path, const QString& folder)
{
    // The slash keeps a neighbour out: "/data/tavlo2" is not inside "/data/tavlo".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The real path when the folder exists, else its cleaned form.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

}  // namespace

// With an empty `deviceId` the computer's own id is looked up when first needed, and the ledger
// gets a default file if none was named. With an id given and no ledger file, the ledger stays in
// memory.
FolderCloudContainer::FolderCloudContainer(UserDefaults& defaults, const Clock& clock, QString deviceId,
                                           std::shared_ptr<FolderIo> io, QString ledgerFile, SerialQueue* workQueue,
                                           std::shared_ptr<AssetStaging> staging)
    : defaults_(defaults),
      clock_(clock),
      deviceId_(std::move(deviceId)),
      io_(std::move(io)),
      ledgerFile_(std::move(ledgerFile)),
      workQueue_(workQueue),
      staging_(staging ? std::move(staging) : std::make_shared<AssetStaging>(clock)),
      ownDeviceId_(deviceId_.isEmpty())
{
}

FolderCloudContainer::~FolderCloudContainer() = default;

const std::shared_ptr<FolderCloudContainer>& FolderCloudContainer::shared()
{
    static const auto container = std::make_shared<FolderCloudContainer>(Setting::standardStore(), Clock::system());
    return container;
}

QString FolderCloudContainer::folder() const
{
    return Setting::value(Setting::cloudSyncFolder, defaults_);
}

QString FolderCloudContainer::deviceIdNow()
{
    std::lock_guard lock(mutex_);
    // One that could not be stored is asked for again at the next database.
    if (deviceId_.isEmpty())
        deviceId_ = DeviceIdentity::current();
    return deviceId_;
}

std::shared_ptr<DeviceLedger> FolderCloudContainer::ledgerNow(const QString& owner)
{
    std::lock_guard lock(mutex_);
    // One for every database it makes: each folder's queue work uses it in
    // turn. Made again once the id is known, as the file names its owner.
    if (!ledger_ || ledgerOwner_ != owner) {
        if (ledgerFile_.isEmpty() && ownDeviceId_)
            ledgerFile_ = AppPaths::applicationSupportDir() + QStringLiteral("/CloudSync/own-files.json");
        ledger_ = std::make_shared<DeviceLedger>(ledgerFile_, io_, owner);
        ledgerOwner_ = owner;
    }
    return ledger_;
}

std::shared_ptr<CloudDatabase> FolderCloudContainer::privateDatabase()
{
    const QString path = folder();
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return nullptr;
    // Empty when this computer's id could not be kept: the database then
    // writes nothing and fails every call with where and why.
    const QString device = deviceIdNow();
    std::shared_ptr<DeviceLedger> ledger = ledgerNow(device);
    // The two helpers above lock this mutex themselves, so it is taken only after they have
    // returned.
    std::lock_guard lock(mutex_);
    // The device is compared too: a database made while the id was still empty is replaced once
    // the id is known.
    if (!database_ || database_->root() != path || databaseDevice_ != device) {
        database_ =
            std::make_shared<FolderCloudDatabase>(path, device, clock_, io_, std::move(ledger), workQueue_, staging_);
        databaseDevice_ = device;
    }
    return database_;
}

QFuture<CloudResult<AccountStatus>> FolderCloudContainer::accountStatus()
{
    // Shared, as a QPromise cannot be copied and the callback that fulfils it can run after this
    // method has returned.
    auto promise = std::make_shared<QPromise<CloudResult<AccountStatus>>>();
    QFuture<CloudResult<AccountStatus>> future = promise->future();
    promise->start();
    const std::shared_ptr<CloudDatabase> database = privateDatabase();
    if (!database) {
        // Still from the queue: never inside the call.
        (workQueue_ ? *workQueue_ : FolderCloudDatabase::queue()).async([promise] {
            promise->addResult(CloudResult<AccountStatus>::success(AccountStatus::noAccount));
            promise->finish();
        });
        return future;
    }
    // Sync runs this on the thread that finishes the account call, or right here if it has already
    // finished.
    database->account().then(QtFuture::Launch::Sync, [promise](const CloudResult<AccountInfo>& result) {
        promise->addResult(result.ok() ? CloudResult<AccountStatus>::success(result.value->status)
                                       : CloudResult<AccountStatus>::failure(*result.error));
        promise->finish();
    });
    return future;
}

std::optional<QString> FolderCloudContainer::accountIdOf(const QString& folder) const
{
    if (folder.isEmpty())
        return std::nullopt;
    const FolderAccount::Found found = FolderAccount::read(*io_, folder);
    // No account and an unreadable one both give none, which `chooseFolder` counts as a change.
    return found.state == FolderAccount::Found::State::found ? std::optional(found.id) : std::nullopt;
}

std::optional<QString> FolderCloudContainer::chooseFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return localized("backup.cloud.folder.missing", "The chosen folder doesn't exist.");
    // Links are resolved on both sides, so a link that leads into the data folder is caught as
    // well.
    const QString chosen = resolved(path);
    if (isInside(chosen, resolved(AppPaths::applicationSupportDir())))
        return localized("backup.cloud.folder.insideData",
                         "Choose a folder outside Tavlo's own data folder: its files don't belong in sync.");
    const bool hasAccount = FolderAccount::holdsAccount(*io_, chosen);
    // Zones without an account file already belong to some account, so no new one is started over
    // them.
    const bool hasZones = io_->lstat(FolderLayout::zonesFolder(chosen)).kind != FolderIo::Kind::missing;
    if (!hasAccount && !hasZones) {
        // QUuid writes lower case, which FolderAccount requires of the names in accounts/.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // On failure the setting is still untouched, so the former folder stays in use.
        if (const int error = FolderAccount::start(*io_, chosen, id)) {
            qCWarning(lcFolderCloudContainer)
                << "Cannot start an account in the chosen folder:" << QString::fromLocal8Bit(strerror(error));
            return localized("backup.cloud.folder.unwritable", "Tavlo can't write to the chosen folder.");
        }
        qCInfo(lcFolderCloudContainer) << "A new sync account was started in the chosen folder";
    }
    // Must come before the setting is stored, as `folder()` would then give the new path and both
    // ids would match.
    const std::optional<QString> before = accountIdOf(folder());
    const std::optional<QString> after = accountIdOf(chosen);
    Setting::set(Setting::cloudSyncFolder, chosen, defaults_);
    {
        std::lock_guard lock(mutex_);
        // The next `privateDatabase` call makes a new one, even if the same folder was chosen
        // again.
        database_.reset();
    }
    // A folder moved elsewhere keeps its id, so choosing it at its new place calls no handler. An
    // id unknown on either side does, as on the first choice of a folder.
    if (!before || !after || *before != *after) {
        qCInfo(lcFolderCloudContainer) << "The sync folder holds another account";
        // Called with the mutex released, so the handler can ask this container for its database.
        if (accountChanged_)
            accountChanged_();
    }
    return std::nullopt;
}

void FolderCloudContainer::setAccountChangeHandler(std::function<void()> handler)
{
    accountChanged_ = std::move(handler);
}

}  // namespace tavlo::cloud

namespace tavlo::Setting {
const TextSetting cloudSyncFolder{{"cloudSyncFolder"}, "", nullptr, 4'096, true};
}  // namespace tavlo::Setting
