// The "Cloud Sync" section over a session sync service whose state the test
// sets: which row each status shows, and the order of the calls its switch
// and buttons make, with completions held until the test releases them.
#include "backup/views/BackupCloudSection.h"
#include "backup/views/BackupSymbolLabel.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "sync/CloudSyncService.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Status and counters settable by the test; nothing else of the service runs.
class SettableSyncService final : public CloudSyncService {
public:
    explicit SettableSyncService(UserDefaults& defaults) : CloudSyncService(Dependencies{&defaults}) {}
    using CloudSyncService::setPendingInitialUploads;
    using CloudSyncService::setStatus;
    using CloudSyncService::setTotalInitialUploads;
    using CloudSyncService::setUnsyncedCount;
};

struct CloudSectionFixture {
    test::TempHome home;
    UserDefaults defaults;
    ManualClock clock{1'700'000'000.0};
    SettableSyncService sessions{defaults};
    QStringList calls;
    std::vector<std::shared_ptr<QPromise<void>>> held;
    std::unique_ptr<BackupCloudSection> section;

    // `storedOn`: the switch's key before the section is made (the defaults
    // tell nobody of a change).
    explicit CloudSectionFixture(bool storedOn = false)
    {
        setOn(storedOn);
        BackupCloudActions actions;
        actions.enable = [this] { return hold(QStringLiteral("enable")); };
        actions.disable = [this] { calls << QStringLiteral("disable"); };
        actions.syncNow = [this] { return hold(QStringLiteral("syncNow")); };
        actions.refreshUnsyncedCount = [this] { calls << QStringLiteral("refreshUnsyncedCount"); };
        actions.startTextBoot = [this] { calls << QStringLiteral("text.startBoot"); };
        actions.disableText = [this] { calls << QStringLiteral("text.disable"); };
        actions.syncTextNow = [this] { return hold(QStringLiteral("text.syncNow")); };
        section = std::make_unique<BackupCloudSection>(sessions, nullptr, std::move(actions), defaults, clock);
        section->resize(440, 300);
        section->show();
    }
    QFuture<void> hold(const QString& name)
    {
        calls << name;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        held.push_back(promise);
        return promise->future();
    }
    // Finishes the oldest held call and runs its continuation.
    void release()
    {
        ASSERT_FALSE(held.empty());
        held.front()->finish();
        held.erase(held.begin());
        QCoreApplication::processEvents();
    }
    void setOn(bool on) { defaults.setBool(QString::fromLatin1(CloudSyncService::kEnabledKey), on); }
    bool shown(QWidget* widget) const { return widget->isVisibleTo(section.get()); }
};

using Row = BackupCloudSection::Row;

TEST(BackupCloudSection, EachStatusShowsItsRow)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case {
        const char* name;
        cloud::SyncStatus status;
        bool stored;
        qint64 pending, total, unsynced;
        Row row;
        bool switchEnabled;
        const char* text;     // of the row's main label
        const char* caption;  // the waiting line of the idle row
        const char* symbol;
    };
    const Case cases[] = {
        {"disabled, off", cloud::SyncStatus::disabled(), false, 0, 0, 0, Row::none, true, "", "", ""},
        {"disabled, on", cloud::SyncStatus::disabled(), true, 0, 0, 0, Row::starting, true, "Starting cloud sync…", "",
         ""},
        {"enabling", cloud::SyncStatus::enabling(), true, 0, 0, 0, Row::starting, false,
         "Connecting to the sync folder…", "", ""},
        {"upload 0 of 0", cloud::SyncStatus::uploadingInitial(), true, 0, 0, 0, Row::uploading, true,
         "Uploading history to the sync folder: 0 of 0", "", ""},
        {"upload 50 of 200", cloud::SyncStatus::uploadingInitial(), true, 150, 200, 0, Row::uploading, true,
         "Uploading history to the sync folder: 50 of 200", "", ""},
        {"idle, never", cloud::SyncStatus::idle(std::nullopt), true, 0, 0, 0, Row::idle, true, "Ready", "",
         "checkmark.circle.fill"},
        {"idle, 30 s", cloud::SyncStatus::idle(now.addSecs(-30)), true, 0, 0, 1, Row::idle, true, "Synced just now",
         "1 session waiting to upload", "arrow.triangle.2.circlepath"},
        {"idle, 2 h", cloud::SyncStatus::idle(now.addSecs(-7200)), true, 0, 0, 2, Row::idle, true,
         "Synced 2 hours ago", "2 sessions waiting to upload", "arrow.triangle.2.circlepath"},
        {"error", cloud::SyncStatus::error(QStringLiteral("The sync folder is full.")), true, 0, 0, 0, Row::error, true,
         "The sync folder is full.", "", "exclamationmark.triangle.fill"},
        {"unavailable",
         cloud::SyncStatus::unavailable(QStringLiteral("Choose a sync folder in Settings to turn on sync.")), true, 0, 0,
         0, Row::unavailable, true, "Choose a sync folder in Settings to turn on sync.", "",
         "exclamationmark.triangle.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudSectionFixture f(c.stored);
        f.sessions.setTotalInitialUploads(c.total);
        f.sessions.setPendingInitialUploads(c.pending);
        f.sessions.setUnsyncedCount(c.unsynced);
        f.sessions.setStatus(c.status);
        BackupCloudSection& s = *f.section;
        EXPECT_EQ(s.row(), c.row);
        EXPECT_EQ(s.syncSwitch()->isChecked(), c.stored);
        EXPECT_EQ(s.syncSwitch()->isEnabled(), c.switchEnabled);
        const QString text = QString::fromUtf8(c.text);
        switch (c.row) {
        case Row::none:
            break;
        case Row::starting:
            EXPECT_EQ(s.progressLabel()->text(), text);
            break;
        case Row::uploading:
            EXPECT_EQ(s.uploadLabel()->text(), text);
            EXPECT_EQ(f.shown(s.uploadBar()), c.total >= 1);
            if (c.total >= 1) {
                EXPECT_EQ(s.uploadBar()->maximum(), 200);
                EXPECT_EQ(s.uploadBar()->value(), 50);
            }
            break;
        case Row::idle:
            EXPECT_EQ(s.idleLabel()->text(), text);
            EXPECT_EQ(s.idleLabel()->caption(), QString::fromUtf8(c.caption));
            EXPECT_EQ(f.shown(s.idleLabel()->captionLabel()), c.unsynced >= 1);
            EXPECT_EQ(s.idleLabel()->symbolName(), QString::fromUtf8(c.symbol));
            EXPECT_TRUE(f.shown(s.syncNowButton()));
            break;
        case Row::error:
            EXPECT_EQ(s.errorLabel()->text(), text);
            EXPECT_EQ(s.errorLabel()->symbolName(), QString::fromUtf8(c.symbol));
            EXPECT_TRUE(f.shown(s.retryButton()));
            EXPECT_TRUE(f.shown(s.disableSyncButton()));
            break;
        case Row::unavailable:
            EXPECT_EQ(s.warningLabel()->text(), text);
            EXPECT_FALSE(f.shown(s.retryButton()));
            EXPECT_FALSE(f.shown(s.syncNowButton()));
            break;
        }
    }
}

TEST(BackupCloudSection, TheSwitchEnablesTheSessionsBeforeBootingTheTexts)
{
    CloudSectionFixture f;
    f.section->syncSwitch()->click();
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("enable")});
    // The service writes the key; the text mirror boots only after the enable.
    f.setOn(true);
    f.release();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("enable"), QStringLiteral("text.startBoot")}));
    EXPECT_TRUE(f.section->syncSwitch()->isChecked());

    f.calls.clear();
    f.section->syncSwitch()->click();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("disable"), QStringLiteral("text.disable")}));
}

