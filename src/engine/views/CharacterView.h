#pragma once

#include "model/TypingCharacter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <optional>

class QPainter;

namespace tavlo {

struct ThemeColors;

// The faces a row is drawn with, measured once per paint. `bold` is none
// when Word Emphasis is off or the font has no bold face.
struct TypingFaces {
    TypingFaces(const QFont& regular, const std::optional<QFont>& bold);

    QFont regular;
    QFontMetricsF regularMetrics;
    std::optional<QFont> bold;
    std::optional<QFontMetricsF> boldMetrics;
};

// One character cell: the character centred in a cell one character width
// wide, in the colour of its state, bold when it leads a word and a bold
// face is given. The cursor mark is drawn by the typing area, over the cell
// of the character under the cursor, so it can glide between cells.
// A painter, not a widget: it holds no state.
class CharacterView {
public:
    static constexpr double cursorWidth = 3;
    static constexpr double cursorHeight = 36;
    // The mark straddles the boundary with the previous character.
    static constexpr double cursorOffset = 1.5;

    static QColor textColor(const TypingCharacter& character, const ThemeColors& colors);
    // The bold face for a lead letter when there is one, else the regular.
    static bool drawsBold(const TypingCharacter& character, const TypingFaces& faces);
    // The cursor mark of a cell: 3 × 36, its left edge 1.5 left of the
    // cell's, centred on the cell vertically, whatever the font size.
    static QRectF cursorMarkRect(const QRectF& cell);

    static void paint(QPainter& painter, const QRectF& cell, const TypingCharacter& character, const TypingFaces& faces,
                      const ThemeColors& colors);
    static void paintCursorMark(QPainter& painter, const QRectF& mark, const QColor& color);
};

}  // namespace tavlo
