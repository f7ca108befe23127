#pragma once

#include "customtext/CustomText.h"

#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace tavlo {

// What one entry of the library can hold, stated once for every door a
// text comes in by: the index as it is read from disk (edited by hand,
// damaged, merged from an archive), a text fetched from another computer,
// an import and a rename. Its word count is counted from its words, never
// taken as stated; its reading position lies within them; its name, size,
// place and dates within what the app writes. Plain functions: any thread.
namespace CustomTextBounds {

// A name as the user, a file or a book gives it: at most this many
// characters (grapheme clusters) and UTF-16 code units. Characters alone
// bound nothing: one letter may carry any number of accents, and every view
// that shows a name lays out all of it.
inline constexpr qsizetype kMaxNameCharacters = 120;
inline constexpr qsizetype kMaxNameUnits = 480;
// A name as the library holds it: room beyond the given name for what it
// appends to keep two names apart (" 2", " (other version)").
inline constexpr qsizetype kMaxStoredNameCharacters = 200;
inline constexpr qsizetype kMaxStoredNameUnits = 800;

// A name shows only what can be read: outside text (a file, a book, another
// computer, a text's own words) may bring control characters and format
// characters that stand alone (bidi overrides and isolates, zero-width and
// invisible spaces, a BOM, a soft hyphen, line and paragraph separators; a
// lone surrogate too), which turn a row around on screen or make two names
// that read alike differ. They are left out, those that break a line or
// tab becoming a space; the joiners, emoji tags and prepended marks that
// shape the character they belong to stay. Reads no more of `text` than
// `units` code units of what it keeps (and a little beyond), all when none.
QString withoutControls(const QString& text, qsizetype units = -1);

// The longest start of `name`, without controls, within `characters` and
// `units`, cut between characters; only a first character longer than
// `units` is cut inside, and never inside a code point. Reads no more of
// `name` than the units it keeps.
QString cutName(const QString& name, qsizetype characters, qsizetype units);
// `name` within the bounds of a given name, or of a name the library holds.
inline QString givenName(const QString& name)
{
    return cutName(name, kMaxNameCharacters, kMaxNameUnits);
}
inline QString storedName(const QString& name)
{
    return cutName(name, kMaxStoredNameCharacters, kMaxStoredNameUnits);
}

// The words of a cleaned text as the reader and every save split them (the
// pieces between spaces, CustomTextCleaner::tokenize), counted in place.
qint64 countWords(QStringView cleaned);

// The most words a text file the library reads can hold: a one-character
// word and a space each, over the whole file.
inline constexpr qint64 kMaxWords = 16 * 1024 * 1024 / 2 + 1;
// The largest file an import takes (a book), which byteSize records.
inline constexpr qint64 kMaxBytes = 62'914'560;
// Orders: far past any library's length, and never at the end of the range
// (the next text's order is the largest plus one).
inline constexpr qint64 kMaxOrder = 2'147'483'647;

// Brings `entry` within its domain. `words` is the count of its words as
// they are now; none when there are none to count (a tombstone, a file
// missing or not text, which no reader can read either): the stated count
// is then only held within kMaxWords. The position lies within the count;
// the name within storedName; dates outside the years 2000 to 9999 take the
// nearest end. True when anything changed.
bool bound(CustomText& entry, std::optional<qint64> words);

}  // namespace CustomTextBounds
}  // namespace tavlo
