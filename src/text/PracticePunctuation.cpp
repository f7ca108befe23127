/*
 * Turns a plain word list into sentences. First whole words are changed: contractions or elisions,
 * then hyphen compounds; some of these merge neighbours and shorten the list. Only then is the
 * list cut into sentences of random length, each with an optional mark inside and a closing mark,
 * drawn by weight from those the layout can type. The elision and contraction steps sit in the
 * practice namespace, take the random source as an argument and hold no state between calls.
 */
#include "text/WordListProvider.h"

#include "model/Unicode.h"
#include "text/PracticeShared.h"
#include "text/Shuffle.h"

#include <algorithm>
#include <numeric>

TAVLO_LOGGING_CATEGORY(lcGeneration, "com.tavlo.WordListProvider.Generation")

namespace tavlo {
namespace {

enum class MidKind { comma, colon, dQuote, sQuote, parens };
enum class EndKind { excl, ques, semi, period };

template <typename Kind>
struct Weighted {
    Kind kind;
    double weight;
};

// The kinds that can be typed, in table order, and the scale a draw is
// measured against.
template <typename Kind>
struct WeightedList {
    QList<Weighted<Kind>> entries;
    double scale = 0;

    // The first kind whose running weight exceeds u × scale; none when the
    // sum never does (mid marks: the sum may stay below a scale of 1).
    std::optional<Kind> pick(double u) const
    {
        // With weights 0.30, 0.12, 0.10 and 0.08 and a scale of 1, u = 0.35 passes the comma
        // (0.30) and picks the colon (0.42), while u = 0.70 lies beyond the sum of 0.60 and picks
        // nothing.
        const double target = u * scale;
        double sum = 0;
        for (const Weighted<Kind>& entry : entries) {
            sum += entry.weight;
            if (sum > target)
                return entry.kind;
        }
        return std::nullopt;
    }
};

// Adds in the same order as pick(), so for end marks the last running sum there matches the scale.
template <typename Kind>
double weightSum(const QList<Weighted<Kind>>& entries)
{
    double sum = 0;
    for (const Weighted<Kind>& entry : entries)
        sum += entry.weight;
    return sum;
}

// Which marks the layout can type; no set means every mark.
class Typeable {
public:
    // Keeps a reference to the caller's optional, which must therefore outlive this object;
    // addPunctuation passes its own parameter to a local one.
    explicit Typeable(const std::optional<QSet<QString>>& set) : set_(set) {}
    bool operator()(QStringView character) const { return !set_ || set_->contains(character.toString()); }

private:
    const std::optional<QSet<QString>>& set_;
};

constexpr QLatin1String kEnglish("en");
constexpr QLatin1String kFrench("fr");
constexpr QLatin1String kItalian("it");
constexpr QLatin1String kSpanish("es");
// Greek is matched as "gr"; this code alone switches the question mark to ";".
constexpr QLatin1String kGreek("gr");

constexpr double kContractionChance = 0.85;
// The two minimums count over the whole word list, not per sentence, and are reached only if
// enough words fit.
constexpr int kMinimumContractions = 10;
constexpr int kMinimumElisions = 12;
constexpr double kElisionChance = 0.85;
constexpr double kCompoundChance = 0.014;
// A compound of this many characters or more is not made.
constexpr qsizetype kCompoundLengthLimit = 17;
// Shorter sentences get no mark inside them.
constexpr qsizetype kMinimumWordsForMidMark = 5;

WeightedList<MidKind> midKinds(const QString& language, const Typeable& typeable)
{
    WeightedList<MidKind> list;
    if (typeable(u","))
        list.entries.append({MidKind::comma, 0.30});
    if (typeable(u":"))
        list.entries.append({MidKind::colon, 0.12});
    if (typeable(u"\""))
        list.entries.append({MidKind::dQuote, 0.10});
    if (typeable(u"'") && language == kEnglish)
        list.entries.append({MidKind::sQuote, 0.04});
    if (typeable(u"(") && typeable(u")"))
        list.entries.append({MidKind::parens, 0.08});
    // A floor of 1: with every mark typeable about a third of the draws land
    // past the sum, and those sentences get no mark inside.
    list.scale = std::max(1.0, weightSum(list.entries));
    return list;
}

// Weights are relative to what can be typed: with only "!" and "." the scale is 0.68, so "!"
// closes about 26% of sentences instead of 18%.
WeightedList<EndKind> endKinds(const QString& language, const Typeable& typeable)
{
    const bool greek = language == kGreek;
    WeightedList<EndKind> list;
    if (typeable(u"!"))
        list.entries.append({EndKind::excl, 0.18});
    // The Greek question mark is written ";", so that character decides here, and the semicolon
    // kind below is left out for Greek; otherwise the two would look the same.
    if (greek ? typeable(u";") : typeable(u"?"))
        list.entries.append({EndKind::ques, 0.20});
    if (typeable(u";") && !greek)
        list.entries.append({EndKind::semi, 0.12});
    if (typeable(u"."))
        list.entries.append({EndKind::period, 0.50});
    // No floor: whatever end marks can be typed, one of them always closes
    // the sentence.
    list.scale = weightSum(list.entries);
    return list;
}

QSet<QString> characterSet(const QString& characters)
{
    const QStringList list = text::graphemes(characters);
    return QSet<QString>(list.begin(), list.end());
}

// Marks one word inside the sentence pos … last: for 10 … 14, lo is 11 and hi is 13, which keeps
// the first word for an opening mark and the last for the end mark. The sentence needs at least
// two words, since pos + 1 is indexed even when max() has to hold the range open; the caller asks
// for five.
void placeMidMark(QStringList& words, MidKind kind, qsizetype pos, qsizetype last, Random& random)
{
    const qsizetype lo = pos + 1;
    const qsizetype hi = std::max(last - 1, lo);
    switch (kind) {
    case MidKind::comma:
        words[random.uniformInt(lo, hi)] += QLatin1Char(',');
        break;
    case MidKind::colon:
        // At least two words follow a colon in its sentence.
        words[random.uniformInt(lo, std::max(hi - 1, lo))] += QLatin1Char(':');
        break;
    case MidKind::dQuote: {
        QString& word = words[random.uniformInt(lo, hi)];
        word = QLatin1Char('"') + word + QLatin1Char('"');
        break;
    }
    case MidKind::sQuote: {
        QString& word = words[random.uniformInt(lo, hi)];
        word = QLatin1Char('\'') + word + QLatin1Char('\'');
        break;
    }
    case MidKind::parens: {
        QString& word = words[random.uniformInt(lo, hi)];
        word = QLatin1Char('(') + word + QLatin1Char(')');
        break;
    }
    }
}

}  // namespace

namespace practice {

QString withoutLastCharacter(const QString& word)
{
    const QStringList characters = text::graphemes(word);
    return characters.mid(0, characters.size() - 1).join(QString());
}

bool startsWithVowel(const QString& word, const QSet<QString>& vowels)
{
    const QStringList characters = text::graphemes(word);
    // NFC lets a letter written as base plus combining accent match a composed entry in the vowel
    // set.
    return !characters.isEmpty() && vowels.contains(text::nfc(characters.first().toLower()));
}

int joinElisions(QStringList& words, const QSet<QString>& elidableWords, const QSet<QString>& vowels,
                 std::optional<double> probability, Random& random)
{
    int count = 0;
    // After a join, pos moves on to the word that followed the removed one.
    for (qsizetype pos = 0; pos + 1 < words.size(); ++pos) {
        const QString& next = words[pos + 1];
        if (!elidableWords.contains(words[pos].toLower()) || !startsWithVowel(next, vowels))
            continue;
        if (probability && random.uniformReal() >= *probability)
            continue;
        // "della" and "amica" become "dell'amica"; the case of both words is kept. next points
        // into the list, so it is read before removeAt shifts the entries.
        words[pos] = withoutLastCharacter(words[pos]) + QLatin1Char('\'') + next;
        words.removeAt(pos + 1);
        ++count;
    }
    return count;
}

int contractEnglishWords(QStringList& words, Random& random)
{
    const QHash<QString, QStringList>& table = WordListProvider::englishContractions();
    int count = 0;
    for (QString& word : words) {
        const auto it = table.constFind(word.toLower());
        if (it != table.cend() && random.uniformReal() < kContractionChance) {
            // The form comes from the table in lower case, so a capital in the word is lost;
            // addPunctuation therefore capitalises afterwards.
            word = it->at(random.uniformInt(0, it->size() - 1));
            ++count;
        }
    }
    return count;
}

QString elidedPrefix(const QStringList& prefixes, Random& random)
{
    return withoutLastCharacter(prefixes.at(random.uniformInt(0, prefixes.size() - 1))) + QLatin1Char('\'');
}

// count is the running total from earlier steps, not a tally of this call: with 5 joins and a
// target of 12, at most 7 words get a prefix. Words only change in place, so the collected
// positions stay valid.
int prefixVowelInitialWords(QStringList& words, const QSet<QString>& vowels, const QStringList& prefixes, int count,
                            int target, Random& random)
{
    const QLatin1Char apostrophe('\'');
    QList<qsizetype> candidates;
    for (qsizetype i = 1; i < words.size(); ++i) {
        // A word with an apostrophe may already carry an elided prefix, as "l'ami" does, and must
        // not get a second.
        if (!words[i].contains(apostrophe) && startsWithVowel(words[i], vowels))
            candidates.append(i);
    }
    // Without the shuffle, a target reached early would leave all prefixes near the start of the
    // text.
    text::shuffle(candidates, random);
    for (const qsizetype candidate : candidates) {
        if (count >= target)
            break;
        words[candidate].prepend(elidedPrefix(prefixes, random));
        ++count;
    }
    return count;
}

}  // namespace practice

// Keys are lower case because callers look up word.toLower(). Each row needs at least one form,
// since callers draw an index from 0 to size − 1. No form is itself a key, so a contracted word is
// not contracted again.
const QHash<QString, QStringList>& WordListProvider::englishContractions()
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("are"), {QStringLiteral("aren't")}},
        {QStringLiteral("can"), {QStringLiteral("can't")}},
        {QStringLiteral("could"), {QStringLiteral("couldn't")}},
        {QStringLiteral("did"), {QStringLiteral("didn't")}},
        {QStringLiteral("does"), {QStringLiteral("doesn't")}},
        {QStringLiteral("do"), {QStringLiteral("don't")}},
        {QStringLiteral("had"), {QStringLiteral("hadn't")}},
        {QStringLiteral("has"), {QStringLiteral("hasn't")}},
        {QStringLiteral("have"), {QStringLiteral("haven't")}},
        {QStringLiteral("is"), {QStringLiteral("isn't")}},
        {QStringLiteral("must"), {QStringLiteral("mustn't")}},
        {QStringLiteral("was"), {QStringLiteral("wasn't")}},
        {QStringLiteral("were"), {QStringLiteral("weren't")}},
        {QStringLiteral("will"), {QStringLiteral("won't")}},
        {QStringLiteral("would"), {QStringLiteral("wouldn't")}},
        {QStringLiteral("should"), {QStringLiteral("shouldn't")}},
        {QStringLiteral("it"), {QStringLiteral("it's"), QStringLiteral("it'll")}},
        {QStringLiteral("that"), {QStringLiteral("that's"), QStringLiteral("that'll")}},
        {QStringLiteral("he"), {QStringLiteral("he's"), QStringLiteral("he'll")}},
        {QStringLiteral("she"), {QStringLiteral("she's"), QStringLiteral("she'll")}},
        {QStringLiteral("we"), {QStringLiteral("we're"), QStringLiteral("we'll")}},
        {QStringLiteral("they"), {QStringLiteral("they're"), QStringLiteral("they'll")}},
        {QStringLiteral("you"), {QStringLiteral("you'll"), QStringLiteral("you're"), QStringLiteral("you've")}},
        {QStringLiteral("i"), {QStringLiteral("i'm"), QStringLiteral("i'll"), QStringLiteral("i've")}},
        {QStringLiteral("let"), {QStringLiteral("let's")}},
        {QStringLiteral("there"), {QStringLiteral("there's"), QStringLiteral("there'll")}},
        {QStringLiteral("here"), {QStringLiteral("here's")}},
        {QStringLiteral("what"), {QStringLiteral("what's"), QStringLiteral("what'll")}},
        {QStringLiteral("where"), {QStringLiteral("where's")}},
        {QStringLiteral("who"), {QStringLiteral("who's"), QStringLiteral("who'll")}},
        {QStringLiteral("how"), {QStringLiteral("how's")}},
    };
    return table;
}

