/*
 * Draws one row of the text: the constructor trims the slice to characters that exist, cellRect()
 * maps an index to its cell, and paint() passes CharacterView only the cells near the dirty
 * rectangle.
 */
#include "engine/views/TypingLineView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {

TypingLineView::TypingLineView(const QList<TypingCharacter>& characters, LineSlice line, double lineHeight,
                               double charWidth)
    : characters_(characters), line_(line), lineHeight_(lineHeight), charWidth_(charWidth)
{
    // A slice reaching past the text (a stale window) draws what exists.
    line_.start = std::clamp<qint64>(line_.start, 0, characters_.size());
    // Relies on the start clamped above: with 10 characters, start 8 and length 5 leave length 2.
    line_.length = std::clamp<qint64>(line_.length, 0, characters_.size() - line_.start);
}

QRectF TypingLineView::cellRect(qint64 index) const
{
    return {leadingPadding + double(index - line_.start) * charWidth_, 0, charWidth_, lineHeight_};
}

void TypingLineView::paint(QPainter& painter, const QRectF& dirty, const TypingFaces& faces,
                           const ThemeColors& colors) const
{
    if (line_.length == 0 || charWidth_ <= 0)
        return;
    // Glyphs may spill a little beyond their cell: one cell of margin.
    const double from = std::floor((dirty.left() - leadingPadding) / charWidth_) - 1;
    const double to = std::ceil((dirty.right() - leadingPadding) / charWidth_) + 1;
    // With cells 10 px wide, a dirty span from 32 to 42 gives 2 and 5, so cells 2 to 4 are drawn.
    // Clamping before the cast keeps far-off values in range.
    const qint64 first = line_.start + static_cast<qint64>(std::clamp(from, 0.0, double(line_.length)));
    const qint64 last = line_.start + static_cast<qint64>(std::clamp(to, 0.0, double(line_.length)));
    for (qint64 i = first; i < last; ++i)
        CharacterView::paint(painter, cellRect(i), characters_.at(i), faces, colors);
}

}  // namespace tavlo
