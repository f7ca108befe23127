// The "Cloud Sync" section over a session sync service whose state the test
// sets: which row each status shows, and the order of the calls its switch
// and buttons make, with completions held until the test releases them. The
// sync-folder row runs a real folder container in the test's home, behind a
// folder dialog the test answers when it likes.
#include "backup/views/BackupCloudSection.h"
#include "backup/views/BackupPathLabel.h"
#include "backup/views/BackupSymbolLabel.h"
#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderIo.h"
#include "support/FolderOnlyDialogs.h"
#include "support/ForwardingFolderIo.h"
#include "support/TempHome.h"
#include "sync/CloudSyncService.h"
#include "sync/CustomTextSyncService.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <cerrno>

#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Status and counters settable by the test; nothing else of the service runs.
class SettableSyncService final : public CloudSyncService {
public:
    // Only the defaults are handed over. The setters re-exported below let a test put the service
    // into a state directly, without running a sync pass.
    explicit SettableSyncService(UserDefaults& defaults) : CloudSyncService(Dependencies{&defaults}) {}
    using CloudSyncService::setPendingInitialUploads;
    using CloudSyncService::setStatus;
    using CloudSyncService::setTotalInitialUploads;
    using CloudSyncService::setUnsyncedCount;
};

// Folder dialogs that stay open until the test answers them, oldest first.
class HeldFolderDialogs final : public test::FolderOnlyDialogs {
public:
    // One chooseFolder call kept whole: a test can check what the section asked for, and `done`
    // delivers the answer later. `parentWindow` is only compared as an address, since the window
    // may be gone by the time of the answer.
    struct Opened {
        QObject* parentWindow;
        FileDialogTexts texts;
        QString startFolder;
        Completion done;
    };
    // Dialogs still open, oldest at the front. An answered one is erased, so the size is the
    // number of dialogs waiting.
    std::vector<Opened> opened;

    // Returns without calling `done`, so the caller goes on while the dialog is open and a test
    // can change things before the answer.
    void chooseFolder(QObject* parentWindow, const FileDialogTexts& texts, const QString& startFolder,
                      Completion done) override
    {
        opened.push_back({parentWindow, texts, startFolder, std::move(done)});
    }
    // Answers the oldest open dialog; nullopt means the user cancelled. The events processed at
    // the end let work queued by the answer run before the test looks at the result.
    void answer(const std::optional<QString>& path)
    {
        ASSERT_FALSE(opened.empty());
        // The completion is moved out and its entry erased before it runs: it may open another
        // dialog, which would change the vector while an element of it was in use.
        const Completion done = std::move(opened.front().done);
        opened.erase(opened.begin());
        done(path);
        QCoreApplication::processEvents();
    }
};

// The real file operations, except that writes into `readOnly` fail as on a
// read-only disk (the tests run as root, where permissions stop nothing).
class ReadOnlyFolderIo final : public test::ForwardingFolderIo {
public:
    ReadOnlyFolderIo() : ForwardingFolderIo(cloud::FolderIo::standard()) {}
    // Empty refuses nothing. Tests set it once the folder exists, so a refusal comes from the
    // write and not from a missing folder.
    QString readOnly;

    int writeAtomically(const QString& root, const QString& path, const QByteArray& bytes) override
    {
        // The added slash keeps the match to entries inside the folder: with "/m/ReadOnly" it
        // catches "/m/ReadOnly/a" but not "/m/ReadOnly2/a". The error is returned as an errno
        // value, not thrown.
        if (!readOnly.isEmpty() && path.startsWith(readOnly + QLatin1Char('/')))
            return EROFS;
        return inner_->writeAtomically(root, path, bytes);
    }
};