const QSet<QString>& WordListProvider::frenchElidableWords()
{
    static const QSet<QString> words{
        QStringLiteral("le"), QStringLiteral("la"), QStringLiteral("de"), QStringLiteral("je"), QStringLiteral("ne"),
        QStringLiteral("me"), QStringLiteral("te"), QStringLiteral("se"), QStringLiteral("ce"), QStringLiteral("que"),
    };
    return words;
}

const QSet<QString>& WordListProvider::italianElidableWords()
{
    static const QSet<QString> words{
        QStringLiteral("lo"),    QStringLiteral("la"),    QStringLiteral("una"),   QStringLiteral("di"),
        QStringLiteral("ci"),    QStringLiteral("ne"),    QStringLiteral("dello"), QStringLiteral("della"),
        QStringLiteral("sullo"), QStringLiteral("sulla"), QStringLiteral("allo"),  QStringLiteral("alla"),
        QStringLiteral("nello"), QStringLiteral("nella"),
    };
    return words;
}

const QSet<QString>& WordListProvider::frenchElisionVowels()
{
    // h stands among the vowels, so "le" before "homme" joins to "l'homme".
    static const QSet<QString> vowels = characterSet(QStringLiteral("aeiouyàâäéèêëíîïóôöúùûüh"));
    return vowels;
}

