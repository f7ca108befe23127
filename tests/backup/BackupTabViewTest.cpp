// The Backup tab as shown: its three sections, and the alerts of the
// controller's states: their buttons in order with the right escape
// button, one box at a time, and what each button does.
#include "ArchiveTestSupport.h"

#include "backup/BackupService.h"
#include "backup/BackupTabController.h"
#include "backup/views/BackupAlertsModifier.h"
#include "backup/views/BackupExportSection.h"
#include "backup/views/BackupLocalFolderSection.h"
#include "backup/views/BackupSettingsTab.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tavlo {
namespace {

// Puts a real Backup tab, with real services over temporary data, in a plain window and drives it
// as a user would. A test sets a state on the controller, the tab's alerts object answers with a
// message box, and press() clicks one of its buttons by object name. The effect is then read back
// from the controller, the defaults or the quit counter. The constructor builds each service
// before those that take a pointer to it, and the destructor takes the window down first, while
// everything the tab refers to is still alive.
struct TabViewFixture {
    test::TempHome home;
    test::ArchiveFixture live{2};
    UserDefaults defaults;
    AppActivation activation;
    std::unique_ptr<ExportArchiveService> exporter;
    std::unique_ptr<BackupService> backup;
    std::unique_ptr<CloudSyncService> sessions;
    std::unique_ptr<CustomTextStore> store;
    std::unique_ptr<CustomTextSyncService> texts;
    std::unique_ptr<BackupTabController> controller;
    std::unique_ptr<QWidget> window;
    BackupSettingsTab* tab = nullptr;
    // Counts calls of the controller's quit callback, so "Quit Now" can be tested without ending
    // the test process.
    int quits = 0;

