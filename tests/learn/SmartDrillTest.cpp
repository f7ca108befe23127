/*
 * Tests how some tokens of a chunk are replaced by drill words, the words of a set that hold one
 * of the given drill letters. drawPracticeDrillWords() caches the matching words by set id and
 * letters, draws from them through a bag that works in passes, and keeps a recent list so that a
 * word does not return too soon. These three fields stay in the generator between calls, so later
 * draws depend on earlier ones, and the case loops that swap the words also call resetForSwitch().
 * The random source is seeded or scripted where a test needs repeatable draws.
 */
#include "learn/LearnTextGenerator.h"

#include "text/LearnTextTestSupport.h"
#include "text/ScriptedRandom.h"
#include "text/TextTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using Split = LearnTextGenerator::PunctuationSplit;

const QString kSmartDrillEn = QStringLiteral("en");
// A set's id is its language and its name joined by an underscore, so this is the set that
// wordSet(kSmartDrillEn, "200", …) makes.
const QString kSet = QStringLiteral("en_200");

// Turns "rt" into the set {"r", "t"}; an empty string gives the empty set, which means no drill
// letters.
QSet<QString> letters(const char* list)
{
    return characters(QString::fromUtf8(list));
}

// Tokens that no drill letter of these tests touches.
QString fillerChunk(int tokens)
{
    // The numbers make every token different, so a test can tell which place changed.
    QStringList words;
    for (int i = 0; i < tokens; ++i)
        words.append(QStringLiteral("fill%1").arg(i));
    return words.join(QLatin1Char(' '));
}

// The positions at which two chunks of the same token count differ.
QList<qsizetype> changedPlaces(const QString& before, const QString& after)
{
    const QStringList a = wordsOf(before);
    const QStringList b = wordsOf(after);
    // A wrong count is reported here, and the loop below stops at the shorter list so that it
    // cannot read past the end. A token replaced by an equal word would not be seen as changed,
    // which is why callers pass filler tokens.
    EXPECT_EQ(a.size(), b.size());
    QList<qsizetype> places;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a.at(i) != b.at(i))
            places.append(i);
    }
    return places;
}

// "r0a" … : n different words that all hold an "r".
QStringList drillWords(int n, const QString& letter = QStringLiteral("r"))
{
    QStringList words;
    for (int i = 0; i < n; ++i)
        words.append(letter + QString::number(i) + QStringLiteral("a"));
    return words;
}

// A copy of the three drill fields the generator keeps between calls. The defaulted comparison
// covers them all, so one check shows that a call left everything alone, and Fields{} stands for
// the state with nothing stored.
struct Fields {
    std::optional<LearnTextGenerator::SmartDrillCache> cache;
    std::optional<LearnTextGenerator::PracticeDrillBag> bag;
    std::optional<LearnTextGenerator::PracticeRecentDrillWords> recent;
    friend bool operator==(const Fields&, const Fields&) = default;
};

class SmartDrill : public ::testing::Test {
protected:
    QString drill(const QString& chunk, const char* drillLetters, const QString& setId = kSet,
                  const QString& language = kSmartDrillEn)
    {
        return generator.drawPracticeDrillWords(chunk, *provider, setId, language, letters(drillLetters), random);
    }
    // Takes the random source from the caller, for tests that script the draws to know the exact
    // place and word.
    QString drill(const QString& chunk, const char* drillLetters, Random& source)
    {
        return generator.drawPracticeDrillWords(chunk, *provider, kSet, kSmartDrillEn, letters(drillLetters), source);
    }
    Fields fields() const
    {
        return {generator.smartDrillCache(), generator.practiceDrillBag(), generator.practiceRecentDrillWords()};
    }
    // Changes only the provider. The generator still holds what it cached and drew before, so a
    // test that has already drilled needs resetForSwitch() as well for a clean start.
    void useWords(const QStringList& words) { provider->setAllWordSets({wordSet(kSmartDrillEn, "200", words)}); }

    // Members are initialised in the order they are declared, so the state has to come before the
    // generator that is built from it.
    FakeLearnEngineState state;
    LearnTextGenerator generator{state};
    std::unique_ptr<WordListProvider> provider = providerWith({wordSet(kSmartDrillEn, "200", drillWords(40))});
    SeededRandom random{7};
};

}  // namespace

