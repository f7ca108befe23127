// The learn text's word data on the word sets compiled into the app.
#include "learn/LearnTextGenerator.h"

#include "model/BundleCrypto.h"
#include "model/Curriculum.h"
#include "model/Language.h"
#include "model/Unicode.h"
#include "platform/ResourceLocator.h"
#include "text/LearnWordRules.h"

#include "LearnTextTestSupport.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Each test gets a fresh provider filled with the compiled-in word sets, so the checks run on real
// data and not on fixture words.
class LearnWordData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener goes onto the shared locator before the sets are loaded, and the fixture does
        // not take it off again afterwards.
        ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
        provider = providerWith(WordListProvider::loadAllWordSets());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty provider.
        ASSERT_FALSE(provider->allWordSets().isEmpty());
    }
    std::unique_ptr<WordListProvider> provider;
};

}  // namespace

TEST_F(LearnWordData, EveryLanguageGivesAFullPoolOnceEveryLetterIsOpen)
{
    constexpr qint64 kStage = 9;
    for (const Language language : Language::allCases()) {
        const QString code = language.rawValue();
        SCOPED_TRACE(code.toStdString());
        const QStringList groupLetters = Curriculum::groupLetters(kStage, code);
        // The space is allowed besides the language's own letters, and the letters of the stage's
        // group are passed as a set.
        const QStringList pool = LearnTextGenerator::buildWordPool(
            *provider, code, kStage, lettersOf(code, QStringLiteral(" ")), asSet(groupLetters));
        EXPECT_GE(pool.size(), 400);
        // Excluded words are stored in lower case, so a pool word such as "NATO" must be lowered
        // before it can match "nato".
        for (const QString& word : pool)
            EXPECT_FALSE(LearnWordRules::excludedWords(code).contains(word.toLower())) << word.toStdString();
    }
}

TEST_F(LearnWordData, ExcludedWordsAreWordsOfTheLanguagesSets)
{
    // A language without a row here yields an empty list from value(), so its loop over named
    // words does nothing.
    const QHash<QString, QStringList> named{
        {QStringLiteral("en"), {"asia", "usa", "nato", "fbi", "dna"}},
        {QStringLiteral("fi"), {"the", "of", "quick", "and"}},
        {QStringLiteral("ro"), {"the", "of", "quick", "and"}},
    };
    for (const Language language : Language::allCases()) {
        const QString code = language.rawValue();
        SCOPED_TRACE(code.toStdString());
        // Most rows are empty: the sets' generator leaves such words out.
        const QSet<QString>& excluded = LearnWordRules::excludedWords(code);
        for (const QString& word : named.value(code))
            EXPECT_TRUE(excluded.contains(word)) << word.toStdString();

        // This gathers the words of all the language's sets in lower case, so an excluded entry
        // counts as found whichever set holds it and however it is capitalised there.
        QSet<QString> shipped;
        for (const WordSet& listed : provider->wordSets(code)) {
            const std::optional<WordSet> set = provider->wordSet(listed.id());
            // Stops the test before an empty optional is dereferenced below.
            ASSERT_TRUE(set);
            for (const QString& word : set->words)
                shipped.insert(word.toLower());
        }
        for (const QString& word : excluded) {
            const qsizetype length = text::graphemeCount(word);
            EXPECT_TRUE(length >= 2 && length <= 15) << word.toStdString();
            EXPECT_EQ(word, text::nfc(word.toLower()));
            // A word in both tables would be let through by one rule and refused by the other.
            EXPECT_FALSE(LearnWordRules::allowedVowelOrConsonantWords(code).contains(word)) << word.toStdString();
            // A misspelt entry would exclude nothing.
            EXPECT_TRUE(shipped.contains(word) || named.value(code).contains(word)) << word.toStdString();
        }
    }
}
