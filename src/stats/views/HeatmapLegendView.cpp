/*
 * Paints the colour legend of a heatmap in a single widget without child labels: the low word,
 * three swatches and the high word from left to right. sizeHint() adds up the same widths and gaps
 * that paintEvent() walks through with its running x, so the two have to change together. Words
 * and colours are fetched anew for each paint.
 */
#include "stats/views/HeatmapLegendView.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "settings/ThemeColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kLabelSize = 9;
constexpr int kSymbolSize = 6;

QString lowText()
{
    return localized(QStringLiteral("profile.heatmap.legend.low"), QStringLiteral("Low"));
}

QString highText()
{
    return localized(QStringLiteral("profile.heatmap.legend.high"), QStringLiteral("High"));
}

struct Tier {
    QColor color;
    QString symbol;
};

// The list order is the painting order, low to high. The symbols differ in shape, so the tiers
// stay distinct without colour.
QList<Tier> tiers(const ThemeColors& colors)
{
    return {{colors.accuracyLow, symbol("exclamationmark.triangle.fill")},
            {colors.accuracyMedium, symbol("minus.circle.fill")},
            {colors.accuracyGood, symbol("checkmark.seal.fill")}};
}

}  // namespace

HeatmapLegendView::HeatmapLegendView(AccessibilityPrefs* prefs, QWidget* parent)
    : QWidget(parent), prefs_(prefs ? prefs : &AccessibilityPrefs::shared())
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A repaint is enough here: the symbols lie inside the swatches, so the size hint does not
    // depend on this preference.
    connect(prefs_, &AccessibilityPrefs::differentiateWithoutColorChanged, this, qOverload<>(&QWidget::update));
}

QString HeatmapLegendView::accessibleText() const
{
    return localized(QStringLiteral("profile.a11y.heatmapLegend"), QStringLiteral("Heatmap legend: low to high"));
}

// Five items have four gaps, so the fixed part is 3 * 12 + 4 * 2 = 44. Words 15.2 and 17.1 wide
// give 76.3, rounded up to 77 so that the last word is not cut.
QSize HeatmapLegendView::sizeHint() const
{
    const QFontMetricsF metrics(UiFont::system(kLabelSize));
    const double width =
        metrics.horizontalAdvance(lowText()) + metrics.horizontalAdvance(highText()) + 3 * kSwatchWidth + 4 * kSpacing;
    return {int(std::ceil(width)), int(std::ceil(std::max<double>(metrics.height(), kSwatchHeight)))};
}

void HeatmapLegendView::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    const QFont font = UiFont::system(kLabelSize);
    const QFontMetricsF metrics(font);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(colors.dashboardLabelDim);
    const double middle = height() / 2.0;
    double x = 0;
    const auto word = [&](const QString& text) {
        const double w = metrics.horizontalAdvance(text);
        // The extra pixel keeps rounding from clipping the last letter; x advances by the measured
        // width alone, as in sizeHint().
        painter.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w + kSpacing;
    };
    word(lowText());
    for (const Tier& tier : tiers(colors)) {
        const QRectF swatch(x, middle - kSwatchHeight / 2.0, kSwatchWidth, kSwatchHeight);
        QPainterPath path;
        path.addRoundedRect(swatch, 2, 2);
        painter.fillPath(path, tier.color);
        if (prefs_->differentiateWithoutColor())
            SymbolIcons::draw(painter, swatch.center(), tier.symbol, kSymbolSize, SymbolWeight::bold,
                              kit::withAlpha(Qt::black, 0.55));
        x += kSwatchWidth + kSpacing;
    }
    word(highText());
}

}  // namespace tavlo
