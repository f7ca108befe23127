#pragma once

#include <QString>
#include <QStringList>

// The one place for the Unicode rules the system judges text by. A
// "character" is a QString holding one grapheme cluster, compared in NFC.
namespace tavlo::text {

// Splits into grapheme clusters (user-perceived characters).
QStringList graphemes(const QString& text);
qsizetype graphemeCount(const QString& text);

QString nfc(const QString& text);

// The first Unicode scalar of the text, or 0 when empty.
char32_t firstScalar(const QString& text);

// A letter: the first scalar has the Alphabetic property.
bool isLetter(const QString& character);
// A number: the first scalar has a Numeric_Type (digits, fractions, …).
bool isNumber(const QString& character);
// Lowercase: a single scalar with the Lowercase property, or a cluster that
// lower-casing leaves alone and upper-casing changes (a decomposed "é").
bool isLowercase(const QString& character);
// Uppercase: the mirror rule with the Uppercase property.
bool isUppercase(const QString& character);

bool isLetterScalar(char32_t c);
bool isNumberScalar(char32_t c);

}  // namespace tavlo::text

// Case mapping of a word's first character.
namespace tavlo::text {

// The text with its first grapheme upper-cased: by the Turkish rules when
// `languageCode` is "tr" (i → İ), by the default Unicode rules otherwise.
// The result may be longer than the input ("ß" → "SS"); a character without
// case stays as it is, and the rest of the text is never touched.
QString withUpperFirstCharacter(const QString& text, const QString& languageCode);

}  // namespace tavlo::text