TEST(BackupCloudSection, SwitchedOffWhileEnablingTheTextsNeverBoot)
{
    CloudSectionFixture f;
    f.section->syncSwitch()->click();
    f.setOn(true);
    f.section->syncSwitch()->setChecked(true);
    f.section->syncSwitch()->click();  // off, before the enable returned
    f.setOn(false);
    f.release();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("enable"), QStringLiteral("disable"), QStringLiteral("text.disable")}));

    // Retry is the switch's path again; Disable Sync both disables at once.
    f.calls.clear();
    f.sessions.setStatus(cloud::SyncStatus::error(QStringLiteral("Failed.")));
    f.section->retryButton()->click();
    f.setOn(true);
    f.release();
    f.section->disableSyncButton()->click();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("enable"), QStringLiteral("text.startBoot"), QStringLiteral("disable"),
                                    QStringLiteral("text.disable")}));
}

TEST(BackupCloudSection, SyncNowRunsTheTextPassAfterTheSessionPass)
{
    CloudSectionFixture f;
    f.setOn(true);
    f.sessions.setStatus(cloud::SyncStatus::idle(std::nullopt));
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("refreshUnsyncedCount")});
    // Another change while the idle row stays asks for no second count.
    f.sessions.setUnsyncedCount(3);
    f.sessions.setStatus(cloud::SyncStatus::idle(QDateTime::fromSecsSinceEpoch(1'699'999'000, Qt::UTC)));
    EXPECT_EQ(f.calls.count(QStringLiteral("refreshUnsyncedCount")), 1);

    f.calls.clear();
    f.section->syncNowButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("syncNow")});
    f.release();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("syncNow"), QStringLiteral("text.syncNow")}));

    // Leaving the idle row and coming back counts again.
    f.sessions.setStatus(cloud::SyncStatus::enabling());
    f.sessions.setStatus(cloud::SyncStatus::idle(std::nullopt));
    EXPECT_EQ(f.calls.count(QStringLiteral("refreshUnsyncedCount")), 1);
}

}  // namespace
}  // namespace tavlo
