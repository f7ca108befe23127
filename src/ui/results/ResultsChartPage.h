#pragma once

class QWidget;

namespace tavlo {

class SessionCoordinator;
struct ResultsScreenInputs;

// The results layer until the whole results screen exists: the chart
// section of the shown result in the settings' unit (following a change of
// it), at the screen's scale 1, centred at most 1000 wide. The page is the
// host of the chart's hover card. GUI thread.
QWidget* makeResultsChartPage(SessionCoordinator& coordinator, const ResultsScreenInputs& inputs, QWidget* parent);

}  // namespace tavlo
