#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Which characters of a text are the leading letters of a word, drawn in the
// emphasis face when Word Emphasis is on. Characters are grapheme clusters.
namespace tavlo::WordEmphasis {

// One flag per character of `text`; true marks a leading letter. A word is a
// maximal run of letters and numbers; runs without a letter, runs holding a
// CJK character and runs shorter than `minimumLength` stay unmarked.
QList<bool> marks(const QString& text, int minimumLength, double strength);

// The same over a text already split into characters.
QList<bool> marks(const QStringList& characters, int minimumLength, double strength);

// How many leading characters of a word of `length` characters to mark.
int leadCount(int length, double strength);

// True when any scalar of the character is kana, a CJK ideograph or Hangul.
bool containsCJK(const QString& character);

}  // namespace tavlo::WordEmphasis
