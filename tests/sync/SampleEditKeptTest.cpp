// The user changes a text the app ships ("English Travel Phrasebook") and
// syncs; later a fresh computer, which put its own untouched copy in its
// library at its first launch, joins the folder. The change stays on every
// computer: the shipped copy is older than any change a user makes.
#include "TextSyncHomes.h"

#include "customtext/BuiltInTextLibrary.h"
#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kSampleEditor = QStringLiteral("2e2e2e2e-0000-4000-8000-0000000000e1");
const QString kSampleJoiner = QStringLiteral("2f2f2f2f-0000-4000-8000-0000000000f2");

QString phrasebookId()
{
    for (const BuiltInTextLibrary::Document& document : BuiltInTextLibrary::documents(QStringLiteral("en"))) {
        if (document.name == QStringLiteral("English Travel Phrasebook"))
            return document.textId(QStringLiteral("default"));
    }
    return {};
}

// What the app's launch does for a profile that types English.
void seedEnglish(TextHome& home)
{
    home.store->seedBuiltInTexts(QStringLiteral("en"));
    settleHomes();
}

enum class Edit { words, name, both };

struct SampleCase {
    const char* what;
    Edit edit;
    const char* expected;
};

TEST(SampleEditKept, AnEditedSampleSurvivesAComputerThatJoins)
{
    const SampleCase cases[] = {
        {"the words edited", Edit::words, "English Travel Phrasebook | lighthouse"},
        {"renamed", Edit::name, "My Phrasebook | "},
        {"renamed and edited", Edit::both, "My Phrasebook | lighthouse"},
    };
    const QString id = phrasebookId();
    ASSERT_FALSE(id.isEmpty());
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        ManualClock clock{1'700'000'000.0};
        TextHome a(clock, home.path(), kSampleEditor);
        seedEnglish(a);
        const QString shipped = a.state(id);
        ASSERT_TRUE(shipped.startsWith(QStringLiteral("English Travel Phrasebook | "))) << qPrintable(shipped);
        a.joinFolder();

        clock.advance(60);
        if (c.edit != Edit::name)
            a.store->saveCleanedText(id, QStringLiteral("lighthouse ").repeated(60).trimmed());
        if (c.edit != Edit::words)
            a.store->rename(id, QStringLiteral("My Phrasebook"));
        a.letTheKickSend();
        QString expected = QString::fromUtf8(c.expected);
        if (expected.endsWith(QStringLiteral("| ")))
            expected += shipped.section(QStringLiteral(" | "), 1);
        ASSERT_EQ(a.state(id), expected);

        // A day later a new computer is set up: its first launch puts the
        // shipped copy in its library, then it joins the folder.
        clock.advance(86'400);
        TextHome joiner(clock, home.path(), kSampleJoiner);
        seedEnglish(joiner);
        deliver(a, joiner);
        joiner.joinFolder();
        joiner.letTheKickSend();
        deliver(joiner, a);
        a.syncNow();
        a.letTheKickSend();
        deliver(a, joiner);
        joiner.syncNow();

        EXPECT_EQ(joiner.state(id), expected) << "the computer that joined";
        EXPECT_EQ(a.state(id), expected) << "the computer that made the change";
        a.relaunch();
        EXPECT_EQ(a.state(id), expected) << "the computer that made the change, launched again";
    }
}

}  // namespace
}  // namespace tavlo::test
