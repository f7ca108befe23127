// The compiled-in German noun table that practice text capitalises by.
#include "text/WordListProvider.h"

#include "model/Unicode.h"

#include <gtest/gtest.h>

using namespace tavlo;

// The lookups compare exactly, so the words here are spelt as the table holds them: lower case,
// with composed umlauts.
TEST(GermanNouns, HoldsTheNamedWordsAndLeavesOutTheGuarded)
{
    const QSet<QString>& nouns = WordListProvider::germanNouns();
    // A set counts a repeated word once, so this number moves only when a distinct noun is added
    // or dropped, and must be updated with it.
    EXPECT_EQ(nouns.size(), 2308);
    for (const char* word : {"abbildung",      "abend",
                             "haus",           "freitag",
                             "regierung",      "bundesregierung",
                             "gesellschaft",   "bundesverfassungsgerichts",
                             "öffentlichkeit", "aachen",
                             "e-mail",         "eu-kommission",
                             "augen",          "ende",
                             "entwicklung",    "firmen",
                             "jahre",          "stunde",
                             "beachtung",      "beeinträchtigung",
                             "beendigung",     "befragung",
                             "definition",     "element",
                             "exklusivität",   "festlegung",
                             "gefährdung",     "gestaltung",
                             "position"})
        EXPECT_TRUE(nouns.contains(QString::fromUtf8(word))) << word;
    // Each would defeat a rule of capitalizeGermanWord if listed.
    for (const char* word : {"katze", "jungen", "ganzen", "und"})
        EXPECT_FALSE(nouns.contains(QString::fromUtf8(word))) << word;
}

TEST(GermanNouns, EntriesAreLowerCaseLettersSaveTwoHyphenatedOnes)
{
    // The test above finds "e-mail" and "eu-kommission" in the table, so a final count of two
    // means no other entry has a hyphen.
    int hyphenated = 0;
    for (const QString& noun : WordListProvider::germanNouns()) {
        SCOPED_TRACE(noun.toStdString());
        EXPECT_EQ(noun, noun.toLower());
        // An "ä" written as "a" plus a combining mark looks the same but is a different QString,
        // and a composed word would not find it.
        EXPECT_EQ(noun, text::nfc(noun));
        if (noun.contains(u'-')) {
            ++hyphenated;
            EXPECT_FALSE(noun.startsWith(u'-') || noun.endsWith(u'-'));
            continue;
        }
        // Whole clusters are judged, not single QChars. Hyphenated entries have already moved on,
        // since their hyphen is no letter.
        for (const QString& c : text::graphemes(noun))
            EXPECT_TRUE(text::isLetter(c)) << c.toStdString();
    }
    EXPECT_EQ(hyphenated, 2);
}
