/*
 * Runs the text cleaner's free functions over tables of short samples, with no store or files
 * involved. Each row is cleaned, classified, transliterated or language-tagged on its own, and the
 * row's name or text goes into the trace so that a failure points at its sample. The tables pin
 * exact output down to invisible characters, so a change to one cleaning step tends to show up in
 * rows about another.
 */
#include "customtext/CustomTextCleaner.h"

#include <gtest/gtest.h>

using namespace tavlo;
namespace Cleaner = tavlo::CustomTextCleaner;

namespace {

// Builds the options in a call so that a table row can carry them; whatever is not set here keeps
// the struct's default.
CustomTextCleanupOptions withHeadingsRemoved()
{
    CustomTextCleanupOptions options;
    options.removeHeadings = true;
    return options;
}

CustomTextCleanupOptions withMaxWords(qint64 maxWords)
{
    CustomTextCleanupOptions options;
    options.maxWords = maxWords;
    return options;
}

}  // namespace

TEST(CustomTextCleaner, CleansToOneLineOfParagraphs)
{
    struct Case {
        const char* name;
        const char* input;
        const char* expected;  // "¶" stands for the paragraph separator
        // Rows that leave this out are cleaned with default options, under which headings stay and
        // no word limit cuts the text.
        CustomTextCleanupOptions options = {};
    };
    // Several rows depend on how the steps combine. The bullet is dropped and its line then
    // trimmed, giving "item other". "e" plus a combining accent is composed to one letter, while a
    // no-break space that carries a combining mark is not turned into a plain space. With a limit
    // of 2, "a b", a blank line and "c d" end as "a b" plus the zero-width marker, because the
    // marker belongs to the word before it. Limits of 0 and -2 cut nothing.
    const Case cases[] = {
        {"empty", "", ""},
        {"only blanks and invisibles", "  \n\t\n\u200B\uFEFF\u00AD \n\r\n", ""},
        {"CR LF, CR and LF end lines", "a\r\nb\rc\nd", "a b c d"},
        {"a line of spaces and tabs breaks", "a\n \t \nb", "a¶b"},
        {"blank runs give one break", "\n\na\n\n\n\nb\n\n", "a¶b"},
        {"runs of spaces and tabs collapse", "  a  \t b\t\tc  ", "a b c"},
        {"soft hyphen joins the word", "hy\u00ADphen", "hyphen"},
        {"raw zero-width space merges words", "one\u200Btwo", "onetwo"},
        {"no-break and thin spaces", "no\u00A0break\u2009here", "no break here"},
        {"ligatures", "\uFB01ne \uFB00 \uFB06", "fine ff st"},
        {"quotes", "\u201Ca\u201D \u00ABb\u00BB \u201Ec\u201C \u2018d\u2019 \u201Ae\u02BC",
         "\"a\" \"b\" \"c\" 'd' 'e'"},
        {"dashes, primes and ellipsis", "a\u2014b\u2013c\u2015d 5\u2032 6\u2033 wait\u2026", "a-b-c-d 5' 6\" wait..."},
        {"a bullet starting a line is trimmed", "\u2022 item\n\u25CF other", "item other"},
        {"composed first", "e\u0301te\u0301", "\u00E9t\u00E9"},
        {"a mark on a mapped character keeps it", "x\u00A0\u0301y", "x\u00A0\u0301y"},
        {"ideographic space trims, line separator does not", "\u3000x\u2028\u3000", "x\u2028"},
        {"other spaces inside stay", "a\u3000b", "a\u3000b"},
        {"headings stay unless asked", "CHAPTER ONE\nText here.", "CHAPTER ONE Text here."},
        {"headings dropped", "CHAPTER ONE\n\nIt was dark.\nXIV\nStill dark.\n\nTHE END", "It was dark. Still dark.",
         withHeadingsRemoved()},
        {"max words cut", "a b c d", "a b c", withMaxWords(3)},
        {"max words keep a glued marker", "a b\n\nc d", "a b\u200B", withMaxWords(2)},
        {"max words at the count", "a b c d", "a b c d", withMaxWords(4)},
        {"max words 0", "a  b\n\nc", "a b¶c", withMaxWords(0)},
        {"max words negative", "a b c d", "a b c d", withMaxWords(-2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The separator comes from the cleaner's own constant, so the rows need not spell out its
        // invisible characters.
        const QString expected =
            QString::fromUtf8(c.expected).replace(QStringLiteral("¶"), Cleaner::paragraphSeparator);
        EXPECT_EQ(Cleaner::clean(QString::fromUtf8(c.input), c.options), expected);
    }
}

TEST(CustomTextCleaner, HeadingLines)
{
    // Three ways to qualify appear here: a leading heading word in any case, a line all in
    // capitals, and a bare number or capital Roman numeral. Blanks around the line do not count
    // against it.
    const char* headings[] = {
        "CHAPTER ONE", "Chapter 3: The Storm", "Part of the story", "Глава 1", "эпилог", "XIV", "42", "١٢",
        "THE END",     "  PROLOGUE\t",         "ÉTÉ À PARIS",
    };
    // Near misses of those rules: "Partly" and "Bookkeeping" only begin like a heading word, "xiv"
    // is in small letters, "A" is a single letter, and "12." and "CHAPTER ONE:" end in
    // punctuation. A colon inside the line, as in "Chapter 3: The Storm", does no harm.
    const char* prose[] = {
        "",  "   ",           "The End.",    "12.",        "xiv",          "Page 12",
        "A", "Partly cloudy", "Bookkeeping", "WAIT\u2026", "CHAPTER ONE:", "Where now?",
    };
    for (const char* line : headings)
        EXPECT_TRUE(Cleaner::isHeadingLine(QString::fromUtf8(line))) << line;
    for (const char* line : prose)
        EXPECT_FALSE(Cleaner::isHeadingLine(QString::fromUtf8(line))) << line;

    // The length limit counts characters, not code units.
    const QString decomposedE = QStringLiteral("E\u0301");
    // Sixty repeats make 120 code units but 60 characters, which still passes; one repeat more
    // fails.
    EXPECT_TRUE(Cleaner::isHeadingLine(decomposedE.repeated(60)));
    EXPECT_FALSE(Cleaner::isHeadingLine(decomposedE.repeated(61)));
    // 8 + 53 = 61 characters, so a leading heading word does not lift the limit.
    EXPECT_FALSE(Cleaner::isHeadingLine(QStringLiteral("Chapter ") + QString(53, u'x')));
}

TEST(CustomTextCleaner, TransliterationSimplifiesLettersAndKeepsTheirCase)
{
    struct Case {
        const char* character;
        const char* expected;  // nullptr: none
    };
    // A capital that becomes two letters keeps only the first one large: "Æ" gives "Ae", not "AE".
    // A character with nothing to simplify, such as "q" or "1", gives no value instead of itself.
    const Case cases[] = {
        {"ś", "s"},       {"Ś", "S"},     {"ß", "ss"}, {"ẞ", "Ss"}, {"Æ", "Ae"},    {"Œ", "Oe"},
        {"q", nullptr},   {"Q", nullptr}, {"ё", "е"},  {"Ё", "Е"},  {"ώ", "ω"},     {"Ά", "Α"},
        {"s\u0301", "s"}, {"ẽ", "e"},     {"ǫ", "o"},  {"ı", "i"},  {"1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const auto result = Cleaner::transliteration(QString::fromUtf8(c.character));
        // A null pointer would become a null QString, which still counts as a value and would not
        // equal nullopt, so the two outcomes are compared separately.
        if (c.expected)
            EXPECT_EQ(result, QString::fromUtf8(c.expected));
        else
            EXPECT_EQ(result, std::nullopt);
    }
}

TEST(CustomTextCleaner, DetectLanguageUsesTheAppsCodes)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<QString> expected;
    };
    // The expected codes differ from ISO 639-1, which has "el" for Greek and "uk" for Ukrainian.
    // Both written forms of Norwegian must come out as the one code "no". Empty text gives no
    // language at all.
    const Case cases[] = {
        {"Greek",
         "Η γλώσσα είναι το κύριο μέσο επικοινωνίας των ανθρώπων. Κάθε μέρα μιλάμε, γράφουμε και διαβάζουμε, "
         "χωρίς να σκεφτόμαστε πόσο σημαντική είναι για τη ζωή μας.",
         QStringLiteral("gr")},
        {"Ukrainian",
         "Київ є столицею України і одним із найстаріших міст Східної Європи. Щороку сюди приїжджають тисячі "
         "туристів, щоб побачити його храми, парки та широкий Дніпро.",
         QStringLiteral("ua")},
        {"Bokmål",
         "Jeg liker å gå tur i skogen om høsten, når bladene har skiftet farge og luften er klar og kjølig. "
         "Etterpå drikker vi kaffe og spiser vafler hjemme hos besteforeldrene mine.",
         QStringLiteral("no")},
        {"Nynorsk",
         "Eg likar å gå tur i skogen om hausten, når blada har skifta farge og lufta er klar og kjølig. "
         "Etterpå drikk vi kaffi og et vaflar heime hjå besteforeldra mine, som bur ved fjorden.",
         QStringLiteral("no")},
        {"German",
         "Der schnelle braune Fuchs springt über den faulen Hund, und die Katze schläft ruhig auf dem "
         "warmen Sofa im Wohnzimmer.",
         QStringLiteral("de")},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cleaner::detectLanguage(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(CustomTextCleaner, TokenizeDropsEmptyPiecesAndKeepsMarkers)
{
    // The double space and the one at the end would each leave an empty piece in a plain split.
    // The zero-width marker has to stay on "two", since it is what records the paragraph break
    // once the text is in words.
    const QString cleaned = QStringLiteral("One  two\u200B three ");
    EXPECT_EQ(Cleaner::tokenize(cleaned),
              (QStringList{QStringLiteral("One"), QStringLiteral("two\u200B"), QStringLiteral("three")}));
    EXPECT_TRUE(Cleaner::tokenize(QString()).isEmpty());
}
