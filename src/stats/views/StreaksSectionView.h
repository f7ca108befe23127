#pragma once

#include <QPointer>
#include <QWidget>

namespace tavlo {

class AppViewModel;
class CalendarHoverState;
class ProfileViewModel;

// The streaks section of the All history tab with the activity calendar of
// the settings' calendar year. `calendarHover` is the tab's and outlives
// any calendar the section builds; the section shares it with the calendar
// and reads it for its day tooltip. For now an empty widget of no height.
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

private:
    ProfileViewModel& viewModel_;
    AppViewModel& appViewModel_;
    int blockGap_;
    QPointer<CalendarHoverState> calendarHover_;
};

}  // namespace tavlo
