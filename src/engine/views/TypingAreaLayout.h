#pragma once

#include "engine/TypingFontSize.h"
#include "model/TypingCharacter.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tavlo {

// The geometry rules of the typing area, free of any widget: the font size
// from the settings, the column, the line wrap and the window of rows shown.
// Lengths are logical pixels.

// One wrapped line as a run of the text: characters [start, start + length).
// Padding rows of the visible window have length 0.
struct LineSlice {
    qint64 start = 0;
    qint64 length = 0;
    qint64 end() const { return start + length; }
    friend bool operator==(const LineSlice&, const LineSlice&) = default;
};

namespace typingarea {

// Side padding of the column, each side.
inline constexpr double kColumnPadding = 40;
inline constexpr int kWindowRows = 6;
// ceil(1.7 × fontSize).
int lineHeight(int fontSize);
// 1020 while 0.75 × the area's width is below it, else that share capped at
// 1500 and rounded.
double columnWidth(double areaWidth);
// Rows drawn opaque: 3, one more at the smallest size, two more without the
// keyboard.
int visibleRowCount(int fontSize, bool keyboardShown);
// Space above the first row: the rows sit 80 above the bottom with the
// keyboard shown, and near the middle without it.
double topPadding(double areaHeight, int rows, int lineHeight, bool keyboardShown);
// Cells per line: (columnWidth − 80) ÷ charWidth truncated, at least 1 (also
// for a width that is not a positive finite number).
qint64 columnCount(double columnWidth, double charWidth);

}  // namespace typingarea

// The lengths of the lines `characters` wraps into. A line longer than the
// column breaks after its last space within columns + 1 characters, or is cut
// at the column when it has none; the spaces after a break stay on the line
// above, so a line may hold more than `columns` characters. Only " " counts
// as a space. No characters, no lines.
QList<qint64> wrapLines(const QList<TypingCharacter>& characters, double columnWidth, double charWidth);

// Line starts of consecutive lines of these lengths: [0, l0, l0 + l1, …].
QList<qint64> lineStarts(const QList<qint64>& lengths);

// Exactly `rows` rows: from one line above the line holding the cursor (the
// last line when the cursor is at or past the end), then empty rows.
// `starts` are the lines' start indices, `count` the number of characters.
QList<LineSlice> visibleLineWindow(const QList<qint64>& starts, qint64 count, qint64 cursorIndex,
                                   int rows = typingarea::kWindowRows);

}  // namespace tavlo
