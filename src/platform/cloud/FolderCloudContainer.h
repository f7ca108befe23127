#pragma once

#include "platform/Setting.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/FolderIo.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tavlo {
class Clock;
class SerialQueue;
class UserDefaults;

namespace Setting {
// The sync folder; empty when sync has none.
extern const TextSetting cloudSyncFolder;
}  // namespace Setting
}  // namespace tavlo

namespace tavlo::cloud {

class AssetStaging;
class DeviceLedger;
class FolderCloudDatabase;

// The sync account is a folder the user chooses (Setting::cloudSyncFolder,
// an absolute path): its account files name the account
// (FolderAccount: one file per computer that started it, settled into one
// by the least id), and its files are mirrored between computers by the
// user's file-sync tool.
// No folder set is noAccount. Constructing reads no file; the device id is
// read when the first database is made. GUI thread.
class FolderCloudContainer final : public CloudContainer {
public:
    // `deviceId` empty: DeviceIdentity::current() when first needed, and
    // again at each database while it cannot be stored.
    // `ledgerFile`: where this computer keeps what it wrote into sync folders
    // and the ids it took there (empty: "own-files.json" beside the device
    // id's file when the id is this computer's own, else in memory). The
    // clock and defaults must outlive the container. `workQueue`: where
    // its databases' file work runs (none: FolderCloudDatabase::queue()).
    // `staging`: where assets on their way wait, for every database it makes
    // (none: the standard place, over `clock`).
    FolderCloudContainer(UserDefaults& defaults, const Clock& clock, QString deviceId = {},
                         std::shared_ptr<FolderIo> io = FolderIo::standard(), QString ledgerFile = {},
                         SerialQueue* workQueue = nullptr, std::shared_ptr<AssetStaging> staging = nullptr);
    ~FolderCloudContainer() override;

    // Over Setting::standardStore() and the system clock; given to both sync
    // services.
    static const std::shared_ptr<FolderCloudContainer>& shared();

    QFuture<CloudResult<AccountStatus>> accountStatus() override;
    // A database on the folder set now; the same one while it and this
    // computer's id stay.
    std::shared_ptr<CloudDatabase> privateDatabase() override;

    QString folder() const;
    // Makes `path` the sync folder: none, or the reason it was refused (to
    // show). A folder with neither an account file nor zones/ becomes a new
    // account; when the account differs from the previous folder's, or is
    // not known yet, the account-change handler runs.
    std::optional<QString> chooseFolder(const QString& path);

    // Told when chooseFolder moves to another account. The services' resets
    // are installed here from above the platform layer.
    void setAccountChangeHandler(std::function<void()> handler);

private:
    QString deviceIdNow();
    std::shared_ptr<DeviceLedger> ledgerNow(const QString& owner);
    std::optional<QString> accountIdOf(const QString& folder) const;

    UserDefaults& defaults_;
    const Clock& clock_;
    QString deviceId_;
    std::shared_ptr<FolderIo> io_;
    QString ledgerFile_;
    SerialQueue* workQueue_ = nullptr;
    const std::shared_ptr<AssetStaging> staging_;
    const bool ownDeviceId_;
    std::shared_ptr<DeviceLedger> ledger_;
    QString ledgerOwner_;
    std::function<void()> accountChanged_;
    mutable std::mutex mutex_;
    std::shared_ptr<FolderCloudDatabase> database_;
    QString databaseDevice_;  // the id `database_` was made with
};

}  // namespace tavlo::cloud
