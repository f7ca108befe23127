/*
 * Checks the drills that work punctuation, quotes, apostrophes and hyphens into a word list in
 * place. Many of the tests run a drill over numbered words with several seeds and take the result
 * apart with `sentences` and `occurrences`, so they pin down the number and position of marks but
 * not which words get them. Where exact words are expected, a ScriptedRandom removes chance or the
 * input leaves few outcomes. A list may shrink, since a hyphen pair or an elision turns two words
 * into one.
 */
#include "text/WordListProvider.h"

#include "ScriptedRandom.h"
#include "TextTestSupport.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::asSet;
using tavlo::test::numbered;
using tavlo::test::ScriptedRandom;

namespace {

// Joining with spaces keeps a piece that has no space from matching across two words.
qsizetype occurrences(const QStringList& words, QStringView piece)
{
    return words.join(QLatin1Char(' ')).count(piece);
}

// The sentences of a drill: runs of words up to one ending in one of `ends`.
QList<QStringList> sentences(const QStringList& words, const QString& ends)
{
    // The last list is the sentence still being filled; an end mark closes it by opening a new
    // one. {a, b., c} with the end "." gives {a, b.} and {c}.
    QList<QStringList> out{{}};
    for (const QString& word : words) {
        out.last().append(word);
        if (!word.isEmpty() && ends.contains(word.back()))
            out.append(QStringList());
    }
    // Words that finish on an end mark leave an empty sentence open, as does an empty input; it
    // must not count as one.
    if (out.last().isEmpty())
        out.removeLast();
    return out;
}

}  // namespace

TEST(SymbolDrill, AnEmptyListStaysEmpty)
{
    SeededRandom random(1);
    // Each entry binds its own arguments so that one loop can run them all. The targets of 5 ask
    // for more than an empty list can give.
    const std::function<void(QStringList&)> operations[] = {
        [&](QStringList& w) {
            WordListProvider::addBasicPunctuationDrill(w, QStringLiteral("es"), std::nullopt, random);
        },
        [&](QStringList& w) { WordListProvider::addQuoteDrill(w, QStringLiteral("en"), random); },
        [&](QStringList& w) { WordListProvider::addQuoteDrill(w, QStringLiteral("de"), random); },
        [&](QStringList& w) { WordListProvider::addAdvancedSymbolDrill(w, QStringLiteral("en"), random); },
        [&](QStringList& w) { WordListProvider::fillEnglishApostrophes(w, 5, random); },
        [&](QStringList& w) {
            WordListProvider::fillElisions(w, WordListProvider::frenchElidableWords(),
                                           WordListProvider::frenchElisionVowels(),
                                           WordListProvider::frenchElisionPrefixes(), 5, random);
        },
        [&](QStringList& w) { WordListProvider::wrapWords(w, QStringLiteral("\""), QStringLiteral("\""), 5, random); },
        [&](QStringList& w) { WordListProvider::joinHyphenPairs(w, 5, random); },
    };
    for (const auto& operation : operations) {
        QStringList words;
        operation(words);
        EXPECT_TRUE(words.isEmpty());
    }
}

TEST(SymbolDrill, BasicSentencesEndWithMarksFromABagOfNine)
{
    for (quint64 seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        SeededRandom random(seed);
        QStringList words = numbered(200);
        WordListProvider::addBasicPunctuationDrill(words, QStringLiteral("en"), std::nullopt, random);
        ASSERT_EQ(words.size(), 200);
        const QList<QStringList> all = sentences(words, QStringLiteral(".!?"));
        QString marks;
        int commas = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QStringList& sentence = all[i];
            // Sentences have two or three words; the last takes what is left and may have just
            // one.
            ASSERT_TRUE(sentence.size() <= 3 && (sentence.size() >= 2 || i == all.size() - 1));
            marks += sentence.last().back();
            // A comma only after the first of three words.
            for (qsizetype w = 0; w < sentence.size(); ++w) {
                if (sentence[w].endsWith(u',')) {
                    ++commas;
                    EXPECT_TRUE(w == 0 && sentence.size() == 3) << sentence.join(u' ').toStdString();
                }
            }
        }
        EXPECT_GT(commas, 0);
        // Compares whole groups of nine and skips the rest. 200 words in sentences of at most
        // three make at least 67 sentences, hence at least seven groups.
        for (qsizetype start = 0; start + 9 <= marks.size(); start += 9) {
            QString bag = marks.mid(start, 9);
            // Sorting puts "!" before "." before "?", so the marks may come in any order within a
            // group.
            std::sort(bag.begin(), bag.end());
            EXPECT_EQ(bag, QStringLiteral("!!.....??"));
        }
    }
}