const QSet<QString>& WordListProvider::italianElisionVowels()
{
    static const QSet<QString> vowels = characterSet(QStringLiteral("aeiouàèéìíîòóùú"));
    return vowels;
}

const QStringList& WordListProvider::frenchElisionPrefixes()
{
    static const QStringList prefixes{QStringLiteral("le"), QStringLiteral("de"), QStringLiteral("ce"),
                                      QStringLiteral("que"), QStringLiteral("je")};
    return prefixes;
}

const QStringList& WordListProvider::italianElisionPrefixes()
{
    static const QStringList prefixes{QStringLiteral("lo"), QStringLiteral("la"), QStringLiteral("di"),
                                      QStringLiteral("ci")};
    return prefixes;
}

void WordListProvider::joinHyphenCompounds(QStringList& words, double probability, Random& random)
{
    const QLatin1Char hyphen('-');
    // From the end, so the positions still to visit stay where they were.
    for (qsizetype n = words.size() - 1; n >= 1; --n) {
        if (random.uniformReal() >= probability)
            continue;
        const QString& first = words[n - 1];
        const QString& second = words[n];
        // Going backwards, a compound just made is the second word of the next pair; this test
        // stops it growing into a chain of three.
        if (first.contains(hyphen) || second.contains(hyphen))
            continue;
        // Lengths 8 and 7 make 16 with the hyphen and are joined; 8 and 8 make 17 and are not.
        if (text::graphemeCount(first) + 1 + text::graphemeCount(second) >= kCompoundLengthLimit)
            continue;
        words[n - 1] = first + hyphen + second;
        words.removeAt(n);
    }
}

