#pragma once

#include "kit/DashboardCard.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <array>

class QHBoxLayout;

namespace tavlo {

class ActivityCalendarView;
class AppViewModel;
class CalendarHeaderLegend;
class CalendarHoverState;
class ProfileViewModel;
class StatsCardFill;
class StatsHeaderText;
class TrendFooterView;
class TrendValueView;

// One figure card of the streaks column: the whole number (22 px bold,
// shrinking to 0.7 before it is cut) 8 px over its label (10 px semibold,
// dashboardPrimary, 0.5 tracking), centred in the kit's dashboard card with
// the card's explanation. The two streak cards colour their number by its
// band and are one accessibility element, "DAY STREAK: 5 days"; the other
// two keep the card's own name and parts. Colours are read at paint.
class StreakCard final : public DashboardCardFrame {
    Q_OBJECT
public:
    enum class Kind { dayStreak, bestStreak, activeDays, bestDay };

    explicit StreakCard(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    bool isStreak() const { return kind_ == Kind::dayStreak || kind_ == Kind::bestStreak; }
    qint64 value() const { return value_; }
    void setValue(qint64 value);
    const QString& label() const { return label_; }
    // The number's colour in the theme in force.
    QColor valueColor() const;

    TrendValueView* valueView() const { return valueView_; }
    TrendFooterView* labelView() const { return labelView_; }

    QString accessibleText() const override;
    bool accessibleLeaf() const override { return isStreak(); }

private:
    void showValue();

    Kind kind_;
    QString label_;
    qint64 value_ = 0;
    TrendValueView* valueView_;
    TrendFooterView* labelView_;
};

// The streaks section of the All history tab, two columns `blockGap`
// apart, aligned at the top. Left, stretching: the year's session count
// ("N SESSIONS IN 2024", or all time for calendar year 0) with the level
// legend at the far end, and below it the activity calendar of the chosen
// year (the current one for 0) on a tinted rounded panel. Right, always
// 230 wide: "STREAKS" over DAY STREAK and BEST STREAK, then ACTIVE DAYS and
// BEST DAY, `blockGap` apart. Everything updates in place from the history
// model's and the settings' signals. `calendarHover` is the tab's and
// outlives the section; the calendar writes it and the legend reads it. A
// click on a day with sessions filters the session history to that day.
// The models must outlive the section. GUI thread.
class StreaksSectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStreaksColumnWidth = 230;
    static constexpr int kColumnSpacing = 8;

    StreaksSectionView(ProfileViewModel& viewModel, AppViewModel& appViewModel, int blockGap,
                       CalendarHoverState* calendarHover, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    AppViewModel& appViewModel() const { return appViewModel_; }
    int blockGap() const { return blockGap_; }
    CalendarHoverState* calendarHover() const { return calendarHover_; }

    // Filters the All history list to `day` (a day's start) and reloads it.
    void selectDay(const QDateTime& day);

    QWidget* calendarColumn() const { return calendarColumn_; }
    QWidget* streaksColumn() const { return streaksColumn_; }
    StatsHeaderText* calendarTitle() const { return calendarTitle_; }
    CalendarHeaderLegend* legend() const { return legend_; }
    QWidget* headerLine() const { return headerLine_; }
    StatsCardFill* calendarPanel() const { return panel_; }
    ActivityCalendarView* calendar() const { return calendar_; }
    StatsHeaderText* streaksHeader() const { return streaksHeader_; }
    StreakCard* card(StreakCard::Kind kind) const { return cards_[static_cast<int>(kind)]; }

private:
    QWidget* buildCalendarColumn();
    QWidget* buildStreaksColumn();
    int shownYear() const;
    void refreshTitle();
    void refreshActivity();

    ProfileViewModel& viewModel_;
    AppViewModel& appViewModel_;
    int blockGap_;
    QPointer<CalendarHoverState> calendarHover_;
    QWidget* calendarColumn_ = nullptr;
    QWidget* streaksColumn_ = nullptr;
    QWidget* headerLine_ = nullptr;
    StatsHeaderText* calendarTitle_ = nullptr;
    CalendarHeaderLegend* legend_ = nullptr;
    StatsCardFill* panel_ = nullptr;
    ActivityCalendarView* calendar_ = nullptr;
    StatsHeaderText* streaksHeader_ = nullptr;
    std::array<StreakCard*, 4> cards_{};
};

}  // namespace tavlo
