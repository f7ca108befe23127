// A link inside the data folder that leads out of it: neither the restore
// nor the launch that finishes or rolls back a restore's journal may move,
// write or delete anything out there through it.
#include "ArchiveTestSupport.h"
#include "KillSupport.h"

#include "backup/RestoreJournal.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo {
namespace {

const QString kJournalCategory = QStringLiteral("com.tavlo.ExportArchiveService");

// A data folder of three sessions (its pool open) with a learn file, and a
// folder of the user's outside it holding a file, a folder, a library index
// and a leftover of an earlier restore's name.
struct OutsideScene {
    test::TempHome home;
    test::ArchiveFixture fixture{3};
    QString outside = fixture.root.filePath(QStringLiteral("elsewhere"));

    OutsideScene()
    {
        test::writeBytes(fixture.data + QStringLiteral("/learn_progress.json"), "{\"from\":\"live\"}");
        test::writeBytes(outside + QStringLiteral("/victim.txt"), "the user's file");
        test::writeBytes(outside + QStringLiteral("/sub/kept.txt"), "the user's other file");
        test::writeBytes(outside + QStringLiteral("/index.json"), "[]");
        test::writeBytes(outside + QStringLiteral("/notes.restore-tmp"), "named like a leftover");
    }
    // `name` in the data folder becomes a link to the outside folder.
    void linkOutside(const QString& name) const
    {
        ASSERT_TRUE(QFile::link(outside, fixture.data + QLatin1Char('/') + name));
    }
    void writeJournal(const QJsonObject& journal) const
    {
        test::writeBytes(RestoreJournal::path(fixture.data), QJsonDocument(journal).toJson());
    }
    // The next launch: the clean-up first, then the history opens.
    qint64 launch()
    {
        fixture.pool.reset();
        fixture.service().cleanUpAtLaunch();
        UserDefaults defaults;
        DatabaseHealth health(defaults);
        DatabaseManager::Dependencies d;
        d.folder = fixture.data;
        d.defaults = &defaults;
        d.clock = &fixture.clock;
        d.health = &health;
        d.executor = [](std::function<void()> work) { work(); };
        DatabaseManager manager(d);
        return test::countSessions(*manager.dbPool());
    }
};

// One rename of a journal: a pair inside the list of moves.
QJsonValue move(const char* from, const char* to)
{
    return QJsonArray{QString::fromLatin1(from), QString::fromLatin1(to)};
}

QJsonObject journalOf(const QJsonArray& moves, const QJsonArray& staged, const QJsonArray& finished, bool rollBack)
{
    return QJsonObject{{QStringLiteral("stamp"), QStringLiteral("2023-11-15-071320")},
                       {QStringLiteral("moves"), moves},
                       {QStringLiteral("staged"), staged},
                       {QStringLiteral("finished"), finished},
                       {QStringLiteral("rollBack"), rollBack}};
}

TEST(JournalStaysInside, AJournalLeadingOutThroughALinkIsSetAsideAndTheLaunchGoesOn)
{
    struct Case {
        const char* what;
        QJsonObject journal;
    };
    const Case cases[] = {
        {"a move finished from outside", journalOf({move("elsewhere/victim.txt", "victim.txt")}, {}, {}, false)},
        {"a move finished to outside",
         journalOf({move("learn_progress.json", "elsewhere/learn_progress.json")}, {}, {}, false)},
        {"a staged file rolled back outside", journalOf({}, {"elsewhere/victim.txt"}, {}, true)},
        {"a finished folder removed outside", journalOf({}, {}, {"elsewhere/sub"}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutsideScene scene;
        scene.linkOutside(QStringLiteral("elsewhere"));
        scene.writeJournal(c.journal);
        const auto outsideBefore = test::treeLines(scene.outside);
        const QByteArray learnBefore = test::readBytes(scene.fixture.data + QStringLiteral("/learn_progress.json"));
        test::LogCapture log;

        EXPECT_EQ(scene.launch(), 3);

        EXPECT_EQ(test::treeLines(scene.outside), outsideBefore);
        EXPECT_EQ(test::readBytes(scene.fixture.data + QStringLiteral("/learn_progress.json")), learnBefore);
        EXPECT_FALSE(QFileInfo::exists(RestoreJournal::path(scene.fixture.data)));
        const QStringList setAside =
            QDir(scene.fixture.data).entryList({QStringLiteral("restore-journal.json.set-aside-*")}, QDir::Files);
        EXPECT_EQ(setAside.size(), 1);
        int lines = 0;
        for (const auto& line : log.lines(kJournalCategory))
            lines += line.message.contains(QLatin1String("journal"));
        EXPECT_EQ(lines, 1);
    }
}

TEST(JournalStaysInside, ARestoreWritesNothingThroughALinkOutOfTheDataFolder)
{
    struct Case {
        const char* link;
        // The restore's error ("" for none) and the sessions of the next launch.
        QString error;
        qint64 sessions;
    };
    const Case cases[] = {
        // The rest of the package comes back; the texts are named as missing.
        {"CustomTexts", QString(), 2},
        // The session sync's mark cannot be left: nothing is replaced.
        {"CloudSync",
         QStringLiteral("Incompatible archive: failed to install restored database (your original data was preserved)"),
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        OutsideScene scene;
        scene.linkOutside(QLatin1String(c.link));
        // A package of two sessions whose library brings one text.
        test::ArchiveFixture source{2};
        const CustomText text = test::libraryEntry(test::textId(7), 0, QDateTime::currentDateTimeUtc());
        test::writeBytes(source.library() + QStringLiteral("/index.json"), CustomTextStore::encodeIndex({text}));
        test::writeBytes(source.library() + QLatin1Char('/') + text.id + QStringLiteral(".txt"), "package text");
        const QString package = source.outPath(QStringLiteral("B.tavloarchive"));
        source.service().exportArchive(package);
        const QStringList outsideBefore = test::treeLines(scene.outside);

        QString error;
        QStringList notRestored;
        try {
            notRestored = scene.fixture.service().restore(package).notRestored;
        } catch (const std::exception& e) {
            error = archiveErrorDescription(e);
        }

        EXPECT_EQ(error, c.error);
        EXPECT_EQ(notRestored.contains(QStringLiteral("CustomTexts")), c.error.isEmpty());
        EXPECT_EQ(test::treeLines(scene.outside), outsideBefore);
        // The launch after it sweeps no leftover names out there either.
        EXPECT_EQ(scene.launch(), c.sessions);
        EXPECT_EQ(test::treeLines(scene.outside), outsideBefore);
    }
}

TEST(JournalStaysInside, ARestoreKilledMidwayInADataFolderReachedThroughALinkIsFinished)
{
    test::TempHome home;
    test::ArchiveFixture source{2};
    const QString package = source.outPath(QStringLiteral("B.tavloarchive"));
    source.service().exportArchive(package);
    test::ArchiveFixture live{5};
    const QString linked = live.root.filePath(QStringLiteral("linked-data"));
    ASSERT_TRUE(QFile::link(live.data, linked));
    test::DyingFileOps dying;
    // Killed between two renames: the live database went aside, the staged
    // one has not taken its name yet.
    dying.when = [](FileOps::Op op, const QString& from, const QString& to) {
        return op == FileOps::Op::move && QFileInfo(from).fileName().startsWith(QLatin1String("tavlo.db.incoming-"))
               && QFileInfo(to).fileName() == QLatin1String("tavlo.db");
    };
    ExportArchiveService overLink([db = live.pool] { return db; }, [linked] { return linked; }, dying, live.clock);
    EXPECT_THROW(overLink.restore(package), test::Killed);
    ASSERT_FALSE(QFileInfo::exists(live.data + QStringLiteral("/tavlo.db")));
    live.pool.reset();

    ExportArchiveService([] { return std::shared_ptr<DatabaseWriter>(); }, [linked] { return linked; }, FileOps::real(),
                         live.clock)
        .cleanUpAtLaunch();

    EXPECT_FALSE(QFileInfo::exists(RestoreJournal::path(live.data)));
    EXPECT_TRUE(QDir(live.data).entryList({QStringLiteral("restore-journal.json.*")}).isEmpty());
    DatabaseManager::Dependencies d;
    d.folder = linked;
    d.clock = &live.clock;
    d.executor = [](std::function<void()> work) { work(); };
    DatabaseManager manager(d);
    EXPECT_EQ(test::countSessions(*manager.dbPool()), 2);
}

}  // namespace
}  // namespace tavlo
