#pragma once

#include "platform/Log.h"
#include "platform/Random.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// "com.tavlo.WordListProvider.Generation": the text shaping operations and
// the learn stage texts of the word-list provider.
TAVLO_DECLARE_LOGGING_CATEGORY(lcGeneration)

// Steps the practice punctuation and the learn symbol drills share
// (defined in PracticePunctuation.cpp).
namespace tavlo::practice {

// The text without its last grapheme.
QString withoutLastCharacter(const QString& word);
// The first grapheme in lower case is one of `vowels`.
bool startsWithVowel(const QString& word, const QSet<QString>& vowels);

// Contracts each English word of the contraction table with chance 0.85
// (one of its forms, uniformly). Returns the number contracted.
int contractEnglishWords(QStringList& words, Random& random);

// A prefix drawn uniformly, elided: "que" → "qu'".
QString elidedPrefix(const QStringList& prefixes, Random& random);
// Joins each elidable word (compared in lower case) with the vowel-initial
// word after it ("le ami" → "l'ami"): with `probability` per pair when
// given, every pair otherwise. Returns the number of joins.
int joinElisions(QStringList& words, const QSet<QString>& elidableWords, const QSet<QString>& vowels,
                 std::optional<double> probability, Random& random);
// Gives vowel-initial words after the first, and without "'", the elided
// form of a random prefix ("qu'", "l'"), in a shuffled order, while `count`
// is below `target`. Returns the new count.
int prefixVowelInitialWords(QStringList& words, const QSet<QString>& vowels, const QStringList& prefixes, int count,
                            int target, Random& random);

}  // namespace tavlo::practice
