/*
 * Measures and paints three pairs of mark and text in one row. sizeHint and paintEvent walk the
 * same entries with the same font and spacings, so a width changed in one must change in the
 * other, or the last text no longer fits. Marks are chosen by position, so the order of texts
 * decides which mark each text gets.
 */
#include "kit/ChartLegendView.h"

#include "kit/CrispLine.h"
#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/LocalizedFormat.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kEntrySpacing = 20;
constexpr qreal kMarkSpacing = 7;
constexpr qreal kCapsuleWidth = 22;
constexpr qreal kTyposSymbol = 8;

qreal markWidth(int entry)
{
    return entry < 2 ? kCapsuleWidth : kTyposSymbol * SymbolIcons::kMargin;
}

// A thin capsule whose top and bottom land on device pixel edges: its
// straight run is whole rows, only the round ends are antialiased.
void capsule(QPainter& painter, qreal x, qreal centreY, qreal thickness, const QColor& color)
{
    const QRectF rect =
        CrispLine::snapped(QRectF(x, centreY - thickness / 2, kCapsuleWidth, thickness), painter.deviceTransform());
    // Taken from the height after snapping, so the ends stay half circles whatever height that
    // gave.
    const qreal radius = rect.height() / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
}

}  // namespace

ChartLegendView::ChartLegendView(SpeedUnit unit, QWidget* parent) : QWidget(parent), unit_(unit)
{
    kit::ensureInstalled();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QStringList ChartLegendView::texts(SpeedUnit unit)
{
    const QString label = SpeedUnits::label(unit).toLower();
    return {label, localizedFormat(QStringLiteral("common.chartLegend.rawUnit"), QStringLiteral("raw %@"), {label}),
            localized(QStringLiteral("common.chartLegend.typos"), QStringLiteral("typos"))};
}

QSize ChartLegendView::sizeHint() const
{
    const QFontMetricsF metrics(UiFont::system(12));
    const QStringList labels = texts(unit_);
    qreal width = 0;
    // The gap comes before each entry but the first. With texts 30 and 50 px wide, the first entry
    // adds 22 + 7 + 30 = 59 and the second 20 + 22 + 7 + 50 = 99.
    for (int entry = 0; entry < labels.size(); ++entry)
        width += (entry > 0 ? kEntrySpacing : 0) + markWidth(entry) + kMarkSpacing
                 + metrics.horizontalAdvance(labels[entry]);
    // Rounded up, since the fixed size policy gives the view no more than this and a lost fraction
    // would clip the last text.
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height())));
}

void ChartLegendView::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    const QFont font = UiFont::system(12);
    const QFontMetricsF metrics(font);
    const QStringList labels = texts(unit_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    const qreal centreY = height() / 2.0;
    // Centres the span from ascent to descent on centreY. With height 16, ascent 12 and descent 4
    // the baseline is 8 + 4 = 12, and the text fills 0 to 16.
    const qreal baseline = centreY + (metrics.ascent() - metrics.descent()) / 2;
    qreal x = 0;
    for (int entry = 0; entry < labels.size(); ++entry) {
        if (entry > 0)
            x += kEntrySpacing;
        if (entry == 0)
            capsule(painter, x, centreY, 2, kit::withAlpha(colors.cursor, 0.8));
        else if (entry == 1)
            capsule(painter, x, centreY, 1.5, colors.dashboardLabelFaint);
        else
            SymbolIcons::draw(painter, QPointF(x + markWidth(entry) / 2, centreY), symbol("xmark"), kTyposSymbol,
                              SymbolWeight::bold, colors.textError);
        // Here x goes from the mark's left edge to the text's; after the text it stands at the
        // entry's end, ready for the next gap.
        x += markWidth(entry) + kMarkSpacing;
        painter.setPen(colors.dashboardLabel);
        painter.drawText(QPointF(x, baseline), labels[entry]);
        x += metrics.horizontalAdvance(labels[entry]);
    }
}

}  // namespace tavlo
