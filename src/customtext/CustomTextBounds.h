#pragma once

#include "customtext/CustomText.h"

#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace tavlo {

// What one entry of the library can hold, stated once for every door a
// text comes in by: the index as it is read from disk (edited by hand,
// damaged, merged from an archive) and a text fetched from another
// computer. Its word count is counted from its words, never taken as
// stated; its reading position lies within them; its size, place and dates
// within what the app writes. Plain functions: any thread.
namespace CustomTextBounds {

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
// dates outside the years 2000 to 9999 take the nearest end. True when
// anything changed.
bool bound(CustomText& entry, std::optional<qint64> words);

}  // namespace CustomTextBounds
}  // namespace tavlo