TEST(SymbolDrill, InvertedMarksOpenSpanishSentencesTheLayoutCanType)
{
    struct Case {
        const char* language;
        // No value means no limit from a layout; an empty set means that neither mark can be
        // typed.
        std::optional<QSet<QString>> typeable;
        bool exclamation;  // "¡" opens "!" sentences
        bool question;     // "¿" opens "?" sentences
    };
    const Case cases[] = {
        {"es", std::nullopt, true, true},      {"es", QSet<QString>{QStringLiteral("¡")}, true, false},
        {"es", QSet<QString>{}, false, false}, {"en", std::nullopt, false, false},
        {"gr", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SeededRandom random(4);
        QStringList words = numbered(60);
        WordListProvider::addBasicPunctuationDrill(words, QString::fromLatin1(c.language), c.typeable, random);
        for (const QStringList& sentence : sentences(words, QStringLiteral(".!?"))) {
            const QChar mark = sentence.last().back();
            // Comparing two truth values checks both ways: the mark opens the sentences it should
            // and is absent from the others.
            EXPECT_EQ(sentence.first().startsWith(u'¡'), mark == u'!' && c.exclamation);
            EXPECT_EQ(sentence.first().startsWith(u'¿'), mark == u'?' && c.question);
        }
        EXPECT_EQ(occurrences(words, u";"), 0) << "Greek questions end with \"?\" here";
    }

    // Two words: one sentence, never a comma.
    for (quint64 seed = 1; seed <= 10; ++seed) {
        SeededRandom random(seed);
        QStringList words{QStringLiteral("a"), QStringLiteral("b")};
        WordListProvider::addBasicPunctuationDrill(words, QStringLiteral("en"), std::nullopt, random);
        EXPECT_EQ(words.first(), QStringLiteral("a"));
        EXPECT_TRUE(QStringLiteral(".!?").contains(words.last().back()));
    }
}

TEST(SymbolDrill, QuoteStageReachesTheSharesOfTheWordsDrawn)
{
    struct Case {
        const char* language;
        QStringList words;
        qsizetype apostrophes;   // "'" characters: contractions, elisions, or two per quoted word
        qsizetype doubleQuotes;  // U+0022 characters, two per word
        qsizetype wordsAfter;    // after the hyphen joins
    };
    QStringList someContractible = numbered(100);
    // Every fifth word, 20 of the 100, becomes "is". The case expects the same counts as plain
    // numbered words, so the shares must be reached with or without such words.
    for (int i = 0; i < 20; ++i)
        someContractible[i * 5] = QStringLiteral("is");
    // For "es" with 100 words, 28 apostrophes are 14 quoted words, 48 double quotes are 24 words,
    // and 92 words left mean 8 joins. At 25 words the same shares give 3.5, 6 and 2, hence 8, 12
    // and 23. For "de", 16 joins in 100 words shrink to 0.48 in 3 words, raised to 1, so 2 words
    // stay.
    const Case cases[] = {
        {"en", numbered(100), 36, 36, 100}, {"en", someContractible, 36, 36, 100}, {"en", numbered(50), 18, 18, 50},
        {"fr", numbered(100), 34, 36, 100}, {"it", numbered(100), 34, 36, 100},    {"es", numbered(100), 28, 48, 92},
        {"es", numbered(25), 8, 12, 23},                                   // 3.5 single-quoted words round to 4
        {"de", numbered(100), 0, 72, 84},   {"de", numbered(3), 0, 2, 2},  // shares below 2 words are raised to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.words.size()));
        for (quint64 seed = 1; seed <= 5; ++seed) {
            SeededRandom random(seed);
            QStringList words = c.words;
            WordListProvider::addQuoteDrill(words, QString::fromLatin1(c.language), random);
            EXPECT_EQ(occurrences(words, u"'"), c.apostrophes);
            EXPECT_EQ(occurrences(words, u"\""), c.doubleQuotes);
            EXPECT_EQ(words.size(), c.wordsAfter);
            for (const QString& word : words)
                EXPECT_FALSE(word.contains(u' '));
        }
    }
}

TEST(SymbolDrill, ElisionsJoinEveryPairThenPrefixWordsIncludingTheFirst)
{
    // Works on its own copy of the list. The empty script answers each draw with its lower bound,
    // so the results are exact.
    const auto elide = [](QStringList words, int target) {
        ScriptedRandom random;
        WordListProvider::fillElisions(words, WordListProvider::frenchElidableWords(),
                                       WordListProvider::frenchElisionVowels(),
                                       WordListProvider::frenchElisionPrefixes(), target, random);
        return words;
    };
    // Every pair joins, without chance; the target is reached by the joins.
    EXPECT_EQ(elide({"le", "ami", "de", "eau", "bon"}, 2), QStringList({"l'ami", "d'eau", "bon"}));
    // Vowel-initial words after the first take a prefix ("le" under draws of 0).
    EXPECT_EQ(elide({"ami", "bon", "eau"}, 5), QStringList({"l'ami", "l'bon", "l'eau"}));
    // A word need not begin with a vowel to take a prefix while the target is unmet. In the case
    // above, the target of 5 ends at the three words there are.
    EXPECT_EQ(elide({"bon"}, 1), QStringList({"l'bon"}));
}

TEST(SymbolDrill, WrapsAndHyphenPairsKeepTheirLengthLimits)
{
    SeededRandom random(2);
    const QString fourteen(14, u'a');
    const QString fifteen(15, u'b');
    QStringList words{fourteen,
                      fifteen,
                      QStringLiteral("it's"),
                      QStringLiteral("\"x\""),
                      QStringLiteral("(y)"),
                      QStringLiteral("plain")};
    // The target of 10 is out of reach, so each word that may be wrapped is. Fourteen letters and
    // two marks make 16 characters, fifteen would make 17; words already holding an apostrophe,
    // quotes or brackets stay as they are.
    WordListProvider::wrapWords(words, QStringLiteral("("), QStringLiteral(")"), 10, random);
    EXPECT_EQ(words, QStringList({"(" + fourteen + ")", fifteen, "it's", "\"x\"", "(y)", "(plain)"}));

    // 7 + 1 + 8 = 16 may join, 8 + 1 + 8 = 17 never; pairs never overlap,
    // and words holding "-" or "'" may join.
    for (quint64 seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        SeededRandom pairs(seed);
        QStringList joined{"aaaaaaa", "bbbbbbbb", "cccccccc", "d-d", "e'e"};
        WordListProvider::joinHyphenPairs(joined, 10, pairs);
        // The first two words always join, since the second and third are too long together. After
        // that "d-d" can go with either neighbour, and chance decides which.
        const QStringList either{"aaaaaaa-bbbbbbbb", "cccccccc-d-d", "e'e"};
        const QStringList orElse{"aaaaaaa-bbbbbbbb", "cccccccc", "d-d-e'e"};
        EXPECT_TRUE(joined == either || joined == orElse) << joined.join(u' ').toStdString();
    }
}

TEST(SymbolDrill, AdvancedSentencesEndWithSemicolons)
{
    struct Case {
        const char* language;
        int words;
        qsizetype wordsAfter;
    };
    // 100 English words lose 8 to joins; for 11 words that share is 0.88, and one join is made.
    // "de" gets no joins here, and a single word has no partner.
    const Case cases[] = {{"en", 100, 92}, {"en", 11, 10}, {"es", 12, 11}, {"de", 100, 100}, {"en", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.words));
        for (quint64 seed = 1; seed <= 5; ++seed) {
            SeededRandom random(seed);
            QStringList words = numbered(c.words);
            WordListProvider::addAdvancedSymbolDrill(words, QString::fromLatin1(c.language), random);
            EXPECT_EQ(words.size(), c.wordsAfter);
            EXPECT_TRUE(words.last().endsWith(u';'));
            const QList<QStringList> all = sentences(words, QStringLiteral(";"));
            for (const QStringList& sentence : all) {
                EXPECT_LE(sentence.size(), 3);
                EXPECT_LE(occurrences(sentence, u"("), 1);
                for (qsizetype w = 0; w < sentence.size(); ++w) {
                    if (sentence[w].contains(u':')) {
                        EXPECT_TRUE(w == 0 && sentence.size() == 3) << sentence.join(u' ').toStdString();
                    }
                }
            }
        }
    }
}
