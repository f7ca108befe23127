#include "stats/views/TrendsSectionView.h"

namespace tavlo {

TrendsSectionView::TrendsSectionView(ProfileViewModel& viewModel, int blockGap, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), blockGap_(blockGap)
{
    setFixedHeight(0);
}

}  // namespace tavlo