// Everything the section needs, with each action it can trigger written to one log. Members are
// built in the order declared and destroyed in reverse, so keep `home` first and `section` last:
// the section refers to the services, defaults, clock and dialogs above it and has to go before
// them.
struct CloudSectionFixture {
    test::TempHome home;
    UserDefaults defaults;
    // The same instant as `now` in the tests, so ages come out exact: a sync at now - 7200 s reads
    // "2 hours ago".
    ManualClock clock{1'700'000'000.0};
    SettableSyncService sessions{defaults};
    ForwardingCustomTextSyncHooks textHooks;
    // The tests only surface or clear an error on this service; its passes are replaced by the
    // logged actions, so most dependencies stay null.
    CustomTextSyncService texts{
        CustomTextSyncService::Dependencies{nullptr, &defaults, nullptr, nullptr, nullptr, &clock, &textHooks}};
    // Shared with the container, so a test can still change `readOnly` after the container was
    // built around it.
    std::shared_ptr<ReadOnlyFolderIo> io = std::make_shared<ReadOnlyFolderIo>();
    cloud::FolderCloudContainer container{defaults, clock, QStringLiteral("device-a"), io};
    HeldFolderDialogs dialogs;
    // Names of the actions and of the account change in the order they happened. Tests clear it
    // after their setup, so that an exact comparison covers only the step under test.
    QStringList calls;
    // Unfinished calls, oldest first. Keeping the promise here is what keeps its call pending: a
    // QPromise destroyed before finish() cancels its future.
    std::vector<std::shared_ptr<QPromise<void>>> held;
    std::unique_ptr<BackupCloudSection> section;

    // `storedOn`: the switch's key before the section is made (the defaults
    // tell nobody of a change).
    explicit CloudSectionFixture(bool storedOn = false)
    {
        setOn(storedOn);
        // As the installed handler: another account resets both services,
        // which switches sync off.
        container.setAccountChangeHandler([this] {
            calls << QStringLiteral("accountChanged");
            // The key is written before the status changes because only the status tells the
            // section to look again; the other way round its switch would still read the old
            // value.
            setOn(false);
            sessions.setStatus(cloud::SyncStatus::disabled());
        });
        makeSection();
    }
    // The section as the tab makes it, shown at the settings window's width.
    void makeSection()
    {
        // The actions capture the fixture and not the section, so they still work after a test has
        // destroyed the section. The disabling ones only log: a test that needs the key changed
        // calls setOn itself.
        BackupCloudActions actions;
        actions.enable = [this] { return hold(QStringLiteral("enable")); };
        actions.disable = [this] { calls << QStringLiteral("disable"); };
        actions.syncNow = [this] { return hold(QStringLiteral("syncNow")); };
        actions.refreshUnsyncedCount = [this] { calls << QStringLiteral("refreshUnsyncedCount"); };
        actions.startTextBoot = [this] { calls << QStringLiteral("text.startBoot"); };
        actions.disableText = [this] { calls << QStringLiteral("text.disable"); };
        actions.syncTextNow = [this] { return hold(QStringLiteral("text.syncNow")); };
        actions.chooseSyncFolder = [this](const QString& path) {
            // Logged before the container is asked, because the container may call the account
            // change handler from inside chooseFolder. Hence the order "chooseFolder",
            // "accountChanged" in the tests.
            calls << QStringLiteral("chooseFolder");
            return container.chooseFolder(path);
        };
        actions.dialogs = &dialogs;
        section = std::make_unique<BackupCloudSection>(sessions, &texts, std::move(actions), defaults, clock, nullptr,
                                                       home.path());
        section->resize(440, 300);
        section->show();
    }
    // Logs the call and returns a future that stays running until release(). The promise is
    // started first, so the caller sees a call under way.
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
        // Finish before erasing, as dropping an unfinished promise would cancel the call. A
        // continuation may hold a call of its own, such as "text.syncNow" after "syncNow"; it goes
        // to the back, so the front is still the one just finished.
        held.front()->finish();
        held.erase(held.begin());
        QCoreApplication::processEvents();
    }
    // Writes the key alone. A section already on screen follows it at the next status change.
    void setOn(bool on) { defaults.setBool(QStringLiteral("iCloudSyncEnabled"), on); }
    // Asks whether the widget is hidden within the section, whatever the state of the window
    // around it.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(section.get()); }
    // A new folder under the home.
    QString makeFolder(const QString& relative) const
    {
        const QString path = home.file(relative);
        QDir().mkpath(path);
        return path;
    }
    QString storedFolder() const { return container.folder(); }
    // "Choose…"/"Change…", then the dialog's answer.
    void pick(const std::optional<QString>& path)
    {
        // A click on a disabled button does nothing. If the button is disabled and no dialog is
        // open, the assertion in answer() fails.
        section->folderButton()->click();
        dialogs.answer(path);
    }
};

