#pragma once

#include "customtext/CustomText.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Turning arbitrary prose into the stored form of a custom text: one line of
// typeable words, paragraphs joined by the paragraph separator. Everything
// here is pure and callable from any thread; the tables are built once.
namespace tavlo::CustomTextCleaner {

// Ends the last word of every paragraph but the last; a cleaned text holds
// no other U+200B.
inline constexpr char16_t paragraphMarker = u'\u200B';
inline const QString paragraphSeparator = QStringLiteral("\u200B ");

// NFC; invisible characters removed; typography and ligatures made plain;
// lines folded into paragraphs (a blank line ends one); runs of spaces and
// tabs collapsed; heading lines dropped when asked; cut to maxWords words
// when that is above 0.
QString clean(const QString& text, const CustomTextCleanupOptions& options);

// A short line without final punctuation that starts with a chapter-like
// word, is a capital Roman numeral or a number, or has at least two letters
// and no lower-case one.
bool isHeadingLine(const QString& line);

// The language guess of the first 2,000 characters, in the app's codes
// ("gr", "ua", "no") where they differ from the recogniser's; none when
// nothing was recognised.
std::optional<QString> detectLanguage(const QString& text);

// The pieces between spaces, empty ones left out.
QStringList tokenize(const QString& cleaned);

// Lower-case character (NFC) to its plain form.
const QHash<QString, QString>& transliterationMap();
// The plain form of one character: the map's entry, or for a capital the
// entry of its lower-case form in upper case (capitalised when longer than
// one character); none otherwise.
std::optional<QString> transliteration(const QString& character);

}  // namespace tavlo::CustomTextCleaner
