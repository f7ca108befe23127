#pragma once

#include <QtGlobal>
#include <optional>

namespace tavlo {

// What the stage list last reported of itself: its height (0: not measured
// yet) and its scroll offset, kept in 4-px steps. The selector keeps it, so
// an opening knows the height the last one measured.
struct StageListMetrics {
    double contentHeight = 0;
    double offset = 0;

    bool operator==(const StageListMetrics&) const = default;
};

// The rules of the stage picker's scroll frame, free of widgets: how high
// the list's area is, when the hints show, where a page goes and where the
// list opens.
namespace StageListScroll {

// The list's height assumed before it was measured.
inline constexpr double kAssumedContentHeight = 659;
inline constexpr double kRowPitch = 34;
inline constexpr double kMaxListHeight = 575;
inline constexpr double kMinListHeight = 220;
// The least a window too short for more leaves the list.
inline constexpr double kMinRowsInWindow = 2;
// Screen height kept for the card and the popover around the list.
inline constexpr double kScreenReserve = 200;
// Where the first row to show sits: at 30 % of its height and of the area.
inline constexpr double kAnchor = 0.3;
inline constexpr int kFadeMilliseconds = 180;
inline constexpr int kPageMilliseconds = 250;
inline constexpr int kBobMilliseconds = 900;
inline constexpr double kBobDistance = 2;

// The measured height, or the assumed one before a measurement.
double contentHeightInUse(const StageListMetrics& m);
// The area's height: the screen's visible height less 200, at most 575 and
// at least 220 (220 too for a height that is not a number, 575 without a
// screen), no more than `roomInWindow` (what the window leaves the list
// below the popover's arrow, so the picker ends within it) though two rows
// at least, and no more than the content in use.
double listHeight(std::optional<double> visibleScreenHeight, const StageListMetrics& m,
                  std::optional<double> roomInWindow = std::nullopt);
// Keeps a report: the offset rounded to 4 px (halves away from zero) when it
// differs, the height when it is above 0 and differs. True when either
// changed.
bool recordScrollMetrics(StageListMetrics& m, double offset, double height);
// More than 1 px of content beyond the area, and scrolled by more than 2 px.
bool canScrollUp(const StageListMetrics& m, double listHeight);
// More than 1 px of content beyond the area, and more than 2 px of it below.
bool canScrollDown(const StageListMetrics& m, double listHeight);
// The row a hint's click scrolls to the top: a page (the rows the area
// holds, less one, at least one) up or down from the row at the offset,
// within 0 and `lastRow`.
int scrollByPage(const StageListMetrics& m, double listHeight, bool down, int lastRow);
// The scroll value that puts the point 30 % down a row at 30 % of the
// viewport, within the scroll range.
int initialScrollValue(double rowTop, double rowHeight, double viewportHeight, int scrollMaximum);
// The row the list opens on: the Final Test while it runs, else the
// current stage.
int initialRow(bool graduating, qint64 currentStage, int finalTestRow);

}  // namespace StageListScroll

}  // namespace tavlo
