// A restore killed at any of its file operations: the next launch finds the
// user's data wholly as it was or wholly restored, with nothing of the
// restore's own left behind.
#include "ArchiveTestSupport.h"
#include "KillSupport.h"

#include "db/DatabaseManager.h"
#include "model/LearnProgress.h"
#include "support/TempHome.h"

#include <QDirIterator>

namespace tavlo {
namespace {

using test::DyingFileOps;
using test::Killed;

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            ASSERT_TRUE(QFile::copy(path, target)) << target.toStdString();
    }
}

const QDateTime kAt(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);

void writeText(const QString& folder, const CustomText& text, bool withRaw)
{
    test::writeBytes(folder + QLatin1Char('/') + text.id + QStringLiteral(".txt"), text.name.toUtf8());
    if (withRaw)
        test::writeBytes(folder + QLatin1Char('/') + text.id + QStringLiteral(".raw.txt"), "raw " + text.name.toUtf8());
}

// A live data folder of five sessions (its pool open, so with WAL
// companions), two learn files and a library of texts 1 and 2 (2 with its
// raw file).
struct LiveFolder {
    QTemporaryDir root;
    QString data = root.filePath(QStringLiteral("live"));
    ManualClock clock{1'700'000'000.0};
    DyingFileOps ops;
    std::shared_ptr<DatabaseWriter> pool;

    LiveFolder()
    {
        QDir().mkpath(data);
        pool = std::make_shared<DatabasePool>(data + QStringLiteral("/tavlo.db"), DatabaseManager::configuration());
        DatabaseManager::makeMigrator(clock).migrate(*pool);
        test::insertSessions(*pool, 5);
        test::writeBytes(data + QStringLiteral("/learn_progress.json"), "{\"from\":\"live\"}");
        test::writeBytes(data + QStringLiteral("/learn_progress_p2.json"), "{\"from\":\"live p2\"}");
        CustomText one = test::libraryEntry(test::textId(1), 0, kAt);
        CustomText two = test::libraryEntry(test::textId(2), 1, kAt);
        two.name = QStringLiteral("live two");
        const QString library = data + QStringLiteral("/CustomTexts");
        test::writeBytes(library + QStringLiteral("/index.json"), CustomTextStore::encodeIndex({one, two}));
        writeText(library, one, false);
        writeText(library, two, true);
    }
    ExportArchiveService service(const QString& folder) const
    {
        return ExportArchiveService([db = pool] { return db; }, [folder] { return folder; },
                                    const_cast<DyingFileOps&>(ops), clock);
    }
};

// What the user sees of a data folder at the next launch: the launch's
// clean-up runs, then the history opens (the database layer's own recovery
// included). Safety copies are left out; everything else is listed.
QMap<QString, QByteArray> nextLaunch(const QString& folder)
{
    ManualClock clock{1'700'000'100.0};
    ExportArchiveService([] { return std::shared_ptr<DatabaseWriter>(); }, [folder] { return folder; }, FileOps::real(),
                         clock)
        .cleanUpAtLaunch();
    QMap<QString, QByteArray> state;
    {
        DatabaseManager::Dependencies d;
        d.folder = folder;
        d.clock = &clock;
        d.executor = [](std::function<void()> work) { work(); };
        DatabaseManager manager(d);
        state.insert(QStringLiteral("sessions"), QByteArray::number(test::countSessions(*manager.dbPool())));
    }
    const auto hashes = test::treeHashes(folder);
    for (auto it = hashes.begin(); it != hashes.end(); ++it) {
        const QString& name = it.key();
        if (name.startsWith(QLatin1String("tavlo.db")) || name.contains(QLatin1String(".before-restore-")))
            continue;
        state.insert(name, it.value());
    }
    // Anything of the restore's own besides the safety copies is a leftover.
    for (const QString& name : test::treeNames(folder)) {
        if (name.startsWith(QLatin1String("tavlo.db")) && name != QLatin1String("tavlo.db")
            && !name.startsWith(QLatin1String("tavlo.db-"))
            && !name.startsWith(QLatin1String("tavlo.db.before-restore-")))
            state.insert(QStringLiteral("leftover ") + name, "");
    }
    return state;
}

QString describe(const QMap<QString, QByteArray>& state)
{
    QString text;
    for (auto it = state.begin(); it != state.end(); ++it)
        text += it.key() + QLatin1Char(' ') + QString::fromLatin1(it.value().left(12)) + QLatin1Char('\n');
    return text;
}

TEST(RestoreKilledMidway, TheNextLaunchFindsTheDataWhollyOldOrWhollyRestored)
{
    test::TempHome home;
    // A package of three sessions, a newer text 2 (no raw file), a new text
    // 7 with its raw file, and one learn file.
    test::ArchiveFixture source{3};
    const QString package = source.outPath(QStringLiteral("B.tavloarchive"));
    test::writeBytes(source.data + QStringLiteral("/learn_progress.json"), "{\"from\":\"package\"}");
    source.service().exportArchive(package);
    CustomText two = test::libraryEntry(test::textId(2), 1, kAt.addDays(1));
    two.name = QStringLiteral("package two");
    const CustomText seven = test::libraryEntry(test::textId(7), 2, kAt);
    const QString texts = package + QStringLiteral("/CustomTexts");
    QDir(texts).removeRecursively();
    test::writeBytes(texts + QStringLiteral("/index.json"), CustomTextStore::encodeIndex({two, seven}));
    writeText(texts, two, false);
    writeText(texts, seven, true);

    QMap<QString, QByteArray> old;
    {
        LiveFolder live;
        const QString after = live.root.filePath(QStringLiteral("after"));
        copyTree(live.data, after);
        old = nextLaunch(after);
    }
    QMap<QString, QByteArray> restored;
    int operations = 0;
    {
        LiveFolder live;
        live.service(live.data).restore(package);
        operations = live.ops.calls;
        live.ops.dieAt = 0;
        const QString after = live.root.filePath(QStringLiteral("after"));
        copyTree(live.data, after);
        restored = nextLaunch(after);
    }
    // A clean restore changes all three parts.
    ASSERT_EQ(old.value("sessions"), "5");
    ASSERT_EQ(restored.value("sessions"), "3");
    ASSERT_NE(old.value("learn_progress.json"), restored.value("learn_progress.json"));
    ASSERT_NE(old.value("CustomTexts/index.json"), restored.value("CustomTexts/index.json"));
    ASSERT_TRUE(restored.contains("CustomTexts/" + test::textId(7) + ".raw.txt")) << describe(restored).toStdString();
    ASSERT_GT(operations, 10);

    // Kills before the journal is written roll back, later ones finish.
    int sawOld = 0;
    int sawRestored = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        LiveFolder live;
        live.ops.dieAt = k;
        bool finished = false;
        try {
            live.service(live.data).restore(package);
            finished = true;
        } catch (const Killed&) {
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the restore failed instead: " << archiveErrorDescription(error).toStdString();
        }
        LearnProgress::resumeSaves();
        const QString after = live.root.filePath(QStringLiteral("after"));
        copyTree(live.data, after);
        const auto state = nextLaunch(after);
        sawOld += state == old;
        sawRestored += state == restored;
        EXPECT_TRUE(state == old || state == restored) << "after the kill:\n"
                                                       << describe(state).toStdString() << "old:\n"
                                                       << describe(old).toStdString() << "restored:\n"
                                                       << describe(restored).toStdString();
        if (finished || k > operations + 5)
            break;
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawRestored, 1);
}

}  // namespace
}  // namespace tavlo
