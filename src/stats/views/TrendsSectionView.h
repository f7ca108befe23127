#pragma once

#include <QWidget>

namespace tavlo {

class ProfileViewModel;

// The trends section of the All history tab, over the window model's
// trends; it follows the model itself. For now an empty widget of no
// height. GUI thread.
class TrendsSectionView : public QWidget {
    Q_OBJECT
public:
    TrendsSectionView(ProfileViewModel& viewModel, int blockGap, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    int blockGap() const { return blockGap_; }

private:
    ProfileViewModel& viewModel_;
    int blockGap_;
};

}  // namespace tavlo
