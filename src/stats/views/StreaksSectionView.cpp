#include "stats/views/StreaksSectionView.h"

#include "appmodel/AppViewModel.h"
#include "platform/Clock.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/ActivityCalendarView.h"

#include <QHBoxLayout>

namespace tavlo {

StreaksSectionView::StreaksSectionView(ProfileViewModel& viewModel, AppViewModel& appViewModel, int blockGap,
                                       CalendarHoverState* calendarHover, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , appViewModel_(appViewModel)
    , blockGap_(blockGap)
    , calendarHover_(calendarHover)
{
    AllHistoryTabViewModel& history = viewModel_.allHistory();
    ActivityCalendarView::Dependencies d{};
    d.clock = &history.clock();
    d.calendar = [&history] { return history.calendar(); };
    calendar_ = new ActivityCalendarView(
        history.activityData(), shownYear(),
        [this](const QDateTime& dayStart) {
            AllHistoryTabViewModel& h = viewModel_.allHistory();
            h.filter()->setDateFilter(dayStart);
            h.reloadHistory();
        },
        calendarHover_, std::move(d), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendar_, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);

    connect(&history, &AllHistoryTabViewModel::activityDataChanged, calendar_,
            [this] { calendar_->setActivityData(viewModel_.allHistory().activityData()); });
    connect(&appViewModel_, &AppViewModel::calendarYearChanged, calendar_,
            [this] { calendar_->setSelectedYear(shownYear()); });
}

int StreaksSectionView::shownYear() const
{
    const int year = appViewModel_.calendarYear();
    if (year != 0)
        return year;
    const AllHistoryTabViewModel& history = viewModel_.allHistory();
    return history.calendar().year(history.clock().nowDate());
}

}  // namespace tavlo
