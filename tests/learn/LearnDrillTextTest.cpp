/*
 * Checks how LearnTextGenerator turns a word pool into practice text. generateDrillText() first
 * filters the pool by unlocked letters and stage and caches the matches; with at least five
 * different matches it weighs them and composes real words under quotas, otherwise it makes up
 * pseudo-words. The cached matches and the recent words stay in the generator between calls, so
 * tests that want a fresh start call invalidateWordCaches(). Seeded random sources make long draws
 * repeatable, and the scripted one, drawing 0, makes the order predictable enough to compare
 * exactly.
 */
#include "learn/LearnTextGenerator.h"

#include "support/LogCapture.h"
#include "text/LearnWordRules.h"

#include "text/LearnTextTestSupport.h"
#include "text/ScriptedRandom.h"
#include "text/TextTestSupport.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using WeightedWord = LearnTextGenerator::WeightedWord;

const QString kLearnLog = QStringLiteral("com.tavlo.LearnEngine");

// Keeps the order of the list. It is needed because words built from "kt" may hold t alone, and
// the quota tests want just those with the letter in question.
QStringList containing(const QStringList& words, QChar letter, bool contains = true)
{
    QStringList kept;
    for (const QString& word : words) {
        if (word.contains(letter) == contains)
            kept.append(word);
    }
    return kept;
}

// The default of 10 is the weight that wordWeights() gives the words of a list of 150.
QList<WeightedWord> weighted(const QStringList& words, qint64 weight = 10)
{
    QList<WeightedWord> list;
    for (const QString& word : words)
        list.append({word, weight});
    return list;
}

// Counts positions in the chunk, so a word drawn three times counts three times.
qsizetype countIn(const QStringList& chunk, const QStringList& words)
{
    const QSet<QString> set = asSet(words);
    return std::count_if(chunk.begin(), chunk.end(), [&](const QString& word) { return set.contains(word); });
}

// An engine on the first English group (e t n o).
class LearnDrillText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The space belongs to the unlocked set, as it does in the sets Curriculum returns.
        state.unlocked = characters(QStringLiteral("etno "));
        state.group = 0;
    }
    // Built at each call, so a test can change the state first and the context follows.
    LearnGenerationContext context() const { return letterContext(state.group, state.unlocked); }

    // Must come before the generator, which is constructed from it and sees later changes made by
    // the tests.
    FakeLearnEngineState state;
    LearnTextGenerator generator{state};
};

}  // namespace