using CloudRow = BackupCloudSection::Row;

TEST(BackupCloudSection, EachStatusShowsItsRow)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case {
        const char* name;
        cloud::SyncStatus status;
        bool stored;
        // The row counts what is done as total - pending: 200 - 150 gives "50 of 200".
        qint64 pending, total, unsynced;
        CloudRow row;
        bool switchEnabled;
        bool folderEnabled;   // "Choose…" (sync off, or unavailable)
        const char* text;     // of the row's main label
        const char* caption;  // the waiting line of the idle row
        const char* symbol;
    };
    // While enabling, neither control can be used. In the other rows with sync stored on, the
    // switch stays enabled so that sync can be turned off, and only "unavailable" also frees the
    // folder button, since choosing a folder is the way out of it.
    const Case cases[] = {
        // No folder chosen: nothing to switch on yet.
        {"disabled, off", cloud::SyncStatus::disabled(), false, 0, 0, 0, CloudRow::none, false, true, "", "", ""},
        {"disabled, on", cloud::SyncStatus::disabled(), true, 0, 0, 0, CloudRow::starting, true, false,
         "Starting cloud sync…", "", ""},
        {"enabling", cloud::SyncStatus::enabling(), true, 0, 0, 0, CloudRow::starting, false, false,
         "Connecting to the sync folder…", "", ""},
        {"upload 0 of 0", cloud::SyncStatus::uploadingInitial(), true, 0, 0, 0, CloudRow::uploading, true, false,
         "Uploading history to the sync folder: 0 of 0", "", ""},
        {"upload 50 of 200", cloud::SyncStatus::uploadingInitial(), true, 150, 200, 0, CloudRow::uploading, true, false,
         "Uploading history to the sync folder: 50 of 200", "", ""},
        {"idle, never", cloud::SyncStatus::idle(std::nullopt), true, 0, 0, 0, CloudRow::idle, true, false, "Ready", "",
         "checkmark.circle.fill"},
        {"idle, 30 s", cloud::SyncStatus::idle(now.addSecs(-30)), true, 0, 0, 1, CloudRow::idle, true, false,
         "Synced just now", "1 session waiting to upload", "arrow.triangle.2.circlepath"},
        {"idle, 2 h", cloud::SyncStatus::idle(now.addSecs(-7200)), true, 0, 0, 2, CloudRow::idle, true, false,
         "Synced 2 hours ago", "2 sessions waiting to upload", "arrow.triangle.2.circlepath"},
        {"error", cloud::SyncStatus::error(QStringLiteral("The sync folder is full.")), true, 0, 0, 0, CloudRow::error,
         true, false, "The sync folder is full.", "", "exclamationmark.triangle.fill"},
        {"unavailable",
         cloud::SyncStatus::unavailable(QStringLiteral("Choose a sync folder in Settings to turn on sync.")), true, 0,
         0, 0, CloudRow::unavailable, true, true, "Choose a sync folder above to turn on sync.", "",
         "exclamationmark.triangle.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudSectionFixture f(c.stored);
        // The total goes in before the pending count, so the difference is not negative in
        // between: 150 pending against a total of 0 would give -150.
        f.sessions.setTotalInitialUploads(c.total);
        f.sessions.setPendingInitialUploads(c.pending);
        f.sessions.setUnsyncedCount(c.unsynced);
        f.sessions.setStatus(c.status);
        BackupCloudSection& s = *f.section;
        EXPECT_EQ(s.row(), c.row);
        EXPECT_EQ(s.syncSwitch()->isChecked(), c.stored);
        EXPECT_EQ(s.syncSwitch()->isEnabled(), c.switchEnabled);
        EXPECT_EQ(s.folderButton()->isEnabled(), c.folderEnabled);
        const QString text = QString::fromUtf8(c.text);
        // Checks just the widgets of the expected row; `none` has no label to compare.
        switch (c.row) {
        case CloudRow::none:
            break;
        case CloudRow::starting:
            EXPECT_EQ(s.progressLabel()->text(), text);
            break;
        case CloudRow::uploading:
            EXPECT_EQ(s.uploadLabel()->text(), text);
            // With a total of 0 the label still reads "0 of 0", but there is no range to draw, so
            // the bar is hidden.
            EXPECT_EQ(f.shown(s.uploadBar()), c.total >= 1);
            if (c.total >= 1) {
                EXPECT_EQ(s.uploadBar()->maximum(), 200);
                EXPECT_EQ(s.uploadBar()->value(), 50);
            }
            break;
        case CloudRow::idle:
            EXPECT_EQ(s.idleLabel()->text(), text);
            EXPECT_EQ(s.idleLabel()->caption(), QString::fromUtf8(c.caption));
            // The waiting line appears from one unsynced session on, and its wording changes
            // between 1 ("1 session") and 2 ("2 sessions").
            EXPECT_EQ(f.shown(s.idleLabel()->captionLabel()), c.unsynced >= 1);
            EXPECT_EQ(s.idleLabel()->symbolName(), QString::fromUtf8(c.symbol));
            EXPECT_TRUE(f.shown(s.syncNowButton()));
            break;
        case CloudRow::error:
            EXPECT_EQ(s.errorLabel()->text(), text);
            EXPECT_EQ(s.errorLabel()->symbolName(), QString::fromUtf8(c.symbol));
            EXPECT_TRUE(f.shown(s.retryButton()));
            EXPECT_TRUE(f.shown(s.disableSyncButton()));
            break;
        case CloudRow::unavailable:
            EXPECT_EQ(s.warningLabel()->text(), text);
            EXPECT_FALSE(f.shown(s.retryButton()));
            EXPECT_FALSE(f.shown(s.syncNowButton()));
            break;
        }
    }
}

