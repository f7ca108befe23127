/*
 * Draws a single character cell and the cursor mark with a painter supplied by the caller. The
 * faces and their metrics are prepared once, then reused for each cell, where the character's
 * state picks the colour and its lead flag picks the face. Painting leaves the painter's font and
 * pen changed, with no save or restore.
 */
#include "engine/views/CharacterView.h"

#include "settings/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>

namespace tavlo {

TypingFaces::TypingFaces(const QFont& regularFont, const std::optional<QFont>& boldFont)
    : regular(regularFont), regularMetrics(regularFont), bold(boldFont)
{
    // Keeps the two optionals in step: bold metrics exist exactly when a bold face does, which
    // paint() relies on when it dereferences both.
    if (bold)
        boldMetrics.emplace(*bold);
}

QColor CharacterView::textColor(const TypingCharacter& character, const ThemeColors& colors)
{
    switch (character.state) {
    case CharacterState::pending:
    case CharacterState::current:
        return character.isQuoteSeparator ? colors.accentActive : colors.textUntyped;
    case CharacterState::correct:
        return colors.textTyped;
    case CharacterState::error:
        return colors.textError;
    }
    // Reached only if the state holds a value outside the enumerators.
    return colors.textUntyped;
}

bool CharacterView::drawsBold(const TypingCharacter& character, const TypingFaces& faces)
{
    return character.isLeadBold && faces.bold.has_value();
}

QRectF CharacterView::cursorMarkRect(const QRectF& cell)
{
    // A cell with left 100 and vertical centre 50 gives a mark from x 98.5 to 101.5 and y 32 to
    // 68.
    return {cell.left() - cursorOffset, cell.center().y() - cursorHeight / 2, cursorWidth, cursorHeight};
}

void CharacterView::paint(QPainter& painter, const QRectF& cell, const TypingCharacter& character,
                          const TypingFaces& faces, const ThemeColors& colors)
{
    // A space shows nothing in any state, an error on it included.
    if (character.character.isEmpty() || character.character == QLatin1String(" "))
        return;
    const bool bold = drawsBold(character, faces);
    const QFont& font = bold ? *faces.bold : faces.regular;
    const QFontMetricsF& metrics = bold ? *faces.boldMetrics : faces.regularMetrics;
    // The font set for one cell carries over to the next, so a run in the same face sets it once.
    if (painter.font() != font)
        painter.setFont(font);
    painter.setPen(textColor(character, colors));
    // Centred in the cell's width (a wider glyph spills over both edges but
    // keeps its one cell) and on the cell's middle.
    const double advance = metrics.horizontalAdvance(character.character);
    // With ascent 30, descent 10 and centre 50, the baseline is 60, so the glyph box spans 30 to
    // 70.
    const double baseline = cell.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(cell.left() + (cell.width() - advance) / 2, baseline), character.character);
}

void CharacterView::paintCursorMark(QPainter& painter, const QRectF& mark, const QColor& color)
{
    QPainterPath capsule;
    // A radius of half the width turns both ends into half circles.
    capsule.addRoundedRect(mark, mark.width() / 2, mark.width() / 2);
    painter.fillPath(capsule, color);
}

}  // namespace tavlo
