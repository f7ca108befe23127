#pragma once

#include "settings/SpeedUnit.h"

#include <QColor>
#include <QWidget>

namespace tavlo {

class ProfileViewModel;

// The detail panel beside the practice tab's word-set list: the heatmap,
// snapshot tiles and top typo keys of the chosen word set (all practice
// without one); it follows the practice model's choice itself. Its height
// sets the height of the row it shares with the list. For now an empty
// widget of no height. GUI thread.
class PracticeDetailPanelView : public QWidget {
    Q_OBJECT
public:
    PracticeDetailPanelView(ProfileViewModel& viewModel, SpeedUnit speedUnit, int cardHeight, int headerHeight,
                            QColor accent, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    SpeedUnit speedUnit() const { return speedUnit_; }
    int cardHeight() const { return cardHeight_; }
    int headerHeight() const { return headerHeight_; }
    QColor accent() const { return accent_; }

private:
    ProfileViewModel& viewModel_;
    SpeedUnit speedUnit_;
    int cardHeight_;
    int headerHeight_;
    QColor accent_;
};

}  // namespace tavlo
