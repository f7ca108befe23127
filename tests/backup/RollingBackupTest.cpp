// The rolling backup: when a run is due, where its package goes, what the
// pruning keeps, and that failures keep the date and show their text.
#include "ArchiveTestSupport.h"
#include "db/ForwardingWriter.h"
#include "support/PoolSupport.h"
#include "support/WorkClock.h"

#include "backup/BackupService.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/FileDialogs.h"
#include "platform/Jobs.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

namespace tavlo {
namespace {

// Runs BackupService against a temporary home, a live database, in-memory defaults, a manual clock
// and file operations that fail on request. BackupFixture sets these up, lets a test change the
// defaults, and only then creates the service, which reads them as it starts. A run does its
// export in the shared pool and is taken in through the main thread's events; settle() drives both
// until the service is idle. The tests then compare the packages in the chosen folder's Tavlo
// subfolder, the date and the error text.
const QString kRunStamp = QStringLiteral("2023-11-15-071320");
const QString kRefused =
    QStringLiteral("Couldn't remember the chosen folder: Choose a folder outside the app's own data directory.");

// Answers every dialog with what the test says; a folder panel that is held
// stays open (it is not modal) until the test answers it.
class AnsweringDialogs final : public FileDialogs {
public:
    // Empty stands for a cancelled dialog, which is also the state a new fixture starts with.
    std::optional<QString> answer;
    int shown = 0;
    FileDialogTexts texts;
    bool holdFolderPanel = false;
    Completion heldPanel;

