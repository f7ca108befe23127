#include "stats/views/StreaksSectionView.h"

#include "stats/models/HistoryStores.h"

namespace tavlo {

StreaksSectionView::StreaksSectionView(ProfileViewModel& viewModel, AppViewModel& appViewModel, int blockGap,
                                       CalendarHoverState* calendarHover, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , appViewModel_(appViewModel)
    , blockGap_(blockGap)
    , calendarHover_(calendarHover)
{
    setFixedHeight(0);
}

}  // namespace tavlo
