/*
 * Checks how LearnTextGenerator::buildWordPool gathers practice words from the loaded sets. The
 * stage decides which set comes first, how long words may be and whether doubled letters are
 * accepted; the unlocked letters filter the words, and the group letters can make it read a larger
 * set. The cases go through poolOf, which loads the given sets into a new provider. Lists are
 * compared element by element, so the order of sets and of words within a set is part of each
 * expectation.
 */
#include "learn/LearnTextGenerator.h"

#include "text/LearnTextTestSupport.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kLearnWordPoolEn = QStringLiteral("en");

// The language is fixed to English, so a set in another language must not contribute. The unlocked
// text includes the space, the group letters do not.
QStringList poolOf(const QList<WordSet>& sets, qint64 stage, const QString& unlocked, const QString& groupLetters)
{
    const auto provider = providerWith(sets);
    return LearnTextGenerator::buildWordPool(*provider, kLearnWordPoolEn, stage, characters(unlocked),
                                             characters(groupLetters));
}

// Words of the first English group (e t n o), shortest first: 120 in all
// up to 5 characters, 508 up to 8.
QStringList firstGroupWords(qsizetype count, qsizetype longest = 5)
{
    return alternatingWords(QStringLiteral("tn"), QStringLiteral("eo"), count, 2, longest);
}

// Keeps the order of the words, which the exact comparisons rely on.
QStringList withLetter(const QStringList& words, QChar letter)
{
    QStringList kept;
    for (const QString& word : words) {
        if (word.contains(letter))
            kept.append(word);
    }
    return kept;
}

}  // namespace