TEST_F(SmartDrill, ChunksComeBackUnchangedAndTheFieldsUntouchedWhenNothingApplies)
{
    // The quotes and misspelled sets do hold words with an "r". Their chunks come back unchanged
    // because of the kind of set, not for want of drill words.
    provider->setAllWordSets({
        wordSet(kSmartDrillEn, "200", drillWords(40)),
        wordSet(kSmartDrillEn, "quotes", drillWords(5), QStringLiteral("quotes")),
        wordSet(kSmartDrillEn, "misspelled", drillWords(5)),
        wordSet(kSmartDrillEn, "1k", {}),
    });
    const QString chunk = fillerChunk(40);
    drill(chunk, "r");  // fields to compare against
    const Fields before = fields();
    // Without filled fields the comparisons below would also pass if a call had cleared them.
    ASSERT_TRUE(before.cache && before.bag && before.recent);

    const struct {
        const char* name;
        const char* setId;
        const char* drillLetters;
    } cases[] = {
        {"quotes", "en_quotes", "r"},       {"misspelled words", "en_misspelled", "r"},
        {"no drill letters", "en_200", ""}, {"no such set", "en_5k", "r"},
        {"an empty set", "en_1k", "r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drill(chunk, c.drillLetters, QString::fromLatin1(c.setId)), chunk);
        EXPECT_EQ(fields(), before);
    }
}

// Finding no match is a result worth keeping: the empty list is cached under its set id and
// letters. Nothing is drawn from it, so neither a bag nor a recent list comes into being. An empty
// set differs, as it leaves even the cache as it was.
TEST_F(SmartDrill, ASetWithoutDrillWordsRemembersItsEmptyList)
{
    const QString chunk = fillerChunk(20);
    EXPECT_EQ(drill(chunk, "z"), chunk);
    const auto cache = generator.smartDrillCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->wordSetId, kSet);
    EXPECT_EQ(cache->letters, letters("z"));
    EXPECT_TRUE(cache->words.isEmpty());
    EXPECT_FALSE(generator.practiceDrillBag());
    EXPECT_FALSE(generator.practiceRecentDrillWords());
}

TEST_F(SmartDrill, DrillWordsAreTheSetsWordsHoldingADrillLetterInSetOrder)
{
    useWords({"Tree", "apple", "stone", "hill", "Rat", "sky", "trot"});
    drill(fillerChunk(8), "rt");
    // One of the two letters is enough: "stone" has only the "t". "apple", "hill" and "sky" have
    // neither and drop out, and the rest keep the order of the set.
    EXPECT_EQ(generator.smartDrillCache()->words, QStringList({"Tree", "stone", "Rat", "trot"}));
    for (const QString& word : wordsOf(drill(fillerChunk(8), "rt")))
        EXPECT_TRUE(word.startsWith(QLatin1String("fill")) || generator.smartDrillCache()->words.contains(word));
}

