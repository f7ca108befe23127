/*
 * Measures and draws a lesson label, either as a row of letter chips or as one line of text. The
 * widget stores the inputs rather than the resolved label: each size query and each paint resolves
 * them again through label(), then hands the result to the static size() and paint(). Those two
 * take all they need as arguments, so a caller without a widget gets the same measurements and
 * drawing.
 */
#include "stats/views/LessonLabelChips.h"

#include "kit/KitStyle.h"
#include "stats/views/SessionTableCells.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {

LessonLabelChips::LessonLabelChips(std::optional<qint64> groupIndex, QString language, QString fallbackText,
                                   QColor chipBorderColor, QColor chipLabelColor, QColor fallbackColor,
                                   QFont fallbackFont, QWidget* parent)
    : QWidget(parent),
      groupIndex_(groupIndex),
      language_(std::move(language)),
      fallbackText_(std::move(fallbackText)),
      look_{chipBorderColor, chipLabelColor, fallbackColor, std::move(fallbackFont)}
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SessionRowText::LessonLabel LessonLabelChips::label() const
{
    return SessionRowText::resolveLessonLabel(groupIndex_, language_, fallbackText_);
}

void LessonLabelChips::setContent(std::optional<qint64> groupIndex, const QString& language,
                                  const QString& fallbackText)
{
    // Equal inputs return before the layout is disturbed. The comparison covers the inputs, not
    // the label they resolve to.
    if (groupIndex == groupIndex_ && language == language_ && fallbackText == fallbackText_)
        return;
    groupIndex_ = groupIndex;
    language_ = language;
    fallbackText_ = fallbackText;
    updateGeometry();
    update();
}

void LessonLabelChips::setLook(const Look& look)
{
    look_ = look;
    // The fallback font decides the size of a text label, so a repaint alone would leave the old
    // size in the layout.
    updateGeometry();
    update();
}

QSizeF LessonLabelChips::size(const SessionRowText::LessonLabel& label, const QFont& fallbackFont)
{
    if (label.isChips())
        return SessionTableCells::chipRowSize(label.letters, historyChipLook(HistoryChipPreset::lesson).fontSize);
    const QFontMetricsF fm(fallbackFont);
    return {fm.horizontalAdvance(label.text), fm.height()};
}

void LessonLabelChips::paint(QPainter& painter, const QRectF& rect, const SessionRowText::LessonLabel& label,
                             const Look& look, Qt::Alignment alignment)
{
    if (label.isChips()) {
        SessionTableCells::paintChipRow(painter, rect, label.letters, look.chipBorderColor, look.chipLabelColor,
                                        HistoryChipPreset::lesson, alignment);
        return;
    }
    if (label.text.isEmpty())
        return;
    // The caller may go on drawing with this painter, so the font and pen set here must not leak
    // out.
    painter.save();
    painter.setFont(look.fallbackFont);
    painter.setPen(look.fallbackColor);
    // Plain text: a custom text's name shows as written.
    painter.drawText(SessionTableCells::placed(rect, size(label, look.fallbackFont), alignment),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, label.text);
    painter.restore();
}

QSize LessonLabelChips::sizeHint() const
{
    const QSizeF natural = size(label(), look_.fallbackFont);
    // Rounds up so that the text fits: a natural width of 41.2 becomes 42, not 41.
    return QSize(static_cast<int>(std::ceil(natural.width())), static_cast<int>(std::ceil(natural.height())));
}

void LessonLabelChips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, rect(), label(), look_, Qt::AlignLeft);
}

}  // namespace tavlo