// The texts' changes that cannot go up are never hidden behind "Synced".
TEST(BackupCloudSection, ATextSyncErrorShowsWhileTheSessionsAreSynced)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QString stalled = QStringLiteral("The disk holding the sync folder is full. Free some space and try again.");
    struct Case {
        const char* name;
        cloud::SyncStatus sessions;
        // The row expected while the texts' error stands; `text` is compared only when that is the
        // error row.
        CloudRow row;
        QString text;
    };
    // The texts' error replaces the idle row only. An error of the sessions keeps its own message,
    // and a running upload keeps its progress on screen.
    const Case cases[] = {
        {"sessions synced", cloud::SyncStatus::idle(now), CloudRow::error, stalled},
        {"sessions failing too", cloud::SyncStatus::error(QStringLiteral("Sessions failed.")), CloudRow::error,
         QStringLiteral("Sessions failed.")},
        {"sessions uploading", cloud::SyncStatus::uploadingInitial(), CloudRow::uploading, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudSectionFixture f(true);
        f.sessions.setStatus(c.sessions);
        f.texts.surfaceSyncError(stalled);
        EXPECT_EQ(f.section->row(), c.row);
        if (c.row == CloudRow::error) {
            EXPECT_EQ(f.section->errorLabel()->text(), c.text);
            EXPECT_TRUE(f.shown(f.section->retryButton()));
        }
        // The texts' next pass goes through: the sessions' row again.
        f.texts.markSynced();
        // Clearing the texts' error brings back "Synced" only where the sessions are idle; a
        // sessions' own error or upload is unaffected by it.
        EXPECT_EQ(f.section->row(), c.sessions.is(cloud::SyncStatus::Case::idle) ? CloudRow::idle : c.row);
    }
}

TEST(BackupCloudSection, TheSwitchEnablesTheSessionsBeforeBootingTheTexts)
{
    CloudSectionFixture f;
    // Without a folder the switch is disabled and a click on it would do nothing. Choosing one
    // logs two calls of its own, hence the clear that follows.
    f.pick(f.makeFolder(QStringLiteral("Sync")));
    f.calls.clear();
    f.section->syncSwitch()->click();
    // The enable is still held here, so a text boot started alongside it would already show in the
    // log.
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("enable")});
    // The service writes the key; the text mirror boots only after the enable.
    f.setOn(true);
    f.release();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("enable"), QStringLiteral("text.startBoot")}));
    EXPECT_TRUE(f.section->syncSwitch()->isChecked());

    f.calls.clear();
    f.section->syncSwitch()->click();
    // Switching off waits for nothing: both calls are logged within the click, sessions first.
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("disable"), QStringLiteral("text.disable")}));
}

