/*
 * Paints the two text parts of a trend card, a large value and a small footer, from runs that each
 * bring their own text, padding, tracking and colour role. Both widgets only keep what a setter
 * gives them; widths, scale and colours are worked out again when layout or painting asks for
 * them. Measuring goes through runsWidth() and drawing through drawRuns(), and the two must
 * advance by the same amounts, or centring, cutting and the arrow's place drift away from the
 * painted text.
 */
#include "stats/views/TrendCardParts.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "settings/ThemeColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kTrendValuePixels = 22;
constexpr int kTrendFooterPixels = 10;

// The one place where tracking is applied. runsWidth() and drawRuns() both take their font from
// here, so a run is measured with the font it is drawn in.
QFont trackedRunFont(const QFont& font, const TrendRun& run)
{
    return run.tracking > 0 ? UiFont::tracked(font, run.tracking) : font;
}

// The width of runs side by side, paddings included.
qreal runsWidth(const TrendRuns& runs, const QFont& font)
{
    qreal width = 0;
    for (const TrendRun& run : runs)
        width += run.leadingPadding + QFontMetricsF(trackedRunFont(font, run)).horizontalAdvance(run.text);
    return width;
}

// Draws runs from `x` on the baseline `baseline`; every run in `color` when
// one is given, else in its own. Returns the x after the last run.
qreal drawRuns(QPainter& painter, const TrendRuns& runs, const QFont& font, qreal x, qreal baseline,
               const ThemeColors& colors, const std::optional<QColor>& color = std::nullopt)
{
    for (const TrendRun& run : runs) {
        const QFont runFont = trackedRunFont(font, run);
        // The padding comes before the text and also counts for the first run. With x at 10, a
        // padding of 2 and a text 30 wide, the text starts at 12 and the next run begins at 42.
        x += run.leadingPadding;
        painter.setFont(runFont);
        painter.setPen(color ? *color : trendRoleColor(colors, run.role, run.opacity));
        painter.drawText(QPointF(x, baseline), run.text);
        x += QFontMetricsF(runFont).horizontalAdvance(run.text);
    }
    return x;
}

QString joinedText(const TrendRuns& runs)
{
    QString text;
    for (const TrendRun& run : runs)
        text += run.text;
    return text;
}

}  // namespace

// The switch has no default: a role without a case would leave the QColor invalid, so a new role
// needs its case here.
QColor trendRoleColor(const ThemeColors& colors, TrendColorRole role, double opacity)
{
    QColor color;
    switch (role) {
    case TrendColorRole::dashboardPrimary:
        color = colors.dashboardPrimary;
        break;
    case TrendColorRole::learnAccent:
        color = colors.learnAccent;
        break;
    case TrendColorRole::accentActive:
        color = colors.accentActive;
        break;
    case TrendColorRole::textError:
        color = colors.textError;
        break;
    case TrendColorRole::successGreen:
        color = colors.successGreen;
        break;
    }
    return kit::withAlpha(color, opacity);
}

TrendValueView::TrendValueView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont TrendValueView::valueFont()
{
    return UiFont::system(kTrendValuePixels, QFont::Bold);
}

void TrendValueView::setValue(TrendRuns runs, bool shrinks)
{
    // Setting equal content again costs neither a layout pass nor a repaint.
    if (runs == runs_ && shrinks == shrinks_)
        return;
    runs_ = std::move(runs);
    shrinks_ = shrinks;
    updateGeometry();
    update();
}

qreal TrendValueView::naturalWidth() const
{
    return runsWidth(runs_, valueFont());
}

qreal TrendValueView::drawnScale() const
{
    // Scaling depends on the current width, so nothing is cached and a resize needs no extra step.
    return shrinks_ ? UiFont::fitScale(naturalWidth(), width(), kMinScale) : 1;
}

bool TrendValueView::isElided() const
{
    // The half pixel absorbs rounding in the measured widths. At width 70, runs of 100 drawn at
    // 0.7 take 70 and are not cut; runs of 110 at 0.7 take 77, more than 70.5, and are.
    return naturalWidth() * drawnScale() > width() + 0.5;
}

QSize TrendValueView::sizeHint() const
{
    return {int(std::ceil(naturalWidth())), int(std::ceil(QFontMetricsF(valueFont()).height()))};
}

