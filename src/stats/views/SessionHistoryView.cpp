#include "stats/views/SessionHistoryView.h"

#include "db/SessionStore.h"

namespace tavlo {

SessionHistoryView::SessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore,
                                       OnViewSession onViewSession, SpeedUnit speedUnit, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , sessionStore_(&sessionStore)
    , onViewSession_(std::move(onViewSession))
    , speedUnit_(speedUnit)
{
    setFixedHeight(0);
}

void SessionHistoryView::setSpeedUnit(SpeedUnit unit)
{
    speedUnit_ = unit;
}

}  // namespace tavlo