TEST(BackupCloudSection, SwitchedOffWhileEnablingTheTextsNeverBoot)
{
    CloudSectionFixture f;
    f.pick(f.makeFolder(QStringLiteral("Sync")));
    f.calls.clear();
    f.section->syncSwitch()->click();
    f.setOn(true);
    // Sets the box without a click, as the section would after the key was written, so that the
    // next click goes from on to off.
    f.section->syncSwitch()->setChecked(true);
    f.section->syncSwitch()->click();  // off, before the enable returned
    f.setOn(false);
    // The enable returns only now, after the switch went off; its continuation has to notice that
    // and leave the texts alone.
    f.release();
    EXPECT_EQ(f.calls,
              (QStringList{QStringLiteral("enable"), QStringLiteral("disable"), QStringLiteral("text.disable")}));

    // Retry is the switch's path again; Disable Sync both disables at once.
    f.calls.clear();
    // Retry and Disable Sync belong to the error row, so the status has to be an error before
    // either can be clicked.
    f.sessions.setStatus(cloud::SyncStatus::error(QStringLiteral("Failed.")));
    f.section->retryButton()->click();
    f.setOn(true);
    f.release();
    f.section->disableSyncButton()->click();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("enable"), QStringLiteral("text.startBoot"),
                                    QStringLiteral("disable"), QStringLiteral("text.disable")}));
}

// The user switches sync on, or asks for Sync Now, and closes the settings
// window before the sessions' pass returns.
TEST(BackupCloudSection, ClosedWhileTheSessionsPassRunsTheTextsStillFollow)
{
    struct Case {
        const char* name;
        // Brings a new fixture to the point where exactly one call is held and the log holds only
        // that call.
        std::function<void(CloudSectionFixture&)> start;
        QStringList calls;
    };
    const Case cases[] = {
        {"switched on",
         [](CloudSectionFixture& f) {
             f.pick(f.makeFolder(QStringLiteral("Sync")));
             f.calls.clear();
             f.section->syncSwitch()->click();
             f.setOn(true);
         },
         {QStringLiteral("enable"), QStringLiteral("text.startBoot")}},
        {"sync now",
         [](CloudSectionFixture& f) {
             f.setOn(true);
             // Sync Now is in the idle row. Entering that row logs a "refreshUnsyncedCount", so
             // the log is cleared after this and not before.
             f.sessions.setStatus(cloud::SyncStatus::idle(std::nullopt));
             f.calls.clear();
             f.section->syncNowButton()->click();
         },
         {QStringLiteral("syncNow"), QStringLiteral("text.syncNow")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloudSectionFixture f;
        c.start(f);
        // The section goes while its first call is still held. The follow-up then runs from the
        // released future, so it must not reach back into the section.
        f.section.reset();
        f.release();
        EXPECT_EQ(f.calls, c.calls);
    }
}

TEST(BackupCloudSection, SyncNowRunsTheTextPassAfterTheSessionPass)
{
    CloudSectionFixture f;
    f.setOn(true);
    f.sessions.setStatus(cloud::SyncStatus::idle(std::nullopt));
    // The count is asked for on entering the idle row, not by the status change as such.
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("refreshUnsyncedCount")});
    // Another change while the idle row stays asks for no second count.
    f.sessions.setUnsyncedCount(3);
    // A different idle status, 1000 s before the clock's time, which keeps the same row.
    f.sessions.setStatus(cloud::SyncStatus::idle(QDateTime::fromSecsSinceEpoch(1'699'999'000, Qt::UTC)));
    EXPECT_EQ(f.calls.count(QStringLiteral("refreshUnsyncedCount")), 1);

    f.calls.clear();
    f.section->syncNowButton()->click();
    // Gives a text pass that did not wait for the sessions the chance to run and be caught by the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("syncNow")});
    f.release();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("syncNow"), QStringLiteral("text.syncNow")}));

    // Leaving the idle row and coming back counts again.
    f.sessions.setStatus(cloud::SyncStatus::enabling());
    f.sessions.setStatus(cloud::SyncStatus::idle(std::nullopt));
    // One, not two: the log was cleared before Sync Now, so this is the count from the return to
    // idle.
    EXPECT_EQ(f.calls.count(QStringLiteral("refreshUnsyncedCount")), 1);
}

