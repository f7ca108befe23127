#include "stats/views/PracticeDetailPanelView.h"

namespace tavlo {

PracticeDetailPanelView::PracticeDetailPanelView(ProfileViewModel& viewModel, SpeedUnit speedUnit, int cardHeight,
                                                 int headerHeight, QColor accent, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , speedUnit_(speedUnit)
    , cardHeight_(cardHeight)
    , headerHeight_(headerHeight)
    , accent_(accent)
{
    setFixedHeight(0);
}

}  // namespace tavlo
