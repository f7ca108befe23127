// The tour's backup page: the cloud switch and its once-per-run default, the
// folder switch with its dialog, and where the page puts the backup path.
#include "backup/BackupService.h"
#include "backup/ExportArchiveService.h"
#include "backup/FileOps.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/PillToggle.h"
#include "kit/SystemColors.h"
#include "onboarding/OnboardingBackupPath.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/views/OnboardingBackupScreen.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeStyle.h"
#include "support/FolderOnlyDialogs.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

#include <QDir>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// The tests set this key before a page is shown, and the fake service below writes it, so it
// stands for the stored state the page reads back.
const QString kBackupEnabledKey = QStringLiteral("iCloudSyncEnabled");

// The session sync with each enable held until the test finishes it; the key
// is written at the start, as the real service writes it.
class HeldCloudSync final : public CloudSyncService {
public:
    explicit HeldCloudSync(UserDefaults& defaults) : CloudSyncService(Dependencies{&defaults}), defaults_(defaults) {}

    // The key is true as soon as an enable starts, before its future finishes. While one is held,
    // the key therefore does not tell whether it will succeed; the page has to look again at the
    // end.
    QFuture<void> enable() override
    {
        ++enables;
        defaults_.setBool(kBackupEnabledKey, true);
        promises_.push_back(std::make_unique<QPromise<void>>());
        // A promise must be started before its future counts as running; the page is then given a
        // future that is truly pending.
        promises_.back()->start();
        return promises_.back()->future();
    }
    // Leaves held enables unfinished, so a test can switch off and let the older enable end
    // afterwards.
    void disable() override
    {
        ++disables;
        defaults_.setBool(kBackupEnabledKey, false);
    }
    // Ends the oldest held enable; `keepsKey` false: one that failed and
    // put the key back.
    void finishEnable(bool keepsKey = true)
    {
        // Put back before the future finishes, so that the completion already reads the final
        // value.
        if (!keepsKey)
            defaults_.setBool(kBackupEnabledKey, false);
        // Needs a held enable, since front() of an empty vector is undefined. The promise leaves
        // the list before it finishes, so an enable started from its completion would be queued
        // cleanly behind the rest.
        auto promise = std::move(promises_.front());
        promises_.erase(promises_.begin());
        promise->finish();
        // Lets a completion posted to the event loop run before the test's next check.
        QCoreApplication::processEvents();
    }
    void showStatus(const SyncStatus& status) { setStatus(status); }

    int enables = 0;
    int disables = 0;

private:
    UserDefaults& defaults_;
    std::vector<std::unique_ptr<QPromise<void>>> promises_;
};

// Counts the calls and does no syncing, so the tests can tell when the page starts or stops the
// custom-text sync as against the cloud sync.
class CountingTextSync final : public CustomTextSyncService {
public:
    explicit CountingTextSync(UserDefaults& defaults) : CustomTextSyncService(Dependencies{nullptr, &defaults}) {}
    void startBoot() override { ++boots; }
    void disable() override { ++disables; }
    int boots = 0;
    int disables = 0;
};

// Holds every folder dialog open until the test answers it.
class HeldDialogs final : public test::FolderOnlyDialogs {
public:
    // Returns with the dialog still open, so a test can check the page in the meantime. One
    // completion is kept at a time; the page's own guard against a second dialog is what the tests
    // count with `shown`.
    void chooseFolder(QObject* parent, const FileDialogTexts& t, const QString&, Completion done) override
    {
        ++shown;
        parentWindow = parent;
        texts = t;
        pending = std::move(done);
    }
    void answer(const std::optional<QString>& path)
    {
        // Moved out and cleared before the call: if the completion opens another dialog, its new
        // `pending` is not wiped afterwards.
        Completion done = std::move(pending);
        pending = {};
        done(path);
    }

    int shown = 0;
    QObject* parentWindow = nullptr;
    FileDialogTexts texts;
    Completion pending;
};