TEST(BackupCloudSection, AChosenFolderIsShownShortenedAndCopiedWhole)
{
    CloudSectionFixture f;
    BackupCloudSection& s = *f.section;
    EXPECT_EQ(s.folderLabel()->text(), QStringLiteral("Sync folder"));
    EXPECT_TRUE(f.shown(s.noFolderLabel()));
    EXPECT_EQ(s.noFolderLabel()->text(), QStringLiteral("Not chosen"));
    EXPECT_FALSE(f.shown(s.folderPath()));
    EXPECT_EQ(s.folderButton()->text(), QStringLiteral("Choose…"));

    // Cancelled: nothing chosen, the button back.
    s.folderButton()->click();
    // Asserted and not just expected, because front() on an empty vector is undefined.
    ASSERT_EQ(f.dialogs.opened.size(), 1u);
    EXPECT_EQ(f.dialogs.opened.front().parentWindow, s.window());
    EXPECT_EQ(f.dialogs.opened.front().texts.title, QStringLiteral("Choose a sync folder"));
    EXPECT_FALSE(s.folderButton()->isEnabled());
    f.dialogs.answer(std::nullopt);
    // A cancelled dialog ends in the section; the folder action is not called at all.
    EXPECT_TRUE(f.calls.isEmpty());
    EXPECT_TRUE(s.folderButton()->isEnabled());

    // Shown from the home this is 7 + 60 + 1 + 60 = 128 characters, too long for a section 440
    // pixels wide, so the label has to shorten it.
    const QString deep = f.makeFolder(QStringLiteral("Sync/") + QString(60, QLatin1Char('a')) + QStringLiteral("/")
                                      + QString(60, QLatin1Char('b')));
    s.folderButton()->click();
    s.folderButton()->click();  // disabled while the dialog is open: no second one
    EXPECT_EQ(f.dialogs.opened.size(), 1u);
    f.dialogs.answer(deep);
    // A folder with no account yet starts one: both services reset.
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("chooseFolder"), QStringLiteral("accountChanged")}));
    EXPECT_EQ(f.storedFolder(), deep);
    EXPECT_FALSE(f.shown(s.noFolderLabel()));
    EXPECT_FALSE(f.shown(s.folderRefusalLabel()));
    EXPECT_EQ(s.folderButton()->text(), QStringLiteral("Change…"));
    EXPECT_TRUE(s.folderButton()->isEnabled());

    // The path row has only just appeared. The new height and the processed events let the layout
    // settle, so the shortened text is the one for the label's real width.
    s.resize(440, s.sizeHint().height());
    QCoreApplication::processEvents();
    BackupPathLabel* path = s.folderPath();
    EXPECT_TRUE(f.shown(path));
    EXPECT_EQ(path->path(), QStringLiteral("~/Sync/") + QString(60, QLatin1Char('a')) + QStringLiteral("/")
                                + QString(60, QLatin1Char('b')));
    // The text as painted, cut in the middle with an ellipsis (U+2026) so that both ends stay
    // readable; path() keeps the whole.
    const QString shown = path->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("~/Sync/")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("bbb")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    // Emptied first, so that a match below can only come from the copy.
    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    // Sent straight to the label, so the test does not depend on which widget has the focus.
    QCoreApplication::sendEvent(path, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), path->path());

    // The next dialog starts in the chosen folder.
    s.folderButton()->click();
    ASSERT_EQ(f.dialogs.opened.size(), 1u);
    EXPECT_EQ(f.dialogs.opened.front().startFolder, deep);
}

