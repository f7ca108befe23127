#pragma once

#include "db/SessionStore.h"
#include "kit/AccessibleItems.h"
#include "platform/Calendar.h"
#include "stats/ActivityCalendarGrid.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class CalendarHoverState;
class Clock;

// One calendar year of practice: a Monday-first grid of 11 px squares,
// 13 px apart, shaded by the sessions of each day, with "Mon", "Wed" and
// "Fri" at the left and the month names above. Fixed size
// (36 + 13 × weeks) × 111. The pointer publishes the day under it in the
// shared hover state (written only on a change; the calendar never draws
// the hover), and a click on the hovered day reports its start when it has
// sessions. The week grid and month labels are built once per year; a new
// activity map only repaints. For assistive technologies: one container
// named after the year, with the label texts as its elements. GUI thread.
class ActivityCalendarView final : public QWidget, public AccessibleItemsHost {
    Q_OBJECT
public:
    static constexpr int kDayLabelWidth = 28;
    static constexpr int kColumnGap = 8;
    static constexpr int kGridLeft = kDayLabelWidth + kColumnGap;
    static constexpr int kMonthLabelHeight = 20;
    static constexpr int kGridHeight = ActivityCalendarGrid::kPitch * ActivityCalendarGrid::kDaysInWeek;

    using OnDaySelected = std::function<void(const QDateTime& dayStart)>;

    // No member initializers: a nested aggregate with them cannot be the
    // default argument below. `{}` leaves both empty.
    struct Dependencies {
        const Clock* clock;                  // null: Clock::system(); today
        std::function<Calendar()> calendar;  // empty: Calendar::current, asked at each paint and pointer move
    };

    // `hoverState` outlives the calendar when shared; a null one is neither
    // read nor written.
    ActivityCalendarView(SessionStore::DailyCounts activityData, int selectedYear, OnDaySelected onDaySelected,
                         CalendarHoverState* hoverState, Dependencies dependencies = {}, QWidget* parent = nullptr);

    void setActivityData(SessionStore::DailyCounts activityData);
    void setSelectedYear(int year);

    int selectedYear() const { return selectedYear_; }
    const ActivityCalendarGrid::Weeks& weeks() const { return weeks_; }
    const QList<ActivityCalendarGrid::MonthPosition>& monthPositions() const { return months_; }
    // How many times the week grid was built (tests: a new activity map
    // must not rebuild it).
    int weekBuilds() const { return weekBuilds_; }
    // The fill of a level in the theme in force.
    static QColor levelColor(int level);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QString accessibleItemsName() const override;
    int accessibleItemCount() const override;
    QString accessibleItemText(int index) const override;
    QRect accessibleItemRect(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuildCaches();
    QDate today() const;
    void publishHover(const std::optional<QDateTime>& day);
    // The drawn labels (weekdays, then months) and where they are.
    QList<std::pair<QString, QRect>> accessibleLabels() const;

    SessionStore::DailyCounts activityData_;
    int selectedYear_;
    OnDaySelected onDaySelected_;
    QPointer<CalendarHoverState> hoverState_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;

    // The labels of the moment the view was built (weekdays) or its year's
    // grid was (months).
    QStringList dayLabels_;
    ActivityCalendarGrid::Weeks weeks_;
    QList<ActivityCalendarGrid::MonthPosition> months_;
    QStringList monthLabels_;  // one per month position
    int weekBuilds_ = 0;
    // Today as of the last paint; the pointer works with it.
    QDate paintedToday_;
};

}  // namespace tavlo