// A page over in-memory defaults in its own home, with the data folder and a
// "Backups" folder beside it; a backup ran just now, so choosing a folder
// starts no run.
struct BackupPageFixture {
    // The order of members matters. The home comes first and is removed last; the window, which
    // owns the page, comes after the state, services and dialogs the page refers to, and so is
    // destroyed before them.
    test::TempHome home;
    QString data = home.file(QStringLiteral("data"));
    QString backups = home.file(QStringLiteral("Backups"));
    UserDefaults defaults;
    ManualClock clock;
    AppActivation activation;
    // The writer factory gives a null pointer, as the tests have no database to export from, and
    // the folder callback keeps its own copy of the path.
    ExportArchiveService exporter{[] { return std::shared_ptr<DatabaseWriter>(); }, [d = data] { return d; },
                                  FileOps::real(), clock};
    BackupService backup{defaults, clock, data, exporter, FileOps::real(), nullptr, activation};
    HeldCloudSync cloud{defaults};
    CountingTextSync texts{defaults};
    HeldDialogs dialogs;
    OnboardingFlowState state{{}, [](const QString& id) { return std::make_unique<KeyboardLayoutProvider>(id); }};
    QWidget window;
    OnboardingBackupScreen* page = nullptr;
    // The sync folder chooser of the app's folder container, when offered:
    // it records the path, then refuses with `syncRefusal` or stores it.
    bool offersSyncFolder = false;
    QStringList syncFolderChoices;
    std::optional<QString> syncRefusal;

    BackupPageFixture()
    {
        QDir().mkpath(data);
        QDir().mkpath(backups);
        AppSettings::setLastLocalBackupAt(clock.nowDate(), defaults);
        // Idle means sync can run. With this status a first show switches sync on by itself; tests
        // of the other cases set their status before calling show().
        cloud.showStatus(cloud::SyncStatus::idle(std::nullopt));
        state.setPageIndex(3);
        window.resize(880, 484);
    }
    // A run the page started may still be exporting on the pool: the
    // exporter and its folders must outlive it.
    ~BackupPageFixture() { sharedPool().waitForDone(); }
    OnboardingBackupScreen::Services services()
    {
        // chooseSyncFolder stays unset unless a test asks for it, and its absence is what tells
        // the page that it has no way to choose a sync folder.
        OnboardingBackupScreen::Services made{cloud, texts, backup, &dialogs, defaults, home.path()};
        if (offersSyncFolder) {
            made.chooseSyncFolder = [this](const QString& path) -> std::optional<QString> {
                // Recorded before the refusal is looked at, so a refused choice can be seen too,
                // while nothing is stored for it.
                syncFolderChoices << path;
                if (syncRefusal)
                    return syncRefusal;
                defaults.setString(QStringLiteral("cloudSyncFolder"), path);
                return std::nullopt;
            };
        }
        return made;
    }
    // Builds and shows the page as the tour does when it arrives on it.
    void show()
    {
        // The old page goes first, so there is at most one in the window. The state lives on in
        // the fixture, which is how a rebuilt page knows that its default was already applied.
        delete page;
        page = new OnboardingBackupScreen(state, services(), &window);
        page->resize(880, 484);
        window.show();
        QCoreApplication::processEvents();
    }
    void leave()
    {
        delete page;
        page = nullptr;
    }
};

}  // namespace

// The default belongs to the flow state, not to the page: a rebuilt page finds it applied and
// takes the switch from the stored key. Otherwise coming back would undo the user's switch-off.
TEST(OnboardingBackupScreen, FirstShowSwitchesSyncOnOnceAndComingBackOnlyRereadsTheKey)
{
    BackupPageFixture f;
    f.show();
    EXPECT_TRUE(f.state.iCloudDefaultApplied());
    EXPECT_TRUE(f.state.iCloudEnabled());
    EXPECT_TRUE(f.page->cloudToggle()->isChecked());
    EXPECT_EQ(f.page->cloudIconName(), QStringLiteral("checkmark.icloud.fill"));
    EXPECT_EQ(f.cloud.enables, 1);
    // The custom-text sync waits for the enable to finish; the switch itself shows on straight
    // away.
    EXPECT_EQ(f.texts.boots, 0);
    f.cloud.finishEnable();
    EXPECT_EQ(f.texts.boots, 1);
    EXPECT_TRUE(f.state.iCloudEnabled());

    // The user switches off, goes on and comes back.
    QTest::mouseClick(f.page->cloudToggle(), Qt::LeftButton);
    EXPECT_FALSE(f.state.iCloudEnabled());
    EXPECT_EQ(f.cloud.disables, 1);
    EXPECT_EQ(f.texts.disables, 1);
    f.leave();
    f.show();
    EXPECT_FALSE(f.state.iCloudEnabled());
    EXPECT_FALSE(f.page->cloudToggle()->isChecked());
    // Both counts are those from before the page was left, so the second show started nothing.
    EXPECT_EQ(f.cloud.enables, 1);
    EXPECT_EQ(f.texts.boots, 1);
}