TEST(BackupCloudSection, ARefusedFolderShowsWhyAndKeepsTheOldOne)
{
    CloudSectionFixture f;
    const QString first = f.makeFolder(QStringLiteral("Sync"));
    f.pick(first);
    ASSERT_EQ(f.storedFolder(), first);
    // What the row shows for the accepted folder, to be found unchanged after each refusal.
    const QString shownFirst = f.section->folderPath()->path();

    const QString readOnly = f.makeFolder(QStringLiteral("Mounted/ReadOnly"));
    f.io->readOnly = readOnly;
    // This folder has to exist, or the refusal would be for a missing folder and not for its place
    // inside the data folder.
    QDir().mkpath(AppPaths::applicationSupportDir() + QStringLiteral("/Inner"));
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    };
    // The relative path gets the same answer as a missing folder, even though a "Sync" folder
    // exists under the home.
    const Case cases[] = {
        {"missing", f.home.file(QStringLiteral("Gone")), "The chosen folder doesn't exist."},
        {"not absolute", QStringLiteral("Sync"), "The chosen folder doesn't exist."},
        {"inside the data folder", AppPaths::applicationSupportDir() + QStringLiteral("/Inner"),
         "Choose a folder outside Tavlo's own data folder: its files don't belong in sync."},
        {"the data folder itself", AppPaths::applicationSupportDir(),
         "Choose a folder outside Tavlo's own data folder: its files don't belong in sync."},
        {"unwritable", readOnly, "Tavlo can't write to the chosen folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.calls.clear();
        f.pick(c.path);
        // These refusals come from the container: the action is called each time, but the account
        // stays the same, so the handler does not run and sync is not switched off.
        EXPECT_EQ(f.calls, QStringList{QStringLiteral("chooseFolder")});  // no account change
        EXPECT_EQ(f.storedFolder(), first);
        EXPECT_EQ(f.section->folderPath()->path(), shownFirst);
        EXPECT_TRUE(f.shown(f.section->folderRefusalLabel()));
        EXPECT_EQ(f.section->folderRefusalLabel()->text(), QString::fromUtf8(c.reason));
        EXPECT_EQ(f.section->folderRefusalLabel()->symbolName(), QStringLiteral("exclamationmark.triangle.fill"));
        EXPECT_TRUE(f.section->folderButton()->isEnabled());
    }

    // The reason stays until the next answer, which clears it.
    f.sessions.setStatus(cloud::SyncStatus::unavailable(QStringLiteral("Later.")));
    // A status change redraws the section but must not take away the answer to the user's last
    // choice.
    EXPECT_TRUE(f.shown(f.section->folderRefusalLabel()));
    f.pick(f.makeFolder(QStringLiteral("Other")));
    EXPECT_FALSE(f.shown(f.section->folderRefusalLabel()));
    EXPECT_EQ(f.storedFolder(), f.home.file(QStringLiteral("Other")));
}

TEST(BackupCloudSection, SyncSwitchedOnBeforeAFolderLetsOneBeChosen)
{
    CloudSectionFixture f;
    // No folder: the switch waits for one, and says when sync runs.
    EXPECT_FALSE(f.section->syncSwitch()->isEnabled());
    auto* note = f.section->findChild<QLabel*>(QStringLiteral("syncWhenNote"));
    // Found by its object name, so a renamed label ends the test here and not in a null pointer
    // below.
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("Syncs at launch and on Sync Now."));
    // Switched on by an earlier version without a folder: it can go off.
    f.setOn(true);
    // Sync stored on without a folder: while the service is still enabling, both controls are
    // locked. They open only when it reports itself unavailable.
    f.sessions.setStatus(cloud::SyncStatus::enabling());
    EXPECT_FALSE(f.section->syncSwitch()->isEnabled());
    EXPECT_FALSE(f.section->folderButton()->isEnabled());
    const QString reason = QStringLiteral("Choose a sync folder in Settings to turn on sync.");
    f.sessions.setStatus(cloud::SyncStatus::unavailable(reason));
    EXPECT_EQ(f.section->row(), CloudRow::unavailable);
    // Not "in Settings": this is Settings.
    EXPECT_EQ(f.section->warningLabel()->text(), QStringLiteral("Choose a sync folder above to turn on sync."));
    EXPECT_TRUE(f.section->syncSwitch()->isChecked());
    EXPECT_TRUE(f.section->syncSwitch()->isEnabled());
    EXPECT_TRUE(f.section->folderButton()->isEnabled());

    // The new account resets the services, which switch sync off; turning
    // it on again uploads there.
    f.calls.clear();
    const QString folder = f.makeFolder(QStringLiteral("Sync"));
    f.pick(folder);
    // Choosing the folder runs the account change handler, which clears the key and sets the
    // status to disabled; the unchecked switch and the empty row below follow from that.
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("chooseFolder"), QStringLiteral("accountChanged")}));
    EXPECT_EQ(f.storedFolder(), folder);
    EXPECT_FALSE(f.section->syncSwitch()->isChecked());
    EXPECT_EQ(f.section->row(), CloudRow::none);
    EXPECT_EQ(f.section->folderButton()->text(), QStringLiteral("Change…"));

    // With the folder and sync running, the folder is fixed; the switch is not.
    f.setOn(true);
    f.sessions.setStatus(cloud::SyncStatus::idle(std::nullopt));
    EXPECT_TRUE(f.section->syncSwitch()->isEnabled());
    EXPECT_FALSE(f.section->folderButton()->isEnabled());
}

