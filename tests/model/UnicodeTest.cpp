/*
 * Tests text helpers that work on characters as a reader sees them, not on single code units, and
 * the profile id check. Tables pair each sample with its expected class or with a partner that
 * should or should not fold to the same text. Decomposed accents recur throughout, because a
 * letter plus a combining mark has to behave like one letter.
 */
#include "model/Unicode.h"
#include "model/ProfileId.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(Unicode, GraphemesKeepCombiningMarksAndEmojiTogether)
{
    const QString decomposed = QStringLiteral("e\u0301a");
    EXPECT_EQ(text::graphemes(decomposed), (QStringList{QStringLiteral("e\u0301"), QStringLiteral("a")}));
    // The thumb and its skin tone modifier form one grapheme and x the second, although the string
    // holds five UTF-16 units.
    EXPECT_EQ(text::graphemeCount(QString::fromUtf8("👍🏽x")), 2);
    EXPECT_EQ(text::graphemeCount(QString()), 0);
    EXPECT_EQ(text::nfc(QStringLiteral("e\u0301")), QStringLiteral("\u00e9"));
}

TEST(Unicode, CharacterClasses)
{
    struct Case {
        const char* c;
        bool letter, number, lower, upper;
    };
    // Numbers go beyond decimal digits, so ½ counts. The Japanese letter has no case and is
    // neither lower nor upper. The sign U+00BA has the general category of a caseless letter but
    // still counts as lowercase, so a test for category Ll alone would fail here.
    const Case cases[] = {
        {"a", true, false, true, false},       {"Z", true, false, false, true},      {"ß", true, false, true, false},
        {"ı", true, false, true, false},       {"Σ", true, false, false, true},      {"я", true, false, true, false},
        {"7", false, true, false, false},      {"½", false, true, false, false},     {"٣", false, true, false, false},
        {"'", false, false, false, false},     {" ", false, false, false, false},    {"の", true, false, false, false},
        {"e\u0301", true, false, true, false}, {"\u00ba", true, false, true, false},
    };
    for (const Case& c : cases) {
        const QString s = QString::fromUtf8(c.c);
        SCOPED_TRACE(c.c);
        EXPECT_EQ(text::isLetter(s), c.letter);
        EXPECT_EQ(text::isNumber(s), c.number);
        EXPECT_EQ(text::isLowercase(s), c.lower);
        EXPECT_EQ(text::isUppercase(s), c.upper);
    }
}

TEST(Unicode, PunctuationAndSymbolsByGeneralCategory)
{
    struct Case {
        const char* c;
        bool punctuation, symbol;
    };
    // The split follows Unicode, not C's ispunct, so +, $ and ^ are symbols and not punctuation. A
    // lone combining mark and an empty string are neither.
    const Case cases[] = {
        {".", true, false},  {"\u00BF", true, false}, {"\u201C", true, false}, {"-", true, false},
        {"_", true, false},  {"(", true, false},      {"+", false, true},      {"$", false, true},
        {"^", false, true},  {"\u20AC", false, true}, {"\u00A9", false, true}, {"a", false, false},
        {"7", false, false}, {" ", false, false},     {"", false, false},      {"\u0301", false, false},
    };
    for (const Case& c : cases) {
        const QString s = QString::fromUtf8(c.c);
        SCOPED_TRACE(c.c);
        EXPECT_EQ(text::isPunctuation(s), c.punctuation);
        EXPECT_EQ(text::isSymbol(s), c.symbol);
    }
}

TEST(Unicode, FoldIgnoresCaseAndNonspacingMarksOnly)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Folding may change the length, as ß matches SS. The stroke of ø is not a combining mark and
    // has no decomposition, so it stays distinct from o, and dotless ı stays distinct from i.
    const Case cases[] = {
        {"É", "e", true},  {"e\u0301", "E", true}, {"ü", "U", true},
        {"ß", "SS", true}, {"ΐ", "ι", true},       {"Straße", "STRASSE", true},
        {"ø", "o", false}, {"a", "b", false},      {"ı", "i", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Compares two folded texts with each other, so the test does not depend on what the
        // folded form looks like.
        EXPECT_EQ(text::foldCaseAndDiacritics(QString::fromUtf8(c.a))
                      == text::foldCaseAndDiacritics(QString::fromUtf8(c.b)),
                  c.same);
    }
}

TEST(ProfileId, AcceptsLowercaseNumericDashAndUnderscoreUpTo64Characters)
{
    struct Case {
        QString id;
        bool valid;
    };
    // Lowercase is not limited to ASCII, so é passes in both its composed and decomposed form. The
    // length limit is inclusive: 64 letters pass and 65 fail. An empty id, a capital, a space, a
    // dot or a slash makes the id invalid.
    const Case cases[] = {
        {QStringLiteral("default"), true},
        {QStringLiteral("a_1"), true},
        {QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"), true},
        {QStringLiteral("élan"), true},
        {QStringLiteral("e\u0301lan"), true},  // decomposed é is one lowercase character
        {QString(64, QLatin1Char('a')), true},
        {QString(65, QLatin1Char('a')), false},
        {QString(), false},
        {QStringLiteral("Upper"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("a.b"), false},
        {QStringLiteral("../x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(isValidProfileId(c.id), c.valid);
    }
}