// In the first case sync is already on, so the page shows it and has nothing to enable. In the
// second the enable ends with the key false, and the switch, which had moved ahead, follows the
// key back.
TEST(OnboardingBackupScreen, AStoredOnShowsOnAndAnEnableThatDidNotStoreMovesTheSwitchBack)
{
    {
        BackupPageFixture f;
        f.defaults.setBool(kBackupEnabledKey, true);
        f.show();
        EXPECT_TRUE(f.page->cloudToggle()->isChecked());
        EXPECT_EQ(f.cloud.enables, 0);
        EXPECT_EQ(f.texts.boots, 0);
    }
    {
        BackupPageFixture f;
        f.show();
        ASSERT_EQ(f.cloud.enables, 1);
        f.cloud.finishEnable(false);
        EXPECT_FALSE(f.state.iCloudEnabled());
        EXPECT_FALSE(f.page->cloudToggle()->isChecked());
        EXPECT_EQ(f.texts.boots, 0);
    }
}

TEST(OnboardingBackupScreen, UnavailableShowsTheReasonInOrangeAndStartsNothing)
{
    BackupPageFixture f;
    const QString reason = QStringLiteral("Choose a sync folder in Settings to sync.");
    f.cloud.showStatus(cloud::SyncStatus::unavailable(reason));
    f.show();
    // The default counts as applied even though nothing could be enabled, so sync becoming
    // available later does not switch it on unasked.
    EXPECT_TRUE(f.state.iCloudDefaultApplied());
    EXPECT_FALSE(f.state.iCloudEnabled());
    EXPECT_EQ(f.cloud.enables, 0);
    EXPECT_TRUE(f.page->reasonLabel()->isVisible());
    EXPECT_EQ(f.page->reasonLabel()->text(), reason);
    EXPECT_EQ(f.page->reasonLabel()->palette().color(QPalette::WindowText),
              SystemColors::color(SystemColors::Name::orange, !kit::colors().isLight));
    EXPECT_FALSE(f.page->cloudToggle()->isVisible());
    EXPECT_TRUE(f.page->unavailableText()->isVisible());
    EXPECT_EQ(f.page->unavailableText()->text(), QStringLiteral("Unavailable"));
    EXPECT_EQ(f.page->cloudIconName(), QStringLiteral("icloud"));

    // A stored switch-on shows no check while sync cannot run; the status
    // coming back shows the switch and the check.
    f.state.setICloudEnabled(true);
    EXPECT_EQ(f.page->cloudIconName(), QStringLiteral("icloud"));
    f.cloud.showStatus(cloud::SyncStatus::idle(std::nullopt));
    EXPECT_TRUE(f.page->cloudToggle()->isVisible());
    EXPECT_FALSE(f.page->reasonLabel()->isVisible());
    EXPECT_EQ(f.page->cloudIconName(), QStringLiteral("checkmark.icloud.fill"));
}

