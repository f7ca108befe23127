#include "stats/views/PracticeSessionHistoryView.h"

#include "db/SessionStore.h"

namespace tavlo {

PracticeSessionHistoryView::PracticeSessionHistoryView(ProfileViewModel& viewModel, SessionStore& sessionStore,
                                                       OnViewSession onViewSession, SpeedUnit speedUnit,
                                                       QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , sessionStore_(&sessionStore)
    , onViewSession_(std::move(onViewSession))
    , speedUnit_(speedUnit)
{
    setFixedHeight(0);
}

}  // namespace tavlo