TEST(LearnWordPool, StageZeroReadsTheNextSetOnlyWhenShortOrALetterIsStarved)
{
    const QStringList words = firstGroupWords(120);
    // The slices below are cut at 99 and 100, so a shorter list would quietly change what the
    // cases mean.
    ASSERT_EQ(words.size(), 120);
    const QStringList aWords{QStringLiteral("tana"), QStringLiteral("nata"), QStringLiteral("anet")};
    struct Case {
        const char* name;
        QList<WordSet> sets;
        QString unlocked;
        QString groupLetters;
        QStringList expected;
    };
    // The target at stage 0 is 100 words. With exactly 100 the 1k set stays unread; with 99 it is
    // read to its end and all 120 come out. In the starved case 100 words are there but none has
    // an "a", so the three "a" words are added and the other 20 words of the 1k set are skipped.
    const QList<Case> cases = {
        {"the 200 set reaches the target",
         {wordSet(kLearnWordPoolEn, "200", words.mid(0, 100)), wordSet(kLearnWordPoolEn, "1k", words.mid(100))},
         "etno ",
         "etno",
         words.mid(0, 100)},
        // A set begun below the target gives every acceptable word.
        {"one word short: the 1k set is read whole",
         {wordSet(kLearnWordPoolEn, "200", words.mid(0, 99)), wordSet(kLearnWordPoolEn, "1k", words.mid(99))},
         "etno ",
         "etno",
         words},
        {"a starved group letter: only its words are read",
         {wordSet(kLearnWordPoolEn, "200", words.mid(0, 100)),
          wordSet(kLearnWordPoolEn, "1k", words.mid(100) + aWords)},
         "etnoa ",
         "etnoa",
         words.mid(0, 100) + aWords},
        {"no unlocked letters", {wordSet(kLearnWordPoolEn, "200", words)}, "", "etno", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(poolOf(c.sets, 0, c.unlocked, c.groupLetters), c.expected);
    }
}

TEST(LearnWordPool, StageSevenReadsTheOneKSetWholeAndLargerSetsOnlyForStarvedLetters)
{
    const QStringList words = firstGroupWords(460, 8);
    ASSERT_EQ(words.size(), 460);
    const QStringList zWords = withLetter(alternatingWords(QStringLiteral("tnz"), QStringLiteral("eo"), 4), u'z');
    // Two separate slices of ten are cut from this list, one for the 5k set and one for the 10k
    // set.
    ASSERT_GE(zWords.size(), 20);
    // The last ten plain words sit in the 5k set without a z. Their absence from the result shows
    // that this set is read for the starved letter only.
    const QList<WordSet> sets = {
        wordSet(kLearnWordPoolEn, "1k", words.mid(0, 450)),
        wordSet(kLearnWordPoolEn, "5k", words.mid(450) + zWords.mid(0, 10)),
        wordSet(kLearnWordPoolEn, "10k", zWords.mid(10, 10)),
    };
    // 450 words from 1k (past the target of 400), then the z words of 5k;
    // with 10 z words z is no longer starved and 10k stays unread.
    EXPECT_EQ(poolOf(sets, 7, QStringLiteral("etnoz "), QStringLiteral("ze")), words.mid(0, 450) + zWords.mid(0, 10));
}

TEST(LearnWordPool, SetsAreReadByStageAndRule)
{
    const QStringList words = firstGroupWords(120);
    struct Case {
        const char* name;
        QList<WordSet> sets;
        QStringList expected;
    };
    // Duplicates are found without regard to case, and the spelling met first is kept, so "Tone"
    // wins over "tone". In the widening case "misspelled" sorts before "zz": 3 + 107 = 110 words
    // pass the target of 100, so the ten words of "zz" stay unread. With five words to begin with,
    // the other set is not consulted at all.
    const QList<Case> cases = {
        {"a word enters once, in its first form",
         {wordSet(kLearnWordPoolEn, "200", {"Tone", "note", "tone"}),
          wordSet(kLearnWordPoolEn, "1k", {"NOTE", "teno", "Teno"})},
         {"Tone", "note", "teno"}},
        {"quotes sets are never read, under a variant identifier or not",
         {wordSet(kLearnWordPoolEn, "200", {"tone", "note"}, QStringLiteral("quotes")),
          wordSet(kLearnWordPoolEn, "1k", {"teno"}),
          wordSet(kLearnWordPoolEn, "quotes", {"neon"}, QStringLiteral("quotes"))},
         {"teno"}},
        {"only the 10k set loaded", {wordSet(kLearnWordPoolEn, "10k", words.mid(0, 10))}, words.mid(0, 10)},
        {"no English set", {wordSet(QStringLiteral("de"), "200", words)}, {}},
        // 3 words: the other sets in identifier order, until the target is
        // reached after a whole set; another language is never read.
        {"widening",
         {wordSet(kLearnWordPoolEn, "200", words.mid(0, 3)), wordSet(kLearnWordPoolEn, "zz", words.mid(110)),
          wordSet(kLearnWordPoolEn, "misspelled", words.mid(3, 107)), wordSet(QStringLiteral("de"), "1k", {"neon"})},
         words.mid(0, 110)},
        {"no widening past 4 words",
         {wordSet(kLearnWordPoolEn, "200", words.mid(0, 5)), wordSet(kLearnWordPoolEn, "misspelled", words.mid(5))},
         words.mid(0, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(poolOf(c.sets, 0, QStringLiteral("etno "), QStringLiteral("etno")), c.expected);
    }
}

TEST(LearnWordPool, DoubledLettersAndLengthsFollowTheStage)
{
    // Five words grow from 5 to 9 characters without a doubled letter, and "teen" and "tonne" are
    // short but have one. Length and doubling can thus be told apart.
    const QStringList words{"tenot", "tenote", "tenoten", "tenotene", "tenotenet", "teen", "tonne"};
    struct Case {
        qint64 stage;
        QStringList expected;
    };
    // The longest accepted word has 5 characters at stages 0 and 2, 6 at 3 and 4, 7 at 5, 8 at 7,
    // and 9 from stage 9 on. "tonne" would fit by length at stage 0 but first appears at 5,
    // together with "teen".
    const QList<Case> cases = {
        {0, {"tenot"}},
        {2, {"tenot"}},
        {3, {"tenot", "tenote"}},
        {4, {"tenot", "tenote"}},
        {5, {"tenot", "tenote", "tenoten", "teen", "tonne"}},
        {7, {"tenot", "tenote", "tenoten", "tenotene", "teen", "tonne"}},
        {9, words},
        {12, words},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Empty group letters mean that no letter can be starved, so only the stage shapes the
        // result.
        EXPECT_EQ(poolOf({wordSet(kLearnWordPoolEn, "1k", words)}, c.stage, QStringLiteral("etno "), QString()),
                  c.expected);
    }
}