// The sync service's reason for a missing folder points to Settings, which
// the tour cannot reach: the page chooses the folder itself.
TEST(OnboardingBackupScreen, WithoutASyncFolderThePageChoosesOneAndSwitchesSyncOn)
{
    BackupPageFixture f;
    f.offersSyncFolder = true;
    f.cloud.showStatus(
        cloud::SyncStatus::unavailable(QStringLiteral("Choose a sync folder in Settings to turn on sync.")));
    f.show();
    EXPECT_EQ(f.cloud.enables, 0);
    EXPECT_FALSE(f.page->unavailableText()->isVisible());
    EXPECT_FALSE(f.page->cloudToggle()->isVisible());
    QPushButton* choose = f.page->syncFolderButton();
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(choose->isVisible());
    EXPECT_EQ(choose->text(), QStringLiteral("Choose Folder\u2026"));
    EXPECT_TRUE(f.page->reasonLabel()->isVisible());
    // The service's own text names Settings, so the page has to show other words in its place.
    EXPECT_FALSE(f.page->reasonLabel()->text().contains(QStringLiteral("Settings")))
        << f.page->reasonLabel()->text().toStdString();
    EXPECT_EQ(f.page->cloudIconName(), QStringLiteral("icloud"));

    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.shown, 1);
    EXPECT_EQ(f.dialogs.parentWindow, &f.window);
    EXPECT_EQ(f.dialogs.texts.title, QStringLiteral("Choose a sync folder"));
    EXPECT_FALSE(choose->isEnabled());
    // QAbstractButton::click() does nothing on a disabled button, so the count of dialogs stays at
    // one.
    choose->click();
    EXPECT_EQ(f.dialogs.shown, 1);
    const QString folder = f.home.file(QStringLiteral("Sync"));
    // The order runs from the answer to the chooser, which stores the path and returns no refusal,
    // and then to one enable. The folder need not exist, as the fixture's chooser does not look at
    // the disk.
    f.dialogs.answer(folder);
    EXPECT_EQ(f.syncFolderChoices, QStringList{folder});
    EXPECT_EQ(f.cloud.enables, 1);
    EXPECT_TRUE(f.state.iCloudEnabled());
    f.cloud.finishEnable();
    EXPECT_EQ(f.texts.boots, 1);

    // The service reaches the folder: the switch, on, takes the button's place.
    f.cloud.showStatus(cloud::SyncStatus::idle(std::nullopt));
    // Until the status changes the enable alone does not swap the controls; the switch appears
    // when the service reports that it can run.
    EXPECT_FALSE(choose->isVisible());
    EXPECT_TRUE(f.page->cloudToggle()->isVisible());
    EXPECT_TRUE(f.page->cloudToggle()->isChecked());
    EXPECT_EQ(f.page->cloudIconName(), QStringLiteral("checkmark.icloud.fill"));
}

TEST(OnboardingBackupScreen, WithNoSyncFolderNothingSwitchesOnByItselfAndARefusalIsShown)
{
    BackupPageFixture f;
    f.offersSyncFolder = true;
    // The launch's question to the folder has not been answered yet.
    f.cloud.showStatus(cloud::SyncStatus::disabled());
    f.show();
    EXPECT_TRUE(f.state.iCloudDefaultApplied());
    EXPECT_EQ(f.cloud.enables, 0);
    ASSERT_NE(f.page->syncFolderButton(), nullptr);
    EXPECT_TRUE(f.page->syncFolderButton()->isVisible());
    EXPECT_FALSE(f.page->cloudToggle()->isVisible());

    // Cancelled: nothing chosen, nothing on.
    f.page->syncFolderButton()->click();
    // An empty answer is a cancel: the chooser is not called, and the button can be used again.
    f.dialogs.answer(std::nullopt);
    EXPECT_TRUE(f.syncFolderChoices.isEmpty());
    EXPECT_EQ(f.cloud.enables, 0);
    EXPECT_TRUE(f.page->syncFolderButton()->isEnabled());

    // Refused: the reason shows in orange, and sync stays off.
    f.syncRefusal = QStringLiteral("That folder can't hold a sync account.");
    f.page->syncFolderButton()->click();
    f.dialogs.answer(f.data);
    EXPECT_EQ(f.syncFolderChoices, QStringList{f.data});
    EXPECT_EQ(f.cloud.enables, 0);
    EXPECT_FALSE(f.state.iCloudEnabled());
    // The chooser's refusal takes the place of the earlier reason, word for word.
    EXPECT_EQ(f.page->reasonLabel()->text(), *f.syncRefusal);
    EXPECT_EQ(f.page->reasonLabel()->palette().color(QPalette::WindowText),
              SystemColors::color(SystemColors::Name::orange, !kit::colors().isLight));
}

TEST(OnboardingBackupScreen, WithNoWayToChooseAFolderAnUnavailableSyncIsNotRecommended)
{
    BackupPageFixture f;
    // Collects visible titles alone, so a hidden variant of the title would not count and two
    // shown at once would fail the comparison.
    const auto titles = [&f] {
        QStringList shown;
        for (const KitText* text : f.page->findChildren<KitText*>())
            if (text->isVisible() && text->text().startsWith(QStringLiteral("Cloud sync")))
                shown << text->text();
        return shown;
    };
    f.show();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Cloud sync (recommended)")});
    // The status changes while the page is up, so the title must follow it without a rebuild.
    f.cloud.showStatus(cloud::SyncStatus::unavailable(QStringLiteral("Cloud sync is restricted on this computer.")));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Cloud sync")});
    EXPECT_TRUE(f.page->unavailableText()->isVisible());
    EXPECT_TRUE(f.page->syncFolderButton() == nullptr || !f.page->syncFolderButton()->isVisible());
}

