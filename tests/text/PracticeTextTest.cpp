// The operations that shape a drawn word list into practice text: numbers,
// capitals, German noun capitals, punctuation and the apostrophe and hyphen
// joins.
#include "text/WordListProvider.h"

#include "model/BundleCrypto.h"
#include "model/Unicode.h"
#include "platform/ResourceLocator.h"

#include "ScriptedRandom.h"
#include "TextTestSupport.h"

#include <QHash>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace tavlo;
using tavlo::test::numbered;
using tavlo::test::ScriptedRandom;

namespace {

using Typeable = std::optional<QSet<QString>>;

// Converts each literal from UTF-8, so that "École" or "hôtel" reaches the code under test as the
// intended characters and not as separate bytes.
QStringList list(std::initializer_list<const char*> words)
{
    QStringList out;
    for (const char* word : words)
        out.append(QString::fromUtf8(word));
    return out;
}

// Splits by grapheme and not by code unit, so a letter made of a base and a combining mark enters
// the set as one character. Order and repeats in the text are lost.
QSet<QString> practiceCharacters(const QString& text)
{
    return tavlo::test::asSet(text::graphemes(text));
}

// Every mark addPunctuation may use.
const QString kAllMarks = QStringLiteral(",:;?!\"'()-¡¿.");

// Starts from all marks and takes out each character of the argument; one that is not in the set
// changes nothing. The result holds marks only, no letters, and stands for what the user can type
// when passed to addPunctuation.
QSet<QString> marksWithout(const QString& removed)
{
    QSet<QString> marks = practiceCharacters(kAllMarks);
    for (const QString& c : text::graphemes(removed))
        marks.remove(c);
    return marks;
}

// The empty word is refused explicitly, because all_of over an empty range is true and would
// report it as a number.
bool isDigits(const QString& word)
{
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// Compares index by index, so it only makes sense for operations that keep the word count. The
// second list must be at least as long as the first, or the indexing runs past its end. A word
// replaced by an equal one goes unseen.
QList<qsizetype> changedPositions(const QStringList& before, const QStringList& after)
{
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] != after[i])
            positions.append(i);
    }
    return positions;
}

// ---- Numbers --------------------------------------------------------------

TEST(PracticeTextNumbers, SeededRunsOverAHundredWordsKeepTheSpacing)
{
    // The bounds below must hold for any sequence of draws, so many seeds are tried; the trace
    // names the seed that broke one.
    for (quint64 seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        SeededRandom random(seed);
        const QStringList before = numbered(100);
        QStringList words = before;
        WordListProvider::insertNumbers(words, 0.3, random);
        ASSERT_EQ(words.size(), 100);

        const QList<qsizetype> numbers = changedPositions(before, words);
        // At rate 0.3 the interval is 1/0.3 = 3.33, rounded to 3. The sparsest walk starts at 3
        // and steps by 4: 3, 7 … 99, which is 25 numbers. The densest starts at 1 and steps by 3:
        // 1, 4 … 97, which is 33.
        EXPECT_GE(numbers.size(), 25);
        EXPECT_LE(numbers.size(), 33);
        ASSERT_FALSE(numbers.isEmpty());
        // Position 0 never becomes a number; the first draw lies between 1 and the interval, here
        // 3.
        EXPECT_GE(numbers.first(), 1);
        EXPECT_LE(numbers.first(), 3);
        // Begins at the second number, because each gap looks back one entry.
        for (qsizetype i = 1; i < numbers.size(); ++i) {
            const qsizetype gap = numbers[i] - numbers[i - 1];
            EXPECT_TRUE(gap == 3 || gap == 4) << "gap " << gap;
        }
        // The walk stops only when the next step leaves the list.
        EXPECT_GE(numbers.last(), 100 - 4);
        for (const qsizetype i : numbers) {
            // The digit check stops the test before toInt, which would return 0 for a word that is
            // no number and hide the real cause.
            ASSERT_TRUE(isDigits(words[i])) << words[i].toStdString();
            const int value = words[i].toInt();
            // The limits are the outer ends of the number bands: 2 is the least two-digit draw and
            // 9999 the greatest four-digit one.
            EXPECT_GE(value, 2);
            EXPECT_LE(value, 9999);
            EXPECT_FALSE(WordListProvider::excludedNumbers().contains(value)) << value;
        }
    }
}

