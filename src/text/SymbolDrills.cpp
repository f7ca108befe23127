// Symbol drills of the learn course's advanced stages: dense in their marks,
// in short sentences or fixed shares of the words.
#include "text/WordListProvider.h"

#include "model/Unicode.h"
#include "text/PracticeShared.h"
#include "text/Shuffle.h"

#include <algorithm>
#include <numeric>

namespace tavlo {
namespace {

constexpr double kBasicCommaChance = 0.7;
constexpr double kColonChance = 0.5;
constexpr double kParenthesesChance = 0.3;
// One hyphen pair per this many words in the extra-symbols stage.
constexpr qsizetype kWordsPerHyphenPair = 12;
// A wrapped word stays under this many characters with its marks.
constexpr qsizetype kWrapLengthLimit = 17;
constexpr qsizetype kMaxHyphenPairLength = 16;

const QLatin1Char kApostrophe('\'');
const QLatin1Char kDoubleQuote('"');

// Calls `sentence(first, last)` for consecutive sentences of 2 or 3 words
// (equal chance); the last may be shorter.
template <typename Sentence>
void forEachShortSentence(const QStringList& words, Random& random, const Sentence& sentence)
{
    // The count is taken once, so `sentence` may rewrite words in place but must not insert or
    // remove entries; joins have to be finished before this runs.
    const qsizetype count = words.size();
    for (qsizetype start = 0; start < count;) {
        // Both ends are inclusive, and the cap at count − 1 shortens the last sentence: with 7
        // words and start 5, a draw of 3 gives min(7, 6) = 6, a sentence of two words. From start
        // 6 either draw gives one word, where first and last are the same index.
        const qsizetype last = std::min(start + random.uniformInt(2, 3) - 1, count - 1);
        sentence(start, last);
        start = last + 1;
    }
}

// Positions 0 … size − 1 in a uniformly shuffled order.
QList<qsizetype> shuffledPositions(qsizetype size, Random& random)
{
    QList<qsizetype> positions(size);
    std::iota(positions.begin(), positions.end(), 0);
    text::shuffle(positions, random);
    return positions;
}

// c × share / 100 rounded half away from zero, and never below 1.
int shareOf(qsizetype count, int share)
{
    // Adding 50 before the integer division does the rounding: 10 words at 36 give 410 / 100 = 4,
    // 7 words at 18 give 176 / 100 = 1. One word at 14 gives 64 / 100 = 0, raised to 1. A share of
    // 0 is raised as well, so a caller that wants none must test the share first.
    const qint64 rounded = (qint64(count) * share + 50) / 100;
    return int(std::max<qint64>(rounded, 1));
}

// Every contraction of the English table, in key order so draws repeat.
const QStringList& allEnglishContractions()
{
    static const QStringList all = [] {
        const QHash<QString, QStringList>& table = WordListProvider::englishContractions();
        QStringList keys = table.keys();
        // QHash may give its keys in a different order from run to run; without the sort the same
        // random index could pick another contraction.
        keys.sort();
        QStringList forms;
        for (const QString& key : keys)
            forms += table.value(key);
        return forms;
    }();
    return all;
}

}  // namespace

const QSet<QString>& WordListProvider::hyphenDrillLanguages()
{
    static const QSet<QString> languages{QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("it"),
                                         QStringLiteral("es")};
    return languages;
}

WordListProvider::QuoteDrillShares WordListProvider::quoteDrillShares(const QString& languageCode)
{
    // With 50 words these percentages aim at 18 contractions and 9 double-quoted words in English,
    // against 18 double-quoted words and 8 hyphen pairs for a language not listed.
    if (languageCode == QLatin1String("en"))
        return {36, 18, 0};
    if (languageCode == QLatin1String("fr") || languageCode == QLatin1String("it"))
        return {34, 18, 0};
    if (languageCode == QLatin1String("es"))
        return {14, 24, 8};
    return {0, 36, 16};
}

void WordListProvider::addBasicPunctuationDrill(QStringList& words, const QString& languageCode,
                                                const std::optional<QSet<QString>>& typeable, Random& random)
{
    if (words.isEmpty())
        return;
    const bool spanish = languageCode == QLatin1String("es");
    // An absent set means no restriction. The question is put for the two Spanish opening marks;
    // the comma and the end marks are added without it.
    const auto canType = [&](const QString& mark) { return !typeable || typeable->contains(mark); };
    const QString invertedExclamation = QStringLiteral("¡");
    const QString invertedQuestion = QStringLiteral("¿");
    const bool openExclamation = spanish && canType(invertedExclamation);
    const bool openQuestion = spanish && canType(invertedQuestion);

    // Nine sentences in a row, counted from a fresh shuffle, get exactly five ".", two "!" and two
    // "?", which independent draws would not ensure.
    QList<QChar> marks{u'.', u'.', u'.', u'.', u'.', u'!', u'!', u'?', u'?'};
    text::shuffle(marks, random);
    qsizetype next = 0;
    forEachShortSentence(words, random, [&](qsizetype first, qsizetype last) {
        // The random number is drawn for three-word sentences alone, so the sequence of later
        // draws depends on how the list was cut.
        if (last - first + 1 == 3 && random.uniformReal() < kBasicCommaChance)
            words[first] += QLatin1Char(',');
        // The refill comes before the take, so the tenth sentence starts a new round instead of
        // reading past the end of the bag.
        if (next >= marks.size()) {
            text::shuffle(marks, random);
            next = 0;
        }
        // The end mark also decides how the sentence opens; a one-word sentence takes both on the
        // same entry, as in "¿hola?".
        const QChar mark = marks.at(next++);
        if (mark == u'!' && openExclamation)
            words[first].prepend(invertedExclamation);
        else if (mark == u'?' && openQuestion)
            words[first].prepend(invertedQuestion);
        words[last] += mark;
    });
}

void WordListProvider::addQuoteDrill(QStringList& words, const QString& languageCode, Random& random)
{
    if (words.isEmpty())
        return;
    // Counts come from the words drawn, before any join shortens the list.
    const qsizetype count = words.size();
    const QuoteDrillShares shares = quoteDrillShares(languageCode);
    // A language without a branch below has share 0 here, for which shareOf still gives 1; the
    // number is then not used.
    const int apostrophes = shareOf(count, shares.apostrophes);
    // Apostrophes go in first because wrapWords passes over words that hold one, so the double
    // quotation marks land on other words.
    if (languageCode == QLatin1String("en"))
        fillEnglishApostrophes(words, apostrophes, random);
    else if (languageCode == QLatin1String("fr"))
        fillElisions(words, frenchElidableWords(), frenchElisionVowels(), frenchElisionPrefixes(), apostrophes, random);
    else if (languageCode == QLatin1String("it"))
        fillElisions(words, italianElidableWords(), italianElisionVowels(), italianElisionPrefixes(), apostrophes,
                     random);
    else if (languageCode == QLatin1String("es"))
        wrapWords(words, QString(kApostrophe), QString(kApostrophe), apostrophes, random);
    // Pairs are joined before the double quotation marks are set, so a joined pair can be quoted
    // as one word, while a word quoted below does not end up inside a pair.
    if (shares.hyphenPairs > 0)
        joinHyphenPairs(words, shareOf(count, shares.hyphenPairs), random);
    if (shares.doubleQuotes > 0)
        wrapWords(words, QString(kDoubleQuote), QString(kDoubleQuote), shareOf(count, shares.doubleQuotes), random);
}

void WordListProvider::addAdvancedSymbolDrill(QStringList& words, const QString& languageCode, Random& random)
{
    if (words.isEmpty())
        return;
    if (hyphenDrillLanguages().contains(languageCode)) {
        // 30 words give 30 / 12 = 2 pairs, 11 words give 1. The joins come before the sentences
        // are cut, since they remove entries and would shift the sentence positions.
        const qsizetype pairs = words.size() < kWordsPerHyphenPair ? 1 : words.size() / kWordsPerHyphenPair;
        joinHyphenPairs(words, int(pairs), random);
    }
    forEachShortSentence(words, random, [&](qsizetype first, qsizetype last) {
        if (last - first + 1 == 3 && random.uniformReal() < kColonChance)
            words[first] += QLatin1Char(':');
        if (random.uniformReal() < kParenthesesChance) {
            // A reference into the list, so the assignment below rewrites the entry. If the drawn
            // word already holds a parenthesis, the sentence goes without: there is no second
            // draw.
            QString& word = words[random.uniformInt(first, last)];
            if (!word.contains(QLatin1Char('(')) && !word.contains(QLatin1Char(')')))
                word = QLatin1Char('(') + word + QLatin1Char(')');
        }
        // Added after the parentheses, so it stands outside them: "(casa);".
        words[last] += QLatin1Char(';');
    });
}

void WordListProvider::fillEnglishApostrophes(QStringList& words, int target, Random& random)
{
    // This may already pass the target; surplus contractions stay.
    int count = practice::contractEnglishWords(words, random);
    if (count >= target)
        return;
    // Any word without an apostrophe gives way to a contraction now.
    const QStringList& all = allEnglishContractions();
    for (const qsizetype position : shuffledPositions(words.size(), random)) {
        if (count >= target)
            break;
        // Passing over these keeps contractions already counted from being overwritten. If too few
        // other words are left, the loop ends below the target.
        if (words[position].contains(kApostrophe))
            continue;
        words[position] = all.at(random.uniformInt(0, all.size() - 1));
        ++count;
    }
}

void WordListProvider::fillElisions(QStringList& words, const QSet<QString>& elidableWords, const QSet<QString>& vowels,
                                    const QStringList& prefixes, int target, Random& random)
{
    // Joins shorten the list, so positions are shuffled afterwards, from its new size.
    int count = practice::joinElisions(words, elidableWords, vowels, std::nullopt, random);
    if (count >= target || prefixes.isEmpty())
        return;
    // Takes the count so far and gives back the new total, so the result is assigned, not added.
    count = practice::prefixVowelInitialWords(words, vowels, prefixes, count, target, random);
    if (count >= target)
        return;
    // Still short: any word without an apostrophe takes a prefix, the first
    // one included.
    for (const qsizetype position : shuffledPositions(words.size(), random)) {
        if (count >= target)
            break;
        if (words[position].contains(kApostrophe))
            continue;
        words[position].prepend(practice::elidedPrefix(prefixes, random));
        ++count;
    }
}

void WordListProvider::wrapWords(QStringList& words, const QString& opening, const QString& closing, int count,
                                 Random& random)
{
    if (words.isEmpty() || count <= 0)
        return;
    int wrapped = 0;
    for (const qsizetype position : shuffledPositions(words.size(), random)) {
        if (wrapped >= count)
            break;
        // The + 2 below stands for one character on each side: 14 + 2 = 16 passes, 15 + 2 = 17
        // does not. The apostrophe test also keeps words already in Spanish single marks from
        // being wrapped again. Fewer than `count` words may qualify.
        QString& word = words[position];
        if (word.contains(opening) || word.contains(closing) || word.contains(kDoubleQuote)
            || word.contains(kApostrophe) || text::graphemeCount(word) + 2 >= kWrapLengthLimit)
            continue;
        word = opening + word + closing;
        ++wrapped;
    }
}

void WordListProvider::joinHyphenPairs(QStringList& words, int count, Random& random)
{
    if (count <= 0 || words.size() < 2)
        return;
    // One flag per word, set for both halves of a chosen pair: once start 3 is taken, starts 2, 3
    // and 4 are refused, so no word lands in two pairs.
    QList<bool> used(words.size(), false);
    QList<qsizetype> chosen;
    // The last word cannot start a pair; leaving it out keeps start + 1 within the list.
    for (const qsizetype start : shuffledPositions(words.size() - 1, random)) {
        if (chosen.size() >= count)
            break;
        // Lengths are in characters, hyphen included: 7 + 1 + 8 = 16 is accepted, 8 + 1 + 8 = 17
        // is not.
        if (used[start] || used[start + 1]
            || text::graphemeCount(words[start]) + 1 + text::graphemeCount(words[start + 1]) > kMaxHyphenPairLength)
            continue;
        chosen.append(start);
        used[start] = used[start + 1] = true;
    }
    // From the highest start, so the lower ones stay where they were.
    std::sort(chosen.begin(), chosen.end(), std::greater<>());
    // With starts 1 and 4, joining 4 removes index 5 and leaves 1 and 2 in place; the other order
    // would move the second pair down to 3.
    for (const qsizetype start : chosen) {
        words[start] += QLatin1Char('-') + words[start + 1];
        words.removeAt(start + 1);
    }
}

}  // namespace tavlo