TEST(OnboardingBackupScreen, AnEnableOvertakenByALaterSwitchStartsNoCustomTextSync)
{
    {
        BackupPageFixture f;
        f.show();
        ASSERT_EQ(f.cloud.enables, 1);
        // The switch-off comes while the first enable is held. When that enable ends, its
        // completion must see that it has been overtaken, or it would start the custom-text sync
        // after the user had turned sync off.
        f.page->setICloudEnabled(false);
        EXPECT_EQ(f.cloud.disables, 1);
        EXPECT_EQ(f.texts.disables, 1);
        f.cloud.finishEnable();
        EXPECT_EQ(f.texts.boots, 0);
        EXPECT_FALSE(f.state.iCloudEnabled());
        EXPECT_FALSE(f.page->cloudToggle()->isChecked());
    }
    {
        // Off and on again while the first enable runs: the key reads true
        // when it ends, but only the second starts the custom-text sync.
        BackupPageFixture f;
        f.show();
        f.page->setICloudEnabled(false);
        f.page->setICloudEnabled(true);
        // Two enables are held by now and the older ends first. The key is true, because the
        // second enable wrote it, so the key alone cannot show that the first was overtaken: boots
        // stays 0 here and becomes 1 after the second ends.
        f.cloud.finishEnable();
        EXPECT_EQ(f.texts.boots, 0);
        f.cloud.finishEnable();
        EXPECT_EQ(f.texts.boots, 1);
        EXPECT_TRUE(f.state.iCloudEnabled());
    }
    {
        // The page gone before the enable ends: the completion still runs.
        BackupPageFixture f;
        f.show();
        f.leave();
        // The completion works on the state and the services, which outlive the page, so it must
        // not reach for the page's widgets once that is deleted.
        f.cloud.finishEnable();
        EXPECT_EQ(f.texts.boots, 1);
        EXPECT_TRUE(f.state.iCloudEnabled());
    }
}

// The switch shows what the backup service holds, not what was clicked: it stays off while the
// dialog is open and after a cancel, and turns on once the service has the folder.
TEST(OnboardingBackupScreen, TheFolderSwitchOpensOneDialogAndShowsOnlyWhatTheServiceHolds)
{
    BackupPageFixture f;
    f.show();
    QTest::mouseClick(f.page->folderToggle(), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.shown, 1);
    EXPECT_EQ(f.dialogs.parentWindow, &f.window);
    EXPECT_EQ(f.dialogs.texts.title, QStringLiteral("Choose a backup folder"));
    EXPECT_EQ(f.dialogs.texts.acceptLabel, QStringLiteral("Choose"));
    EXPECT_FALSE(f.page->folderToggle()->isChecked());
    EXPECT_TRUE(f.page->isPickingFolder());
    EXPECT_FALSE(f.page->folderToggle()->isEnabled());
    // Called directly, past the disabled switch, to show that the page itself refuses a second
    // dialog while one is open.
    f.page->pickBackupFolder();
    EXPECT_EQ(f.dialogs.shown, 1);

    f.dialogs.answer(std::nullopt);
    EXPECT_FALSE(f.page->isPickingFolder());
    EXPECT_FALSE(f.backup.backupFolder());
    EXPECT_FALSE(f.page->folderToggle()->isChecked());
    EXPECT_FALSE(f.page->pathRow()->isVisible());

    // Taken while the path row is hidden and compared once it shows: the row appears without
    // moving the caption.
    const int captionY = f.page->caption()->mapTo(f.page, QPoint()).y();
    // Opens the second dialog, this time through the setter; the "Change…" click below makes it
    // three.
    f.page->setFolderEnabled(true);
    f.dialogs.answer(f.backups);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.backup.backupFolder(), std::optional<QString>(f.backups));
    EXPECT_TRUE(f.page->folderToggle()->isChecked());
    EXPECT_EQ(f.page->folderIconName(), QStringLiteral("folder.fill.badge.gearshape"));
    EXPECT_TRUE(f.page->pathRow()->isVisible());
    EXPECT_EQ(f.page->shownPath(), QStringLiteral("~/Backups/Tavlo"));
    EXPECT_EQ(f.page->caption()->mapTo(f.page, QPoint()).y(), captionY);

    // "Change…" disabled while its dialog is open; a cancel keeps the folder.
    QTest::mouseClick(f.page->changeButton(), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.shown, 3);
    EXPECT_FALSE(f.page->changeButton()->isEnabled());
    f.dialogs.answer(std::nullopt);
    EXPECT_TRUE(f.page->changeButton()->isEnabled());
    EXPECT_EQ(f.backup.backupFolder(), std::optional<QString>(f.backups));

    QTest::mouseClick(f.page->folderToggle(), Qt::LeftButton);
    // Switching off also removes the stored entry, so the folder is forgotten and not merely
    // paused.
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("backupFolderBookmark")));
    EXPECT_FALSE(f.backup.backupFolder());
    EXPECT_FALSE(f.page->pathRow()->isVisible());
    EXPECT_FALSE(f.page->folderToggle()->isChecked());
}