TEST(PracticeTextNumbers, ShortListsAndRatesFollowTheFirstDraw)
{
    // One scripted walk through insertNumbers. The script fixes the integer draws in order, so the
    // expected positions follow exactly and not just within bounds.
    struct Case {
        const char* name;
        qsizetype words;
        double rate;
        QList<qint64> script;       // position draws
        QList<qsizetype> expected;  // positions that become numbers
        // The range asked for by the very first draw, which shows the interval that was computed.
        // No value means that nothing may be drawn at all.
        std::optional<std::pair<qint64, qint64>> firstRange;
    };
    // In the rate 0.4 row the walk takes 3, writes a number, steps 4 to position 7, writes again,
    // then steps 3 to 10, which is outside ten words. Rate 1 would give interval 1, but 2 is the
    // least used. A rate of 2^-63 gives 2^63, one more than qint64 can hold, so nothing happens;
    // 2^-62 still fits, and the first draw may then range up to 2^62.
    const Case cases[] = {
        {"two words, first draw 1", 2, 0.3, {1}, {1}, std::pair<qint64, qint64>{1, 3}},
        {"two words, first draw 2", 2, 0.3, {2}, {}, std::pair<qint64, qint64>{1, 3}},
        {"one word", 1, 0.3, {1}, {}, std::pair<qint64, qint64>{1, 3}},
        {"empty list", 0, 0.3, {}, {}, std::nullopt},
        // 1/0.4 = 2.5 rounds away from zero.
        // Position, number, step, number, step …
        {"rate 0.4 gives interval 3", 10, 0.4, {3, 1999, 4, 1999, 3}, {3, 7}, std::pair<qint64, qint64>{1, 3}},
        {"rate 1 gives interval 2", 6, 1.0, {1, 1999, 2, 1999, 2, 1999}, {1, 3, 5}, std::pair<qint64, qint64>{1, 2}},
        {"rate 0", 10, 0.0, {}, {}, std::nullopt},
        {"negative rate", 10, -0.3, {}, {}, std::nullopt},
        {"not a number", 10, std::nan(""), {}, {}, std::nullopt},
        {"1/rate is 2^63", 10, std::ldexp(1.0, -63), {}, {}, std::nullopt},
        {"1/rate is infinite", 10, 1e-320, {}, {}, std::nullopt},
        {"1/rate just fits", 10, std::ldexp(1.0, -62), {5}, {5}, std::pair<qint64, qint64>{1, qint64(1) << 62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandom random(c.script);
        const QStringList before = numbered(int(c.words));
        QStringList words = before;
        WordListProvider::insertNumbers(words, c.rate, random);
        // The sizes must agree before changedPositions compares the lists by index.
        ASSERT_EQ(words.size(), before.size());
        EXPECT_EQ(changedPositions(before, words), c.expected);
        // Without this check an empty record of draws would make first() invalid, so the missing
        // draw is reported before the range is compared.
        if (c.firstRange) {
            ASSERT_FALSE(random.ranges.isEmpty());
            EXPECT_EQ(random.ranges.first(), *c.firstRange);
        } else {
            EXPECT_TRUE(random.ranges.isEmpty());
        }
    }
}

TEST(PracticeTextNumbers, NumberWordBandsAndTheTenRejections)
{
    // The reals choose the band and the integers are the numbers drawn from it. The ranges record
    // every request in order, which proves the band even where the resulting number would fit
    // another.
    struct Case {
        const char* name;
        QList<double> reals;
        QList<qint64> ints;
        QString expected;
        QList<std::pair<qint64, qint64>> ranges;
    };
    // Round brackets build ten copies of the pair: one year draw for each attempt that is allowed
    // before the fallback.
    const QList<std::pair<qint64, qint64>> tenYearDraws(10, {1900, 2026});
    // In the mixed row 0.0 picks the years and 1945 is refused, 0.3 picks two digits and 69 is
    // refused, then the year band comes up again and 1999 passes. The last row shows the limit:
    // after ten refusals an eleventh draw from 2 to 99 is taken without a check, so 69 comes
    // through although it was refused before.
    const Case cases[] = {
        {"u just below 0.3: years", {0.2999}, {2001}, QStringLiteral("2001"), {{1900, 2026}}},
        {"u = 0.3: two digits", {0.3}, {42}, QStringLiteral("42"), {{2, 99}}},
        {"u = 0.6: three digits", {0.6}, {100}, QStringLiteral("100"), {{100, 999}}},
        {"u = 0.9: four digits", {0.9}, {9999}, QStringLiteral("9999"), {{1000, 9999}}},
        {"an excluded number is drawn again",
         {0.0, 0.3},
         {1945, 69, 1999},
         QStringLiteral("1999"),
         {{1900, 2026}, {2, 99}, {1900, 2026}}},
        {"nine refusals, the tenth draw still checked",
         {},
         {1920, 1932, 1933, 1936, 1937, 1938, 1939, 1940, 1941, 1999},
         QStringLiteral("1999"),
         tenYearDraws},
        {"ten refusals: 2…99 unchecked",
         {},
         {1920, 1932, 1933, 1936, 1937, 1938, 1939, 1940, 1941, 1942, 69},
         QStringLiteral("69"),
         tenYearDraws + QList<std::pair<qint64, qint64>>{{2, 99}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandom random(c.ints, c.reals);
        EXPECT_EQ(WordListProvider::randomNumberWord(random), c.expected);
        // Comparing the whole list also fails when a draw too many or too few was made, which the
        // returned word alone would not show.
        EXPECT_EQ(random.ranges, c.ranges);
    }
}

// ---- Capitals -------------------------------------------------------------

TEST(PracticeTextCapitals, CapitalizeFirstRaisesOnlyTheFirstCharacter)
{
    // The language matters because case rules differ: a Turkish "i" is raised to "İ", while
    // elsewhere it becomes "I".
    struct Case {
        const char* word;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"istanbul", "tr", "İstanbul"},
        {"istanbul", "en", "Istanbul"},
        {"ılık", "tr", "Ilık"},
        {"1984", "en", "1984"},
        {"", "en", ""},
        {"ß", "de", "SS"},  // longer than the input
        {"ärger", "de", "Ärger"},
        {"a\u0308rger", "de", "A\u0308rger"},  // a decomposed first character stays whole
        {"mcDONALD", "en", "McDONALD"},        // nothing is lowered
        {"¿qué", "es", "¿qué"},                // a character without case stays
        {"ελλάδα", "gr", "Ελλάδα"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(WordListProvider::capitalizeFirst(QString::fromUtf8(c.word), QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(PracticeTextCapitals, SteadyRateFallsOnTheListedPositions)
{
    // At rate 0.5 every second word has its turn, so the positions are 1, 3, 5 and so on up to 99.
    QList<qsizetype> odd;
    for (qsizetype i = 1; i < 100; i += 2)
        odd.append(i);
    // The turns fall where the word count times 0.15 reaches the next whole number: the 7th word
    // gives 1.05, the 14th 2.1 and the 20th 3.0, hence positions 6, 13 and 19. A hundred words
    // give 15 turns, the last at position 99.
    const QList<qsizetype> every15th{6, 13, 19, 26, 33, 39, 46, 53, 59, 66, 73, 79, 86, 93, 99};

    struct Case {
        const char* name;
        double rate;
        QList<qsizetype> expected;
    };
    // No random source is passed, so the positions depend on the rate alone and can be listed.
    // Zero and negative rates must leave the list as it was.
    for (const Case& c :
         {Case{"0.15", 0.15, every15th}, Case{"0.5", 0.5, odd}, Case{"0", 0.0, {}}, Case{"negative", -1.0, {}}}) {
        SCOPED_TRACE(c.name);
        const QStringList before = numbered(100);
        QStringList words = before;
        WordListProvider::capitalizeAtRate(words, QStringLiteral("en"), c.rate);
        EXPECT_EQ(changedPositions(before, words), c.expected);
        // Beyond the position, this checks that the rest of the word is untouched and only its
        // first letter was raised.
        for (const qsizetype i : c.expected)
            EXPECT_EQ(words[i], QLatin1Char('W') + before[i].mid(1));
    }
}

TEST(PracticeTextCapitals, ANumberOrEmptyWordUsesUpItsTurn)
{
    // Turns at 6, 13 and 19.
    QStringList before = numbered(20);
    // Position 6 has a turn but nothing to raise. The turn is lost and does not move on to
    // position 7, so 13 and 19 stay where they were.
    before[6] = QStringLiteral("1984");
    QStringList words = before;
    WordListProvider::capitalizeAtRate(words, QStringLiteral("en"), 0.15);
    EXPECT_EQ(changedPositions(before, words), (QList<qsizetype>{13, 19}));

    before[6] = QStringLiteral("½");  // a number that is not a digit
    before[13] = QString();
    before[19] = QStringLiteral("x1984");  // a letter among digits takes its turn
    // Starts again from the altered list, since the earlier call has already raised words in this
    // one.
    words = before;
    WordListProvider::capitalizeAtRate(words, QStringLiteral("en"), 0.15);
    EXPECT_EQ(changedPositions(before, words), QList<qsizetype>{19});
    EXPECT_EQ(words[19], QStringLiteral("X1984"));

    // Turkish rules at the chosen positions.
    QStringList turkish(8, QStringLiteral("iyi"));
    // At rate 0.5 the turns are 1, 3, 5 and 7, so position 1 must change and position 2 must not.
    WordListProvider::capitalizeAtRate(turkish, QStringLiteral("tr"), 0.5);
    EXPECT_EQ(turkish.at(1), QStringLiteral("İyi"));
    EXPECT_EQ(turkish.at(2), QStringLiteral("iyi"));
}

TEST(PracticeTextGerman, OneWordFollowsTheRulesInOrder)
{
    // The flag marks the first word of a text, which gets a capital even when it is no noun.
    struct Case {
        const char* word;
        bool isFirst;
        const char* expected;
    };
    // The order of the rules shows where two could apply. "gmbh" as first word becomes "GmbH" and
    // not "Gmbh", so the abbreviations go before the first-word capital. They also replace the
    // whole spelling, which is why "GMBH" changes while "HAUS" keeps its capitals. "jungen" and
    // "ganzen" are refused before their endings are looked at.
    const Case cases[] = {
        {"haus", false, "Haus"},  // listed noun
        {"wohnung", false, "Wohnung"},
        {"moment", false, "Moment"},
        {"katze", false, "katze"},    // not listed, fewer than 6 letters
        {"jungen", false, "jungen"},  // exceptions to the endings
        {"ganzen", false, "ganzen"},
        {"gmbh", false, "GmbH"},  // abbreviations, first word or not
        {"gmbh", true, "GmbH"},
        {"GMBH", false, "GmbH"},
        {"cdu", false, "CDU"},
        {"cdu", true, "CDU"},
        {"(haus),", false, "(Haus),"},  // punctuation around the letters stays
        {"\"cdu\".", true, "\"CDU\"."},
        {"e-mail", false, "E-mail"},  // the inner hyphen belongs to the core
        {"und", true, "Und"},
        {"und", false, "und"},
        {"1984", false, "1984"},
        {"1984", true, "1984"},
        {"...", true, "..."},
        {"HAUS", false, "HAUS"},              // nothing is lowered
        {"quatschung", false, "Quatschung"},  // unlisted, noun ending
        {"fantasietät", false, "Fantasietät"},
        {"xung", false, "xung"},        // ending, but too short
        {"schnell", false, "schnell"},  // no ending
        {"straße", true, "Straße"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.isFirst ? " (first)" : ""));
        EXPECT_EQ(WordListProvider::capitalizeGermanWord(QString::fromUtf8(c.word), c.isFirst),
                  QString::fromUtf8(c.expected));
    }
    // The ending cases above must not pass through the noun list.
    for (const char* word : {"quatschung", "fantasietät", "xung", "schnell"})
        EXPECT_FALSE(WordListProvider::germanNouns().contains(QString::fromUtf8(word))) << word;
}

TEST(PracticeTextGerman, TheListIsCapitalisedWithTheFirstWordFirst)
{
    // "und" stands at both ends: the first one is raised by its place and the last one stays
    // lower, so only index 0 counts as first. The empty word must pass through and keep its
    // position.
    QStringList words = list({"und", "haus", "", "katze", "gmbh", "und"});
    WordListProvider::capitalizeGermanNouns(words);
    EXPECT_EQ(words, list({"Und", "Haus", "", "katze", "GmbH", "und"}));
}

// ---- Punctuation ----------------------------------------------------------

// One sentence of a punctuated list, as its words.
struct Sentence {
    QStringList words;
    // A default QChar is the null character, so an unfinished sentence can be told apart from
    // every real mark.
    QChar end;  // the last word's end mark, or none
};

// The semicolon counts as an end mark for all languages here, which also covers Greek, where it is
// the question mark. Commas and colons stand inside a sentence and do not belong here.
bool isEndMark(QChar c)
{
    return c == u'!' || c == u'?' || c == u';' || c == u'.';
}

// Cuts after each word that ends with an end mark; the rest is one sentence.
QList<Sentence> sentencesOf(const QStringList& words)
{
    QList<Sentence> sentences;
    Sentence current;
    for (const QString& word : words) {
        current.words.append(word);
        // The emptiness test must come first, because back() on an empty string is not allowed.
        if (!word.isEmpty() && isEndMark(word.back())) {
            current.end = word.back();
            sentences.append(current);
            // The reset also clears the end mark, so that a rest without one does not inherit the
            // mark of the sentence before.
            current = {};
        }
    }
    // Words after the last end mark are kept as one more sentence with a null end. A list without
    // any end mark thus gives a single sentence, and an empty list gives none.
    if (!current.words.isEmpty())
        sentences.append(current);
    return sentences;
}

enum class Mid { none, comma, colon, dQuote, sQuote, parens };

// The mid mark of a word (its end mark, if any, taken off first).
Mid midMarkOf(QString word)
{
    if (!word.isEmpty() && isEndMark(word.back()))
        word.chop(1);
    if (word.endsWith(u','))
        return Mid::comma;
    if (word.endsWith(u':'))
        return Mid::colon;
    if (word.startsWith(u'"') && word.endsWith(u'"'))
        return Mid::dQuote;
    if (word.startsWith(u'\'') && word.endsWith(u'\''))
        return Mid::sQuote;
    if (word.startsWith(u'(') && word.endsWith(u')'))
        return Mid::parens;
    return Mid::none;
}

TEST(PracticeTextPunctuation, MarksOverManySentencesFollowTheirWeights)
{
    // Sentences of exactly 5 words; everything typeable but the hyphen, so no
    // compound changes the lengths.
    SeededRandom random(16);
    // 10,000 words in sentences of exactly 5 give 2000 sentences. For a share of 0.50 the standard
    // deviation is then about 0.011, so a tolerance of 0.04 leaves more than three of them. The
    // fixed seed makes the result repeatable.
    const QStringList before = numbered(10'000);
    QStringList words = before;
    WordListProvider::addPunctuation(words, QStringLiteral("en"), true, marksWithout(QStringLiteral("-")), 5, 5,
                                     random);
    ASSERT_EQ(words.size(), before.size());

    const QList<Sentence> sentences = sentencesOf(words);
    ASSERT_EQ(sentences.size(), 2000);
    QHash<Mid, int> mids;
    QHash<QChar, int> ends;
    // Starts as the null character, so the first sentence is expected to have a capital like one
    // that follows a full stop.
    QChar previousEnd;
    for (const Sentence& sentence : sentences) {
        // The length is asserted before the loop below indexes five words.
        ASSERT_EQ(sentence.words.size(), 5);
        ++ends[sentence.end];
        // Capitals everywhere but after a semicolon.
        const bool capital = sentence.words.first().startsWith(u'W');
        EXPECT_EQ(capital, previousEnd != u';');
        previousEnd = sentence.end;

        Mid mid = Mid::none;
        // Goes through all five words and does not stop at the first mark, because a second mid
        // mark in the same sentence has to be noticed.
        for (qsizetype i = 0; i < 5; ++i) {
            const Mid here = midMarkOf(sentence.words[i]);
            if (here == Mid::none)
                continue;
            EXPECT_EQ(mid, Mid::none) << "two mid marks";
            mid = here;
            // The first word never carries a mid mark and neither does the last. In five words
            // that leaves positions 1 to 3, and only 1 and 2 for a colon.
            EXPECT_GE(i, 1);
            EXPECT_LE(i, here == Mid::colon ? 2 : 3);  // two words follow a colon
        }
        ++mids[mid];
    }
    // Turns a count into a fraction of the 2000 sentences; the conversion to double keeps the
    // division from being cut to a whole number. The expected shares add up to 1 for the mid marks
    // and to 1 for the end marks.
    const auto share = [&](int count) { return double(count) / sentences.size(); };
    EXPECT_NEAR(share(mids[Mid::none]), 0.36, 0.04);
    EXPECT_NEAR(share(mids[Mid::comma]), 0.30, 0.04);
    EXPECT_NEAR(share(mids[Mid::colon]), 0.12, 0.03);
    EXPECT_NEAR(share(mids[Mid::dQuote]), 0.10, 0.03);
    EXPECT_NEAR(share(mids[Mid::sQuote]), 0.04, 0.02);
    EXPECT_NEAR(share(mids[Mid::parens]), 0.08, 0.03);
    EXPECT_EQ(ends.value(QChar()), 0) << "every sentence has an end mark";
    EXPECT_NEAR(share(ends[u'!']), 0.18, 0.03);
    EXPECT_NEAR(share(ends[u'?']), 0.20, 0.03);
    EXPECT_NEAR(share(ends[u';']), 0.12, 0.03);
    EXPECT_NEAR(share(ends[u'.']), 0.50, 0.04);
}

TEST(PracticeTextPunctuation, EndMarksFollowWhatCanBeTyped)
{
    // Pairs a language and a set of typeable characters with the end marks that may result. When
    // no sentence can end, the allowed marks are empty and not looked at.
    struct Case {
        const char* name;
        const char* language;
        Typeable typeable;
        QString allowedEnds;  // end marks that may close a sentence
        bool everySentenceEnds;
    };
    // None of these rows can produce a real semicolon: it is either not typeable or, in Greek, a
    // question mark. That is why the loop below may demand a capital at every sentence start,
    // which a semicolon would suppress.
    const Case cases[] = {
        {"no end mark typeable", "en", practiceCharacters(QStringLiteral(",:\"'()")), QString(), false},
        {"only the full stop", "en", practiceCharacters(QStringLiteral(".")), QStringLiteral("."), true},
        {"Greek asks with ';' and has no semicolon", "gr", marksWithout(QStringLiteral("-")), QStringLiteral("!;."),
         true},
        {"Greek without ';' asks nothing", "gr", marksWithout(QStringLiteral(";-")), QStringLiteral("!."), true},
        {"'?' alone is no Greek question mark", "gr", practiceCharacters(QStringLiteral("?")), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeededRandom random(3);
        // 400 words in sentences of 4 give exactly 100 sentences, so index i + 3 below always
        // exists.
        QStringList words = numbered(400);
        WordListProvider::addPunctuation(words, QString::fromUtf8(c.language), true, c.typeable, 4, 4, random);
        const QList<Sentence> sentences = sentencesOf(words);
        for (qsizetype i = 0; i < words.size(); i += 4) {
            // With no end mark and capitals on, every fourth word still starts a sentence.
            EXPECT_TRUE(words[i].startsWith(u'W')) << i;
            // Reads the fourth word by position and not through sentencesOf, because without end
            // marks that function sees the list as one long sentence.
            const QChar end = words[i + 3].back();
            if (c.everySentenceEnds)
                EXPECT_TRUE(c.allowedEnds.contains(end)) << words[i + 3].toStdString();
            else
                EXPECT_FALSE(isEndMark(end)) << words[i + 3].toStdString();
        }
        // The check above only proves that no other mark is used; this one proves that none of the
        // allowed marks is left out.
        if (c.everySentenceEnds) {
            // Every allowed mark turns up over 100 sentences.
            for (const QChar mark : c.allowedEnds)
                EXPECT_TRUE(std::any_of(sentences.begin(), sentences.end(), [&](const Sentence& s) {
                    return s.end == mark;
                })) << QString(mark).toStdString();
        }
    }
}

TEST(PracticeTextPunctuation, AThreeWordListIsOneSentenceWithoutAMidMark)
{
    // The list is shorter than the least sentence length of 4, so the sentence has to close at the
    // end of the list. Many seeds are tried because a mid mark would show up only for some draws.
    for (quint64 seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE(seed);
        SeededRandom random(seed);
        QStringList words = list({"alpha", "beta", "gamma"});
        WordListProvider::addPunctuation(words, QStringLiteral("xx"), true, marksWithout(QStringLiteral("-")), 4, 10,
                                         random);
        ASSERT_EQ(words.size(), 3);
        EXPECT_EQ(words[0], QStringLiteral("Alpha"));
        EXPECT_EQ(words[1], QStringLiteral("beta"));
        // "gamma" has five letters, so a size of six leaves room for exactly one mark after it.
        ASSERT_EQ(words[2].size(), 6);
        EXPECT_TRUE(words[2].startsWith(QStringLiteral("gamma")));
        EXPECT_TRUE(isEndMark(words[2].back()));
    }
}

TEST(PracticeTextPunctuation, SpanishOpensQuestionsAndExclamationsWithTheirInvertedMarks)
{
    // Runs twice. Without the inverted marks, questions and exclamations must still occur but
    // start with the plain word, and the counts after the loop hold for both runs.
    for (const bool invertedTypeable : {true, false}) {
        SCOPED_TRACE(invertedTypeable ? "¡ and ¿ typeable" : "¡ and ¿ not typeable");
        SeededRandom random(7);
        const QStringList before = numbered(500);
        QStringList words = before;
        // The hyphen is left out in both runs, so no compound shortens the list and sentence k
        // still starts at word 5 * k.
        WordListProvider::addPunctuation(words, QStringLiteral("es"), true,
                                         marksWithout(invertedTypeable ? QStringLiteral("-") : QStringLiteral("-¡¿")),
                                         5, 5, random);
        const QList<Sentence> sentences = sentencesOf(words);
        ASSERT_EQ(sentences.size(), 100);
        QChar previousEnd;
        QHash<QChar, int> ends;
        for (qsizetype k = 0; k < sentences.size(); ++k) {
            const Sentence& sentence = sentences[k];
            ++ends[sentence.end];
            QString expected = before[5 * k];
            // A semicolon does not end the thought, so the next sentence keeps its small letter;
            // the null start value gives the first sentence its capital.
            if (previousEnd != u';')
                expected[0] = u'W';
            // The capital comes before the inverted mark is put in front.
            if (invertedTypeable && sentence.end == u'?')
                expected.prepend(QStringLiteral("¿"));
            if (invertedTypeable && sentence.end == u'!')
                expected.prepend(QStringLiteral("¡"));
            EXPECT_EQ(sentence.words.first(), expected);
            previousEnd = sentence.end;
        }
        // These counts make sure that the seed produced questions, exclamations and semicolons, or
        // the branches above would pass without being tried.
        EXPECT_GT(ends[u'?'], 0);
        EXPECT_GT(ends[u'!'], 0);
        EXPECT_GT(ends[u';'], 0);
    }
}

TEST(PracticeTextPunctuation, AMarkThatCannotBeTypedIsNeverUsed)
{
    // The forbidden characters can be more than the removed ones: parentheses come in pairs, so if
    // one of them cannot be typed the other must not appear either.
    struct Case {
        const char* name;
        QString removed;
        QString forbidden;  // characters no word may hold afterwards
    };
    const Case cases[] = {
        {"no double quotation mark", QStringLiteral("\""), QStringLiteral("\"")},
        {"no opening parenthesis", QStringLiteral("("), QStringLiteral("()")},
        {"no closing parenthesis", QStringLiteral(")"), QStringLiteral("()")},
        {"no apostrophe: no contraction and no single quotes", QStringLiteral("'"), QStringLiteral("'")},
        {"no hyphen: no compound", QStringLiteral("-"), QStringLiteral("-")},
        {"no comma or colon", QStringLiteral(",:"), QStringLiteral(",:")},
    };
    // Contractible words, so a skipped apostrophe step shows.
    QStringList before;
    // Four of every six words have a contraction and two do not, which gives 600 words with many
    // chances for an apostrophe.
    for (int i = 0; i < 100; ++i)
        before += list({"do", "i", "will", "you", "house", "garden"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (quint64 seed = 1; seed <= 10; ++seed) {
            SeededRandom random(seed);
            QStringList words = before;
            WordListProvider::addPunctuation(words, QStringLiteral("en"), true, marksWithout(c.removed), 4, 10, random);
            // Walks the resulting list and not the original, because hyphen compounds can make it
            // shorter.
            for (const QString& word : words) {
                for (const QChar forbidden : c.forbidden)
                    ASSERT_FALSE(word.contains(forbidden)) << word.toStdString();
            }
        }
    }
}

TEST(PracticeTextPunctuation, RealWordSetsStayWordsAndEndWithAMark)
{
    // The opener is set on the shared locator before the first word set is loaded.
    ResourceLocator::shared().setSealedOpener(&BundleCrypto::openResource);
    for (const char* code : {"en", "fr", "it", "es", "gr", "de", "tr"}) {
        const auto set = WordListProvider::loadWordSet(QString::fromUtf8(code) + QLatin1String("_1k"));
        ASSERT_TRUE(set) << code;
        for (quint64 seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(code) + " seed " + std::to_string(seed));
            SeededRandom random(seed);
            // Each seed gets its own stretch of the set: seed 1 takes 100 words from index 40,
            // seed 20 from index 800.
            QStringList words = set->words.mid(qsizetype(seed) * 40, 100);
            const qsizetype before = words.size();
            // Numbers go in first, so that the punctuation is laid over the finished words and
            // digits can carry marks too.
            WordListProvider::insertNumbers(words, 0.3, random);
            WordListProvider::addPunctuation(words, set->languageCode, true, std::nullopt, 4, 10, random);
            // Joins merge two words into one and never split any, so the list can shrink to half
            // at the most but not grow.
            ASSERT_LE(words.size(), before);
            ASSERT_GE(words.size(), before / 2);
            for (const QString& word : words) {
                EXPECT_FALSE(word.isEmpty());
                EXPECT_FALSE(word.contains(u' ')) << word.toStdString();
                EXPECT_LE(word.count(u'-'), 1) << word.toStdString();
            }
            // No set of typeable characters is given, so an end mark can always be used and the
            // last sentence must close with one.
            EXPECT_TRUE(isEndMark(words.last().back())) << words.last().toStdString();
        }
    }
}

TEST(PracticeTextPunctuation, AnEmptyListStaysEmptyEverywhere)
{
    // Operations without a random source take the parameter and leave it unnamed, so all of them
    // fit one signature. The joins are given minimums of 10 and 12 that an empty list can never
    // reach; they have to give up and not keep searching.
    const std::function<void(QStringList&, Random&)> operations[] = {
        [](QStringList& w, Random& r) { WordListProvider::insertNumbers(w, 0.3, r); },
        [](QStringList& w, Random&) { WordListProvider::capitalizeAtRate(w, QStringLiteral("en"), 0.5); },
        [](QStringList& w, Random&) { WordListProvider::capitalizeGermanNouns(w); },
        [](QStringList& w, Random& r) {
            WordListProvider::addPunctuation(w, QStringLiteral("en"), true, std::nullopt, 4, 10, r);
        },
        [](QStringList& w, Random& r) {
            WordListProvider::addPunctuation(w, QStringLiteral("fr"), true, std::nullopt, 4, 10, r);
        },
        [](QStringList& w, Random& r) { WordListProvider::joinHyphenCompounds(w, 1.0, r); },
        [](QStringList& w, Random& r) { WordListProvider::applyEnglishContractions(w, 10, r); },
        [](QStringList& w, Random& r) {
            WordListProvider::applyElision(w, WordListProvider::frenchElidableWords(),
                                           WordListProvider::frenchElisionVowels(),
                                           WordListProvider::frenchElisionPrefixes(), 12, 1.0, r);
        },
    };
    for (const auto& operation : operations) {
        SeededRandom random(1);
        QStringList words;
        operation(words, random);
        EXPECT_TRUE(words.isEmpty());
    }
}

TEST(PracticeTextPunctuation, SentenceLengthsOutOfOrderAreRaised)
{
    SeededRandom random(1);
    QStringList words = numbered(12);
    // The least length 0 is raised to 1 and the greatest, -3, up to the least. Only the full stop
    // is typeable, so no semicolon can take away a capital.
    WordListProvider::addPunctuation(words, QStringLiteral("xx"), true, practiceCharacters(QStringLiteral(".")), 0, -3,
                                     random);
    // Raised to 1…1: every word is a sentence of its own.
    for (const QString& word : words)
        EXPECT_TRUE(word.startsWith(u'W') && word.endsWith(u'.')) << word.toStdString();
}

// ---- Joins ------------------------------------------------------------------

TEST(PracticeTextJoins, EnglishContractionsReachTheMinimum)
{
    // Exactly ten contractible words against a minimum of ten, so every one has to be contracted
    // whatever the first pass draws. The mixed case checks that the table is searched without
    // regard to case.
    const QStringList contractible = list({"do", "I", "You", "WILL", "is", "it", "we", "how", "here", "let"});
    for (quint64 seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        SeededRandom random(seed);
        // The 90 numbered words have no contraction and must come back unchanged; the ten
        // contractible ones follow from index 90.
        QStringList words = numbered(90) + contractible;
        WordListProvider::applyEnglishContractions(words, 10, random);
        ASSERT_EQ(words.size(), 100);
        EXPECT_EQ(words.mid(0, 90), numbered(90));
        // Every one contracted, in the table's lower-case form.
        for (qsizetype i = 0; i < 10; ++i) {
            // The table is keyed by lower-case words and one word can have several forms, so any
            // of them is accepted.
            const QStringList forms = WordListProvider::englishContractions().value(contractible[i].toLower());
            EXPECT_TRUE(forms.contains(words[90 + i])) << words[90 + i].toStdString();
        }
    }
}

TEST(PracticeTextJoins, EnglishFirstPassTakesEachWordWithProbabilityOnlyBelowTheCut)
{
    // The first pass draws one real per contractible word: 0.84 contracts, 0.85 does not.
    ScriptedRandom firstPassOnly({}, {0.84, 0.85});
    QStringList words = list({"do", "house", "do"});
    // The minimum of 1 is met by the first "do", so no second pass follows and the other "do"
    // stays. Two real draws for three words show that "house" uses none.
    WordListProvider::applyEnglishContractions(words, 1, firstPassOnly);
    EXPECT_EQ(words, list({"don't", "house", "do"}));
    EXPECT_EQ(firstPassOnly.realDraws, 2);

    // A second pass fills up to the minimum, skipping words that hold "'".
    ScriptedRandom secondPass({}, {0.85, 0.85});
    words = list({"can't", "do", "do"});
    // Both draws of 0.85 fail, so the first pass contracts nothing. The minimum of 2 is then
    // filled from the two "do"; "can't" is neither changed nor counted, or one "do" would have
    // been left.
    WordListProvider::applyEnglishContractions(words, 2, secondPass);
    EXPECT_EQ(words, list({"can't", "don't", "don't"}));
}

TEST(PracticeTextJoins, ElisionJoinsAnElidableWordWithAVowel)
{
    struct Case {
        const char* language;
        QStringList words;
        QStringList expected;
    };
    // "le", "le", "ami" shows that only the word directly before the vowel is elided. The vowel
    // lists belong to the language: "h" and "y" allow a join in French but not in Italian, as
    // "l'homme" against "la hotel" shows.
    const Case cases[] = {
        {"fr", list({"le", "ami"}), list({"l'ami"})},
        {"fr", list({"que", "il"}), list({"qu'il"})},
        {"fr", list({"Le", "ami"}), list({"L'ami"})},  // the elided word keeps its case
        {"fr", list({"le", "homme"}), list({"l'homme"})},
        {"fr", list({"je", "y", "vais"}), list({"j'y", "vais"})},
        {"fr", list({"de", "École"}), list({"d'École"})},
        {"fr", list({"le", "bateau"}), list({"le", "bateau"})},
        {"fr", list({"le", ""}), list({"le", ""})},
        {"fr", list({"le", "ami", "le", "ami"}), list({"l'ami", "l'ami"})},
        {"fr", list({"le", "le", "ami"}), list({"le", "l'ami"})},
        {"it", list({"una", "amica"}), list({"un'amica"})},
        {"it", list({"lo", "uomo"}), list({"l'uomo"})},
        {"it", list({"la", "yogurt"}), list({"la", "yogurt"})},  // "y" is no Italian vowel
        {"it", list({"la", "hotel"}), list({"la", "hotel"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        const bool french = QLatin1String(c.language) == QLatin1String("fr");
        QStringList words = c.words;
        SeededRandom random(1);
        // Minimum 0: only the joining step runs.
        WordListProvider::applyElision(
            words, french ? WordListProvider::frenchElidableWords() : WordListProvider::italianElidableWords(),
            french ? WordListProvider::frenchElisionVowels() : WordListProvider::italianElisionVowels(),
            french ? WordListProvider::frenchElisionPrefixes() : WordListProvider::italianElisionPrefixes(), 0, 1.0,
            random);
        EXPECT_EQ(words, c.expected);
    }

    // Each join happens with the given chance: 0.84 joins, 0.85 does not.
    ScriptedRandom random({}, {0.84, 0.85});
    // The first pair draws 0.84 and joins, the second draws 0.85 and stays apart, so the chance of
    // 0.85 is an exclusive limit. The empty prefix table does not matter, since a minimum of 0
    // asks for no prefixes.
    QStringList words = list({"le", "ami", "que", "il"});
    WordListProvider::applyElision(words, WordListProvider::frenchElidableWords(),
                                   WordListProvider::frenchElisionVowels(), {}, 0, 0.85, random);
    EXPECT_EQ(words, list({"l'ami", "que", "il"}));
}

TEST(PracticeTextJoins, ElisionPrefixesVowelWordsAfterTheFirstUpToTheMinimum)
{
    // The two counts add up to the minimum of 12 unless the candidates run out.
    struct Case {
        const char* name;
        QStringList words;
        int joins;     // pairs joined first
        int prefixed;  // words that then receive a prefix
    };
    QStringList many = list({"avec"});  // vowel-initial but first: never prefixed
    // Adds 20 words that can take a prefix and 20 that cannot, so 12 are always to be had.
    for (int i = 0; i < 20; ++i)
        many += list({"arbre", "bateau"});
    // Candidates: "ours", "île", "hôtel" and "y" ("h" and "y" count as vowels).
    QStringList few = list({"ami", "bateau", "ours", "chat", "île", "hôtel", "y", "vin"});
    // In the last row "l'ami", "qu'il" and "d'eau" are three joins, which leaves 12 - 3 = 9
    // prefixes. "avec" is no longer the first word there and may receive one.
    const Case cases[] = {
        {"plenty of candidates", many, 0, 12},
        {"fewer candidates than wanted", few, 0, 4},
        {"joins count toward the minimum", list({"le", "ami", "que", "il", "de", "eau"}) + many, 3, 9},
    };
    const QStringList prefixForms = list({"l'", "d'", "c'", "qu'", "j'"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (quint64 seed = 1; seed <= 20; ++seed) {
            SeededRandom random(seed);
            QStringList words = c.words;
            WordListProvider::applyElision(words, WordListProvider::frenchElidableWords(),
                                           WordListProvider::frenchElisionVowels(),
                                           WordListProvider::frenchElisionPrefixes(), 12, 1.0, random);
            // Each join turns two words into one, so the list is shorter by the number of joins;
            // the index arithmetic below depends on it.
            ASSERT_EQ(words.size(), c.words.size() - c.joins);
            int prefixed = 0;
            // Skips the joined words at the front. Three joins use up six original words, so
            // result index 3 matches original index 6, which is i + joins.
            for (qsizetype i = c.joins; i < words.size(); ++i) {
                const QString original = c.words[i + c.joins];
                if (words[i] == original)
                    continue;
                ++prefixed;
                EXPECT_NE(i, 0);
                // What is longer than the original must be the prefix; the check then wants a
                // known form in front and the original word unchanged behind it.
                const QString prefix = words[i].left(words[i].size() - original.size());
                EXPECT_TRUE(prefixForms.contains(prefix) && words[i].endsWith(original)) << words[i].toStdString();
            }
            EXPECT_EQ(prefixed, c.prefixed);
            EXPECT_EQ(words.first(), c.joins ? QStringLiteral("l'ami") : c.words.first());
        }
    }
}

TEST(PracticeTextJoins, HyphenCompoundsHaveTwoPartsUnderSeventeenCharacters)
{
    struct Case {
        const char* name;
        QStringList words;
        QStringList expected;
    };
    // The pairs are formed from the end, so with an odd count the first word is left over. The
    // limit includes the hyphen: 8 + 1 + 7 = 16 joins and 8 + 1 + 8 = 17 does not. The decomposed
    // row has 24 code units but only 16 characters and must still join.
    const Case cases[] = {
        {"pairs from the end", list({"aa", "bb", "cc", "dd"}), list({"aa-bb", "cc-dd"})},
        {"odd count", list({"aa", "bb", "cc"}), list({"aa", "bb-cc"})},
        {"16 characters join", list({"abcdefgh", "abcdefg"}), list({"abcdefgh-abcdefg"})},
        {"17 characters do not", list({"abcdefgh", "abcdefgh"}), list({"abcdefgh", "abcdefgh"})},
        // Characters, not code units: a decomposed "ä" counts once.
        {"decomposed letters", list({"a\u0308a\u0308a\u0308a\u0308a\u0308a\u0308a\u0308a\u0308", "abcdefg"}),
         list({"a\u0308a\u0308a\u0308a\u0308a\u0308a\u0308a\u0308a\u0308-abcdefg"})},
        {"a hyphenated word is never joined", list({"e-mail", "post", "x"}), list({"e-mail", "post-x"})},
        {"one word", list({"aa"}), list({"aa"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeededRandom random(1);
        QStringList words = c.words;
        // With a chance of 1.0 every pair that is allowed gets joined, so the seed has no
        // influence on the result.
        WordListProvider::joinHyphenCompounds(words, 1.0, random);
        EXPECT_EQ(words, c.expected);
    }

    SeededRandom random(2);
    QStringList words = numbered(50);
    // With a chance of 0.0 no pair may be joined, although all of these words are short enough.
    WordListProvider::joinHyphenCompounds(words, 0.0, random);
    EXPECT_EQ(words, numbered(50));
}

}  // namespace