TEST(BackupCloudSection, AFolderAnsweredAfterSyncStartedIsRefused)
{
    CloudSectionFixture f;
    const QString first = f.makeFolder(QStringLiteral("Sync"));
    f.pick(first);
    f.calls.clear();

    // The dialog does not block the window: sync is switched on under it.
    f.section->folderButton()->click();
    // The first folder is already chosen, so the switch is enabled and this starts a held enable
    // while the folder dialog is still open.
    f.section->syncSwitch()->click();
    f.setOn(true);
    f.sessions.setStatus(cloud::SyncStatus::enabling());
    f.dialogs.answer(f.makeFolder(QStringLiteral("Elsewhere")));
    // No "chooseFolder" here: with sync on, the answer is turned down before the container is
    // asked, unlike the refusals for a bad folder.
    EXPECT_EQ(f.calls, QStringList{QStringLiteral("enable")});
    EXPECT_EQ(f.storedFolder(), first);
    EXPECT_EQ(f.section->folderRefusalLabel()->text(),
              QStringLiteral("Turn sync off before choosing another sync folder."));
    // The dialog is gone, so it is now the running sync that keeps the button disabled.
    EXPECT_FALSE(f.section->folderButton()->isEnabled());

    // The enable goes on over the folder it started with.
    f.release();
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("enable"), QStringLiteral("text.startBoot")}));
}

TEST(BackupCloudSection, AnAnswerArrivingAfterTheSectionWentStillCounts)
{
    CloudSectionFixture f;
    const QString first = f.makeFolder(QStringLiteral("Sync"));
    const QString second = f.makeFolder(QStringLiteral("Second"));
    f.section->folderButton()->click();
    // The dialog outlives the section that opened it. Its completion is kept in `dialogs`, so it
    // must work without the section and still pass the folder on.
    f.section.reset();  // the settings window rebuilt its tabs
    f.dialogs.answer(first);
    EXPECT_EQ(f.calls, (QStringList{QStringLiteral("chooseFolder"), QStringLiteral("accountChanged")}));
    EXPECT_EQ(f.storedFolder(), first);

    // Unless sync started meanwhile.
    f.calls.clear();
    // A new section over the same services and container, with the first folder still chosen.
    f.makeSection();
    f.section->folderButton()->click();
    f.section.reset();
    f.setOn(true);
    // Sync is on by the time the answer comes, and no section exists to show a refusal. Nor is
    // there one to ask for a count on entering idle, so the log must stay empty.
    f.sessions.setStatus(cloud::SyncStatus::idle(std::nullopt));
    f.dialogs.answer(second);
    EXPECT_TRUE(f.calls.isEmpty());
    // The late answer is dropped, and the container keeps the folder that sync is already using.
    EXPECT_EQ(f.storedFolder(), first);
}

}  // namespace
}  // namespace tavlo
