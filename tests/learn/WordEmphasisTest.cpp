/*
 * Checks which characters of a text are marked as the lead of a word, and how long that lead is.
 * WordEmphasis::marks gives one flag per character, and a helper turns the flags into a string
 * that can be read beside its text. The lead length and the test for CJK characters are also
 * checked directly, at the values where their answers change.
 */
#include "learn/WordEmphasis.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

namespace {

// The marks as a pattern: 'B' for a marked character, '-' for any other.
std::string pattern(const QString& text, int minimumLength = 4, double strength = 0.5)
{
    std::string out;
    for (bool b : WordEmphasis::marks(text, minimumLength, strength))
        out += b ? 'B' : '-';
    return out;
}

}  // namespace

TEST(WordEmphasis, MarksTheLeadOfEachQualifyingWord)
{
    struct Case {
        const char* text;
        const char* marks;
    };
    // At strength 0.5 "typing" gets 3 marks for its 6 characters, while "the" falls below the
    // default minimum of 4. Digits count towards the length, so "abc123" gets 3 of 6, but a word
    // of digits alone gets none. CJK text stays unmarked without stopping a Latin word after it
    // from being marked.
    const Case cases[] = {
        {"", ""},
        {"the", "---"},
        {"typing", "BBB---"},
        {"keyboard", "BBBB----"},
        {"it's", "----"},
        {"2024", "----"},
        {"abc123", "BBB---"},
        {"the quick, brown fox", "----BBB----BBB------"},
        {"ひらがなです typing", "------"
                                "-"
                                "BBB---"},
        {"中文的句子很长 keyboard", "-------"
                                    "-"
                                    "BBBB----"},
        {"한국어단어입니다", "--------"},
        {"(words)", "-BBB---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pattern(QString::fromUtf8(c.text)), c.marks);
    }
}

TEST(WordEmphasis, CountsGraphemeClusters)
{
    // "café" written decomposed, and an emoji with a skin tone: one flag each.
    EXPECT_EQ(pattern(QStringLiteral("cafe\u0301s")), "BBB--");
    EXPECT_EQ(pattern(QString::fromUtf8("👍🏽 typing")), "--BBB---");
    // A word of 4 with a combining mark on its last letter still counts 4.
    EXPECT_EQ(pattern(QStringLiteral("nai\u0308f")), "BB--");
}

TEST(WordEmphasis, HonoursTheMinimumLength)
{
    EXPECT_EQ(pattern(QStringLiteral("the"), 3), "BB-");
    EXPECT_EQ(pattern(QStringLiteral("typing"), 7), "------");
    EXPECT_EQ(pattern(QStringLiteral("a"), 0), "-");  // a single letter has no lead
}

TEST(WordEmphasis, LeadCount)
{
    struct Case {
        int length;
        double strength;
        int lead;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected leads fit ceil(length * (0.3 + 0.4 * strength)) with the strength held to 0..1,
    // so 10 at 5.0 gives 7, just as at 1.0. NaN acts as full strength. The cap of length - 1 turns
    // ceil(2.1) = 3 into 2 for a length of 3.
    const Case cases[] = {
        {4, 0.5, 2},
        {5, 0.5, 3},
        {6, 0.5, 3},
        {7, 0.5, 4},
        {8, 0.5, 4},
        {9, 0.5, 5},
        {10, 0.5, 5},
        {10, 1.0, 7},
        {4, 1.0, 3},
        {10, 5.0, 7},
        {10, nan, 7},
        {3, 1.0, 2},
        {8, 1.0, 6},  // ceil(5.6) = 6, within
                      // length - 2
        {10, -1.0, 3},
        {10, 0.0, 3},
        {2, 0.0, 1},  // ceil(0.6) = 1
        {2, 1.0, 1},  // capped at length - 1
        {1, 0.5, 0},
        {0, 0.5, 0},
        {-3, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " @ " + std::to_string(c.strength));
        EXPECT_EQ(WordEmphasis::leadCount(c.length, c.strength), c.lead);
    }
}

TEST(WordEmphasis, ContainsCJKAtTheRangeEdges)
{
    struct Case {
        char32_t c;
        bool cjk;
    };
    // Values on both sides of a range edge catch an off-by-one: 0x4DBF is in and 0x4DC0 is out.
    // 0x20000 needs a surrogate pair in a QString and is not counted.
    const Case cases[] = {
        {0x303F, false}, {0x3040, true},   {0x30FF, true},  {0x3100, false}, {0x33FF, false}, {0x3400, true},
        {0x4DBF, true},  {0x4DC0, false},  {0x4E00, true},  {0x9FFF, true},  {0xA000, false}, {0xABFF, false},
        {0xAC00, true},  {0xD7AF, true},   {0xD7B0, false}, {0xF8FF, false}, {0xF900, true},  {0xFAFF, true},
        {0xFB00, false}, {0x20000, false}, {'a', false},
    };
    for (const Case& c : cases) {
        // The cast makes the trace show a number instead of a char32_t.
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(WordEmphasis::containsCJK(QString::fromUcs4(&c.c, 1)), c.cjk);
    }
    // Any scalar of the cluster counts: a kana with a combining mark.
    EXPECT_TRUE(WordEmphasis::containsCJK(QStringLiteral("\u304B\u3099")));
}
