// Texts on their way to and from the sync folder wait as files on this
// computer. Other accounts of the computer must neither read them nor make
// the folder they wait in first: they wait in a folder of this user alone,
// never in the shared temporary folder, and a folder planted where they would
// wait is refused. A world on a manual clock removes them too.
#include "TextSyncHomes.h"

#include "support/SharedTemp.h"

namespace tavlo::test {
namespace {

const QString kPrivateA = QStringLiteral("3a3a3a3a-0000-4000-8000-0000000000a3");
const QString kPrivateB = QStringLiteral("3b3b3b3b-0000-4000-8000-0000000000b3");

// Where the app keeps its temporary files in each layout.
enum class Layout { tavloHome, runtimeFolder, dataFolder };

QString temporaryFolder(const SharedTemp& outside, Layout layout)
{
    switch (layout) {
    case Layout::tavloHome:
        return outside.scratch(QStringLiteral("tavlo-home/tmp"));
    case Layout::runtimeFolder:
        return outside.runtimeDir() + QStringLiteral("/Tavlo");
    case Layout::dataFolder:
        break;
    }
    return outside.dataFolder() + QStringLiteral("/tmp");
}

void useLayout(const SharedTemp& outside, Layout layout)
{
    if (layout == Layout::tavloHome)
        qputenv("TAVLO_HOME", QFile::encodeName(outside.scratch(QStringLiteral("tavlo-home"))));
}

TEST(TempFilesPrivate, TextsOnTheirWayWaitInAFolderOfThisUserAlone)
{
    struct Case {
        const char* name;
        Layout layout;
    };
    const Case cases[] = {
        {"TAVLO_HOME set", Layout::tavloHome},
        {"a runtime folder", Layout::runtimeFolder},
        {"no runtime folder", Layout::dataFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedTemp outside(c.layout == Layout::runtimeFolder);
        useLayout(outside, c.layout);
        // Another account made folders of the names the app once used.
        outside.plant(QStringLiteral("TavloCloudAssets"));
        outside.plant(QStringLiteral("CloudAssets"));
        ManualClock clock;
        TextHome a(clock, outside.scratch(QStringLiteral("homes")), kPrivateA);
        TextHome b(clock, outside.scratch(QStringLiteral("homes")), kPrivateB);
        // A sends two texts, B fetches them.
        const auto [draft, other] = startWithDraftAndOther(a, b);
        EXPECT_EQ(b.state(draft.id), QStringLiteral("Draft | harbour"));

        EXPECT_EQ(outside.filesInShared(), QStringList());
        QStringList staged;
        EXPECT_EQ(exposedUnder(temporaryFolder(outside, c.layout), &staged), QStringList());
        EXPECT_FALSE(staged.isEmpty()) << "the texts sent wait in " << qPrintable(temporaryFolder(outside, c.layout));
    }
}

// A folder another account (or a mistake) put where the texts would wait:
// nothing is written into it, and what goes through another folder still
// reaches the other computer.
TEST(TempFilesPrivate, AFolderPlantedWhereTextsWaitIsRefused)
{
    struct Case {
        const char* name;
        Layout layout;
        // Spoils the folder at `path`, or fails; the folder the test then
        // watches (the link's target for a link).
        QString (*plant)(const SharedTemp& outside, const QString& path);
        bool needsRoot;
        // Whether another private folder takes the texts.
        bool stillSent;
    };
    const auto asLink = [](const SharedTemp& outside, const QString& path) {
        const QString target = outside.scratch(QStringLiteral("theirs"));
        EXPECT_TRUE(QDir().mkpath(target));
        EXPECT_EQ(chmodPath(target, 0777), 0);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        EXPECT_TRUE(QFile::link(target, path));
        return target;
    };
    const auto openToAll = [](const SharedTemp&, const QString& path) {
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(chmodPath(path, 0777), 0);
        return path;
    };
    const auto ownedByAnother = [](const SharedTemp&, const QString& path) {
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(chmodPath(path, 0700), 0);
        EXPECT_TRUE(giveAway(path));
        return path;
    };
    const Case cases[] = {
        {"TAVLO_HOME's folder a link", Layout::tavloHome, asLink, false, false},
        {"TAVLO_HOME's folder open to all", Layout::tavloHome, openToAll, false, false},
        {"TAVLO_HOME's folder owned by another", Layout::tavloHome, ownedByAnother, true, false},
        {"the runtime folder's a link", Layout::runtimeFolder, asLink, false, true},
        {"the runtime folder's owned by another", Layout::runtimeFolder, ownedByAnother, true, true},
        {"the data folder's open to all", Layout::dataFolder, openToAll, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;  // only root can give a folder away
        SharedTemp outside(c.layout == Layout::runtimeFolder);
        useLayout(outside, c.layout);
        const QString watched = c.plant(outside, temporaryFolder(outside, c.layout));
        ManualClock clock;
        TextHome a(clock, outside.scratch(QStringLiteral("homes")), kPrivateA);
        TextHome b(clock, outside.scratch(QStringLiteral("homes")), kPrivateB);
        const auto [draft, other] = startWithDraftAndOther(a, b);

        EXPECT_EQ(QDir(watched).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_EQ(outside.filesInShared(), QStringList());
        if (c.stillSent) {
            // The data folder's own takes them.
            EXPECT_EQ(b.state(draft.id), QStringLiteral("Draft | harbour"));
            EXPECT_EQ(exposedUnder(temporaryFolder(outside, Layout::dataFolder)), QStringList());
        } else {
            // Not sent, and still to be sent once a folder can take it.
            EXPECT_EQ(b.state(draft.id), QStringLiteral("missing"));
            EXPECT_TRUE(a.flagged(draft.id));
        }
    }
}

// A computer left running: what each send staged is removed a day later by
// the clock the world runs on, here a manual one.
TEST(TempFilesPrivate, StagedTextsGoADayLaterOnAManualClock)
{
    SharedTemp outside(false);
    useLayout(outside, Layout::tavloHome);
    const QString temporary = temporaryFolder(outside, Layout::tavloHome);
    ManualClock clock;
    TextHome a(clock, outside.scratch(QStringLiteral("homes")), kPrivateA);
    a.joinFolder();
    a.add(QStringLiteral("First"), QStringLiteral("harbour"));
    a.letTheKickSend();
    QStringList first;
    exposedUnder(temporary, &first);
    ASSERT_FALSE(first.isEmpty());

    // Within the day they stay; a day on, the next send removes them.
    clock.advance(23 * 3600);
    a.add(QStringLiteral("Second"), QStringLiteral("meadow"));
    a.letTheKickSend();
    QStringList second;
    exposedUnder(temporary, &second);
    for (const QString& file : std::as_const(first))
        EXPECT_TRUE(second.contains(file)) << qPrintable(file);
    ASSERT_GT(second.size(), first.size());

    clock.advance(2 * 3600);
    a.add(QStringLiteral("Third"), QStringLiteral("orchard"));
    a.letTheKickSend();
    QStringList third;
    exposedUnder(temporary, &third);
    for (const QString& file : std::as_const(first))
        EXPECT_FALSE(third.contains(file)) << qPrintable(file) << " outlived its day";
    for (const QString& file : std::as_const(second)) {
        if (!first.contains(file)) {
            EXPECT_TRUE(third.contains(file)) << qPrintable(file);
        }
    }
}

}  // namespace
}  // namespace tavlo::test