// Runs the chance-based pass first, then contracts further table words without a chance draw, in
// shuffled order, until the minimum is met. If the first pass made 8 and the minimum is 10, two
// more follow. A list with too few table words ends below the minimum.
void WordListProvider::applyEnglishContractions(QStringList& words, int minimumCount, Random& random)
{
    const QHash<QString, QStringList>& table = englishContractions();
    int count = practice::contractEnglishWords(words, random);
    if (count >= minimumCount)
        return;

    QList<qsizetype> positions(words.size());
    std::iota(positions.begin(), positions.end(), 0);
    text::shuffle(positions, random);
    for (const qsizetype position : positions) {
        if (count >= minimumCount)
            break;
        QString& word = words[position];
        if (word.contains(QLatin1Char('\'')))
            continue;
        const auto it = table.constFind(word.toLower());
        if (it == table.cend())
            continue;
        word = it->at(random.uniformInt(0, it->size() - 1));
        ++count;
    }
}

// Joins real pairs first and hands their number on as the starting count, so prefixes are added
// only for what is lacking. The empty check keeps elidedPrefix from drawing out of an empty list.
void WordListProvider::applyElision(QStringList& words, const QSet<QString>& elidableWords, const QSet<QString>& vowels,
                                    const QStringList& prefixes, int minimumCount, double probability, Random& random)
{
    const int count = practice::joinElisions(words, elidableWords, vowels, probability, random);
    if (count >= minimumCount || prefixes.isEmpty())
        return;
    practice::prefixVowelInitialWords(words, vowels, prefixes, count, minimumCount, random);
}

