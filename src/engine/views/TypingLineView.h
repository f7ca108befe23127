#pragma once

#include "engine/views/CharacterView.h"
#include "engine/views/TypingAreaLayout.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace tavlo {

// One row of the typing area: the characters of one line in cells of
// exactly one character width, 2 px in from the leading edge, one line
// height high. A painter over the session's characters (never a copy of
// them); it lives for one paint.
class TypingLineView {
public:
    static constexpr double leadingPadding = 2;

    TypingLineView(const QList<TypingCharacter>& characters, LineSlice line, double lineHeight, double charWidth);

    LineSlice line() const { return line_; }
    // The cell of the character at `index` of the text, relative to the
    // row's top-left corner; only for indices within the line.
    QRectF cellRect(qint64 index) const;
    // Draws the cells that meet `dirty` (in the row's coordinates).
    void paint(QPainter& painter, const QRectF& dirty, const TypingFaces& faces, const ThemeColors& colors) const;

private:
    const QList<TypingCharacter>& characters_;
    LineSlice line_;
    double lineHeight_;
    double charWidth_;
};

}  // namespace tavlo
