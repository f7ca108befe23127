// A restore tells the session sync to fetch its zone anew by a marker in the
// data folder. A restore that could not leave it would bring back an old
// history whose fetch position lies past what other computers sent since:
// their sessions would never come back. So the marker is written before
// anything is replaced, and a restore that cannot write it changes nothing.
#include "SyncComputer.h"

#include "backup/KillSupport.h"

#include <QCryptographicHash>
#include <cerrno>

namespace tavlo::test {
namespace {

const QString kMarkerFile = QLatin1String(CloudSyncService::kHistoryRestoredKey) + QStringLiteral(".state");

QString restoreFailure(const ExportArchiveService& service, const QString& package)
{
    try {
        service.restore(package);
        return {};
    } catch (const std::exception& error) {
        return archiveErrorDescription(error);
    }
}

// The data folder's entries (links not followed) with a hash of their
// bytes; of the WAL index only its presence.
QStringList dataFolderState(const QString& folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString entry = QDir(folder).relativeFilePath(path);
        QFile file(path);
        if (!it.fileInfo().isSymLink() && !it.fileInfo().isDir() && !entry.endsWith(QLatin1String("-shm"))
            && file.open(QIODevice::ReadOnly))
            entry += QLatin1Char(' ')
                     + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
        state.append(entry);
    }
    state.sort();
    return state;
}

// The disk is full for one file name while `full` is set.
class FullDiskFor final : public FileOps {
public:
    explicit FullDiskFor(QString name) : name_(std::move(name)) {}
    bool full = true;

protected:
    void check(Op op, const QString& path, const QString&) override
    {
        if (full && op == Op::writeFile && QFileInfo(path).fileName() == name_)
            throw FileError::fromErrno(FileError::Operation::write, path, ENOSPC);
    }

private:
    QString name_;
};

// A's archive holds its first session; B's session reached A's folder and
// A fetched it afterwards.
struct MarkerScene {
    SyncComputer a{QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000c7")};
    SyncComputer b{QStringLiteral("0b0b0b0b-0000-4000-8000-0000000000c7")};
    QTemporaryDir out;
    QString package = out.filePath(QStringLiteral("A.tavloarchive"));
    QUuid first;
    QUuid second;

    MarkerScene()
    {
        first = a.save(1);
        a.turnOn();
        a.archives().exportArchive(package);
        carrySyncFiles(a.sync.path(), b.sync.path());
        second = b.save(2);
        b.turnOn();
        carrySyncFiles(b.sync.path(), a.sync.path());
        a.syncNow();
        EXPECT_EQ(a.sessionNames(), recordNamesOf({first, second}));
    }

    // The relaunch the restore asks for, then sync as the user left it.
    QStringList sessionsAfterTheRelaunch()
    {
        a.relaunch();
        a.turnOn();
        a.syncNow();
        return a.sessionNames();
    }
};

TEST(RestoreMarkerFirst, ARestoreThatCannotTellTheSyncFailsWithNothingReplaced)
{
    MarkerScene scene;
    FullDiskFor fullDisk(kMarkerFile);
    const auto before = dataFolderState(scene.a.dataFolder());

    EXPECT_EQ(restoreFailure(scene.a.archives(fullDisk), scene.package),
              QStringLiteral("Incompatible archive: failed to install restored database (your original data was "
                             "preserved)"));
    EXPECT_EQ(dataFolderState(scene.a.dataFolder()), before);
    EXPECT_FALSE(scene.a.database->writesSuspended());
    EXPECT_EQ(scene.sessionsAfterTheRelaunch(), recordNamesOf({scene.first, scene.second}));

    // Once there is room the restore goes through, and B's session comes
    // back after the relaunch.
    fullDisk.full = false;
    scene.a.archives(fullDisk).restore(scene.package);
    EXPECT_EQ(scene.sessionsAfterTheRelaunch(), recordNamesOf({scene.first, scene.second}));
}

TEST(RestoreMarkerFirst, ARestoreKilledBeforeItsMarkerIsFinishedWithItAtTheNextLaunch)
{
    MarkerScene scene;
    DyingFileOps dying;
    dying.when = [](FileOps::Op op, const QString& path, const QString&) {
        return op == FileOps::Op::writeFile && QFileInfo(path).fileName() == kMarkerFile;
    };
    EXPECT_THROW(scene.a.archives(dying).restore(scene.package), Killed);

    EXPECT_EQ(scene.sessionsAfterTheRelaunch(), recordNamesOf({scene.first, scene.second}));
}

TEST(RestoreMarkerFirst, ASecondRestoreThatFailsKeepsTheFirstOnesMarker)
{
    MarkerScene scene;
    scene.a.archives().restore(scene.package);
    FullDiskFor fullDisk(QStringLiteral("restore-journal.json"));
    EXPECT_NE(restoreFailure(scene.a.archives(fullDisk), scene.package), QString());

    EXPECT_EQ(scene.sessionsAfterTheRelaunch(), recordNamesOf({scene.first, scene.second}));
}

}  // namespace
}  // namespace tavlo::test
