/*
 * Lays out one segment per period and draws them as a picker whose chosen value lives in the pill
 * alone. Segments ask the pill for it whenever they paint or report their accessible state, so
 * there is no second copy to keep in step. A click travels from the segment's activate to the
 * pill's selectionPicked, and nothing changes on screen until the owner calls setSelection.
 */
#include "stats/views/ChartPeriodPill.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kPillPadding = 2;
constexpr qreal kPillRadius = 6;
constexpr int kSegmentPadX = 7;
constexpr int kSegmentPadY = 3;
constexpr qreal kSegmentRadius = 4;
constexpr int kSegmentFontPx = 10;

QFont segmentFont(bool selected)
{
    return UiFont::system(kSegmentFontPx, selected ? QFont::DemiBold : QFont::Medium);
}

}  // namespace

ChartPeriodPill::ChartPeriodPill(ChartScopePeriod selection, QWidget* parent) : QWidget(parent), selection_(selection)
{
    kit::ensureInstalled();
    // Fixed both ways, so a layout with spare room does not stretch the frame around the segments.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPillPadding, kPillPadding, kPillPadding, kPillPadding);
    row->setSpacing(0);
    // The order of allCases is the order on screen and in segments().
    for (const ChartScopePeriod period : ChartScopePeriod::allCases()) {
        auto* segment = new ChartPeriodSegment(period, *this);
        segments_ << segment;
        row->addWidget(segment, 0, Qt::AlignVCenter);
    }
}

ChartPeriodSegment* ChartPeriodPill::segment(ChartScopePeriod period) const
{
    for (ChartPeriodSegment* s : segments_) {
        if (s->period() == period)
            return s;
    }
    // Reached when no segment stands for the period; callers must be ready for null.
    return nullptr;
}

// Emits nothing, so an owner can hand its model's period back from a change handler without
// starting a loop.
void ChartPeriodPill::setSelection(ChartScopePeriod period)
{
    if (period == selection_)
        return;
    selection_ = period;
    // At least two segments change their look, the one left and the one chosen; repainting the
    // whole short row saves finding them.
    for (ChartPeriodSegment* s : std::as_const(segments_))
        s->update();
    update();
}

QString ChartPeriodPill::accessibleText() const
{
    return localized(QStringLiteral("profile.a11y.chartTimeScope"), QStringLiteral("Chart time scope"));
}

void ChartPeriodPill::paintEvent(QPaintEvent*)
{
    const ThemeColors palette = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel stroke sits on the frame's edge, inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(frame, kPillRadius, kPillRadius);
    painter.fillPath(path, kit::withAlpha(palette.cardBackground, 0.6));
    // A 0.5 wide pen reaches 0.25 to each side of the path; with the path inset by 0.25, the
    // stroke covers 0 to 0.5 from the widget's edge and is not clipped.
    QPen pen(kit::withAlpha(palette.cardBorder, 0.5), 0.5);
    painter.strokePath(path, pen);
}

ChartPeriodSegment::ChartPeriodSegment(ChartScopePeriod period, ChartPeriodPill& pill)
    : KitControl(&pill), period_(period), pill_(pill)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool ChartPeriodSegment::isSelected() const
{
    return pill_.selection() == period_;
}

// A title 24.3 wide and 12.4 high gives 25 + 14 = 39 by 13 + 6 = 19: the text is rounded up before
// the padding is added.
QSize ChartPeriodSegment::sizeHint() const
{
    // The heaviest weight's width, whichever weight is drawn.
    const QFontMetricsF metrics(segmentFont(true));
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(title()))) + 2 * kSegmentPadX,
                 static_cast<int>(std::ceil(metrics.height())) + 2 * kSegmentPadY);
}

void ChartPeriodSegment::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = isSelected();
}

void ChartPeriodSegment::activate()
{
    // The selected one too: the owner writes an equal value, which changes nothing.
    Q_EMIT pill_.selectionPicked(period_);
}

void ChartPeriodSegment::paintEvent(QPaintEvent*)
{
    const ThemeColors palette = kit::colors();
    const bool selected = isSelected();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The fill goes under the title, and the focus ring is drawn last so that neither covers it.
    if (selected)
        kit::fillRounded(painter, QRectF(rect()), kSegmentRadius, kit::withAlpha(palette.rowActive, 0.9));
    painter.setFont(segmentFont(selected));
    painter.setPen(selected ? palette.textTyped : palette.dashboardLabelDim);
    // Centred in the whole rectangle, so the narrower medium title shares the room kept for the
    // semibold one evenly.
    painter.drawText(rect(), Qt::AlignCenter, title());
    if (hasFocus())
        kit::focusRing(painter, QRectF(rect()), kSegmentRadius);
}

}  // namespace tavlo
