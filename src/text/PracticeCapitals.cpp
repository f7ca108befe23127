/*
 * Gives practice words their capitals, either at evenly spaced positions for a given rate or, for
 * German, by noun lookup and suffix. Words are cut into graphemes, so an accented letter counts as
 * one. The German path treats each non-empty word by itself and sets aside leading and trailing
 * marks, which lets it work on text that already has punctuation.
 */
#include "text/WordListProvider.h"

#include "model/Language.h"
#include "model/Unicode.h"

#include <algorithm>

namespace tavlo {
namespace {

constexpr QStringView kGermanNounSuffixes[] = {
    u"ung",   u"ungen",  u"heit",  u"heiten", u"keit",  u"keiten", u"schaft", u"schaften",
    u"tion",  u"tionen", u"sion",  u"sionen", u"tät",   u"täten",  u"ität",   u"itäten",
    u"ismus", u"ment",   u"mente", u"enz",    u"enzen", u"anz",    u"anzen",
};

// Below this many characters a word is capitalised only when it is listed.
constexpr qsizetype kMinimumSuffixWordLength = 6;

}  // namespace

std::span<const QStringView> WordListProvider::germanNounSuffixes()
{
    return kGermanNounSuffixes;
}

QString WordListProvider::capitalizeFirst(const QString& word, const QString& languageCode)
{
    return text::withUpperFirstCharacter(word, languageCode);
}

void WordListProvider::capitalizeAtRate(QStringList& words, const QString& languageCode, double rate)
{
    if (!(rate > 0))
        return;
    // Added in list order: the positions follow from this exact sum.
    double accumulator = 0;
    for (QString& word : words) {
        accumulator += rate;
        if (accumulator < 1)
            continue;
        // Keeping the remainder spaces the capitals evenly: at 0.15 the sum first passes 1 at the
        // seventh word (1.05), leaving 0.05, then at the fourteenth. A number on such a position
        // uses up its turn.
        accumulator -= 1;
        const QStringList characters = text::graphemes(word);
        const bool hasNonNumber =
            std::any_of(characters.begin(), characters.end(), [](const QString& c) { return !text::isNumber(c); });
        if (hasNonNumber)
            word = capitalizeFirst(word, languageCode);
    }
}

void WordListProvider::capitalizeGermanNouns(QStringList& words)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!words[i].isEmpty())
            words[i] = capitalizeGermanWord(words[i], i == 0);
    }
}

QString WordListProvider::capitalizeGermanWord(const QString& word, bool isFirst)
{
    const QStringList characters = text::graphemes(word);
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (text::isLetter(characters[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return word;

    const QString prefix = characters.mid(0, first).join(QString());
    // For "zeitung," the core is "zeitung" and the tail is the comma; marks between two letters
    // stay in the core, so a hyphen compound is looked up whole.
    const QString core = characters.mid(first, last - first + 1).join(QString());
    const QString tail = characters.mid(last + 1).join(QString());
    const QString key = core.toLower();
    const auto capitalised = [&] { return prefix + capitalizeFirst(core, QStringLiteral("de")) + tail; };

    // Abbreviations go before the first-word rule, since the table's spelling replaces the whole
    // core, not just its first letter.
    const auto& abbreviations = germanAbbreviations();
    if (const auto it = abbreviations.constFind(key); it != abbreviations.cend())
        return prefix + *it + tail;
    if (isFirst || germanNouns().contains(key))
        return capitalised();
    // "jung" has four characters, so unless it is listed or first it stays as it is despite ending
    // in "ung".
    if (text::graphemeCount(key) < kMinimumSuffixWordLength || germanSuffixExceptions().contains(key))
        return word;
    for (const QStringView suffix : kGermanNounSuffixes) {
        if (key.endsWith(suffix))
            return capitalised();
    }
    return word;
}

}  // namespace tavlo
