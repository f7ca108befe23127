// The Backup tab inside the settings window: a restore held open while the
// interface language switches, answers and outcomes that arrive while the
// window is closed or another box is up, and the window refitting to the
// local section's error line.
#include "../settings/SettingsWindowTestSupport.h"
#include "ArchiveTestSupport.h"
#include "support/FolderOnlyDialogs.h"
#include "support/PoolSupport.h"
#include "support/WorkClock.h"

#include "backup/BackupService.h"
#include "backup/BackupTabController.h"
#include "backup/views/BackupAlertsModifier.h"
#include "backup/views/BackupLocalFolderSection.h"
#include "backup/views/BackupSettingsTab.h"
#include "backup/views/BackupSymbolLabel.h"
#include "customtext/CustomTextSyncHooks.h"
#include "db/DatabaseManager.h"
#include "platform/Background.h"
#include "platform/FileDialogs.h"
#include "platform/RevealFile.h"
#include "settings/SettingsTabState.h"
#include "support/ObservedTextSync.h"
#include "sync/CustomTextSyncService.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tavlo {
namespace {

// Real file operations that stop the first operation made while held until
// released, so an archive operation stays in flight as long as a test needs.
class HeldArchiveOps final : public FileOps {
public:
    // Takes effect at the next check(). Call it before starting the archive operation that should
    // be stopped.
    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Clears the flag under the lock and notifies after it, so a woken thread need not wait for
    // the mutex. Releasing when nothing is held does no harm, and the fixture's destructor relies
    // on that.
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Until an operation waits on the hold.
    bool waitUntilStopped()
    {
        std::unique_lock lock(mutex_);
        // Returns the predicate's value, so a timeout gives false and the test fails instead of
        // hanging. The predicate is also tested before waiting, so an operation that stopped
        // earlier is not missed.
        return changed_.wait_for(lock, std::chrono::milliseconds(test::busyBoundMs(std::chrono::seconds(30))),
                                 [this] { return stopped_; });
    }

protected:
    // Blocks whichever thread performs the file operation. While held, that must not be the test's
    // own thread, because that is the one that calls release().
    void check(Op, const QString&, const QString&) override
    {
        // A unique_lock, since the wait below has to give up the mutex while it sleeps; otherwise
        // release() could never take it.
        std::unique_lock lock(mutex_);
        if (!held_)
            return;
        stopped_ = true;
        // One condition variable serves both directions: this wakes waitUntilStopped(), and
        // release() wakes the stopped operation. Each side waits with its own predicate, so being
        // woken by the other's notice is harmless.
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
    }

private:
    // Guards both flags, which the test thread and the pool's threads share.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool stopped_ = false;
};

// Keeps each dialog open until the test answers it.
class AnsweredLaterDialogs final : public FileDialogs {
public:
    // Returns without calling the completion, which to the controller looks like a dialog the user
    // has not answered yet.
    void chooseFolder(QObject*, const FileDialogTexts&, const QString&, Completion done) override
    {
        open_.append(std::move(done));
    }
    void chooseFileOrFolder(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        open_.append(std::move(done));
    }
    void chooseSaveLocation(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        open_.append(std::move(done));
    }
    // Answers the dialog that was opened first. Its completion is taken off the list before it is
    // called, so a completion that opens another dialog adds to a list that no longer holds the
    // answered one.
    void answer(const QString& path)
    {
        ASSERT_FALSE(open_.isEmpty()) << "no dialog is open";
        open_.takeFirst()(path);
    }

private:
    QList<Completion> open_;
};

// Records upload requests in the order they come, as the kind followed by the id. The deferred
// hooks do nothing, so they leave no trace in the list.
class CallOrderTextHooks final : public CustomTextSyncHooks {
public:
    QStringList calls;
    void queueContentUpload(const QString& id) override { calls << QStringLiteral("content ") + id; }
    void queuePositionUpload(const QString& id) override { calls << QStringLiteral("position ") + id; }
    void applyDeferredContent(const QString&) override {}
    void applyDeferredPosition(const QString&) override {}
};

// The settings window's services with a Backup tab controller over a live
// data folder of three sessions and a package of two sessions and a text of
// its own, its file operations held on request.
struct BackupTabViewInWindow : test::SettingsWindowFixture {
    test::ArchiveFixture source{2};
    test::ArchiveFixture live{3};
    // Initialised from source, so it has to stay declared after it.
    QString package = source.outPath(QStringLiteral("B.tavloarchive"));
    // The operations, dialogs and hooks are declared before the objects that use them, so they are
    // destroyed after them.
    HeldArchiveOps ops;
    AnsweredLaterDialogs dialogs;
    CallOrderTextHooks hooks;
    std::unique_ptr<ExportArchiveService> exporter;
    std::unique_ptr<CustomTextStore> store;
    std::unique_ptr<CustomTextSyncService> textSync;
    std::unique_ptr<BackupTabController> controller;
    int quits = 0;

