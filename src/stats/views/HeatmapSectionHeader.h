#pragma once

#include <QWidget>

namespace tavlo {

class AccessibilityPrefs;
class HeatmapLegendView;
class StatsHeaderText;

// The row above a keyboard heatmap: "ACCURACY HEATMAP" in the statistics
// header style at full opacity, then the colour legend at the far end, 12 px
// apart at the least, both centred vertically. GUI thread.
class HeatmapSectionHeader final : public QWidget {
    Q_OBJECT
public:
    explicit HeatmapSectionHeader(AccessibilityPrefs* prefs = nullptr, QWidget* parent = nullptr);

    StatsHeaderText* title() const { return title_; }
    HeatmapLegendView* legend() const { return legend_; }

private:
    StatsHeaderText* title_;
    HeatmapLegendView* legend_;
};

}  // namespace tavlo
