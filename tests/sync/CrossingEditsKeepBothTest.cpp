// Two computers change one text before either has seen the other's change,
// and the file-sync tool carries their files afterwards; a third computer
// joins at the end. What both users did stays, the same on every computer:
// a rename and an edit of the words both survive; of two edits of the
// words the later is the text and the other is kept as a text of its own;
// a clock far ahead neither wins by itself nor makes the next change lost.
#include "TextSyncHomes.h"

#include "support/TempHome.h"

namespace tavlo::test {
namespace {

const QString kHomeA = QStringLiteral("3a3a3a3a-0000-4000-8000-0000000000a3");
const QString kHomeB = QStringLiteral("3b3b3b3b-0000-4000-8000-0000000000b3");
const QString kHomeC = QStringLiteral("3c3c3c3c-0000-4000-8000-0000000000c3");
constexpr double kStart = 1'700'000'000.0;

struct CrossingTexts {
    // B's clock runs `bAhead` seconds ahead of A's.
    explicit CrossingTexts(double bAhead = 0) : clockB(kStart + bAhead)
    {
        std::tie(text, other) = startWithDraftAndOther(a, b);
    }

    void editWords(TextHome& home, const QString& word)
    {
        home.store->saveCleanedText(text.id, QString(word + u' ').repeated(60).trimmed());
        home.letTheKickSend();
    }
    void rename(TextHome& home, const QString& name)
    {
        home.store->rename(text.id, name);
        home.letTheKickSend();
    }
    void later(double seconds)
    {
        clockA.advance(seconds);
        clockB.advance(seconds);
    }
    // Each takes in the other's files, twice over.
    void meet()
    {
        syncBoth(a, b);
        syncBoth(a, b);
    }
    // Every text of a library as "id = name | first word", sorted.
    static QStringList library(TextHome& home)
    {
        QStringList texts;
        for (const CustomText& entry : home.store->entries())
            texts.append(entry.id + QStringLiteral(" = ") + home.state(entry.id));
        texts.sort();
        return texts;
    }
    // A, B and a computer that joins now hold the same library; gives it.
    QStringList agreedLibrary()
    {
        const QStringList onA = library(a);
        EXPECT_EQ(library(b), onA) << "B against A";
        TextHome joiner(clockA, home.path(), kHomeC);
        deliver(a, joiner);
        deliver(b, joiner);
        joiner.joinFolder();
        EXPECT_EQ(library(joiner), onA) << "a computer that joins against A";
        return onA;
    }

    TempHome home;
    ManualClock clockA{kStart};
    ManualClock clockB;
    TextHome a{clockA, home.path(), kHomeA};
    TextHome b{clockB, home.path(), kHomeB};
    CustomText text;
    CustomText other;
};

TEST(CrossingEditsKeepBoth, ARenameAndAnEditOfTheWordsThatCrossBothSurvive)
{
    for (const bool renameFirst : {true, false}) {
        SCOPED_TRACE(renameFirst ? "A renames, then B edits the words" : "B edits the words, then A renames");
        CrossingTexts w;
        if (renameFirst) {
            w.rename(w.a, QStringLiteral("Renamed on A"));
            w.later(10);
            w.editWords(w.b, QStringLiteral("lighthouse"));
        } else {
            w.editWords(w.b, QStringLiteral("lighthouse"));
            w.later(10);
            w.rename(w.a, QStringLiteral("Renamed on A"));
        }
        w.meet();
        EXPECT_EQ(w.a.state(w.text.id), QStringLiteral("Renamed on A | lighthouse"));
        EXPECT_EQ(w.agreedLibrary().size(), 2);
    }
}

TEST(CrossingEditsKeepBoth, OfTwoCrossingEditsOfTheWordsTheOtherIsKeptAsATextOfItsOwn)
{
    CrossingTexts w;
    w.editWords(w.a, QStringLiteral("lighthouse"));
    w.later(10);
    w.editWords(w.b, QStringLiteral("orchard"));
    w.meet();

    EXPECT_EQ(w.a.state(w.text.id), QStringLiteral("Draft | orchard")) << "the later edit is the text";
    const QStringList agreed = w.agreedLibrary();
    ASSERT_EQ(agreed.size(), 3) << qPrintable(agreed.join(u'\n'));
    QStringList kept = agreed.filter(QStringLiteral("| lighthouse"));
    ASSERT_EQ(kept.size(), 1) << "the earlier edit, kept: " << qPrintable(agreed.join(u'\n'));
    EXPECT_FALSE(kept.first().startsWith(w.text.id)) << "kept as a text of its own";
    EXPECT_FALSE(w.a.flagged(w.text.id) || w.b.flagged(w.text.id)) << "nothing left to send";

    // Both computers go on syncing: nothing more is made.
    w.meet();
    EXPECT_EQ(CrossingTexts::library(w.a), agreed);
    EXPECT_EQ(CrossingTexts::library(w.b), agreed);
}

// Seed 260's shape: B's clock is a day and more ahead. B renames the text
// while it sees nothing of A; A, later in real time, edits the words.
TEST(CrossingEditsKeepBoth, AnOfflineRenameOnAClockADayAheadLeavesALaterEditOfTheWords)
{
    CrossingTexts w(2 * 86'400);
    w.rename(w.b, QStringLiteral("Renamed on B"));
    w.later(600);
    w.editWords(w.a, QStringLiteral("lighthouse"));
    w.meet();
    EXPECT_EQ(w.a.state(w.text.id), QStringLiteral("Renamed on B | lighthouse"));
    EXPECT_EQ(w.agreedLibrary().size(), 2);
}

// Seed 116's shape: B's clock is a day and more ahead; its rename reaches
// A, and A's next change of the same text is the later one everywhere.
TEST(CrossingEditsKeepBoth, TheNextChangeAfterARenameFromAClockAheadIsKept)
{
    struct NextCase {
        const char* what;
        bool rename;
        const char* expected;
    };
    const NextCase cases[] = {
        {"A renames it again", true, "Renamed on A | harbour"},
        {"A edits its words", false, "Renamed on B | lighthouse"},
    };
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.what);
        CrossingTexts w(2 * 86'400);
        w.rename(w.b, QStringLiteral("Renamed on B"));
        deliver(w.b, w.a);
        w.a.syncNow();
        ASSERT_EQ(w.a.state(w.text.id), QStringLiteral("Renamed on B | harbour"));
        w.later(60);
        if (c.rename)
            w.rename(w.a, QStringLiteral("Renamed on A"));
        else
            w.editWords(w.a, QStringLiteral("lighthouse"));
        w.meet();
        EXPECT_EQ(w.b.state(w.text.id), QString::fromUtf8(c.expected)) << "B";
        EXPECT_EQ(w.a.state(w.text.id), QString::fromUtf8(c.expected)) << "A";
        EXPECT_EQ(w.agreedLibrary().size(), 2);
    }
}

}  // namespace
}  // namespace tavlo::test
