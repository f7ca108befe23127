/*
 * Lays out, paints and hit-tests a row of three option symbols. Both paint() and toolTipAt() get
 * their boxes from frames(), so a hover text belongs to the symbol seen there as long as both
 * receive the same rectangle and alignment. One index links a box, its symbol and its entry in the
 * practice row's options, so their order must stay the same.
 */
#include "stats/views/SessionModifierIcons.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "model/SessionSummary.h"
#include "stats/PracticeRowText.h"
#include "stats/views/SessionTableCells.h"

#include <QPainter>

namespace tavlo::SessionModifierIcons {
namespace {

constexpr qreal kFrameWidth = 18;
constexpr qreal kFrameHeight = 14;
constexpr qreal kOptionSymbolSize = 10;

QString optionSymbol(int index)
{
    switch (index) {
    case 0:
        return symbol("abc");
    case 1:
        return symbol("number");
    default:
        return symbol("exclamationmark.questionmark");
    }
}

}  // namespace

QSizeF size()
{
    return {3 * kFrameWidth, kFrameHeight};
}

std::array<QRectF, 3> frames(const QRectF& rect, Qt::Alignment alignment)
{
    const QRectF area = SessionTableCells::placed(rect, size(), alignment);
    std::array<QRectF, 3> result;
    // The frames adjoin: with the area starting at 100 they begin at 100, 118 and 136.
    for (int i = 0; i < 3; ++i)
        result[size_t(i)] = QRectF(area.left() + i * kFrameWidth, area.top(), kFrameWidth, kFrameHeight);
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const SessionSummary& session, Qt::Alignment alignment)
{
    const ThemeColors colors = kit::colors();
    // Only the options are used here, so the speed unit is just a fixed argument.
    const PracticeRowCells cells = practiceRowCells(session, SpeedUnit::wpm);
    const auto boxes = frames(rect, alignment);
    for (int i = 0; i < 3; ++i) {
        const bool on = cells.options[size_t(i)].on;
        SymbolIcons::draw(painter, boxes[size_t(i)].center(), optionSymbol(i), kOptionSymbolSize,
                          SymbolWeight::semibold, on ? colors.accentActive : colors.dashboardLabelFaint);
    }
}

QString toolTipAt(const QRectF& rect, Qt::Alignment alignment, const SessionSummary& session, const QPointF& point)
{
    const auto boxes = frames(rect, alignment);
    for (int i = 0; i < 3; ++i) {
        // QRectF::contains includes the edges, so a point exactly on a shared edge gets the left
        // frame's text.
        if (boxes[size_t(i)].contains(point))
            return practiceRowCells(session, SpeedUnit::wpm).options[size_t(i)].toolTip;
    }
    return {};
}

}  // namespace tavlo::SessionModifierIcons