    BackupTabViewInWindow()
    {
        // Creates the package folder, so it must run before the custom text files are written into
        // it.
        source.service().exportArchive(package);
        const QDateTime at(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
        // The index entry and the text file below carry the same id, textId(7). The language
        // switch test looks for that id in the live library after the restore.
        test::writeBytes(package + QStringLiteral("/CustomTexts/index.json"),
                         CustomTextStore::encodeIndex({test::libraryEntry(test::textId(7), 0, at)}));
        test::writeBytes(package + QStringLiteral("/CustomTexts/") + test::textId(7) + QStringLiteral(".txt"),
                         "from the package");
        // Gets the holdable operations, so hold() stops the restores and exports that go through
        // the controller.
        exporter = std::make_unique<ExportArchiveService>([db = live.pool] { return db; },
                                                          [d = live.data] { return d; }, ops, live.clock);
        store = std::make_unique<CustomTextStore>(live.library(), live.clock);
        store->loadIfNeeded();
        CustomTextSyncService::Dependencies sync;
        sync.store = store.get();
        sync.defaults = &defaults;
        // Reports to the hooks, which lets a test see which texts a restore queued for upload.
        textSync = std::make_unique<test::ObservedTextSync>(hooks, sync);
        BackupTabController::Dependencies deps;
        deps.exporter = exporter.get();
        deps.dialogs = &dialogs;
        deps.store = store.get();
        deps.textSync = textSync.get();
        deps.defaults = &defaults;
        deps.quit = [this] { ++quits; };
        controller = std::make_unique<BackupTabController>(deps);
        // Starts from the base fixture's services and adds only the controller. They must be set
        // before a test first shows the window.
        SettingsServices withBackup = services();
        withBackup.backupTab = controller.get();
        SettingsWindowController::setServices(withBackup);
        accessibility.setReduceMotion(true);
        // The handler is process-wide. An empty one keeps an export that succeeds from opening a
        // file manager, and the destructor removes it again.
        RevealFile::setHandler([](const QString&) {});
    }
    ~BackupTabViewInWindow() override
    {
        // The release comes first: settle() waits for the pool, which could never finish while an
        // operation is stopped on the hold, as after an assertion that ended the test early. The
        // outcome is then delivered while the controller still exists, and the window goes before
        // the members it points to.
        ops.release();
        settle();
        SettingsWindowController::resetForTests();
        RevealFile::setHandler({});
    }

    // Several passes, because handling one event can post others that the first pass does not
    // reach.
    static void turn()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Until the background work is done and its outcome delivered.
    static void settle()
    {
        // The order matters: background jobs post their outcome to this thread, so the loop has to
        // turn after the pool has finished.
        test::settleSharedPool();
        turn();
    }

    // Dereferences without a check, so a test has to show the window first.
    static SettingsWindow& window() { return *SettingsWindowController::window(); }
    // Null when a tab other than Backup is selected, because the cast then fails.
    static BackupSettingsTab* shownTab() { return qobject_cast<BackupSettingsTab*>(window().content()->content()); }
    static BackupAlertsModifier::Alert shownAlert()
    {
        BackupSettingsTab* tab = shownTab();
        // Another tab being selected also reads as none, so none by itself does not prove that the
        // Backup tab is showing.
        return tab ? tab->alerts()->shown() : BackupAlertsModifier::Alert::none;
    }
    // The boxes standing over the window, whoever opened them.
    static QList<QMessageBox*> visibleBoxes()
    {
        QList<QMessageBox*> boxes;
        // Searches the whole widget tree under the window, so a box raised by a replaced tab that
        // is still waiting for deletion would be counted too.
        for (QMessageBox* box : window().findChildren<QMessageBox*>()) {
            if (box->isVisible())
                boxes << box;
        }
        return boxes;
    }
    static QStringList buttonTexts(const QMessageBox& box)
    {
        QList<QAbstractButton*> list = box.buttons();
        std::sort(list.begin(), list.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        QStringList texts;
        for (QAbstractButton* button : list)
            texts << button->text();
        return texts;
    }
    static void press(const QString& objectName)
    {
        BackupSettingsTab* tab = shownTab();
        // Works on the tab shown now, not on one a test remembered earlier. Object names stay the
        // same when the language changes, while the texts do not.
        ASSERT_TRUE(tab && tab->alerts()->box());
        for (QAbstractButton* button : tab->alerts()->box()->buttons()) {
            if (button->objectName() == objectName) {
                button->click();
                turn();
                return;
            }
        }
        FAIL() << "no button " << objectName.toStdString();
    }
    QStringList libraryIds() const
    {
        QStringList ids;
        for (const CustomText& text : store->entries())
            ids << text.id;
        return ids;
    }
};

using Alert = BackupAlertsModifier::Alert;

TEST_F(BackupTabViewInWindow, ARestoreHeldOpenAcrossALanguageSwitchEndsInTheNewLanguage)
{
    // The switch comes while the restore still runs, or just as its outcome
    // is on its way to the window (the replaced tab then still exists,
    // hidden, and must not raise a box of its own).
    for (const bool outcomePosted : {false, true}) {
        SCOPED_TRACE(outcomePosted ? "outcome posted" : "restore running");
        // The first round ends in German, so the second has to be put back to English for the
        // switch below to change anything.
        localization.setAppLanguage(QStringLiteral("en"));
        SettingsWindowController::show(SettingsTab::backup);
        turn();
        // Kept only to compare addresses after the switch; it must not be dereferenced once the
        // tab has been replaced.
        BackupSettingsTab* before = shownTab();
        ASSERT_TRUE(before);
        ops.hold();
        controller->restoreArchive(package);
        ASSERT_TRUE(ops.waitUntilStopped());
        if (outcomePosted) {
            ops.release();
            // Waits for the pool without turning the event loop, unlike settle(). The restore is
            // finished, but its outcome is still undelivered when the language changes.
            sharedPool().waitForDone();
        }
        localization.setAppLanguage(QStringLiteral("de"));
        ASSERT_NE(shownTab(), before);
        // Has nothing left to release in the second round, where the operation was let go before
        // the switch.
        ops.release();
        settle();

        EXPECT_TRUE(libraryIds().contains(test::textId(7)));
        // Arriving in the library is not enough: the restored text must also be queued for upload.
        EXPECT_TRUE(hooks.calls.contains(QStringLiteral("content ") + test::textId(7)));
        ASSERT_EQ(shownAlert(), Alert::relaunch);
        const QList<QMessageBox*> boxes = visibleBoxes();
        ASSERT_EQ(boxes.size(), 1);
        // Together with the count of one, this shows that the box belongs to the new tab and that
        // the replaced one raised none.
        EXPECT_EQ(boxes[0], shownTab()->alerts()->box());
        EXPECT_EQ(boxes[0]->text(), QStringLiteral("Wiederherstellung abgeschlossen"));
        EXPECT_TRUE(boxes[0]->informativeText().contains(QStringLiteral(
            "Bis zum Neustart von Tavlo werden neue Sitzungen und Lernfortschritte nicht gespeichert.")));
        EXPECT_EQ(buttonTexts(*boxes[0]),
                  (QStringList{QStringLiteral("Später neu starten"), QStringLiteral("Jetzt beenden")}));
        press(QStringLiteral("relaunchLater"));
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(controller->showRelaunchAlert());
        EXPECT_TRUE(visibleBoxes().isEmpty());
        // Otherwise the second round's upload check could pass on an entry recorded in the first.
        hooks.calls.clear();
    }
}

TEST_F(BackupTabViewInWindow, WhatArrivesWhileTheWindowIsClosedShowsItOnTheBackupTab)
{
    // Each case closes the window on one tab, lets something arrive, and names the alert and a
    // part of its text that must then be showing.
    struct Case {
        const char* name;
        SettingsTab closedOn;
        std::function<void(BackupTabViewInWindow&)> arrive;
        Alert alert;
        const char* message;
    };
    const Case cases[] = {
        {"a restore's success, closed on General", SettingsTab::general,
         [](BackupTabViewInWindow& t) { t.controller->restoreArchive(t.package); }, Alert::relaunch,
         "Tavlo needs to relaunch"},
        {"a restore's failure, closed on Backup", SettingsTab::backup,
         [](BackupTabViewInWindow& t) {
             // An opening brace alone is not complete JSON, so the manifest cannot be read. The
             // package stays damaged after this case, which is why the loop exports it anew each
             // time.
             test::writeBytes(t.package + QStringLiteral("/manifest.json"), "{");
             t.controller->restoreArchive(t.package);
         },
         Alert::error, "Incompatible archive: missing or unreadable manifest"},
        {"an export's failure, closed on Themes", SettingsTab::themes,
         [](BackupTabViewInWindow& t) {
             t.controller->exportArchive();
             // The folder named here is never created, so saving into it fails.
             t.dialogs.answer(t.live.outPath(QStringLiteral("missing-folder/Backup")));
         },
         Alert::error, "Couldn't export the archive: the file couldn't be saved"},
        // The open dialog is not modal: the window can be closed under it.
        {"a restore pick, closed on Backup", SettingsTab::backup,
         [](BackupTabViewInWindow& t) {
             // Picking only asks: the answer leads to the confirmation box, and no restore starts
             // until that is accepted.
             t.controller->pickArchiveForRestore();
             t.dialogs.answer(t.package);
         },
         Alert::restore, "Archive: B.tavloarchive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a window of its own, so the tab selected or the box raised in one does
        // not carry over. The services are set again before the next show().
        SettingsWindowController::resetForTests();
        SettingsWindowController::setServices([this] {
            SettingsServices withBackup = services();
            withBackup.backupTab = controller.get();
            return withBackup;
        }());
        source.service().exportArchive(package);
        SettingsWindowController::show(c.closedOn);
        turn();
        window().close();
        // Closing hides the window but keeps the object, which window() still dereferences here
        // and below.
        ASSERT_FALSE(window().isVisible());

        c.arrive(*this);
        settle();
        EXPECT_TRUE(window().isVisible());
        // The arrival must also change the selection, since two of the cases close the window on
        // another tab.
        EXPECT_EQ(window().tabState().selectedTab(), SettingsTab::backup);
        EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavlo Backup"));
        ASSERT_EQ(shownAlert(), c.alert);
        const QList<QMessageBox*> boxes = visibleBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0]->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(boxes[0]->informativeText().contains(QString::fromUtf8(c.message)))
            << boxes[0]->informativeText().toStdString();
        // Answered like any other box.
        press(boxes[0]->escapeButton()->objectName());
        EXPECT_EQ(shownAlert(), Alert::none);
        // All three states are checked whichever one the case raised. The controller is shared by
        // the cases, so a leftover state could raise its box in the next one.
        EXPECT_FALSE(controller->pendingRestoreURL());
        EXPECT_FALSE(controller->importError());
        EXPECT_FALSE(controller->showRelaunchAlert());
    }
}

// Things arrive as disable question, relaunch request, export error, but must be shown as disable
// question, error, relaunch request. An open box is never replaced; the order applies only to what
// waits behind it.
TEST_F(BackupTabViewInWindow, OutcomesArrivingUnderABoxComeOneAtATimeInTheBoxesOrder)
{
    SettingsWindowController::show(SettingsTab::backup);
    turn();
    // Keeps the restore from finishing until the disable question is up, so its outcome is sure to
    // arrive under an open box.
    ops.hold();
    controller->restoreArchive(package);
    ASSERT_TRUE(ops.waitUntilStopped());
    // The user asks to stop local backups while the restore runs.
    controller->setPendingClearFolder(true);
    ASSERT_EQ(shownAlert(), Alert::disableLocal);

    ops.release();
    settle();
    // The outcome is already recorded in the controller although its box is not up. That state is
    // what brings up the relaunch box later.
    EXPECT_TRUE(controller->showRelaunchAlert());
    EXPECT_EQ(shownAlert(), Alert::disableLocal);
    // And an export fails meanwhile, started before the box came up.
    controller->exportArchive();
    dialogs.answer(live.outPath(QStringLiteral("missing-folder/Backup")));
    settle();
    EXPECT_EQ(shownAlert(), Alert::disableLocal);
    EXPECT_EQ(visibleBoxes().size(), 1);

    // The error comes before the relaunch request, whatever arrived first.
    press(QStringLiteral("cancel"));
    ASSERT_EQ(shownAlert(), Alert::error);
    EXPECT_EQ(visibleBoxes().size(), 1);
    press(QStringLiteral("ok"));
    ASSERT_EQ(shownAlert(), Alert::relaunch);
    EXPECT_EQ(visibleBoxes().size(), 1);
    press(QStringLiteral("quitNow"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(shownAlert(), Alert::none);
    EXPECT_TRUE(visibleBoxes().isEmpty());
}

// Refuses the folder offered: the data folder itself.
class OfferingTheDataFolder final : public test::FolderOnlyDialogs {
public:
    // Answers before returning, so the refusal happens within the click on the change button.
    void chooseFolder(QObject*, const FileDialogTexts&, const QString&, Completion done) override
    {
        done(DatabaseManager::databaseFolder());
    }
};

TEST_F(BackupTabViewInWindow, TheWindowGrowsWhenTheLocalSectionShowsItsError)
{
    // The window's tab works on the process's own backup service.
    BackupService& backup = BackupService::shared();
    QTemporaryDir folder;
    // Set before the window is shown, so the section starts configured and without an error. The
    // service is shared by the whole process, so the end of the test clears the folder again.
    backup.setBackupFolder(folder.path());
    OfferingTheDataFolder offering;
    // Remembered so that it can be put back: the replacement is a local object, and the installed
    // pointer would dangle after the test.
    FileDialogs* installed = FileDialogs::installed();
    FileDialogs::install(&offering);

    SettingsWindowController::show(SettingsTab::backup);
    turn();
    BackupLocalFolderSection* local = shownTab()->localSection();
    ASSERT_TRUE(local->isConfigured());
    ASSERT_FALSE(local->errorLabel()->isVisible());
    const int toolbar = window().toolBar()->sizeHint().height();
    // The window fits itself to the tab over a few turns of the loop (a
    // scroll bar given up on the way widens the tab and shortens it).
    const auto fitted = [&] { return window().height() == toolbar + window().content()->sizeHint().height(); };
    // The result is not used. If the fit never comes, the height check below fails and reports
    // both numbers.
    test::waitUntil(fitted, std::chrono::seconds(5));
    // Taken only after the window has fitted itself; otherwise a late first fit could pass for the
    // growth caused by the error line.
    const QRect before = window().geometry();
    EXPECT_EQ(before.height(), toolbar + window().content()->sizeHint().height());

    local->changeFolderButton()->click();
    settle();
    // Confirms that the folder was refused, so the growth measured next comes with a real error.
    ASSERT_TRUE(backup.lastBackupError());
    EXPECT_TRUE(local->errorLabel()->isVisible());
    EXPECT_GT(window().height(), before.height());
    EXPECT_EQ(window().height(), toolbar + window().content()->sizeHint().height());
    // The window must grow downwards, with its top left corner staying where it was.
    EXPECT_EQ(window().geometry().topLeft(), before.topLeft());
    // The whole section fits: its last row is inside the window.
    EXPECT_LE(local->mapTo(&window(), QPoint(0, local->height())).y(), window().height());

    // Must happen before the local dialogs object goes out of scope.
    FileDialogs::install(installed);
    backup.setBackupFolder(std::nullopt);
}

}  // namespace
}  // namespace tavlo