TEST_F(LearnDrillText, ChunksHoldTheCountClampedToOneThroughAThousand)
{
    const QStringList pool = alternatingWords(QStringLiteral("tn"), QStringLiteral("eo"), 60, 2, 5);
    // 0 and -5 still give one word, and 5000 stops at 1000.
    const struct {
        qint64 count;
        qsizetype expected;
    } cases[] = {{0, 1}, {-5, 1}, {40, 40}, {5000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const QStringList words = wordsOf(generator.generateDrillText(pool, c.count, context()));
        EXPECT_EQ(words.size(), c.expected);
        EXPECT_FALSE(words.contains(QString()));
        for (const QString& word : words)
            EXPECT_TRUE(pool.contains(word)) << word.toStdString();
    }
}

TEST_F(LearnDrillText, MatchingWordsAreReusedUntilTheLettersOrThePoolChange)
{
    state.group = 1;
    state.unlocked = characters(QStringLiteral("etnoah "));
    // "toast" needs the locked s and "tonne" has a doubled n, which is not allowed this early, so
    // both drop out. "Heat" stays, since matching ignores case but keeps the spelling.
    QStringList pool{"tone", "note", "hate", "Heat", "neat", "ant", "toast", "tonne"};
    const LogCapture log;

    generator.generateDrillText(pool, 40, context());
    // Pool order as written, then the one-letter words whose letter is open.
    EXPECT_EQ(generator.cachedWords(), QStringList({"tone", "note", "hate", "Heat", "neat", "ant", "a"}));
    // A recomputation logs two lines, so the number of lines shows whether the cache was used.
    EXPECT_EQ(log.lines(kLearnLog).size(), 2);
    // The 7 are six pool words and the added "a". The two spaces after "Letters:" are right: the
    // sorted letters begin with the space character itself.
    EXPECT_TRUE(
        log.contains(kLearnLog, QStringLiteral("Text gen: 7 words match from 8 total. Letters:  aehnot, maxLen=5")));
    EXPECT_TRUE(log.contains(kLearnLog, QStringLiteral("  Matching words: tone, note, hate, Heat, neat, ant, a")));

    generator.generateDrillText(pool, 40, context());
    EXPECT_EQ(log.lines(kLearnLog).size(), 2) << "same letters and pool size: nothing recomputed";

    // A new letter changes the set and forces a new filter run. "toast" now appears at its place
    // in the pool, ahead of the added "a"; "tonne" is still out.
    state.unlocked.insert(QStringLiteral("s"));
    generator.generateDrillText(pool, 40, context());
    EXPECT_EQ(generator.cachedWords(), QStringList({"tone", "note", "hate", "Heat", "neat", "ant", "toast", "a"}));

    // A pool of another size, holding a one-letter word already.
    pool.prepend(QStringLiteral("a"));
    generator.generateDrillText(pool, 40, context());
    // The pool's own "a" keeps its place and is not added a second time at the end.
    EXPECT_EQ(generator.cachedWords(), QStringList({"a", "tone", "note", "hate", "Heat", "neat", "ant", "toast"}));
    // Remembers the size of the pool, 9 here, not the 8 matches; a change in it is what triggers a
    // new run.
    EXPECT_EQ(generator.cachedWordListCount(), pool.size());

    generator.invalidateWordCaches();
    EXPECT_TRUE(generator.cachedWords().isEmpty());
    EXPECT_TRUE(generator.cachedLetterSet().isEmpty());
    EXPECT_TRUE(generator.sessionRecentWords().isEmpty());
}

TEST_F(LearnDrillText, MatchingWordsFollowTheStageLengthAndDoubledLetterRules)
{
    state.unlocked = characters(QStringLiteral("etno "));
    // Lengths 5, 6, 7 and 9, and "teen" with its doubled e. Groups 3 and 4 take up to six letters
    // and no doubled ones, group 5 takes seven and doubled ones, and group 9 takes them all.
    const QStringList pool{"tenot", "tenote", "tenoten", "tenotenet", "teen"};
    const struct {
        qint64 group;
        QStringList expected;
    } cases[] = {
        {3, {"tenot", "tenote"}}, {4, {"tenot", "tenote"}}, {5, {"tenot", "tenote", "tenoten", "teen"}}, {9, pool}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        state.group = c.group;
        // Letters and pool stay the same from case to case, so the cache would otherwise answer
        // with the previous group's words.
        generator.invalidateWordCaches();
        generator.refreshMatchingWords(pool);
        EXPECT_EQ(generator.cachedWords(), c.expected);
    }
}

TEST_F(LearnDrillText, ACapitalisedGermanNounKeepsItsCapital)
{
    state.language = QStringLiteral("de");
    state.unlocked = lettersOf(QStringLiteral("de"), QStringLiteral(" "));
    state.group = 9;
    const QStringList pool{"Haus", "Maus", "und", "Hund", "Tisch", "Stuhl"};
    SeededRandom random(3);
    const QStringList words = wordsOf(generator.generateDrillText(pool, 200, context(), random));
    // The capitals pass the filter although the alphabet is unlocked in small letters, and the
    // cache holds the words as written.
    EXPECT_EQ(generator.cachedWords(), pool);
    EXPECT_TRUE(words.contains(QStringLiteral("Haus")));
    EXPECT_FALSE(words.contains(QStringLiteral("haus")));
    EXPECT_EQ(asSet(words), asSet(pool));
}

TEST_F(LearnDrillText, FourDifferentWordsGivePseudoWordsAndFiveGiveRealOnes)
{
    // Six letters long, so no pseudo-word (5 at most here) can be one of them.
    state.group = 9;
    const QStringList five{"tenote", "notene", "tonete", "netone", "enoten"};
    // Six entries but four different words: repeats do not help a pool reach the limit of five.
    const QStringList four = five.mid(0, 4) + QStringList{"tenote", "notene"};

    const QStringList pseudo = wordsOf(generator.generateDrillText(four, 100, context()));
    for (const QString& word : pseudo) {
        EXPECT_FALSE(four.contains(word)) << word.toStdString();
        EXPECT_LE(word.size(), 5);
        EXPECT_GE(word.size(), 2);
    }
    EXPECT_TRUE(generator.sessionRecentWords().isEmpty()) << "pseudo-words are never recent words";

    // The pool size goes from 6 to 5, which refreshes the cache without an explicit reset.
    const QStringList real = wordsOf(generator.generateDrillText(five, 100, context()));
    EXPECT_EQ(asSet(real), asSet(five));
    EXPECT_FALSE(generator.sessionRecentWords().isEmpty());
}

TEST_F(LearnDrillText, FewerThanTwoLettersRepeatOneLetter)
{
    // Without any letter the text falls back to "a". A digit does not count as a letter, so "e1"
    // leaves just e to repeat.
    const struct {
        const char* unlocked;
        const char* expected;
    } cases[] = {{"", "a a a"}, {" ", "a a a"}, {"e ", "e e e"}, {"e1 ", "e e e"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlocked);
        state.unlocked = characters(QString::fromUtf8(c.unlocked));
        // The pool is empty each time, so the reset keeps one case from leaning on the one before.
        generator.invalidateWordCaches();
        EXPECT_EQ(generator.generateDrillText({}, 3, context()), QLatin1String(c.expected));
    }
}

TEST_F(LearnDrillText, PseudoWordsHoldNoDoubledLetterUpToGroupFour)
{
    // Ten letters: English pairs with "ll" and "ss", words of 2-3 letters.
    state.unlocked = characters(QStringLiteral("etnoahsirl "));
    // Calls the pseudo-word path directly, so no pool is involved. The seed is the same for each
    // group, which leaves the group as the sole difference between the runs.
    const auto doubled = [&](qint64 group) {
        state.group = group;
        SeededRandom random(11);
        const QStringList words = wordsOf(generator.fallbackDrillText(1000, random));
        for (const QString& word : words) {
            EXPECT_TRUE(word.size() >= 2 && word.size() <= 3) << word.toStdString();
            // Subtracting the unlocked set must leave nothing, meaning the word uses no locked
            // letter.
            EXPECT_TRUE(characters(word).subtract(state.unlocked).isEmpty()) << word.toStdString();
        }
        return std::count_if(words.begin(), words.end(),
                             [](const QString& w) { return LearnWordRules::hasDoubledLetter(w); });
    };
    // Group 4 is the last without doubled letters, the same boundary the filter for real words
    // has.
    EXPECT_EQ(doubled(4), 0);
    EXPECT_GT(doubled(5), 0);
}

TEST_F(LearnDrillText, ASmallStartDrawsEveryWordInTurn)
{
    // The first group with 150 words or fewer: no quotas (the weak letter is
    // ignored), so the recent window is all words but one and every run of
    // six words holds six different ones.
    const QStringList pool{"tone", "note", "teno", "neto", "oten", "eton"};
    SeededRandom random(5);
    // With six words and the last five blocked, one word is free at each step, so after the first
    // six the same order repeats to the end.
    const QStringList words = wordsOf(generator.generateDrillText(
        pool, 120, letterContext(0, state.unlocked, characters(QStringLiteral("e"))), random));
    ASSERT_EQ(words.size(), 120);
    for (qsizetype i = 0; i + 6 <= words.size(); ++i)
        ASSERT_EQ(asSet(words.mid(i, 6)).size(), 6) << "at " << i;
}

TEST_F(LearnDrillText, QuotasTakeFocusWordsThenNewLetterWords)
{
    // Group 10 brings j x q z; only x has words. Focus: the weak letter k.
    // Random draws of 0 put every quota first and keep bags in list order.
    state.unlocked = lettersOf(QStringLiteral("en"), QStringLiteral(" "));
    state.group = 10;
    const QStringList plain = alternatingWords(QStringLiteral("tnsr"), QStringLiteral("eoai"), 4).mid(0, 20);
    const QStringList kWords =
        containing(alternatingWords(QStringLiteral("kt"), QStringLiteral("eo"), 4), u'k').mid(0, 10);
    const QStringList xWords =
        containing(alternatingWords(QStringLiteral("xt"), QStringLiteral("ea"), 4), u'x').mid(0, 10);
    // Makes sure the word lists are long enough before the quotas are judged; a shorter one would
    // shift the counts below.
    ASSERT_EQ(kWords.size(), 10);
    ASSERT_EQ(xWords.size(), 10);

    ScriptedRandom random;
    const QStringList words = wordsOf(generator.generateDrillText(
        plain + kWords + xWords, 40, letterContext(10, state.unlocked, characters(QStringLiteral("k"))), random));
    ASSERT_EQ(words.size(), 40);
    // Of 40 words, 6 go to focus words and 26 to new letters, which leaves 8 plain ones. The 26
    // fit under the letter's cap, since ten x words allow 3 × 10 = 30 draws.
    EXPECT_EQ(countIn(words.mid(0, 6), kWords), 6);
    EXPECT_EQ(countIn(words.mid(6, 26), xWords), 26);
    EXPECT_EQ(words.mid(32), plain.mid(0, 8));
}

TEST_F(LearnDrillText, NewLetterDrawsGoToTheLeastUsedLetterUnderItsCap)
{
    const QStringList plain = alternatingWords(QStringLiteral("tnsr"), QStringLiteral("eoai"), 4).mid(0, 30);
    const QStringList kWords =
        containing(alternatingWords(QStringLiteral("kt"), QStringLiteral("eo"), 4), u'k').mid(0, 10);
    const QStringList qOnly =
        containing(alternatingWords(QStringLiteral("qt"), QStringLiteral("ea"), 4), u'q').mid(0, 5);
    QStringList qx;
    for (const QString& word : alternatingWords(QStringLiteral("xq"), QStringLiteral("ea"), 4)) {
        if (word.contains(u'x') && word.contains(u'q'))
            qx.append(word);
    }
    // Every x word holds q too, so each x draw uses q as well: after the
    // first draw (q, the earlier letter on a tie) x is always the less used.
    const QMap<QString, QList<WeightedWord>> newLetterWords{{QStringLiteral("q"), weighted(qOnly)},
                                                            {QStringLiteral("x"), weighted(qx)}};
    for (quint64 seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        SeededRandom random(seed);
        // Recent words from the previous seed would otherwise influence this chunk.
        generator.invalidateWordCaches();
        const QStringList words = wordsOf(
            generator.composeDrillText(weighted(plain), weighted(kWords, 110), newLetterWords, 40, 26, 6, random));
        ASSERT_EQ(words.size(), 40);
        EXPECT_EQ(countIn(words, kWords), 6);
        const qsizetype newLetterWordsUsed = countIn(words, qOnly) + countIn(words, qx);
        // An upper limit, not a fixed number: next to a focus quota the draws for new letters may
        // fall short. The next test run, without focus words, has to reach all 26.
        EXPECT_LE(newLetterWordsUsed, 26);
        if (newLetterWordsUsed > 0) {
            // The tie at the start gives q the first draw, from its own words. From then on x is
            // one behind (1 to 0, then 2 to 1), so each later draw takes an x word.
            EXPECT_EQ(countIn(words, qOnly), 1);
        }

        generator.invalidateWordCaches();
        const QStringList withoutFocus =
            wordsOf(generator.composeDrillText(weighted(plain), {}, newLetterWords, 40, 26, 0, random));
        EXPECT_EQ(countIn(withoutFocus, qOnly) + countIn(withoutFocus, qx), 26);
    }
    // A letter stops at 3 × its different words: q alone, 1 word, 3 draws.
    ScriptedRandom zeros;
    // The quota asks for 26 draws, yet the cap of 3 × 1 wins and the word is not repeated further.
    const QStringList capped = wordsOf(generator.composeDrillText(
        weighted(plain), {}, {{QStringLiteral("q"), weighted(qOnly.mid(0, 1))}}, 40, 26, 0, zeros));
    EXPECT_EQ(capped.count(qOnly.first()), 3);
}

TEST_F(LearnDrillText, AShortWordIsNotFollowedByOneOfTheSameLength)
{
    // Bags keep list order under draws of 0; "it" would come second.
    ScriptedRandom random;
    const QStringList list{"at", "it", "eat", "tone", "note"};
    // After "at", the equally short "it" is passed over for "eat" but stays next in line, so it
    // follows at once. "note" is not reached because the count is 4.
    EXPECT_EQ(generator.composeDrillText(weighted(list), {}, {}, 4, 0, 0, random), QStringLiteral("at eat it tone"));
}

TEST_F(LearnDrillText, AChunkStartsAwayFromTheEndOfThePreviousOne)
{
    state.group = 9;
    // Forty words leave enough room for two chunks of 10 that share none.
    const QStringList pool = alternatingWords(QStringLiteral("tn"), QStringLiteral("eo"), 40, 4, 6);
    SeededRandom random(9);
    const QStringList first = wordsOf(generator.generateDrillText(pool, 10, context(), random));
    // The whole first chunk is remembered, in order, and the second is added behind it. That
    // memory is what keeps the second chunk clear of the first.
    EXPECT_EQ(generator.sessionRecentWords(), first);
    const QStringList second = wordsOf(generator.generateDrillText(pool, 10, context(), random));
    EXPECT_TRUE(asSet(first).intersect(asSet(second)).isEmpty());
    EXPECT_EQ(generator.sessionRecentWords(), first + second);
}

TEST(LearnDrillTextWeights, WeightsFallAlongTheListAndExpandByTheSmallest)
{
    FakeLearnEngineState state;
    LearnTextGenerator generator(state);
    // The word at index 0 becomes "kite", the one expected to count as a focus word through the
    // weak letter k.
    const auto weightsOf = [&](qsizetype n) {
        QStringList words = numbered(int(n));
        words[0] = QStringLiteral("kite");
        return LearnTextGenerator::wordWeights(words, characters(QStringLiteral("k")), characters(QStringLiteral("z")));
    };
    // A list of 150 is flat: first and last weigh 10. A focus word gets 100 on top, so 110 here
    // and 200 for the first word of the longer list.
    const auto small = weightsOf(150);
    EXPECT_EQ(small.weighted.first().weight, 10);
    EXPECT_EQ(small.weighted.last().weight, 10);
    EXPECT_EQ(small.focus, QList<WeightedWord>({{"kite", 110}}));
    const auto large = weightsOf(200);
    // The values fit 100 - 80 × index / size in whole numbers: index 100 of 200 gives 100 - 40 =
    // 60, and index 199 gives 100 - 79 = 21. The last word thus stays at 21 for 1000 and 2000
    // words too.
    EXPECT_EQ(large.weighted.at(0).weight, 100);
    EXPECT_EQ(large.weighted.at(100).weight, 60);
    EXPECT_EQ(large.weighted.at(199).weight, 21);
    EXPECT_EQ(large.focus, QList<WeightedWord>({{"kite", 200}}));
    EXPECT_EQ(weightsOf(1000).weighted.at(999).weight, 21);
    EXPECT_EQ(weightsOf(2000).weighted.at(1999).weight, 21);

    // Each weight is divided by the smallest, 20: 100 gives 5 copies, 45 gives 2 with the
    // remainder dropped, and 20 gives 1.
    EXPECT_EQ(LearnTextGenerator::expandByWeight({{"a", 100}, {"b", 45}, {"c", 20}}),
              QStringList({"a", "a", "a", "a", "a", "b", "b", "c"}));
    // An empty list has no smallest weight to divide by and must simply give an empty list.
    EXPECT_TRUE(LearnTextGenerator::expandByWeight({}).isEmpty());
}
