#include "text/LearnWordRules.h"

#include "model/Curriculum.h"
#include "model/Language.h"
#include "model/Unicode.h"

#include "TextTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::lettersOf;

TEST(LearnWordRules, WordQualifiesEdgeCases)
{
    struct Case {
        const char* word;
        const char* code;
        qsizetype maxLength;
        bool refuseDoubled;
        bool qualifies;
        const char* extraAllowed = "";
    };
    const Case cases[] = {
        // No English vowel, but allowed words.
        {"by", "en", 0, false, true},
        {"gym", "en", 0, false, true},
        {"sky", "en", 0, false, true},
        // Consonants only (and doubled).
        {"hmm", "en", 0, false, false},
        {"hmm", "en", 0, true, false},
        // Allowed exception in one language, not in its neighbour.
        {"io", "it", 0, false, true},
        {"au", "de", 0, false, false},
        {"ei", "de", 0, false, true},
        {"krk", "cs", 0, false, true},
        {"krk", "sk", 0, false, false},
        // Excluded although vowels and consonants mix.
        {"nato", "en", 0, false, false},
        {"NATO", "en", 0, false, false},
        {"the", "fi", 0, false, false},
        // Lower-cased before every check.
        {"Gym", "en", 0, false, true},
        {"Tree", "en", 0, true, false},
        // Doubled letters only matter when refused.
        {"tree", "en", 0, true, false},
        {"tree", "en", 0, false, true},
        // Length limit; 0 means none.
        {"planet", "en", 5, false, false},
        {"plane", "en", 5, false, true},
        {"planet", "en", 0, false, true},
        // Every character must be allowed, an apostrophe too; then the
        // letters alone are judged.
        {"l'eau", "fr", 0, false, false},
        {"l'eau", "fr", 0, false, true, "'"},
        {"n't", "en", 0, false, false, "'"},
        // y is a consonant in English, a vowel in French.
        {"gyp", "en", 0, false, false},
        {"gyp", "fr", 0, false, true},
        // Turkish dotless ı is a vowel.
        {"kı", "tr", 0, false, true},
        // Greek accented vowels are vowels.
        {"άή", "gr", 0, false, false},
        {"κά", "gr", 0, false, true},
        // A code without rows: English vowels, no exceptions, no exclusions.
        {"nato", "xx", 0, false, true},
        {"by", "xx", 0, false, false},
    };
    for (const Case& c : cases) {
        const QString word = QString::fromUtf8(c.word);
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(word, code).toStdString());
        EXPECT_EQ(LearnWordRules::wordQualifies(word, lettersOf(code, QString::fromUtf8(c.extraAllowed)), c.maxLength,
                                                c.refuseDoubled, code),
                  c.qualifies);
    }
}

TEST(LearnWordRules, RejectionAndDoubledLettersOnTheirOwn)
{
    struct Case {
        const char* word;
        const char* code;
        bool rejected;
        bool doubled;
    };
    const Case cases[] = {
        {"a", "en", false, false},  // one character: never rejected
        {"b", "en", false, false},
        {"", "en", false, false},
        {"''", "en", false, true},  // no letter at all; doubled non-letters count
        {"--x", "en", true, true},  // judged on its one letter
        {"abab", "en", false, false},
        {"aa", "en", true, true},
        {"kı", "en", true, false},             // ı is no English vowel
        {"e\u0301e\u0301", "en", true, true},  // one cluster each
    };
    for (const Case& c : cases) {
        const QString word = QString::fromUtf8(c.word);
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(LearnWordRules::isRejected(word, QString::fromLatin1(c.code)), c.rejected);
        EXPECT_EQ(LearnWordRules::hasDoubledLetter(word), c.doubled);
    }
}

TEST(LearnWordRules, TablesHoldTogether)
{
    EXPECT_EQ(LearnWordRules::oneLetterWords(QStringLiteral("cs")).size(), 8);
    EXPECT_TRUE(LearnWordRules::oneLetterWords(QStringLiteral("de")).isEmpty());
    EXPECT_TRUE(LearnWordRules::oneLetterWords(QStringLiteral("xx")).isEmpty());
    EXPECT_TRUE(LearnWordRules::excludedWords(QStringLiteral("xx")).isEmpty());
    EXPECT_TRUE(LearnWordRules::excludedWords(QStringLiteral("en")).contains(QStringLiteral("usa")));

    for (const Language language : Language::allCases()) {
        const QString code = language.rawValue();
        SCOPED_TRACE(code.toStdString());
        const QSet<QString> letters = lettersOf(code);
        for (const QString& word : LearnWordRules::oneLetterWords(code)) {
            EXPECT_EQ(text::graphemeCount(word), 1) << word.toStdString();
            EXPECT_TRUE(letters.contains(word)) << word.toStdString();
        }
        for (const QString& word : LearnWordRules::excludedWords(code)) {
            EXPECT_EQ(word, word.toLower());
            EXPECT_FALSE(LearnWordRules::allowedVowelOrConsonantWords(code).contains(word)) << word.toStdString();
        }
        // An allowed word is one the vowel rule would refuse, in the
        // language's own letters.
        const QSet<QString> vowels = Curriculum::vowels(code);
        for (const QString& word : LearnWordRules::allowedVowelOrConsonantWords(code)) {
            const QStringList characters = text::graphemes(word);
            const auto vowelCount = std::count_if(characters.begin(), characters.end(),
                                                  [&](const QString& c) { return vowels.contains(c); });
            EXPECT_TRUE(vowelCount == 0 || vowelCount == characters.size()) << word.toStdString();
            EXPECT_TRUE(LearnWordRules::wordQualifies(word, letters, 0, false, code)) << word.toStdString();
        }
    }
}