TEST(OnboardingBackupScreen, ARefusedFolderLogsWithoutItsPathAndKeepsTheEarlierOne)
{
    BackupPageFixture f;
    f.show();
    f.page->pickBackupFolder();
    f.dialogs.answer(f.backups);
    // Started after the first, accepted choice, so the two lines expected below belong to the two
    // refusals.
    test::LogCapture log;
    f.page->pickBackupFolder();
    // Refused are a path inside the data folder, which does not exist yet when it is answered, and
    // then the data folder itself. Each refusal logs one warning and leaves the earlier folder in
    // force.
    f.dialogs.answer(f.data + QStringLiteral("/inside"));
    QDir().mkpath(f.data + QStringLiteral("/inside"));
    f.page->pickBackupFolder();
    f.dialogs.answer(f.data);
    EXPECT_FALSE(f.page->isPickingFolder());
    EXPECT_EQ(f.backup.backupFolder(), std::optional<QString>(f.backups));
    const auto lines = log.lines(QStringLiteral("com.tavlo.OnboardingBackupScreen"));
    ASSERT_EQ(lines.size(), 2);
    for (const auto& line : lines) {
        EXPECT_EQ(line.type, QtWarningMsg);
        EXPECT_TRUE(line.message.startsWith(QStringLiteral("Tavlo onboarding: failed to set backup folder \u2014 ")))
            << line.message.toStdString();
        // The path is checked to be hidden unless the environment asks for private values in the
        // log, in which case it may appear.
        if (qgetenv("TAVLO_LOG_PRIVATE") != "1") {
            EXPECT_FALSE(line.message.contains(f.data)) << line.message.toStdString();
        }
    }
}

// The page has no parent and no window is active, so there is nothing to attach a dialog to. The
// page must then not enter its picking state, as no answer would ever come to end it.
TEST(OnboardingBackupScreen, WithNoWindowNoDialogOpens)
{
    BackupPageFixture f;
    OnboardingBackupScreen page(f.state, f.services());
    f.window.hide();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    page.pickBackupFolder();
    EXPECT_EQ(f.dialogs.shown, 0);
    EXPECT_FALSE(page.isPickingFolder());
}

TEST(OnboardingBackupPath, TheTavloSubfolderWithTheHomeAbbreviated)
{
    struct Case {
        const char* folder;
        const char* home;
        const char* shown;
    };
    // The home is shortened only on a whole path component: a folder whose name merely begins with
    // the home's text keeps its full path. A trailing slash on either side makes no difference,
    // and the home itself becomes "~" with the subfolder added.
    const Case cases[] = {
        {"/home/ada", "/home/ada", "~/Tavlo"},
        {"/home/ada/Backups", "/home/ada", "~/Backups/Tavlo"},
        {"/home/ada/Backups/", "/home/ada", "~/Backups/Tavlo"},
        {"/mnt/usb", "/home/ada", "/mnt/usb/Tavlo"},
        {"/home/adam", "/home/ada", "/home/adam/Tavlo"},
        {"/home/ada/Backups", "/home/ada/", "~/Backups/Tavlo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownBackupPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.home)), QString::fromUtf8(c.shown))
            << c.folder << " in " << c.home;
    }
}

}  // namespace tavlo