QSize TrendValueView::minimumSizeHint() const
{
    // The card may be narrower than the value: the value then fits itself.
    return {0, sizeHint().height()};
}

void TrendValueView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeColors colors = kit::colors();
    const QFont font = valueFont();
    const QFontMetricsF metrics(font);
    const qreal scale = drawnScale();
    const qreal natural = naturalWidth();
    // The origin moves to the widget's centre before scaling, so the value shrinks about its
    // middle and stays centred at any scale.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    // Centres the line box on the origin: with ascent 20 and descent 6 the baseline lies 7 below
    // it, and the box runs from -13 to 13.
    const qreal baseline = (metrics.ascent() - metrics.descent()) / 2;
    // The width in unscaled units, because the painter already scales: a widget 70 wide at scale
    // 0.7 has room for 100. A value that does not shrink has scale 1 and is cut below as soon as
    // it passes the plain width.
    const qreal room = width() / scale;
    if (natural <= room + 0.5) {
        drawRuns(painter, runs_, font, -natural / 2, baseline, colors);
        return;
    }
    // Too long even at the smallest scale: one cut line in the first run's
    // colour.
    const QString text = metrics.elidedText(joinedText(runs_), Qt::ElideRight, room);
    const TrendRun first = runs_.isEmpty() ? TrendRun{} : runs_.first();
    painter.setFont(font);
    painter.setPen(trendRoleColor(colors, first.role, first.opacity));
    painter.drawText(QPointF(-metrics.horizontalAdvance(text) / 2, baseline), text);
}

TrendFooterView::TrendFooterView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const QFont& TrendFooterView::footerFont()
{
    // Built at the first call and kept from then on. The returned reference stays valid, so
    // callers need no copy.
    static const QFont font = UiFont::system(kTrendFooterPixels, QFont::DemiBold);
    return font;
}

void TrendFooterView::setFooter(TrendFooter footer)
{
    if (footer == footer_)
        return;
    footer_ = std::move(footer);
    updateGeometry();
    update();
}

qreal TrendFooterView::labelWidth() const
{
    return runsWidth(footer_.label, footerFont());
}

qreal TrendFooterView::indicatorWidth() const
{
    if (!footer_.indicator)
        return 0;
    // Includes the gap before the arrow, so label and indicator widths add up to the whole footer.
    // Runs 20 wide give 3 + 8 + 1 + 20 = 32.
    return kIndicatorSpacing + kArrowPixels + kArrowGap + runsWidth(footer_.indicator->runs, footerFont());
}

QSize TrendFooterView::sizeHint() const
{
    return {int(std::ceil(labelWidth() + indicatorWidth())), int(std::ceil(QFontMetricsF(footerFont()).height()))};
}

QRectF TrendFooterView::arrowRect() const
{
    if (!footer_.indicator)
        return {};
    // Label and indicator are centred as one block. In a width of 100, a label of 40 and an
    // indicator of 32 start at 14, which puts the arrow at 14 + 40 + 3 = 57.
    const qreal left = (width() - labelWidth() - indicatorWidth()) / 2 + labelWidth() + kIndicatorSpacing;
    return QRectF(left, (height() - kArrowPixels) / 2, kArrowPixels, kArrowPixels);
}

void TrendFooterView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ThemeColors colors = kit::colors();
    const QFontMetricsF metrics(footerFont());
    const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    // The footer neither shrinks nor cuts its text. If it is wider than the widget, the start
    // becomes negative and both ends are clipped equally.
    drawRuns(painter, footer_.label, footerFont(), (width() - labelWidth() - indicatorWidth()) / 2, baseline, colors);
    if (!footer_.indicator)
        return;
    const TrendIndicator& indicator = *footer_.indicator;
    const QColor color = trendRoleColor(colors, indicator.role);
    const QRectF arrow = arrowRect();
    SymbolIcons::draw(painter, arrow.center(), indicator.up ? symbol("arrow.up") : symbol("arrow.down"), kArrowPixels,
                      SymbolWeight::semibold, color);
    // Passing the colour overrides the runs' own roles and opacities, so the text matches the
    // arrow.
    drawRuns(painter, indicator.runs, footerFont(), arrow.right() + kArrowGap, baseline, colors, color);
}

}  // namespace tavlo