    void chooseFolder(QObject*, const FileDialogTexts& t, const QString&, Completion done) override
    {
        ++shown;
        texts = t;
        if (holdFolderPanel)
            heldPanel = std::move(done);
        else
            done(answer);
    }
    // The slot is emptied before the call, so the completion runs once and may store a new panel.
    // A panel must be held when this is called.
    void answerHeldPanel(const QString& folder) { std::exchange(heldPanel, {})(folder); }
    void chooseFileOrFolder(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        done(answer);
    }
    void chooseSaveLocation(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        done(answer);
    }
};

// A data folder in its own home with a live database, a folder to back up
// into, and the service over in-memory defaults and a manual clock.
struct BackupFixture {
    // Members are built from top to bottom and destroyed in reverse. The home has to exist before
    // the data folder's path is asked for, and the service goes before the exporter, the pool and
    // the objects it was given.
    test::TempHome home;
    QString data = DatabaseManager::databaseFolder();
    QString backups = home.file(QStringLiteral("Backups"));
    // This is 2023-11-14 22:13:20 UTC. The stamp in kRunStamp reads nine hours later, 07:13:20 on
    // the 15th, so package names carry the local time of a zone at UTC+9.
    ManualClock clock{1'700'000'000.0};
    UserDefaults defaults;
    test::FailingFileOps ops;
    AnsweringDialogs dialogs;
    AppActivation activation;
    std::shared_ptr<DatabaseWriter> pool;
    std::unique_ptr<ExportArchiveService> exporter;
    std::unique_ptr<BackupService> service;

    explicit BackupFixture(const std::function<void(BackupFixture&)>& before = {})
    {
        QDir().mkpath(data);
        QDir().mkpath(backups);
        pool = std::make_shared<DatabasePool>(data + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*pool);
        test::insertSessions(*pool, 2);
        exporter =
            std::make_unique<ExportArchiveService>([db = pool] { return db; }, [d = data] { return d; }, ops, clock);
        // The hook runs when everything but the service exists: it may fill the defaults, but
        // `service` is still null.
        if (before)
            before(*this);
        start();
    }
    void start()
    {
        // A second call acts as a new launch over the same defaults and files. The new service is
        // built before the old one is destroyed.
        service = std::make_unique<BackupService>(defaults, clock, data, *exporter, ops, &dialogs, activation);
    }
    // Runs queued work and background runs until the service is idle.
    void settle()
    {
        test::settleSharedPool([this] { return service->isWorking(); });
        ASSERT_FALSE(service->isWorking());
    }
    void deactivate()
    {
        // Going active first makes the next call a real change to inactive, whatever the state was
        // before.
        activation.setActive(true);
        activation.setActive(false);
        settle();
    }
    void choose(const QString& folder)
    {
        // The dialog answers inside chooseFolder(), so by the time settle() runs, any backup the
        // choice set off has already been started.
        dialogs.answer = folder;
        service->chooseFolder();
        settle();
    }
    QStringList packages(const QString& folder) const
    {
        // Hidden entries are listed too, so leftovers of an unfinished export show up. A Tavlo
        // folder that doesn't exist gives an empty list.
        QStringList names = QDir(folder + QStringLiteral("/Tavlo"))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        return names;
    }
    QString runPackage() const { return QStringLiteral("Tavlo-backup-") + kRunStamp + QStringLiteral(".tavloarchive"); }
};

TEST(RollingBackup, StartUpReadsTheStoredFolderAndDate)
{
    {
        SCOPED_TRACE("nothing stored");
        BackupFixture f;
        EXPECT_FALSE(f.service->backupFolder());
        // Without a folder nothing is due, even though no backup was ever made. With a folder, the
        // same missing date makes one due.
        EXPECT_FALSE(f.service->isDue());
        f.service->backupIfDue();
        f.deactivate();
        EXPECT_EQ(f.ops.failures(), 0);
        EXPECT_FALSE(f.service->lastBackupDate());
        EXPECT_TRUE(QDir(f.home.path()).entryList({QStringLiteral("Tavlo")}, QDir::Dirs).isEmpty());
    }
    {
        SCOPED_TRACE("a stored folder and date");
        const QDateTime last = QDateTime::fromSecsSinceEpoch(1'699'000'000, Qt::UTC);
        BackupFixture f([&last](BackupFixture& g) {
            g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8());
            AppSettings::setLastLocalBackupAt(last, g.defaults);
        });
        EXPECT_EQ(f.service->backupFolder(), f.backups);
        EXPECT_EQ(f.service->backupTargetFolder(), f.backups + QStringLiteral("/Tavlo"));
        EXPECT_EQ(f.service->lastBackupDate(), last);
    }
    {
        SCOPED_TRACE("a stored folder that is gone, a date stored as text");
        // The capture has to start before the fixture, because the service resolves the stored
        // folder while it is being built.
        test::LogCapture log;
        BackupFixture f([](BackupFixture& g) {
            g.defaults.set(QStringLiteral("backupFolderBookmark"), QByteArray("/nowhere/at/all"));
            g.defaults.setString(QStringLiteral("lastLocalBackupAt"), QStringLiteral("2023-11-01T00:00:00Z"));
        });
        EXPECT_FALSE(f.service->backupFolder());
        EXPECT_FALSE(f.service->lastBackupDate());
        // Failing to resolve the folder does not erase the stored value; the service just reports
        // no folder.
        EXPECT_EQ(f.defaults.data(QStringLiteral("backupFolderBookmark")), QByteArray("/nowhere/at/all"));
        bool logged = false;
        for (const auto& line : log.lines(QStringLiteral("com.tavlo.BackupService")))
            logged |= line.message.startsWith(QStringLiteral("Failed to resolve backup folder bookmark: "));
        EXPECT_TRUE(logged);
    }
}

// A week is 7 × 86,400 = 604,800 seconds. The limit itself counts as due, one second less does
// not, and a date one minute ahead of the clock does not either.
TEST(RollingBackup, DueAfterExactlyAWeek)
{
    struct Case {
        const char* what;
        std::optional<double> secondsAgo;
        bool due;
    };
    const Case cases[] = {
        {"never", std::nullopt, true},
        {"604,800 s", 604'800, true},
        {"604,799 s", 604'799, false},
        {"in the future", -60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackupFixture f([&c](BackupFixture& g) {
            // The folder is stored in every case, since isDue() is false without one and the dates
            // would then prove nothing.
            g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8());
            if (c.secondsAgo) {
                // For 604,800 seconds ago this stores 1,700,000,000 − 604,800 = 1,699,395,200
                // seconds, passed on as milliseconds.
                AppSettings::setLastLocalBackupAt(
                    QDateTime::fromMSecsSinceEpoch(qint64((g.clock.now() - *c.secondsAgo) * 1000), Qt::UTC),
                    g.defaults);
            }
        });
        EXPECT_EQ(f.service->isDue(), c.due);
    }
}

// A backup dated years ahead (made while the computer's clock was wrong)
// puts off no backup: the weekly copy runs at the next deactivation, and the
// date read is told once. A date a few minutes ahead (the clock set back a
// little) still waits.
TEST(SettingsWithinRangeBackup, ABackupDatedYearsAheadPutsOffNoBackup)
{
    struct Case {
        const char* what;
        double secondsAhead;
        bool runs;
    };
    // The dates bracket the tolerance: ten minutes ahead is still believed, while 86,460 seconds,
    // a day plus one minute, is not.
    const Case cases[] = {
        {"five years ahead", 5 * 365 * 86'400.0, true},
        {"a day and a minute ahead", 86'460, true},
        {"ten minutes ahead", 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        BackupFixture f([&c](BackupFixture& g) {
            g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8());
            AppSettings::setLastLocalBackupAt(
                QDateTime::fromMSecsSinceEpoch(qint64((g.clock.now() + c.secondsAhead) * 1000), Qt::UTC), g.defaults);
        });
        f.deactivate();
        EXPECT_EQ(f.packages(f.backups).size(), c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(f.service->lastBackupDate(), f.clock.nowDate());
        }
        // One line in all, although the date may be read several times between start-up and the
        // end of the run. A date that is believed logs nothing.
        EXPECT_EQ(log.lines(QStringLiteral("com.tavlo.Settings")).size(), c.runs ? 1 : 0);
    }
}

TEST(RollingBackup, DeactivationRunsOnlyWhenDue)
{
    BackupFixture f(
        [](BackupFixture& g) { g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8()); });
    test::LogCapture log;
    f.deactivate();
    EXPECT_EQ(f.packages(f.backups), QStringList{f.runPackage()});
    EXPECT_EQ(f.service->lastBackupDate(), f.clock.nowDate());
    // The date is checked in the defaults as well as in the service, because the defaults are what
    // the next launch reads.
    EXPECT_EQ(AppSettings::lastLocalBackupAt(f.defaults), f.clock.nowDate());
    EXPECT_TRUE(
        log.contains(QStringLiteral("com.tavlo.BackupService"), QStringLiteral("Rolling backup complete (scheduled)")));
    // A run one minute later would be named 071420 and so add a second package instead of
    // replacing the first; the count would show it.
    f.clock.advance(60);
    f.deactivate();
    EXPECT_EQ(f.packages(f.backups).size(), 1);
}

TEST(RollingBackup, ChoosingAFolder)
{
    {
        SCOPED_TRACE("no backup ever made: one at once");
        BackupFixture f;
        f.choose(f.backups);
        EXPECT_EQ(f.dialogs.texts.title, QStringLiteral("Choose a backup folder"));
        EXPECT_EQ(f.dialogs.texts.acceptLabel, QStringLiteral("Choose"));
        EXPECT_EQ(f.service->backupFolder(), f.backups);
        EXPECT_EQ(f.defaults.data(QStringLiteral("backupFolderBookmark")), f.backups.toUtf8());
        EXPECT_EQ(f.packages(f.backups), QStringList{f.runPackage()});
        EXPECT_EQ(f.service->lastBackupDate(), f.clock.nowDate());
    }
    {
        SCOPED_TRACE("a new folder two days after the last run: none");
        // Two days is less than a week, so the new folder is remembered but the choice starts no
        // run.
        BackupFixture f(
            [](BackupFixture& g) { AppSettings::setLastLocalBackupAt(g.clock.nowDate().addDays(-2), g.defaults); });
        f.choose(f.backups);
        EXPECT_EQ(f.service->backupFolder(), f.backups);
        EXPECT_TRUE(f.packages(f.backups).isEmpty());
    }
    {
        SCOPED_TRACE("a cancelled dialog changes nothing");
        BackupFixture f;
        f.dialogs.answer.reset();
        f.service->chooseFolder();
        f.settle();
        EXPECT_EQ(f.dialogs.shown, 1);
        EXPECT_FALSE(f.service->backupFolder());
        // Not even an empty value may be stored for a cancelled choice.
        EXPECT_FALSE(f.defaults.data(QStringLiteral("backupFolderBookmark")));
    }
}

TEST(RollingBackup, FoldersInOrAroundTheDataFolderAreRefused)
{
    struct Case {
        const char* what;
        std::function<QString(BackupFixture&)> folder;
        bool refused;
    };
    // Each refused folder would mix backups with live data. The parent is refused because packages
    // go into its Tavlo subfolder, which is the data folder itself. The link shows that paths are
    // resolved before they are compared, and the sibling that a shared beginning of the name is
    // not enough to refuse.
    const Case cases[] = {
        {"the data folder", [](BackupFixture& f) { return f.data; }, true},
        {"a folder inside it",
         [](BackupFixture& f) {
             QDir().mkpath(f.data + "/Inside");
             return f.data + "/Inside";
         },
         true},
        {"a link into it",
         [](BackupFixture& f) {
             QFile::link(f.data, f.home.file("Link"));
             return f.home.file("Link");
         },
         true},
        {"its parent, whose Tavlo it is", [](BackupFixture& f) { return QFileInfo(f.data).absolutePath(); }, true},
        {"a sibling named like it",
         [](BackupFixture& f) {
             QDir().mkpath(f.data + " Old");
             return f.data + " Old";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackupFixture f([](BackupFixture& g) {
            g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8());
            // A backup dated now keeps an accepted folder from starting a run, so any error seen
            // below comes from the choice alone.
            AppSettings::setLastLocalBackupAt(g.clock.nowDate(), g.defaults);
        });
        const QString folder = c.folder(f);
        f.choose(folder);
        if (c.refused) {
            EXPECT_EQ(f.service->lastBackupError(), kRefused);
            EXPECT_EQ(f.service->backupFolder(), f.backups);
            EXPECT_EQ(f.defaults.data(QStringLiteral("backupFolderBookmark")), f.backups.toUtf8());
            // Called directly, the same refusal is thrown; through the dialog it ends up as the
            // error text instead.
            EXPECT_THROW(f.service->selectBackupFolder(folder), BackupService::BackupError);
        } else {
            EXPECT_FALSE(f.service->lastBackupError());
            EXPECT_EQ(f.service->backupFolder(), folder);
        }
    }
}

TEST(RollingBackup, PruningKeepsTheFourNewestByDate)
{
    // With five older packages the run makes six and two must go; with three it makes four and
    // none may go.
    for (int before : {5, 3}) {
        SCOPED_TRACE(before);
        BackupFixture f(
            [](BackupFixture& g) { g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8()); });
        const QString target = f.backups + "/Tavlo";
        // The real time is used here, not the manual clock, because the file system stamps the
        // package written by the run with it.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Names sort the other way round from their dates.
        for (int i = 0; i < before; ++i) {
            const QString name = QStringLiteral("Tavlo-backup-%1.tavloarchive").arg(QChar(u'a' + i));
            test::writeBytes(target + "/" + name + "/manifest.json", "{}");
            // For five packages the ages run from six days for a to two days for e. The date is
            // set after the manifest is written, since adding a file changes the folder's own
            // modification time.
            test::setModified(target + "/" + name, now.addDays(-1 - (before - i)));
        }
        // Each name misses the package pattern in one way: the ending, the case of the first
        // letter, the case of the ending, or the whole form. At thirty days old they would be the
        // first to go if pruning matched them.
        const QStringList decoys = {"Tavlo-backup-x.txt", "tavlo-backup-y.tavloarchive", "Tavlo-backup-z.TAVLOARCHIVE",
                                    ".tavlo-export-leftover"};
        for (const QString& name : decoys) {
            test::writeBytes(target + "/" + name + "/x", "x");
            test::setModified(target + "/" + name, now.addDays(-30));
        }
        // This one has a proper package name but lies beside the Tavlo folder, where pruning must
        // not reach.
        test::writeBytes(f.backups + "/Tavlo-backup-outside.tavloarchive/x", "x");

        f.service->backUpNow();
        f.settle();

        QStringList expected = decoys;
        expected << f.runPackage();
        const QString names = "abcde";
        // The new package takes one of the four places, which leaves three. With five before, i
        // starts at 2 and c, d and e stay; with three it starts at 0 and all stay.
        for (int i = std::max(0, before - 3); i < before; ++i)
            expected << QStringLiteral("Tavlo-backup-%1.tavloarchive").arg(names[i]);
        expected.sort();
        EXPECT_EQ(f.packages(f.backups), expected);
        EXPECT_TRUE(QFileInfo::exists(f.backups + "/Tavlo-backup-outside.tavloarchive"));
    }
}

TEST(RollingBackup, FailuresKeepTheDateAndShowTheirText)
{
    {
        SCOPED_TRACE("a failing export, then a success");
        BackupFixture f(
            [](BackupFixture& g) { g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8()); });
        // Without a count the failure happens once, so the second run below goes through.
        f.ops.failOn(FileOps::Op::writeFile, "manifest.json");
        f.service->backUpNow();
        f.settle();
        EXPECT_EQ(f.service->lastBackupError(),
                  QStringLiteral("Couldn't write “manifest.json”: No space left on device"));
        EXPECT_FALSE(f.service->lastBackupDate());
        // The failed export must clean up after itself: the listing includes hidden entries and
        // still has to be empty.
        EXPECT_TRUE(f.packages(f.backups).isEmpty());
        f.service->backUpNow();
        f.settle();
        EXPECT_FALSE(f.service->lastBackupError());
        EXPECT_EQ(f.service->lastBackupDate(), f.clock.nowDate());
    }
    {
        SCOPED_TRACE("the chosen folder removed after the choice");
        BackupFixture f(
            [](BackupFixture& g) { g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8()); });
        // A run creates only the Tavlo subfolder. When the chosen folder is gone it fails and must
        // not bring that folder back.
        QDir(f.backups).removeRecursively();
        f.service->backUpNow();
        f.settle();
        EXPECT_EQ(f.service->lastBackupError(), QStringLiteral("Couldn't create “Tavlo”: No such file or directory"));
        EXPECT_FALSE(QFileInfo::exists(f.backups));
        EXPECT_FALSE(f.service->lastBackupDate());
    }
    {
        SCOPED_TRACE("a failed scheduled run waits an hour before deactivation retries");
        BackupFixture f(
            [](BackupFixture& g) { g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8()); });
        // With a count of 0 the write keeps failing, so the number of failures equals the number
        // of runs that were tried.
        f.ops.failOn(FileOps::Op::writeFile, "manifest.json", 0);
        f.deactivate();
        EXPECT_EQ(f.ops.failures(), 1);
        // 3,599 seconds is one short of the hour, and the next two bring it to 3,601. Only the
        // second deactivation may try again.
        f.clock.advance(3'599);
        f.deactivate();
        EXPECT_EQ(f.ops.failures(), 1);
        f.clock.advance(2);
        f.deactivate();
        EXPECT_EQ(f.ops.failures(), 2);
        EXPECT_TRUE(f.service->lastBackupError());
    }
    {
        SCOPED_TRACE("Back Up Now without a folder");
        BackupFixture f;
        // This refusal is immediate: the service never enters its working state and logs nothing,
        // so there is nothing to settle.
        QSignalSpy working(f.service.get(), &BackupService::isWorkingChanged);
        test::LogCapture log;
        f.service->backUpNow();
        EXPECT_EQ(f.service->lastBackupError(), QStringLiteral("Backup folder is not configured"));
        EXPECT_EQ(working.count(), 0);
        EXPECT_TRUE(log.lines(QStringLiteral("com.tavlo.BackupService")).isEmpty());
    }
}

TEST(RollingBackup, RunsDoNotOverlapAndFinishIntoTheirFolder)
{
    BackupFixture f(
        [](BackupFixture& g) { g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8()); });
    f.service->backUpNow();
    ASSERT_TRUE(f.service->isWorking());
    bool secondDone = false;
    // A request made during a run is not queued. Its completion is called before backUpNow()
    // returns, and only one package exists at the end.
    f.service->backUpNow([&secondDone] { secondDone = true; });
    EXPECT_TRUE(secondDone);
    // Forgotten while the run works: it still lands in the old folder.
    f.defaults.remove(QStringLiteral("backupFolderBookmark"));
    f.service->setBackupFolder(std::nullopt);
    f.settle();
    EXPECT_EQ(f.packages(f.backups), QStringList{f.runPackage()});
    EXPECT_EQ(f.service->lastBackupDate(), f.clock.nowDate());
}

// The user quits while a run writes its package: a run that ends within the
// quit's bound is taken in, so the next launch knows its date and does not
// back up again at once.
TEST(RollingBackup, ARunEndingAsTheAppQuitsKeepsItsDate)
{
    BackupFixture f(
        [](BackupFixture& g) { g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8()); });
    f.service->backUpNow();
    ASSERT_TRUE(f.service->isWorking());
    // settle() is left out on purpose: finishing the jobs for the quit has to both wait for the
    // export and take in its end.
    EXPECT_TRUE(Jobs::finishAllForQuit(60'000));
    EXPECT_FALSE(f.service->isWorking());
    EXPECT_EQ(f.packages(f.backups), QStringList{f.runPackage()});

    // The new service knows only what is in the defaults, so this proves that the date was stored
    // and not just held in memory.
    f.start();
    EXPECT_EQ(f.service->lastBackupDate(), f.clock.nowDate()) << "the next launch lost the run's date";
    EXPECT_FALSE(f.service->isDue());
}

TEST(RollingBackup, LatestBackupIsTheNewestPackage)
{
    auto latest = [](BackupFixture& f) {
        // The outer optional tells whether an answer came, the inner one whether there is a
        // package. A timeout gives a text that matches neither expected result, so it can't pass
        // for "no package".
        std::optional<std::optional<QString>> result;
        f.service->latestBackupURL([&result](std::optional<QString> url) { result = url; });
        test::WorkClock timer;
        while (!result && !timer.passed(std::chrono::seconds(30))) {
            // The search may finish on a pool thread while its answer arrives as an event, so the
            // loop alternates short waits with event processing.
            sharedPool().waitForDone(20);
            QCoreApplication::processEvents();
        }
        return result.value_or(QStringLiteral("(no answer)"));
    };
    BackupFixture f;
    EXPECT_EQ(latest(f), std::nullopt);
    f.service->setBackupFolder(f.backups);
    EXPECT_EQ(latest(f), std::nullopt);
    const QString target = f.backups + "/Tavlo";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Package b is the newest at one day old. Picking by name would give c, and picking by date
    // alone would give d, which has the wrong ending.
    for (const auto& [name, days] :
         {std::pair{"Tavlo-backup-a.tavloarchive", -3}, std::pair{"Tavlo-backup-b.tavloarchive", -1},
          std::pair{"Tavlo-backup-c.tavloarchive", -2}, std::pair{"Tavlo-backup-d.txt", 0}}) {
        test::writeBytes(target + "/" + name + "/x", "x");
        test::setModified(target + "/" + name, now.addDays(days));
    }
    EXPECT_EQ(latest(f), target + "/Tavlo-backup-b.tavloarchive");
}

// "Change Folder…" opens a panel that does not block the window: while it
// is open, "Back Up Now" or a switch to another app starts a run into the
// old folder, and the user then picks the new one. Picking a folder makes a
// first copy when one is due; the old folder's run must not leave the new
// one without it.
TEST(RollingBackupFolderChosenMidRun, TheNewFolderGetsItsCopyAfterTheRun)
{
    enum class Start { backUpNow, deactivation };
    struct Case {
        const char* name;
        std::function<void(BackupFixture&)> arrange;
        Start start;
        bool oldRunFails;
        // The old folder's package is written and its end is on its way to
        // the window when the user picks.
        bool exportEndsFirst;
        bool chooseTheSameFolder;
        bool newFolderGetsACopy;
    };
    // The inner lambda copies `days`, because it is called long after the outer one has returned.
    const auto daysAgo = [](int days) {
        return [days](BackupFixture& g) {
            AppSettings::setLastLocalBackupAt(g.clock.nowDate().addDays(-days), g.defaults);
        };
    };
    // Whether the new folder gets a copy depends on the date before the old folder's run. No date,
    // or eight days, was due and stays owed to the new folder, even though that run sets the date
    // to now. Two days was not due, so the schedule goes on. Choosing the same folder again owes
    // nothing.
    const Case cases[] = {
        {"no backup yet", {}, Start::backUpNow, false, false, false, true},
        {"no backup yet, the old folder's run fails", {}, Start::backUpNow, true, false, false, true},
        {"no backup yet, the export ends as the user picks", {}, Start::backUpNow, false, true, false, true},
        {"the last one eight days ago, a deactivation runs", daysAgo(8), Start::deactivation, false, false, false,
         true},
        {"the last one two days ago: the copy follows the schedule", daysAgo(2), Start::backUpNow, false, false, false,
         false},
        {"the same folder chosen again", {}, Start::backUpNow, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupFixture f([&c](BackupFixture& g) {
            g.defaults.set(QStringLiteral("backupFolderBookmark"), g.backups.toUtf8());
            if (c.arrange)
                c.arrange(g);
        });
        const QString other = f.home.file(QStringLiteral("Other"));
        QDir().mkpath(other);
        // The failure is used up by the old folder's run, so the copy into the new folder can
        // succeed.
        if (c.oldRunFails)
            f.ops.failOn(FileOps::Op::writeFile, "manifest.json");
        // The panel opens before any run starts and stays unanswered, which lets the pick arrive
        // in the middle of a run.
        f.dialogs.holdFolderPanel = true;
        f.service->chooseFolder();
        ASSERT_TRUE(f.dialogs.heldPanel);
        // The pool's one thread is busy until the gate opens: the run waits.
        const int cap = poolThreadCap();
        // With one thread, the waiting task holds back everything queued after it. The old cap is
        // put back at the end, since the pool is shared with other tests.
        capPoolThreads(1);
        test::TestGate gate;
        sharedPool().start([&gate] { gate.wait(); });
        if (c.start == Start::backUpNow) {
            f.service->backUpNow();
        } else {
            f.activation.setActive(true);
            f.activation.setActive(false);
        }
        ASSERT_TRUE(f.service->isWorking());
        if (c.exportEndsFirst) {
            gate.open();
            // Waiting for the pool processes no events, so the export is finished while the
            // service still counts as working.
            sharedPool().waitForDone();  // its end is posted, not taken in
            ASSERT_TRUE(f.service->isWorking());
        }
        f.dialogs.answerHeldPanel(c.chooseTheSameFolder ? f.backups : other);
        // Takes in an end that was already posted. Where the gate is still closed, the run goes on
        // after the pick.
        QCoreApplication::processEvents();
        gate.open();
        f.settle();
        capPoolThreads(cap);

        EXPECT_EQ(f.packages(f.backups), c.oldRunFails ? QStringList{} : QStringList{f.runPackage()});
        if (!c.chooseTheSameFolder) {
            EXPECT_EQ(f.service->backupFolder(), other);
            // The clock never moves, so both runs use the same stamp and the same package name,
            // each in its own folder.
            EXPECT_EQ(f.packages(other), c.newFolderGetsACopy ? QStringList{f.runPackage()} : QStringList{});
        }
        // Holds even when the old folder's run failed, because the copy into the new folder then
        // sets the date.
        EXPECT_EQ(f.service->lastBackupDate(), f.clock.nowDate());
    }
}

}  // namespace
}  // namespace tavlo
