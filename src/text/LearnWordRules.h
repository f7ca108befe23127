#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The per-language word tables and checks that decide whether a word may
// stand in learn text; the excluded words also clean every word set before
// its first draw. Tables are keyed by language code, built once on first use
// (safe from any thread) and read-only afterwards; a code without a row has
// no entries. Words are expected in NFC.
namespace tavlo::LearnWordRules {

// The language's one-letter words, in order; empty for most codes.
const QStringList& oneLetterWords(const QString& languageCode);
// Words made only of vowels or only of consonants that are real words.
const QSet<QString>& allowedVowelOrConsonantWords(const QString& languageCode);
// Lower-case words that generated text never uses.
const QSet<QString>& excludedWords(const QString& languageCode);

// Two equal characters (grapheme clusters) next to each other; any
// characters count, not only letters.
bool hasDoubledLetter(const QString& word);

// Excluded, or made only of vowels or only of consonants (vowels from
// Curriculum::vowels, non-letters ignored) unless the allowed table names it.
// Words of fewer than two characters and words without a letter pass.
// Callers pass the word lower-cased.
bool isRejected(const QString& word, const QString& languageCode);

// Lower-cases the word, then: every character in `allowedCharacters`, at most
// `maxLength` characters (0: no limit), no doubled letter when
// `refuseDoubledLetters`, and not rejected.
bool wordQualifies(const QString& word, const QSet<QString>& allowedCharacters, qsizetype maxLength,
                   bool refuseDoubledLetters, const QString& languageCode);

}  // namespace tavlo::LearnWordRules
