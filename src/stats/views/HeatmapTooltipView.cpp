/*
 * Lays out and paints the card that lists a key's heat entries. lines() is the single source of
 * the layout: it turns the entries into positioned lines, cardSize() takes the bounds of those
 * lines, and paintEvent() draws them. The lines are computed afresh on each call, so the label,
 * format and colour callbacks run for size queries as well as for paints and should give the same
 * answer each time. The entries are fixed at construction.
 */
#include "stats/views/HeatmapTooltipView.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/ThemeColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kHeatTipPadX = 12;
constexpr qreal kHeatTipPadY = 8;
constexpr qreal kHeatTipChipGap = 10;
constexpr qreal kHeatTipCountGap = 6;
constexpr qreal kHeatTipChipFont = 11;
constexpr kit::CardFrame::Style kHeatTipStyle{
    .radius = 8, .fillOpacity = 1, .borderAlpha = 0.18, .shadowAlpha = 0.45, .blur = 10, .offsetY = 4};

QFont heatTipHeadingFont()
{
    return UiFont::tracked(UiFont::system(10, QFont::Bold), 1.2);
}

QFont heatTipValueFont()
{
    return UiFont::monospaced(11, QFont::Medium);
}

QFont heatTipCountFont()
{
    return UiFont::monospaced(10, QFont::DemiBold);
}

// Empty for an absent count and for anything below 1, which makes lines() and paintEvent() leave
// out both the count and the gap before it. A count of 3 gives "· 3 typed" in the fallback text.
QString heatTipTypedCount(const std::optional<qint64>& n)
{
    if (!n || *n < 1)
        return {};
    return localizedFormat(QStringLiteral("profile.heatmap.tooltip.typedCount"), QStringLiteral("· %lld typed"),
                           {qint64(*n)});
}

}  // namespace

