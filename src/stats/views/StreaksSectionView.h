#pragma once

#include <QPointer>
#include <QWidget>

namespace tavlo {

class ActivityCalendarView;
class AppViewModel;
class CalendarHoverState;
class ProfileViewModel;

// The streaks section of the All history tab with the activity calendar of
// the settings' calendar year. `calendarHover` is the tab's and outlives
// any calendar the section builds; the section shares it with the calendar.
// For now it holds the calendar alone:
// the history's activity, the settings' year (the current year for 0), and
// a click on a day with sessions filters the session history to that day.
// GUI thread.
class StreaksSectionView : public QWidget {
    Q_OBJECT
public:
    StreaksSectionView(ProfileViewModel& viewModel, AppViewModel& appViewModel, int blockGap,
                       CalendarHoverState* calendarHover, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    AppViewModel& appViewModel() const { return appViewModel_; }
    int blockGap() const { return blockGap_; }
    CalendarHoverState* calendarHover() const { return calendarHover_; }
    ActivityCalendarView* calendar() const { return calendar_; }

private:
    int shownYear() const;

    ProfileViewModel& viewModel_;
    AppViewModel& appViewModel_;
    int blockGap_;
    QPointer<CalendarHoverState> calendarHover_;
    ActivityCalendarView* calendar_ = nullptr;
};

}  // namespace tavlo
