// The texts zone is removed in one computer's copy of the sync folder while
// a text's asset is on its way there: the file-sync tool removes what that
// copy held of the zone from every copy, the asset among them, while the
// line that names the asset, not yet in that copy, stays in the writer's. No
// computer waits for good on the asset, every computer takes the texts back
// into the zone made again, and a computer that joins gets them too: the
// writer writes the record whose asset went again, and the others wait on
// its old line quietly until then.
#include "FolderHomes.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

using cloud::SyncStatus;

const QString kWriter = QStringLiteral("6a6a6a6a-0000-4000-8000-0000000000f1");
const QString kBystander = QStringLiteral("6b6b6b6b-0000-4000-8000-0000000000f2");
const QString kRemover = QStringLiteral("6c6c6c6c-0000-4000-8000-0000000000f3");
const QString kLateJoiner = QStringLiteral("6d6d6d6d-0000-4000-8000-0000000000f4");

const QString kTextsZone = QStringLiteral("zones/TavloCustomTexts/");

QStringList filesUnder(const QString& copy, const QString& prefix)
{
    QStringList files;
    for (const QString& path : filesOfCopy(copy)) {
        if (path.startsWith(prefix))
            files.append(path);
    }
    return files;
}

QString namesOf(const FolderHome& home)
{
    QStringList names = home.liveTexts().values();
    names.sort();
    return names.join(QStringLiteral(", "));
}

QString textStatusOf(FolderHome& home)
{
    const SyncStatus status = home.texts->status();
    return status.is(SyncStatus::Case::idle) ? QStringLiteral("synced") : status.errorText();
}

QString importText(CustomTextStore& library, const QString& name)
{
    return library
        .commitImport(CustomTextStore::prepareTextImport(name, QString(name.toLower() + u' ').repeated(60).trimmed()))
        .id;
}

TEST(ZoneRemovedWhileAnAssetTravels, EveryComputerTakesTheTextsBackAndNoneWaitsForGood)
{
    struct Case {
        const char* name;
        // The writer is launched again after the zone is removed in its copy,
        // before it syncs.
        bool writerRelaunched;
        // The writer deletes the text whose asset went, before it syncs:
        // what it writes again is the deletion.
        bool writerDeletes;
    };
    const Case cases[] = {
        {"the writer goes on running", false, false},
        {"the writer is launched again", true, false},
        {"the writer deletes that text first", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1'700'000'000.0};
        FolderHome a(clock, kWriter);
        a.join();
        FolderHome b(clock, kBystander);
        copyWhole(a.folder(), b.folder());
        b.join();
        FolderHome remover(clock, kRemover);
        copyWhole(a.folder(), remover.folder());
        remover.join();

        const QStringList before = filesUnder(a.folder(), kTextsZone);
        QString travelling;
        a.changeLibrary(
            [&](CustomTextStore& library) { travelling = importText(library, QStringLiteral("Travelling")); });
        a.changeLibrary([](CustomTextStore& library) { importText(library, QStringLiteral("Staying")); });
        QStringList assets;
        for (const QString& path : filesUnder(a.folder(), kTextsZone)) {
            if (!before.contains(path) && path.contains(QStringLiteral("/assets/")))
                assets.append(path);
        }
        ASSERT_FALSE(assets.isEmpty());
        // One asset reaches the remover, nothing else of A's.
        carryPaths(a.folder(), remover.folder(), {assets.first()});

        // The zone goes in the remover's copy, and with it, in every copy,
        // what that copy held of the zone.
        const QStringList held = filesUnder(remover.folder(), kTextsZone);
        ASSERT_TRUE(QDir(remover.folder() + QLatin1Char('/') + kTextsZone).removeRecursively());
        carryPaths(remover.folder(), a.folder(), held);
        carryPaths(remover.folder(), b.folder(), held);
        if (c.writerRelaunched)
            a.relaunch();
        if (c.writerDeletes)
            a.changeLibrary([&](CustomTextStore& library) { library.deleteText(travelling); });

        // Everything left carried everywhere, a Sync Now on each, three times.
        std::vector<FolderHome*> homes{&a, &b, &remover};
        for (int round = 0; round < 3; ++round) {
            for (FolderHome* from : homes) {
                for (FolderHome* to : homes) {
                    if (from != to)
                        carryEveryNewFile(from->folder(), to->folder());
                }
            }
            for (FolderHome* home : homes)
                home->syncNow();
        }
        const QString both = c.writerDeletes ? QStringLiteral("Staying") : QStringLiteral("Staying, Travelling");
        FolderHome joiner(clock, kLateJoiner);
        copyWhole(a.folder(), joiner.folder());
        joiner.join();
        homes.push_back(&joiner);
        const char* letters[] = {"A", "B", "C", "D"};
        for (size_t i = 0; i < homes.size(); ++i) {
            SCOPED_TRACE(letters[i]);
            EXPECT_EQ(namesOf(*homes[i]), both);
            EXPECT_EQ(textStatusOf(*homes[i]), QStringLiteral("synced"));
        }
    }
}

}  // namespace
}  // namespace tavlo::test