void WordListProvider::addPunctuation(QStringList& words, const QString& languageCode, bool capitalize,
                                      const std::optional<QSet<QString>>& typeable, int minimumLength,
                                      int maximumLength, Random& random)
{
    // A length of at least 1 is needed for the sentence loop to move forward. Lengths 5 and 3
    // become 5 and 5; 0 and 0 become 1 and 1.
    if (minimumLength < 1 || maximumLength < minimumLength) {
        qCWarning(lcGeneration, "addPunctuation: sentence lengths %d…%d raised to fit", minimumLength, maximumLength);
        minimumLength = std::max(1, minimumLength);
        maximumLength = std::max(minimumLength, maximumLength);
    }
    const Typeable canType(typeable);

    if (canType(u"'")) {
        if (languageCode == kEnglish)
            applyEnglishContractions(words, kMinimumContractions, random);
        else if (languageCode == kFrench)
            applyElision(words, frenchElidableWords(), frenchElisionVowels(), frenchElisionPrefixes(), kMinimumElisions,
                         kElisionChance, random);
        else if (languageCode == kItalian)
            applyElision(words, italianElidableWords(), italianElisionVowels(), italianElisionPrefixes(),
                         kMinimumElisions, kElisionChance, random);
    }
    // Comes after the elisions, which match single words: "le" inside a compound would no longer
    // be found in the tables.
    if (canType(u"-"))
        joinHyphenCompounds(words, kCompoundChance, random);

    const WeightedList<MidKind> mids = midKinds(languageCode, canType);
    const WeightedList<EndKind> ends = endKinds(languageCode, canType);
    const bool spanish = languageCode == kSpanish;
    const QString questionMark = languageCode == kGreek ? QStringLiteral(";") : QStringLiteral("?");

    // Taken here because the joins above remove entries; from this point words only change in
    // place.
    const qsizetype count = words.size();
    qsizetype pos = 0;
    bool cap = capitalize;
    while (pos < count) {
        const qsizetype length = random.uniformInt(minimumLength, maximumLength);
        // The last sentence is cut to what is left: from position 97 of 100, a length of 8 gives
        // last = 99, three words, too few for a mark inside.
        const qsizetype last = std::min(pos + length - 1, count - 1);
        // The capital comes first, so an inverted mark opens a capitalised word.
        if (cap)
            words[pos] = capitalizeFirst(words[pos], languageCode);

        if (last - pos + 1 >= kMinimumWordsForMidMark && !mids.entries.isEmpty()) {
            if (const auto kind = mids.pick(random.uniformReal()))
                placeMidMark(words, *kind, pos, last, random);
        }

        // Reset for each sentence, so a semicolon lowers the start of the next one only, unless
        // that one ends in a semicolon too.
        cap = capitalize;
        // With no end mark typeable no draw is made, and the sentences go unclosed, though still
        // capitalised when asked.
        const std::optional<EndKind> end = ends.entries.isEmpty() ? std::nullopt : ends.pick(random.uniformReal());
        if (end) {
            switch (*end) {
            case EndKind::excl:
                if (spanish && canType(u"¡"))
                    words[pos].prepend(QStringLiteral("¡"));
                words[last] += QLatin1Char('!');
                break;
            case EndKind::ques:
                if (spanish && canType(u"¿"))
                    words[pos].prepend(QStringLiteral("¿"));
                words[last] += questionMark;
                break;
            case EndKind::semi:
                words[last] += QLatin1Char(';');
                cap = false;  // the next sentence runs on in lower case
                break;
            case EndKind::period:
                words[last] += QLatin1Char('.');
                break;
            }
        }
        pos = last + 1;
    }
}

}  // namespace tavlo