    TabViewFixture()
    {
        // The two closures hold their own copies of the pool and the data path, so they do not
        // reach back into the fixture.
        exporter = std::make_unique<ExportArchiveService>([db = live.pool] { return db; },
                                                          [d = live.data] { return d; }, live.ops, live.clock);
        // With this key present the local section comes up configured. The disable test later
        // watches the same key disappear.
        defaults.set(QStringLiteral("backupFolderBookmark"), live.out.toUtf8());
        backup =
            std::make_unique<BackupService>(defaults, live.clock, live.data, *exporter, live.ops, nullptr, activation);
        sessions = std::make_unique<CloudSyncService>(CloudSyncService::Dependencies{&defaults});
        store = std::make_unique<CustomTextStore>(live.library(), live.clock);
        CustomTextSyncService::Dependencies sync;
        sync.store = store.get();
        sync.defaults = &defaults;
        texts = std::make_unique<CustomTextSyncService>(sync);
        BackupTabController::Dependencies deps;
        deps.exporter = exporter.get();
        deps.backup = backup.get();
        deps.store = store.get();
        deps.textSync = texts.get();
        deps.defaults = &defaults;
        deps.quit = [this] { ++quits; };
        controller = std::make_unique<BackupTabController>(deps);
        window = std::make_unique<QWidget>();
        BackupSettingsTab::Services services;
        services.sessions = sessions.get();
        services.texts = texts.get();
        services.backup = backup.get();
        services.defaults = &defaults;
        services.clock = &live.clock;
        // The window is the parent and owns the tab, so the raw pointer is never deleted here and
        // dangles once the window is reset.
        tab = new BackupSettingsTab(*controller, services, window.get());
        window->resize(440, 600);
        window->show();
        // Lets the show and layout events run. Without it the x() and y() values the tests compare
        // might not be set yet.
        QCoreApplication::processEvents();
    }
    ~TabViewFixture()
    {
        // The tab goes before the controller and services it uses. The pool is then drained before
        // the members are destroyed, so no background job outlives them.
        window.reset();
        sharedPool().waitForDone();
    }
    // Tests check this for null before using it; buttons() dereferences it unchecked.
    QMessageBox* box() const { return tab->alerts()->box(); }
    // The buttons of the open box, in their order on screen.
    QStringList buttons() const
    {
        QList<QAbstractButton*> list = box()->buttons();
        // QMessageBox does not list its buttons in screen order, since the platform style arranges
        // them by role. Sorting by x gives left to right.
        std::sort(list.begin(), list.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        QStringList names;
        for (QAbstractButton* button : list)
            names << button->text();
        return names;
    }
    void press(const QString& objectName)
    {
        // A fatal assertion leaves only this helper, so the calling test carries on after the
        // failure.
        ASSERT_TRUE(box());
        for (QAbstractButton* button : box()->buttons()) {
            if (button->objectName() == objectName) {
                button->click();
                QCoreApplication::processEvents();
                // Leaves at once, because the click closes the box and the other buttons in the
                // list may be gone with it.
                return;
            }
        }
        FAIL() << "no button " << objectName.toStdString();
    }
};

using Alert = BackupAlertsModifier::Alert;

TEST(BackupTabView, ShowsTheThreeSections)
{
    TabViewFixture f;
    EXPECT_TRUE(f.tab->cloudSection()->isVisible());
    EXPECT_TRUE(f.tab->localSection()->isConfigured());
    EXPECT_EQ(f.tab->exportSection()->exportButton()->text(), QStringLiteral("Export…"));
    EXPECT_EQ(f.tab->exportSection()->restoreButton()->text(), QStringLiteral("Restore from Archive…"));
    // A smaller y is higher up, so these two checks together give cloud, local, export from top to
    // bottom.
    EXPECT_LT(f.tab->cloudSection()->y(), f.tab->localSection()->y());
    EXPECT_LT(f.tab->localSection()->y(), f.tab->exportSection()->y());
    // Buttons at the leading edge.
    EXPECT_LT(f.tab->exportSection()->restoreButton()->x(), f.tab->width() / 2);
}

TEST(BackupTabView, EachBoxHasItsButtonsInOrderAndItsEscapeButton)
{
    struct Case {
        const char* name;
        std::function<void(BackupTabController&)> raise;
        Alert alert;
        // Expected texts from left to right, compared with the sorted list from buttons().
        QStringList buttons;
        const char* escape;
        // True only for the error box. The three boxes that ask for a decision must have no
        // default button.
        bool hasDefault;
    };
    const Case cases[] = {
        {"restore",
         [](BackupTabController& c) { c.setPendingRestoreURL(QStringLiteral("/x/B.tavloarchive")); },
         Alert::restore,
         {QStringLiteral("Restore"), QStringLiteral("Cancel")},
         "cancel",
         false},
        {"error",
         [](BackupTabController& c) { c.setImportError(QStringLiteral("Bad.")); },
         Alert::error,
         {QStringLiteral("OK")},
         "ok",
         true},
        {"disable",
         [](BackupTabController& c) { c.setPendingClearFolder(true); },
         Alert::disableLocal,
         {QStringLiteral("Disable"), QStringLiteral("Cancel")},
         "cancel",
         false},
        {"relaunch",
         [](BackupTabController& c) { c.setShowRelaunchAlert(true); },
         Alert::relaunch,
         {QStringLiteral("Relaunch Later"), QStringLiteral("Quit Now")},
         "relaunchLater",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so no box or state left by one case can hold back the
        // next.
        TabViewFixture f;
        c.raise(*f.controller);
        // No events are processed after raise(), so the box has to be up by the time the
        // controller's setter returns.
        ASSERT_TRUE(f.box());
        EXPECT_EQ(f.tab->alerts()->shown(), c.alert);
        EXPECT_EQ(f.box()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(f.buttons(), c.buttons);
        ASSERT_TRUE(f.box()->escapeButton());
        // For the relaunch box this means that Escape postpones and does not quit.
        EXPECT_EQ(f.box()->escapeButton()->objectName(), QString::fromLatin1(c.escape));
        EXPECT_EQ(f.box()->defaultButton() != nullptr, c.hasDefault);
    }
}

TEST(BackupTabView, OneBoxAtATimeAndWhatTheButtonsDo)
{
    TabViewFixture f;
    // The path need not exist, as setting it only asks for confirmation. The box names just the
    // last part: "/somewhere/B.tavloarchive" gives "B.tavloarchive".
    f.controller->setPendingRestoreURL(QStringLiteral("/somewhere/B.tavloarchive"));
    EXPECT_TRUE(f.box()->informativeText().endsWith(QStringLiteral("after restoring.\n\nArchive: B.tavloarchive")));
    // An error arriving meanwhile waits for the confirmation to close.
    f.controller->setImportError(QStringLiteral("Later."));
    EXPECT_EQ(f.tab->alerts()->shown(), Alert::restore);
    f.press(QStringLiteral("cancel"));
    // Cancel clears the request itself as well as closing the box, and the waiting error comes up
    // in its place.
    EXPECT_FALSE(f.controller->pendingRestoreURL());
    EXPECT_EQ(f.tab->alerts()->shown(), Alert::error);
    EXPECT_EQ(f.box()->informativeText(), QStringLiteral("Later."));
    f.press(QStringLiteral("ok"));
    EXPECT_FALSE(f.controller->importError());
    EXPECT_EQ(f.tab->alerts()->shown(), Alert::none);

    // "Disable" in the local section asks; Cancel changes nothing.
    f.tab->localSection()->disableButton()->click();
    EXPECT_EQ(f.tab->alerts()->shown(), Alert::disableLocal);
    f.press(QStringLiteral("cancel"));
    // Checks the stored key as well as the section, so a change in only one of them would be
    // noticed.
    EXPECT_TRUE(f.defaults.contains(QStringLiteral("backupFolderBookmark")));
    EXPECT_TRUE(f.tab->localSection()->isConfigured());
    f.tab->localSection()->disableButton()->click();
    f.press(QStringLiteral("disable"));
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("backupFolderBookmark")));
    EXPECT_FALSE(f.tab->localSection()->isConfigured());
    EXPECT_FALSE(f.controller->pendingClearFolder());

    f.controller->setShowRelaunchAlert(true);
    EXPECT_TRUE(f.box()->informativeText().contains(
        QStringLiteral("Until you relaunch Tavlo, new sessions and learn progress are not saved.")));
    f.press(QStringLiteral("relaunchLater"));
    EXPECT_EQ(f.quits, 0);
    // The previous answer cleared the flag, so setting it again counts as a new request and raises
    // a new box.
    f.controller->setShowRelaunchAlert(true);
    f.press(QStringLiteral("quitNow"));
    EXPECT_EQ(f.quits, 1);
    // The callback here returns, so the flag can be seen to clear even when the answer is to quit.
    EXPECT_FALSE(f.controller->showRelaunchAlert());
}

}  // namespace
}  // namespace tavlo