HeatmapTooltipView::HeatmapTooltipView(QList<KeyHeat::Entry> entries,
                                       std::function<QString(const QString&)> displayLabel,
                                       std::function<QString(double)> formatValue,
                                       std::function<QColor(double)> valueColor, QWidget* parent)
    : QWidget(parent),
      entries_(std::move(entries)),
      displayLabel_(std::move(displayLabel)),
      formatValue_(std::move(formatValue)),
      valueColor_(std::move(valueColor)),
      frame_(kHeatTipStyle)
{
    kit::ensureInstalled();
    // Mouse events go to whatever lies beneath, so a card under the pointer does not take the
    // hover away from it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget is larger than its card; the area around the card has to stay see-through for the
    // shadow to blend with what is behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Builds the lines from top to bottom in card coordinates, with the card's corner at (0, 0). Each
// rect holds the line's natural width, not the card's, because cardSize() derives the card's width
// from the widest of them.
QList<HeatmapTooltipView::Line> HeatmapTooltipView::lines() const
{
    const auto firstGlobal = std::find_if(entries_.cbegin(), entries_.cend(),
                                          [](const KeyHeat::Entry& e) { return e.globalValue.has_value(); });
    // One entry with a lifetime value is enough to bring in both headings and the lifetime block;
    // a lifetime sample count alone is not.
    const bool hasLifetime = firstGlobal != entries_.cend();
    const qreal spacing = hasLifetime ? 6 : 5;
    const QFontMetricsF headingMetrics(heatTipHeadingFont());
    const QFontMetricsF valueMetrics(heatTipValueFont());
    const QFontMetricsF countMetrics(heatTipCountFont());

    QList<Line> lines;
    qreal top = kHeatTipPadY;
    const auto place = [&](Line line, qreal width, qreal height) {
        line.rect = QRectF(kHeatTipPadX, top, width, height);
        top += height + spacing;
        lines.append(std::move(line));
    };
    const auto heading = [&](QString text) {
        place(Line{Line::Kind::heading, text, {}, {}, {}, {}}, headingMetrics.horizontalAdvance(text),
              headingMetrics.height());
    };
    // Adds one chip row. The width summed here must match the offsets in paintEvent(): chip, gap
    // 10, value, and, if there is a count, gap 6 and the count. Without a callback the raw label
    // or the plain number is shown.
    const auto row = [&](const KeyHeat::Entry& entry, std::optional<double> value, const std::optional<qint64>& count) {
        Line line;
        line.chip = displayLabel_ ? displayLabel_(entry.label) : entry.label;
        const QSizeF chip = SessionKeyChip::sizeFor(line.chip, kHeatTipChipFont);
        qreal width = chip.width() + kHeatTipChipGap;
        if (value) {
            line.kind = Line::Kind::value;
            line.text = formatValue_ ? formatValue_(*value) : QString::number(*value);
            line.color = valueColor_ ? valueColor_(*value) : QColor();
            line.count = heatTipTypedCount(count);
            width += valueMetrics.horizontalAdvance(line.text);
            if (!line.count.isEmpty())
                width += kHeatTipCountGap + countMetrics.horizontalAdvance(line.count);
        } else {
            // A row without a value drops its count too, even if the entry has one.
            line.kind = Line::Kind::missing;
            line.text = QStringLiteral("—");
            width += valueMetrics.horizontalAdvance(line.text);
        }
        place(std::move(line), width, std::max(chip.height(), valueMetrics.height()));
    };

    if (hasLifetime)
        heading(localized(QStringLiteral("profile.heatmap.tooltip.thisStage"), QStringLiteral("THIS STAGE")));
    for (const KeyHeat::Entry& entry : entries_)
        row(entry, entry.value, entry.sampleCount);
    if (hasLifetime) {
        // Width 0 keeps the divider from affecting the card's width; paintEvent() stretches it to
        // the right padding.
        place(Line{Line::Kind::divider, {}, {}, {}, {}, {}}, 0, 3);
        heading(localized(QStringLiteral("profile.heatmap.tooltip.lifetime"), QStringLiteral("LIFETIME")));
        for (const KeyHeat::Entry& entry : entries_)
            row(entry, entry.globalValue, entry.globalSampleCount);
    }
    return lines;
}

// Widest line plus 12 on both sides, and the last line's bottom plus 8. Taking the bottom from the
// rect leaves out the spacing that lines() adds after the last line: one line from 8 to 28 gives
// height 36. Without entries only the padding remains, 24 by 16.
QSizeF HeatmapTooltipView::cardSize() const
{
    const QList<Line> all = lines();
    qreal width = 0;
    qreal bottom = kHeatTipPadY;
    for (const Line& line : all) {
        width = std::max(width, line.rect.width());
        bottom = line.rect.bottom();
    }
    return {std::ceil(width + 2 * kHeatTipPadX), std::ceil(bottom + kHeatTipPadY)};
}

QRectF HeatmapTooltipView::cardRect() const
{
    return frame_.cardRect(cardSize());
}

QSize HeatmapTooltipView::sizeHint() const
{
    return frame_.widgetSize(cardSize()).toSize();
}

void HeatmapTooltipView::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    const QRectF card = cardRect();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    frame_.paint(painter, card, colors.popoverBackground);
    // From here on the painter works in card coordinates, as the rects from lines() do. The frame
    // has to be painted before this, since its rect is in widget coordinates.
    painter.translate(card.topLeft());

    const QFontMetricsF valueMetrics(heatTipValueFont());
    const qreal innerRight = card.width() - kHeatTipPadX;
    for (const Line& line : lines()) {
        const QRectF r = line.rect;
        switch (line.kind) {
        case Line::Kind::heading:
            painter.setFont(heatTipHeadingFont());
            painter.setPen(colors.dashboardPrimary);
            // Two spare pixels keep the tracked bold text from being clipped by rounding.
            painter.drawText(QRectF(r.left(), r.top(), r.width() + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             line.text);
            break;
        case Line::Kind::divider:
            // The line is 1 thick and starts 1 below the top of its 3 high slot, which centres it.
            CrispLine::horizontal(painter, r.left(), innerRight, r.top() + 1, 1, colors.dashboardLabelFaint);
            break;
        case Line::Kind::value:
        case Line::Kind::missing: {
            // Must use the same font size as lines(), or the value would start at another place
            // than the one measured.
            const QSizeF chip = SessionKeyChip::sizeFor(line.chip, kHeatTipChipFont);
            SessionKeyChip::paint(painter, QRectF(QPointF(r.left(), r.center().y() - chip.height() / 2), chip),
                                  line.chip, colors.keyBorder, colors.keyLabel, kHeatTipChipFont, 5, 1);
            const qreal x = r.left() + chip.width() + kHeatTipChipGap;
            // The value is centred by its font height and drawn from its baseline: with the centre
            // at 20, height 14 and ascent 11 the baseline is 24. The count, in a smaller font,
            // shares this baseline so that both stand on one line.
            const qreal baseline = r.center().y() - valueMetrics.height() / 2 + valueMetrics.ascent();
            painter.setFont(heatTipValueFont());
            painter.setPen(line.kind == Line::Kind::value ? line.color : colors.dashboardLabelDim);
            painter.drawText(QPointF(x, baseline), line.text);
            if (!line.count.isEmpty()) {
                painter.setFont(heatTipCountFont());
                painter.setPen(kit::withAlpha(colors.dashboardPrimary, 0.85));
                painter.drawText(QPointF(x + valueMetrics.horizontalAdvance(line.text) + kHeatTipCountGap, baseline),
                                 line.count);
            }
            break;
        }
        }
    }
}

}  // namespace tavlo
