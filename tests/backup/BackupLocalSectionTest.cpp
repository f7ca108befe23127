// The "Local Backups" section over a real backup service: its two pages,
// the last-backup and schedule lines, the working and error states, the
// three ways of "Reveal", and the path that is shortened but copied whole.
#include "ArchiveTestSupport.h"
#include "support/PoolSupport.h"

#include "backup/BackupService.h"
#include "backup/views/BackupLocalFolderSection.h"
#include "backup/views/BackupPathLabel.h"
#include "backup/views/BackupSectionFrame.h"
#include "backup/views/BackupSymbolLabel.h"
#include "kit/BusySpinner.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/FileDialogs.h"
#include "platform/RevealFile.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace tavlo {
namespace {

// Stands in for the system dialogs. Each chooser runs its completion inside the call, so a click
// on a choose button has its answer handled before click() returns.
class LocalSectionDialogs final : public FileDialogs {
public:
    // Stays set after use, so later dialogs in the same test get the same folder again; left
    // empty, it means cancelled.
    std::optional<QString> answer;
    void chooseFolder(QObject*, const FileDialogTexts&, const QString&, Completion done) override { done(answer); }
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

// A live data folder, a backup service over in-memory defaults and a
// manual clock, and the section shown at the settings window's width.
struct LocalSectionFixture {
    // Declared first, so it is set up before the paths below are worked out and torn down after
    // the members that use them.
    test::TempHome home;
    QString data = DatabaseManager::databaseFolder();
    QString backups = home.file(QStringLiteral("Backups"));
    ManualClock clock{1'700'000'000.0};
    UserDefaults defaults;
    test::FailingFileOps ops;
    LocalSectionDialogs dialogs;
    AppActivation activation;
    std::shared_ptr<DatabaseWriter> pool;
    std::unique_ptr<ExportArchiveService> exporter;
    // Members are destroyed from the bottom up: the section goes before its service, and the
    // service before the exporter, dialogs, clock and defaults it was given. Keep that order when
    // adding members.
    std::unique_ptr<BackupService> service;
    std::unique_ptr<BackupLocalFolderSection> section;
    QStringList revealed;
    QList<QUrl> opened;

    // lastBackupAgo counts seconds back from the clock; without it no date is stored. folderSet
    // stores the folder but runs no copy and creates no "Tavlo" subfolder, unlike choose().
    explicit LocalSectionFixture(std::optional<double> lastBackupAgo = std::nullopt, bool folderSet = false)
    {
        QDir().mkpath(data);
        QDir().mkpath(backups);
        pool = std::make_shared<DatabasePool>(data + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*pool);
        test::insertSessions(*pool, 1);
        exporter =
            std::make_unique<ExportArchiveService>([db = pool] { return db; }, [d = data] { return d; }, ops, clock);
        // Both settings are written before the service and section are built, so these start from
        // stored values. With an age of 86'400 the stored time is 1'699'913'600.
        if (folderSet)
            defaults.set(QStringLiteral("backupFolderBookmark"), backups.toUtf8());
        if (lastBackupAgo)
            AppSettings::setLastLocalBackupAt(
                QDateTime::fromSecsSinceEpoch(qint64(clock.now() - *lastBackupAgo), Qt::UTC), defaults);
        service = std::make_unique<BackupService>(defaults, clock, data, *exporter, ops, &dialogs, activation);
        section = std::make_unique<BackupLocalFolderSection>(*service, clock, nullptr, home.path());
        section->resize(440, section->sizeHint().height());
        section->show();
        // The handlers are static and capture this fixture, so the destructor has to clear them.
        RevealFile::setHandler([this](const QString& path) { revealed << path; });
        UrlOpener::setHandler([this](const QUrl& url) { opened << url; });
    }
    ~LocalSectionFixture()
    {
        // Running work is waited for while the members it uses still exist; the handlers go after
        // it, so a late reveal is still recorded.
        settle();
        RevealFile::setHandler({});
        UrlOpener::setHandler({});
    }
    void settle()
    {
        // Copies and reveals finish after the click that starts them, so tests settle before
        // reading their results.
        test::settleSharedPool([this] { return service->isWorking(); });
    }
    void choose(const QString& folder)
    {
        // The answer has to be in place before the click, because the dialog completes during it.
        dialogs.answer = folder;
        section->chooseFolderButton()->click();
        settle();
    }
    // Asks whether the widget would be seen if the section were, so one on the page that is not in
    // front counts as hidden.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(section.get()); }
};

TEST(BackupLocalSection, UnconfiguredShowsTheDescriptionUntilAFolderIsChosen)
{
    LocalSectionFixture f;
    EXPECT_FALSE(f.section->isConfigured());
    EXPECT_EQ(f.section->pages()->currentIndex(), 0);
    const QString description = f.section->descriptionLabel()->text();
    EXPECT_TRUE(description.contains(QStringLiteral("“Tavlo” subfolder")));
    EXPECT_FALSE(description.contains(QStringLiteral("iCloud")));
    EXPECT_FALSE(description.contains(QStringLiteral("Tavlo Backups")));
    EXPECT_EQ(f.section->chooseFolderButton()->text(), QStringLiteral("Choose Folder…"));
    EXPECT_FALSE(f.shown(f.section->revealButton()));
    // Kept to show that the size hint follows the page in front instead of staying at the first
    // page's height.
    const int unconfiguredHeight = f.section->sizeHint().height();

    f.choose(f.backups);
    EXPECT_TRUE(f.section->isConfigured());
    // The label shows the chosen folder plus the "Tavlo" subfolder that holds the packages, with
    // the home path passed to the section written as "~".
    EXPECT_EQ(f.section->folderPath()->path(), QStringLiteral("~/Backups/Tavlo"));
    EXPECT_EQ(f.section->folderPath()->accessibleName(), QStringLiteral("~/Backups/Tavlo"));
    EXPECT_TRUE(f.shown(f.section->revealButton()));
    EXPECT_NE(f.section->sizeHint().height(), unconfiguredHeight);
    // Choosing ran the first copy.
    EXPECT_EQ(f.section->lastBackupLabel()->text(), QStringLiteral("just now"));
}

TEST(BackupLocalSection, LastBackupOverTheScheduleLine)
{
    struct Case {
        std::optional<double> ago;
        const char* last;
        const char* schedule;
    };
    // Ages are in seconds against a seven-day interval. Three days leave 7 - 3 = 4; 30 seconds
    // leave slightly less than seven days, shown as 7; a full seven days leave nothing, so the
    // copy waits for the next launch.
    const Case cases[] = {
        {std::nullopt, "never", "Automatic — a new copy every week"},
        {30, "just now", "Next copy in 7 days"},
        {3 * 86'400, "3 days ago", "Next copy in 4 days"},
        {7 * 86'400, "1 week ago", "Next copy on next launch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        LocalSectionFixture f(c.ago, true);
        EXPECT_EQ(f.section->lastBackupLabel()->text(), QString::fromUtf8(c.last));
        EXPECT_EQ(f.section->scheduleLabel()->text(), QString::fromUtf8(c.schedule));
        EXPECT_FALSE(f.shown(f.section->errorLabel()));
    }
}

TEST(BackupLocalSection, WorkingDisablesTheRunButtonsAndAnErrorStaysUntilASuccess)
{
    LocalSectionFixture f(86'400, true);
    // A refused folder: the error shows below the rows, the folder stays.
    f.choose(f.data);
    // The live data folder is refused as a backup target. This is an ASSERT because the error is
    // dereferenced below.
    ASSERT_TRUE(f.service->lastBackupError());
    EXPECT_TRUE(f.shown(f.section->errorLabel()));
    EXPECT_EQ(f.section->errorLabel()->text(), *f.service->lastBackupError());
    EXPECT_EQ(f.section->folderPath()->path(), QStringLiteral("~/Backups/Tavlo"));

    // No events are processed between this click and settle(), so the checks see the section in
    // the middle of a copy.
    f.section->backUpNowButton()->click();
    ASSERT_TRUE(f.service->isWorking());
    EXPECT_TRUE(f.shown(f.section->spinner()));
    EXPECT_FALSE(f.section->backUpNowButton()->isEnabled());
    // Choosing a folder also runs a copy, so this button is blocked along with Back Up Now;
    // Disable and Reveal stay usable.
    EXPECT_FALSE(f.section->changeFolderButton()->isEnabled());
    EXPECT_TRUE(f.section->disableButton()->isEnabled());
    EXPECT_TRUE(f.section->revealButton()->isEnabled());

    f.settle();
    EXPECT_FALSE(f.shown(f.section->spinner()));
    EXPECT_TRUE(f.section->backUpNowButton()->isEnabled());
    // The finished copy clears the error left by the refused folder and moves the date from a day
    // ago to now.
    EXPECT_FALSE(f.shown(f.section->errorLabel()));
    EXPECT_EQ(f.section->lastBackupLabel()->text(), QStringLiteral("just now"));
}

TEST(BackupLocalSection, AnErrorWhileUnconfiguredShowsOnceAFolderIsSet)
{
    LocalSectionFixture f;
    f.choose(f.data);
    ASSERT_TRUE(f.service->lastBackupError());
    EXPECT_FALSE(f.section->isConfigured());
    // Goes straight to the service, past the dialog. The error from the earlier refusal survives
    // this and appears once the rows are in front.
    f.service->setBackupFolder(f.backups);
    EXPECT_TRUE(f.shown(f.section->errorLabel()));
}

TEST(BackupLocalSection, RevealSelectsTheNewestPackageElseOpensAFolder)
{
    {
        SCOPED_TRACE("a package");
        LocalSectionFixture f(86'400, true);
        f.section->backUpNowButton()->click();
        f.settle();
        f.section->revealButton()->click();
        f.settle();
        // Guards the index below. A package is selected through RevealFile, whereas the folder
        // cases go through UrlOpener.
        ASSERT_EQ(f.revealed.size(), 1);
        EXPECT_TRUE(f.revealed[0].startsWith(f.backups + QStringLiteral("/Tavlo/Tavlo-backup-")));
        EXPECT_TRUE(f.opened.isEmpty());
    }
    {
        SCOPED_TRACE("an empty Tavlo subfolder");
        LocalSectionFixture f(86'400, true);
        QDir().mkpath(f.backups + QStringLiteral("/Tavlo"));
        f.section->reveal();
        f.settle();
        EXPECT_TRUE(f.revealed.isEmpty());
        EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(f.backups + QStringLiteral("/Tavlo"))});
    }
    {
        SCOPED_TRACE("no subfolder");
        LocalSectionFixture f(86'400, true);
        // The folder is stored but no copy has run, so "Tavlo" does not exist and the chosen
        // folder itself is opened.
        f.section->reveal();
        f.settle();
        EXPECT_TRUE(f.revealed.isEmpty());
        EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(f.backups)});
    }
}

TEST(BackupLocalSection, DisableOnlyAsksTheTab)
{
    LocalSectionFixture f(86'400, true);
    // The section just emits the signal. The folder, its stored key and the page stay as they are
    // until the receiver acts, for instance with BackupTabController::clearBackupFolder().
    QSignalSpy asked(f.section.get(), &BackupLocalFolderSection::clearFolderRequested);
    f.section->disableButton()->click();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(f.service->backupFolder(), f.backups);
    EXPECT_TRUE(f.defaults.contains(QStringLiteral("backupFolderBookmark")));
    EXPECT_TRUE(f.section->isConfigured());
}

TEST(BackupLocalSection, ALongPathIsShortenedInTheMiddleButCopiedWhole)
{
    LocalSectionFixture f;
    // With "~/Backups/" in front and "/Tavlo" behind, this makes 10 + 60 + 1 + 60 + 6 = 137
    // characters, too wide for 440 pixels.
    const QString deep = f.backups + QStringLiteral("/") + QString(60, QLatin1Char('a')) + QStringLiteral("/")
                         + QString(60, QLatin1Char('b'));
    QDir().mkpath(deep);
    f.service->setBackupFolder(deep);
    f.section->resize(440, f.section->sizeHint().height());
    // Delivers pending layout and resize events first, since the shortened text depends on the
    // label's width.
    QCoreApplication::processEvents();
    BackupPathLabel* path = f.section->folderPath();
    const QString shown = path->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("~/Backups/")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("b/Tavlo")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    // Emptied so that text left from earlier cannot satisfy the check.
    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(path, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), path->path());
    // Shows that path() itself is unshortened; otherwise the comparison above could hold between
    // two shortened texts.
    EXPECT_TRUE(path->path().endsWith(QString(60, QLatin1Char('b')) + QStringLiteral("/Tavlo")));
}

}  // namespace
}  // namespace tavlo
