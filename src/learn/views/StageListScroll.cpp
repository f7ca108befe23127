/*
 * Computes the scroll frame's numbers from the metrics the caller keeps; nothing is stored here.
 * recordScrollMetrics is the one function that changes them, and the rest work from its last
 * report. The result of listHeight is what the hint and page functions expect as their
 * `listHeight`.
 */
#include "learn/views/StageListScroll.h"

#include <algorithm>
#include <cmath>

namespace tavlo::StageListScroll {

double contentHeightInUse(const StageListMetrics& m)
{
    return m.contentHeight > 0 ? m.contentHeight : kAssumedContentHeight;
}

double listHeight(std::optional<double> visibleScreenHeight, const StageListMetrics& m,
                  std::optional<double> roomInWindow)
{
    double cap = kMaxListHeight;
    if (visibleScreenHeight) {
        cap = std::min(*visibleScreenHeight - kScreenReserve, kMaxListHeight);
        // A NaN fails every comparison: it takes the floor as well.
        if (!(cap >= kMinListHeight))
            cap = kMinListHeight;
    }
    // Applied after the 220 floor, so a short window can go below it: a screen of 900 gives 575,
    // room of 150 lowers that to 150, and room of 40 gives 68, two rows.
    if (roomInWindow && std::isfinite(*roomInWindow))
        cap = std::min(cap, std::max(*roomInWindow, kMinRowsInWindow * kRowPitch));
    return std::min(cap, contentHeightInUse(m));
}

bool recordScrollMetrics(StageListMetrics& m, double offset, double height)
{
    bool changed = false;
    if (std::isfinite(offset)) {
        // An offset of 10 becomes 12 and 9 becomes 8, so small movements within a step report no
        // change.
        const double stepped = std::round(offset / 4) * 4;
        if (stepped != m.offset) {
            m.offset = stepped;
            changed = true;
        }
    }
    if (height > 0 && std::isfinite(height) && height != m.contentHeight) {
        m.contentHeight = height;
        changed = true;
    }
    return changed;
}

bool canScrollUp(const StageListMetrics& m, double listHeight)
{
    return contentHeightInUse(m) > listHeight + 1 && m.offset > 2;
}

bool canScrollDown(const StageListMetrics& m, double listHeight)
{
    const double bottom = m.contentHeight > 0 ? m.contentHeight - 2 : kAssumedContentHeight - 2;
    return contentHeightInUse(m) > listHeight + 1 && bottom > m.offset + listHeight;
}

int scrollByPage(const StageListMetrics& m, double listHeight, bool down, int lastRow)
{
    // With offset 340 and height 300 the first row is 10 and 8 rows fit, so the step is 7: down
    // leads to row 17, up to row 3.
    const int first = static_cast<int>(std::round(m.offset / kRowPitch));
    const int rows = static_cast<int>(std::floor(listHeight / kRowPitch));
    const int step = std::max(1, rows - 1);
    return down ? std::min(lastRow, first + step) : std::max(0, first - step);
}

int initialScrollValue(double rowTop, double rowHeight, double viewportHeight, int scrollMaximum)
{
    // A row at 340, 34 high, in a viewport of 300 gives 340 + 10.2 - 90 = 260.2, so 260. The
    // maximum is kept at 0 or more because std::clamp needs its bounds in order.
    const double value = rowTop + kAnchor * rowHeight - kAnchor * viewportHeight;
    return std::clamp(static_cast<int>(std::lround(value)), 0, std::max(0, scrollMaximum));
}

int initialRow(bool graduating, qint64 currentStage, int finalTestRow)
{
    return graduating ? finalTestRow : static_cast<int>(currentStage);
}

}  // namespace tavlo::StageListScroll
