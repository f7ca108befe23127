#pragma once

#include "platform/Background.h"

#include <QFuture>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tavlo {

class BackupPageStack;
class BackupSymbolLabel;
class BusySpinner;
class Clock;
class CloudSyncService;
class CustomTextSyncService;
class GroupedFormSection;
class UserDefaults;

// What the cloud section asks of the two sync services. The section reads
// the session service's state itself; these are only its calls, so a test
// can hold a completion and record the order.
struct BackupCloudActions {
    std::function<QFuture<void>()> enable;
    std::function<void()> disable;
    std::function<QFuture<void>()> syncNow;
    std::function<void()> refreshUnsyncedCount;
    // The custom-text mirror; empty ones are skipped.
    std::function<void()> startTextBoot;
    std::function<void()> disableText;
    std::function<QFuture<void>()> syncTextNow;

    // The calls of the two services.
    static BackupCloudActions of(CloudSyncService& sessions, CustomTextSyncService& texts);
};

// The backup tab's "Cloud Sync" section: one switch for both mirrors
// (sessions and custom texts) and a status row chosen by the session sync
// service's status: the reason it is unavailable, its error with "Retry"
// and "Disable Sync", a starting or connecting row, the first upload's
// progress, or the last sync with what is still waiting and "Sync Now".
// The switch shows the stored "iCloudSyncEnabled" at every redraw and never
// writes it: the services do. Redraws on every change of the service and of
// the interface language; relative times are computed then. GUI thread.
class BackupCloudSection final : public QWidget {
    Q_OBJECT
public:
    // The rows of the status stack.
    enum class Row { none, unavailable, error, starting, uploading, idle };

    // `texts`: the custom-text service whose status changes also redraw
    // (none: only the session service's).
    BackupCloudSection(CloudSyncService& sessions, CustomTextSyncService* texts, BackupCloudActions actions,
                       UserDefaults& defaults, const Clock& clock, QWidget* parent = nullptr);

    Row row() const;
    QCheckBox* syncSwitch() const { return switch_; }
    BackupSymbolLabel* warningLabel() const { return warning_; }
    BackupSymbolLabel* errorLabel() const { return error_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* disableSyncButton() const { return disableSync_; }
    QLabel* progressLabel() const { return starting_; }
    QLabel* uploadLabel() const { return upload_; }
    QProgressBar* uploadBar() const { return uploadBar_; }
    BackupSymbolLabel* idleLabel() const { return idle_; }
    QPushButton* syncNowButton() const { return syncNow_; }

private:
    void makeRows(GroupedFormSection& panel);
    void redraw();
    void switchSync(bool on);
    // Enables the session mirror, then boots the text mirror unless the
    // user switched sync off (or on again) meanwhile.
    void enableBoth();
    void disableBoth();
    void syncBoth();
    bool storedSwitch() const;

    CloudSyncService& sessions_;
    BackupCloudActions actions_;
    UserDefaults& defaults_;
    const Clock& clock_;
    GenerationGuard switchActions_;

    QLabel* header_ = nullptr;
    QCheckBox* switch_ = nullptr;
    QWidget* statusRow_ = nullptr;
    BackupPageStack* rows_ = nullptr;
    BackupSymbolLabel* warning_ = nullptr;
    BackupSymbolLabel* error_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* disableSync_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QLabel* starting_ = nullptr;
    QLabel* upload_ = nullptr;
    QProgressBar* uploadBar_ = nullptr;
    BackupSymbolLabel* idle_ = nullptr;
    QPushButton* syncNow_ = nullptr;
    Row shownRow_ = Row::none;
};

}  // namespace tavlo
