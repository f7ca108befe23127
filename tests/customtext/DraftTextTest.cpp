// The editor's draft in pieces: every edit gives the text QString::replace
// gives, and an edit leaves the pieces it does not touch shared with a copy
// taken before (a save's snapshot).
#include "customtext/DraftText.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

// Joins the pieces with "|" so that a test sees where the cuts lie, which toString() hides:
// "abcdefghij" in pieces of 4 reads "abcd|efgh|ij".
QString piecesOf(const DraftText& draft)
{
    return draft.pieces().join(u'|');
}

TEST(CustomTextDraft, EditsGiveTheTextReplaceGives)
{
    struct Case {
        const char* name;
        qsizetype position;
        qsizetype removed;
        QString added;
        QString pieces;  // after the edit, pieces of 4 parted by "|"
    };
    const QString start = QStringLiteral("abcdefghij");
    const QString longInsert = QStringLiteral("0123456789AB");
    // An insertion at a boundary goes into the piece after it, and one at the end into the last
    // piece. A short insertion may leave a piece longer than 4 ("Xefgh"), and what a removal
    // leaves on its two sides is not joined: taking 6 from position 3 leaves "abc" and "j". The
    // long insertion turns "ij" into "i0123456789ABj", 14 characters, cut into 4, 4, 4 and 2.
    const std::vector<Case> cases = {
        {"insert at the start", 0, 0, QStringLiteral("X"), QStringLiteral("Xabcd|efgh|ij")},
        {"insert at a piece boundary", 4, 0, QStringLiteral("X"), QStringLiteral("abcd|Xefgh|ij")},
        {"insert at the end", 10, 0, QStringLiteral("X"), QStringLiteral("abcd|efgh|ijX")},
        {"remove inside a piece", 5, 2, QString(), QStringLiteral("abcd|eh|ij")},
        {"remove across pieces", 3, 6, QString(), QStringLiteral("abc|j")},
        {"remove a whole piece", 4, 4, QString(), QStringLiteral("abcd|ij")},
        {"replace across pieces", 2, 7, QStringLiteral("XY"), QStringLiteral("abXY|j")},
        {"remove everything", 0, 10, QString(), QString()},
        {"replace everything", 0, 10, QStringLiteral("new"), QStringLiteral("new")},
        {"a long insertion is cut", 9, 0, longInsert, QStringLiteral("abcd|efgh|i012|3456|789A|Bj")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DraftText draft(start, 4);
        ASSERT_TRUE(draft.replace(c.position, c.removed, c.added));
        // QString::replace changes the string it is called on, so it gets a copy and start stays
        // whole for the next case.
        EXPECT_EQ(draft.toString(), QString(start).replace(c.position, c.removed, c.added));
        EXPECT_EQ(draft.size(), draft.toString().size());
        EXPECT_EQ(piecesOf(draft), c.pieces);
    }
}

TEST(CustomTextDraft, ASpanOutsideTheTextChangesNothing)
{
    // Position 10, the end, still takes an insertion; 11 does not. {8, 3} starts inside the text
    // but would end at 11.
    const std::vector<std::pair<qsizetype, qsizetype>> spans = {{-1, 0}, {11, 0}, {8, 3}, {0, -1}, {0, 11}};
    for (const auto& [position, removed] : spans) {
        SCOPED_TRACE(testing::Message() << position << "," << removed);
        DraftText draft(QStringLiteral("abcdefghij"), 4);
        EXPECT_FALSE(draft.replace(position, removed, u"X"));
        EXPECT_EQ(piecesOf(draft), QStringLiteral("abcd|efgh|ij"));
        EXPECT_EQ(draft.size(), 10);
    }
    DraftText empty;
    ASSERT_TRUE(empty.replace(0, 0, u"typed"));
    EXPECT_EQ(empty.toString(), QStringLiteral("typed"));
}

TEST(CustomTextDraft, AnEditCopiesOnlyItsPieceFromASnapshot)
{
    DraftText draft(QStringLiteral("abcdefghij"), 4);
    const DraftText snapshot = draft;
    ASSERT_TRUE(draft.replace(5, 1, u"X"));
    EXPECT_EQ(snapshot.toString(), QStringLiteral("abcdefghij"));
    EXPECT_EQ(draft.toString(), QStringLiteral("abcdeXghij"));
    // constData() never detaches, so equal pointers mean both drafts hold the same buffer. The
    // edit at position 5 falls in "efgh", the one piece that must differ.
    EXPECT_EQ(draft.pieces()[0].constData(), snapshot.pieces()[0].constData());
    EXPECT_NE(draft.pieces()[1].constData(), snapshot.pieces()[1].constData());
    EXPECT_EQ(draft.pieces()[2].constData(), snapshot.pieces()[2].constData());
}

}  // namespace
}  // namespace tavlo::test
