/*
 * Draws a short run of differently styled text pieces side by side. pieces() turns the current
 * values into text, font, colour and gap, and both sizeHint() and paintEvent() walk that list with
 * the same metrics, so the measured width matches what is painted. The pieces are made anew for
 * each of these calls.
 */
#include "kit/StatsLabel.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "model/PercentFormat.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {

StatsLabel::StatsLabel(Values values, QWidget* parent) : QWidget(parent), values_(values)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatsLabel::setValues(const Values& values)
{
    values_ = values;
    // The fixed size policy makes sizeHint() the widget's size in a layout, so new digits need a
    // new layout pass as well as a repaint.
    updateGeometry();
    update();
}

QString StatsLabel::speedText(qint64 wpm, SpeedUnit unit)
{
    // 42 wpm reads "42", or "210" as cpm.
    return QString::asprintf("%lld", static_cast<long long>(unit == SpeedUnit::cpm ? wpm * 5 : wpm));
}

QString StatsLabel::accuracyText(double accuracy)
{
    if (accuracy >= 100)
        return QStringLiteral("100");
    return PercentFormat::digits(accuracy, 1);
}

QList<StatsLabel::Piece> StatsLabel::pieces() const
{
    const ThemeColors colors = kit::colors();
    const QFont medium = UiFont::system(10, QFont::Medium);
    QList<Piece> pieces;
    if (values_.showWpm) {
        pieces.append({speedText(values_.wpm, values_.speedUnit), medium,
                       values_.wpmBelowThreshold ? colors.accuracyLow : colors.textUntyped, 0});
        pieces.append({QStringLiteral("·"), UiFont::system(10, QFont::Bold), colors.textUntyped, 4});
    }
    const QColor accuracyColor = values_.accBelowThreshold ? colors.accuracyLow : colors.textUntyped;
    // Without the speed this is the first piece and starts flush left, hence no gap.
    pieces.append({accuracyText(values_.accuracy), medium, accuracyColor, pieces.isEmpty() ? 0.0 : 4.0});
    pieces.append({QStringLiteral("%"), UiFont::system(9, QFont::Medium), accuracyColor, 1});
    return pieces;
}

QSize StatsLabel::sizeHint() const
{
    qreal width = 0;
    qreal height = 0;
    for (const Piece& piece : pieces()) {
        const QFontMetricsF metrics(piece.font);
        width += piece.gapBefore + metrics.horizontalAdvance(piece.text);
        height = std::max(height, metrics.height());
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

// Moves x along from the left edge. The baseline sits half of ascent minus descent below the
// middle: at height 12, ascent 9 and descent 3 that is 6 + 3 = 9, so the text's box fills 0 to 12.
void StatsLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    qreal x = 0;
    for (const Piece& piece : pieces()) {
        const QFontMetricsF metrics(piece.font);
        x += piece.gapBefore;
        const qreal width = metrics.horizontalAdvance(piece.text);
        painter.setFont(piece.font);
        painter.setPen(piece.color);
        // Each piece centred vertically on its own.
        painter.drawText(QPointF(x, height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2), piece.text);
        x += width;
    }
}

}  // namespace tavlo
