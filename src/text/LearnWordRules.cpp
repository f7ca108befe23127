/*
 * Decides which words are fit for letter drills. Three small tables per language (one-letter
 * words, exceptions and exclusions) are turned into hash tables on first use and looked up by
 * language code. wordQualifies brings a word to lower-case NFC, splits it into graphemes once and
 * runs its tests on them, ending with isRejected. The tables are matched exactly, so their entries
 * must be in that same lower-case, precomposed form.
 */
#include "text/LearnWordRules.h"

#include "model/Curriculum.h"
#include "model/Unicode.h"

#include <QHash>

namespace tavlo::LearnWordRules {
namespace {

// Words are written space-separated in UTF-8, precomposed.
struct Row {
    const char* language;
    const char* words;
};

// A language without a row, such as "de", gets an empty list.
constexpr Row kOneLetterWords[] = {
    {"en", "a i"},
    {"es", "a o y"},
    {"pt", "a e o"},
    {"it", "a e i o"},
    {"fr", "a y"},
    {"ro", "a"},
    {"sv", "i"},
    {"no", "i"},
    {"da", "i"},
    {"hu", "a s"},
    {"pl", "a i o w z"},
    {"cs", "a i k o s u v z"},
    {"sk", "a i k o s u v z"},
    {"tr", "o"},
    {"ru", "я в к о у и а с"},
    {"ua", "я в к у і а о з"},
    {"bg", "и а"},
    {"gr", "ο η"},
};

// Words that isRejected would otherwise be free to refuse for having only vowels or only
// consonants, such as Czech "krk". A new entry here has no effect if the word is also in
// kExcludedWords, which is tested first.
constexpr Row kAllowedVowelOrConsonantWords[] = {
    {"en", "by my why try fly dry cry sky spy shy gym"},
    {"pt", "ao ia eu ou ai oi aí"},
    {"no", "ei øy øye"},
    {"it", "io ai ea eu ia oi aia"},
    {"nl", "ei"},
    {"fr", "ai eu ou où au oi oui eau"},
    {"ro", "ai ia ea eu au ou oi ei"},
    {"es", "ea"},
    {"de", "ei"},
    {"fi", "ei yö ui oi ai"},
    {"cs", "krk prst smrt vlk trh krb vrh drn"},
    {"gr", "οι ου"},
    {"ru", "её ею"},
    {"ua", "її"},
};

// Words of the shipped sets that make poor drill words although the sets
// keep them: drug names. Rude words, names, abbreviations and foreign words
// are left out of the sets by their generator (tools/wordsets); "asia",
// "usa", "nato", "fbi", "dna" and the English words of the Finnish and
// Romanian rows stand even where the sets lack them.
constexpr Row kExcludedWords[] = {
    {"en", "asia usa nato fbi dna"},
    {"es", "cocaína heroína"},
    {"pt", "cocaína maconha"},
    {"da", "kokain heroin"},
    {"fi", "the of quick and"},
    {"tr", "kokain eroin esrar"},
    {"ro", "the of quick and cocaină heroină"},
    {"cs", "kokain heroin"},
    {"sk", "kokaín heroín"},
    {"hu", "kokain heroin"},
    {"gr", "κοκαΐνη ηρωίνη"},
    {"ru", "кокаин героин"},
    {"bg", "кокаин хероин марихуана"},
};

QStringList split(const char* utf8)
{
    return QString::fromUtf8(utf8).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The array size N is deduced from the argument. Each language may have only one row per table,
// since a second insert would replace the first.
template <size_t N>
QHash<QString, QStringList> listTable(const Row (&rows)[N])
{
    QHash<QString, QStringList> table;
    for (const Row& row : rows)
        table.insert(QString::fromLatin1(row.language), split(row.words));
    return table;
}

template <size_t N>
QHash<QString, QSet<QString>> setTable(const Row (&rows)[N])
{
    QHash<QString, QSet<QString>> table;
    for (const Row& row : rows) {
        const QStringList words = split(row.words);
        table.insert(QString::fromLatin1(row.language), QSet<QString>(words.begin(), words.end()));
    }
    return table;
}

template <typename Table>
const typename Table::mapped_type& rowOf(const Table& table, const QString& languageCode)
{
    // The functions return references, so a missing language needs an empty value that outlives
    // the call; a static one does.
    static const typename Table::mapped_type empty;
    const auto it = table.constFind(languageCode);
    return it == table.constEnd() ? empty : *it;
}

bool hasDoubled(const QStringList& characters)
{
    // Starting at 1 leaves an empty or one-character word without a pair to compare. In "ball" the
    // match comes at i = 3, where "l" equals the "l" at 2.
    for (qsizetype i = 1; i < characters.size(); ++i) {
        if (characters.at(i) == characters.at(i - 1))
            return true;
    }
    return false;
}

// The order of the tests decides: exclusion beats the exceptions, and the exceptions beat the
// vowel and consonant test. Czech "krk" is not excluded, is found among the exceptions and is kept
// before its vowels are looked at.
bool isRejected(const QString& word, const QStringList& characters, const QString& languageCode)
{
    if (excludedWords(languageCode).contains(word))
        return true;
    if (allowedVowelOrConsonantWords(languageCode).contains(word))
        return false;
    // A single letter is always all vowels or all consonants, so without this every one-letter
    // word would be refused below.
    if (characters.size() < 2)
        return false;
    const QSet<QString> vowels = Curriculum::vowels(languageCode);
    bool sawLetter = false;
    bool allVowels = true;
    bool allConsonants = true;
    for (const QString& character : characters) {
        // Marks such as an apostrophe or hyphen are neither vowel nor consonant and must not
        // change either flag.
        if (!text::isLetter(character))
            continue;
        sawLetter = true;
        if (vowels.contains(character))
            allConsonants = false;
        else
            allVowels = false;
    }
    // Without any letter both flags are still true, so sawLetter keeps a word such as "12" from
    // being refused here.
    return sawLetter && (allVowels || allConsonants);
}

}  // namespace

const QStringList& oneLetterWords(const QString& languageCode)
{
    // Built once, on the first call, and kept, so callers may hold the reference; initialising a
    // local static is thread-safe in C++.
    static const auto table = listTable(kOneLetterWords);
    return rowOf(table, languageCode);
}

const QSet<QString>& allowedVowelOrConsonantWords(const QString& languageCode)
{
    static const auto table = setTable(kAllowedVowelOrConsonantWords);
    return rowOf(table, languageCode);
}

const QSet<QString>& excludedWords(const QString& languageCode)
{
    static const auto table = setTable(kExcludedWords);
    return rowOf(table, languageCode);
}

// Compares the characters as written, so "Aa" does not count as doubled; wordQualifies lowers the
// word first.
bool hasDoubledLetter(const QString& word)
{
    return hasDoubled(text::graphemes(word));
}

// Takes the word as given. The caller must pass it in lower-case NFC, or the table lookups miss
// it: "NATO" is not found where "nato" is.
bool isRejected(const QString& word, const QString& languageCode)
{
    return isRejected(word, text::graphemes(word), languageCode);
}

bool wordQualifies(const QString& word, const QSet<QString>& allowedCharacters, qsizetype maxLength,
                   bool refuseDoubledLetters, const QString& languageCode)
{
    // NFC joins a letter and its combining accent into one character where a precomposed form
    // exists, so it can match the allowed set, which must be lower-case and precomposed too.
    const QString lower = text::nfc(word.toLower());
    const QStringList characters = text::graphemes(lower);
    for (const QString& character : characters) {
        if (!allowedCharacters.contains(character))
            return false;
    }
    // A limit of 0 means none. Length is counted in graphemes, not UTF-16 units: with a limit of
    // 5, a word of 5 passes and one of 6 does not.
    if (maxLength > 0 && characters.size() > maxLength)
        return false;
    if (refuseDoubledLetters && hasDoubled(characters))
        return false;
    return !isRejected(lower, characters, languageCode);
}

}  // namespace tavlo::LearnWordRules
