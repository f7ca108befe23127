#pragma once

#include <QWidget>

namespace tavlo {

// The title row above a keyboard heatmap: ACCURACY HEATMAP at the leading
// end, the colour legend at the trailing end. No inputs. For now an empty
// widget of no height. GUI thread.
class HeatmapSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit HeatmapSectionHeader(QWidget* parent = nullptr);
};

}  // namespace tavlo
