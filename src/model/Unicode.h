#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The one place for the Unicode rules the system judges text by. A
// "character" is a QString holding one grapheme cluster, compared in NFC.
namespace tavlo::text {

// Splits into grapheme clusters (user-perceived characters).
QStringList graphemes(const QString& text);
qsizetype graphemeCount(const QString& text);
// The first `count` grapheme clusters (all of the text when it has fewer).
QString graphemePrefix(const QString& text, qsizetype count);
// Exactly one grapheme cluster; quick for one code point.
bool isSingleCharacter(const QString& text);

QString nfc(const QString& text);

// Case- and diacritic-insensitive form without a locale: canonical
// decomposition, nonspacing marks dropped, full case folding. Two texts that
// fold to the same string differ at most in case and accents ("É" and "e",
// "ß" and "SS").
QString foldCaseAndDiacritics(const QString& text);

// The first Unicode scalar of the text, or 0 when empty.
char32_t firstScalar(const QString& text);

// A letter: the first scalar has the Alphabetic property.
bool isLetter(const QString& character);
// A number: the first scalar has a Numeric_Type (digits, fractions, …).
bool isNumber(const QString& character);
// A punctuation mark: the first scalar's general category is P* (connector,
// dash, open, close, quotes, other).
bool isPunctuation(const QString& character);
// A symbol: the first scalar's general category is S* (maths, currency,
// modifier, other).
bool isSymbol(const QString& character);
// The scalar a cluster is judged by: its first scalar when that is not a
// combining mark and every later one is (a decomposed "é"); 0 otherwise.
char32_t baseScalar(const QString& character);

// Lowercase: the base scalar has the Lowercase property.
bool isLowercase(const QString& character);
// Uppercase: the base scalar has the Uppercase property.
bool isUppercase(const QString& character);

bool isLetterScalar(char32_t c);
bool isNumberScalar(char32_t c);
bool isLowercaseScalar(char32_t c);
// Nonspacing, spacing or enclosing mark.
bool isCombiningMark(char32_t c);

// Strict UTF-8: none for any malformed, overlong or surrogate sequence and
// for a sequence cut off at the end. A leading byte order mark is skipped.
std::optional<QString> decodeUtf8Strict(const QByteArray& bytes);

}  // namespace tavlo::text

// Case mapping of a word's first character.
namespace tavlo::text {

// The text with its first grapheme upper-cased: by the Turkish rules when
// `languageCode` is "tr" (i → İ), by the default Unicode rules otherwise.
// The result may be longer than the input ("ß" → "SS"); a character without
// case stays as it is, and the rest of the text is never touched.
QString withUpperFirstCharacter(const QString& text, const QString& languageCode);

}  // namespace tavlo::text