TEST_F(SmartDrill, AQuarterOfTheTokensAtMostTheDifferentDrillWords)
{
    struct Case {
        const char* name;
        QStringList words;
        int tokens;
        qsizetype replaced;
    };
    // The count is a quarter of the tokens, at least one, and no more than there are different
    // drill words. 100 tokens give 25, while 3 tokens would give none and are raised to 1. "rain"
    // and "Rain" do not both count, so the second case stops at 3.
    const Case cases[] = {
        {"100 tokens", drillWords(40), 100, 25},
        {"3 different drill words", {"rain", "Rain", "ran", "rot"}, 100, 3},
        {"a short chunk gets one", drillWords(40), 3, 1},
        {"one token", drillWords(40), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useWords(c.words);
        // Set id and letters are the same in each case, so the reset makes sure that no list, bag
        // or recent word of the case before is used.
        generator.resetForSwitch();
        const QString chunk = fillerChunk(c.tokens);
        EXPECT_EQ(changedPlaces(chunk, drill(chunk, "r")).size(), c.replaced);
    }
}

TEST_F(SmartDrill, TheRecentWindowFollowsTheDifferentDrillWords)
{
    // The window is a third of the different words, rounded down and kept between 8 and 16: 26 / 3
    // gives 8, 27 / 3 gives 9, 48 / 3 gives 16, and 1000 still gives 16.
    const struct {
        qsizetype different;
        qsizetype window;
    } cases[] = {{1, 8}, {20, 8}, {26, 8}, {27, 9}, {30, 10}, {48, 16}, {60, 16}, {1000, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.different);
        EXPECT_EQ(LearnTextGenerator::recentDrillWindow(c.different), c.window);
    }
}

TEST_F(SmartDrill, DrillWordsStayOutOfTheWindowWithinAndAcrossChunks)
{
    // With thirds held between 8 and 16, these sizes give the lower limit 8, the plain third 10
    // and the upper limit 16.
    for (const int different : {20, 30, 60}) {
        SCOPED_TRACE(different);
        useWords(drillWords(different));
        generator.resetForSwitch();
        const qsizetype window = LearnTextGenerator::recentDrillWindow(different);
        QStringList placed;  // every drill word in the order placed, over all chunks
        for (int chunk = 0; chunk < 40; ++chunk) {
            const QString before = fillerChunk(12);
            const QString after = drill(before, "r");
            const QStringList words = wordsOf(after);
            const QList<qsizetype> places = changedPlaces(before, after);
            for (qsizetype i = 0; i < places.size(); ++i) {
                if (i > 0 && places[i] == places[i - 1] + 1) {
                    EXPECT_NE(words[places[i]], words[places[i - 1]]) << "neighbours";
                }
                placed.append(words[places[i]]);
            }
        }
        // 12 tokens give 3 places, so 40 chunks place 120 words. A smaller number would make the
        // window checks below weaker without failing them.
        ASSERT_EQ(placed.size(), 40 * 3);
        for (qsizetype i = 0; i < placed.size(); ++i) {
            // Compares each word with the next `window` placements, so any window + 1 words in a
            // row must all differ, also where one chunk ends and the next begins.
            for (qsizetype j = i + 1; j < std::min(placed.size(), i + window + 1); ++j)
                EXPECT_NE(placed[i], placed[j]) << "at " << i << " and " << j;
        }
        // The recent list holds exactly the last `window` words in the order of their places in
        // the text, oldest first.
        EXPECT_EQ(generator.practiceRecentDrillWords()->words, placed.mid(placed.size() - window));
    }
}

// The token's marks stay around the new word, and the word gets a capital only if the token's core
// starts with one. "d'Or," starts small, so the word stays small despite the later "O", and "3rd"
// starts with a digit. The language decides the capital: "iki" becomes "İki" in Turkish and "Iki"
// in English.
TEST_F(SmartDrill, ReplacementsKeepTheTokensMarksAndCapital)
{
    struct Case {
        const char* token;
        const char* word;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"\u00BFHola,", "casa", "es", "\u00BFCasa,"},
        {"(hello)", "rain", "en", "(rain)"},
        {"Bir.", "iki", "tr", "\u0130ki."},
        {"Bir.", "iki", "en", "Iki."},
        {"\"'Quote'\"", "casa", "en", "\"'Casa'\""},
        {"bir!", "iki", "tr", "iki!"},
        {"3rd", "rain", "en", "rain"},
        {"\u00C9t\u00E9", "\u00E9t\u00E9", "fr", "\u00C9t\u00E9"},
        {"d'Or,", "rain", "fr", "rain,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const QString word = QString::fromUtf8(c.word);
        // One token means one place, and a set of one word leaves one possible draw, so the result
        // is fixed although the source is random.
        provider->setAllWordSets({wordSet(QString::fromLatin1(c.language), "200", {word})});
        generator.resetForSwitch();
        const QString setId = QString::fromLatin1(c.language) + QStringLiteral("_200");
        const QString drillLetter = text::graphemePrefix(word, 1);
        EXPECT_EQ(generator.drawPracticeDrillWords(QString::fromUtf8(c.token), *provider, setId,
                                                   QString::fromLatin1(c.language), {drillLetter}, random),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(SmartDrill, NumbersAndMarkOnlyTokensAreNeverReplacedButCountTowardsTheQuota)
{
    // Six chosen places (24 tokens), and with every draw at its lowest the
    // places are the first six tokens: only "3rd" among them has a core
    // worth replacing, and no other token takes the five places passed over.
    const QStringList special{"2024", "!!", "3rd", "(1999),", "\u00BD", "\"'\""};
    QStringList tokens = special;
    tokens += wordsOf(fillerChunk(18));
    const QString chunk = tokens.join(QLatin1Char(' '));
    ScriptedRandom lowest;
    const QString after = drill(chunk, "r", lowest);
    EXPECT_EQ(changedPlaces(chunk, after), QList<qsizetype>{2});
    EXPECT_EQ(wordsOf(after).at(2), drillWords(40).first());
    // Places that are passed over leave no trace in the recent list; it names only the word that
    // went into the text.
    EXPECT_EQ(generator.practiceRecentDrillWords()->words, QStringList{drillWords(40).first()});
}

// Marks are taken from the front first, then from the back, and never from the middle, so "don't"
// stays whole. A token of marks alone goes entirely into the first part and leaves an empty core.
// Hyphens and curly quotes are not wrapping marks and stay in the core.
TEST_F(SmartDrill, SplittingATokenAtItsWrappingMarks)
{
    const struct {
        const char* token;
        Split expected;
    } cases[] = {
        {"\u00BFHola,", {"\u00BF", "Hola", ","}},
        {"(hello)", {"(", "hello", ")"}},
        {"\u00A1Vamos!", {"\u00A1", "Vamos", "!"}},
        {"don't", {"", "don't", ""}},
        {"'tis.\"", {"'", "tis", ".\""}},
        {"word", {"", "word", ""}},
        {"!!", {"!!", "", ""}},
        {"\"'", {"\"'", "", ""}},
        {"", {"", "", ""}},
        {"-word-", {"", "-word-", ""}},
        {"\u201Cword\u201D", {"", "\u201Cword\u201D", ""}},
        {"2024.", {"", "2024", "."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(LearnTextGenerator::splitPunctuation(QString::fromUtf8(c.token)), c.expected);
    }
    // Holds the number of marks fixed, so adding or removing one fails here even if no case above
    // uses it.
    EXPECT_EQ(LearnTextGenerator::wrapPunctuation().size(), 12);
}

TEST_F(SmartDrill, DoubleSpacesKeepTheTokenCount)
{
    const QString chunk = QStringLiteral("alpha  beta gamma   delta  epsilon zeta eta  theta");
    // Splitting at single spaces yields an empty token for each extra space: 8 words and 5 empty
    // tokens here. An empty token that was filled or dropped would change the spacing of the text.
    const QStringList tokens = chunk.split(QLatin1Char(' '));
    // The places are drawn at random, so one run could miss the empty tokens by luck.
    for (int run = 0; run < 30; ++run) {
        const QStringList after = drill(chunk, "r").split(QLatin1Char(' '));
        ASSERT_EQ(after.size(), tokens.size());
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (tokens[i].isEmpty()) {
                EXPECT_TRUE(after[i].isEmpty()) << i;
            }
        }
    }
}

TEST_F(SmartDrill, NewDrillLettersStartANewBagAndAnEmptyRecentList)
{
    // All five words hold an "r", so {r, t} and {r, s} select the same list. Only the change of
    // letters can then explain a new start.
    useWords({"rat", "rest", "tar", "sir", "star"});
    ScriptedRandom lowest;  // every shuffle leaves the order as it is
    // Four tokens give one place, and the lowest draw picks the first, so each call shows the next
    // word of the bag at the front.
    EXPECT_EQ(drill(QStringLiteral("x y y y"), "rt", lowest), QStringLiteral("rat y y y"));
    EXPECT_EQ(drill(QStringLiteral("x y y y"), "rt", lowest), QStringLiteral("rest y y y"));
    EXPECT_EQ(generator.practiceRecentDrillWords()->words, QStringList({"rat", "rest"}));

    // {r, s} holds "rat" and "rest" too; a carried recent list would keep
    // them out, a carried bag would go on at its third entry.
    EXPECT_EQ(drill(QStringLiteral("x y y y"), "rs", lowest), QStringLiteral("rat y y y"));
    const auto bag = generator.practiceDrillBag();
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->letters, letters("rs"));
    EXPECT_EQ(bag->bag.items, QStringList({"rat", "rest", "tar", "sir", "star"}));
    EXPECT_EQ(bag->bag.drawIndex, 1);
    EXPECT_EQ(generator.practiceRecentDrillWords()->words, QStringList{"rat"});

    // Another set with the same letters starts over as well.
    provider->setAllWordSets({wordSet(kSmartDrillEn, "200", {"rat", "rest", "tar", "sir", "star"}),
                              wordSet(kSmartDrillEn, "1k", {"rat", "rest", "tar", "sir", "star"})});
    // This call draws from the seeded source, so the word itself is not known and only the token
    // count is checked.
    EXPECT_EQ(drill(QStringLiteral("x y y y"), "rs", QStringLiteral("en_1k")).split(QLatin1Char(' ')).size(), 4);
    EXPECT_EQ(generator.practiceDrillBag()->wordSetId, QStringLiteral("en_1k"));
    // A recent list carried over from the other set would still hold "rat" beside the new word.
    EXPECT_EQ(generator.practiceRecentDrillWords()->words.size(), 1);
}

TEST_F(SmartDrill, TheBagCarriesItsPassAcrossChunks)
{
    useWords(drillWords(10));
    QStringList placed;
    for (int chunk = 0; chunk < 5; ++chunk) {
        const QString before = fillerChunk(8);  // two places each
        const QString after = drill(before, "r");
        for (const qsizetype place : changedPlaces(before, after))
            placed.append(wordsOf(after).at(place));
    }
    // Ten draws over two chunks' boundaries make one pass: each word once.
    EXPECT_EQ(asSet(placed), asSet(drillWords(10)));
    // The index equals the length of the list: the pass is used up, and no new one has begun.
    EXPECT_EQ(generator.practiceDrillBag()->bag.drawIndex, 10);
}

// The two resets clear different things. invalidateWordCaches() drops the cascade pool and the
// cached words but leaves the drill fields alone. resetForSwitch() clears the drill fields, the
// cached words and the session's recent words but keeps the pool.
TEST_F(SmartDrill, TheWordCacheResetKeepsTheSmartDrillFieldsAndTheSwitchResetClearsThem)
{
    // The set serves both paths: words with "r" for the drill, and words built from t, n, e and o
    // for the text, which may use only the unlocked letters.
    provider->setAllWordSets(
        {wordSet(kSmartDrillEn, "200",
                 drillWords(40) + alternatingWords(QStringLiteral("tn"), QStringLiteral("eo"), 60, 2, 5))});
    state.unlocked = characters(QStringLiteral("etno "));
    const LearnGenerationContext context = letterContext(0, state.unlocked);
    const auto fillBoth = [&] {
        generator.generateLearnText(*provider, kSmartDrillEn, nullptr, context, random);
        drill(fillerChunk(40), "r");
    };

    fillBoth();
    const Fields drillFields = fields();
    generator.invalidateWordCaches();
    EXPECT_EQ(fields(), drillFields);
    EXPECT_FALSE(generator.cascadeCacheKey());
    EXPECT_TRUE(generator.cachedWords().isEmpty());

    // The first reset emptied the word caches, so they are filled again; the two assertions then
    // make sure the switch reset has something to clear.
    fillBoth();
    ASSERT_FALSE(generator.cachedWords().isEmpty());
    ASSERT_FALSE(generator.sessionRecentWords().isEmpty());
    generator.resetForSwitch();
    EXPECT_EQ(fields(), Fields{});
    EXPECT_TRUE(generator.cachedWords().isEmpty());
    EXPECT_TRUE(generator.cachedLetterSet().isEmpty());
    EXPECT_EQ(generator.cachedWordListCount(), 0);
    EXPECT_TRUE(generator.sessionRecentWords().isEmpty());
    EXPECT_TRUE(generator.cascadeCacheKey()) << "the pool is kept";
    EXPECT_FALSE(generator.cascadeCacheWords().isEmpty());
}

TEST_F(SmartDrill, CallsFromSeveralThreadsRunOneAfterAnother)
{
    // The typing session's background refill and the GUI thread put drill
    // words into chunks at once, with other letters, while the GUI thread
    // also resets the caches and swaps the word sets.
    const QStringList words = drillWords(30) + drillWords(30, QStringLiteral("s"));
    useWords(words);
    // Both threads count into this, so it has to be atomic.
    std::atomic<int> bad{0};
    const auto drillChunk = [&](const QSet<QString>& drillLetters) {
        const QString before = fillerChunk(40);
        // No random source is passed, because the fixture's `random` would then be shared by both
        // threads.
        const QString after = generator.drawPracticeDrillWords(before, *provider, kSet, kSmartDrillEn, drillLetters);
        const QList<qsizetype> places = changedPlaces(before, after);
        // 40 tokens give 10 places, as long as the list in use has at least 10 different words for
        // these letters.
        if (places.size() != 10)
            ++bad;
        for (const qsizetype place : places) {
            // Drill words start with their letter, as in "r0a" or "s0a". A word from the list of
            // the other thread's letters would show up here.
            if (!drillLetters.contains(wordsOf(after).at(place).left(1)))
                ++bad;
        }
    };
    std::thread refill([&] {
        for (int i = 0; i < 200; ++i)
            drillChunk(letters("r"));
    });
    for (int i = 0; i < 200; ++i) {
        // The letters here always differ from the refill's plain "r", so the threads keep asking
        // for different lists from the same fields.
        drillChunk(letters(i % 3 ? "rs" : "s"));
        if (i % 2)
            generator.resetForSwitch();
        else
            generator.invalidateWordCaches();
        // The first 40 to 59 words hold all 30 with "r" and at least 10 with "s". Even the
        // smallest set can therefore fill the 10 places, and a lower count means a real error.
        provider->setAllWordSets({wordSet(kSmartDrillEn, "200", words.mid(0, 40 + i % 20))});
    }
    // The thread uses locals of this test by reference, so it must end before they go out of scope
    // and before `bad` has its final value.
    refill.join();
    EXPECT_EQ(bad, 0);
}
