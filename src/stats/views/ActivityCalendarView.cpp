/*
 * Paints a year of daily activity as a grid with one column per week, and turns pointer moves into
 * a hovered day and clicks into a chosen one. `rebuildCaches` gets the weeks and month positions
 * from `ActivityCalendarGrid`, and the size, the painting and the hit test all read that cached
 * grid. The pointer handlers meet in the hover state: a move writes the day and a left release
 * reads it back, so without a hover state a click reports nothing. Painted labels and those given
 * to assistive technologies share the same rectangle helpers, which keeps the two in step.
 */
#include "stats/views/ActivityCalendarView.h"

#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "platform/Clock.h"
#include "platform/LocalizedFormat.h"
#include "stats/StreaksSectionRules.h"
#include "stats/models/HistoryStores.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavlo {
namespace {

constexpr double kCalendarCellRadius = 2;
constexpr double kCalendarLabelOpacity = 0.9;
// Painting and `accessibleLabels` both measure with this size; if they differed, the reported
// rectangles would no longer fit the drawn text.
constexpr int kCalendarLabelPixels = 9;

// Takes 1 to 12; another number gives an empty string, which `accessibleLabels` leaves out.
QString shortMonthName(int month)
{
    switch (month) {
    case 1:
        return localized(QStringLiteral("profile.calendar.monthJan"), QStringLiteral("Jan"));
    case 2:
        return localized(QStringLiteral("profile.calendar.monthFeb"), QStringLiteral("Feb"));
    case 3:
        return localized(QStringLiteral("profile.calendar.monthMar"), QStringLiteral("Mar"));
    case 4:
        return localized(QStringLiteral("profile.calendar.monthApr"), QStringLiteral("Apr"));
    case 5:
        return localized(QStringLiteral("profile.calendar.monthMay"), QStringLiteral("May"));
    case 6:
        return localized(QStringLiteral("profile.calendar.monthJun"), QStringLiteral("Jun"));
    case 7:
        return localized(QStringLiteral("profile.calendar.monthJul"), QStringLiteral("Jul"));
    case 8:
        return localized(QStringLiteral("profile.calendar.monthAug"), QStringLiteral("Aug"));
    case 9:
        return localized(QStringLiteral("profile.calendar.monthSep"), QStringLiteral("Sep"));
    case 10:
        return localized(QStringLiteral("profile.calendar.monthOct"), QStringLiteral("Oct"));
    case 11:
        return localized(QStringLiteral("profile.calendar.monthNov"), QStringLiteral("Nov"));
    case 12:
        return localized(QStringLiteral("profile.calendar.monthDec"), QStringLiteral("Dec"));
    default:
        return {};
    }
}

// One pitch high, so a label centred in it lines up with its row of cells. At a pitch of 13, row 2
// starts at y = 20 + 2 × 13 = 46.
QRect dayLabelRect(int row)
{
    return QRect(0, ActivityCalendarView::kMonthLabelHeight + row * ActivityCalendarGrid::kPitch,
                 ActivityCalendarView::kDayLabelWidth, ActivityCalendarGrid::kPitch);
}

// Starts at the left edge of the week's column and is as wide as the text, not the column. At a
// pitch of 13, week 4 starts at x = 36 + 4 × 13 = 88. `metrics` must belong to the label font.
QRect monthLabelRect(const QFontMetrics& metrics, int weekIdx, const QString& label)
{
    return QRect(ActivityCalendarView::kGridLeft + weekIdx * ActivityCalendarGrid::kPitch, 0,
                 metrics.horizontalAdvance(label), ActivityCalendarView::kMonthLabelHeight);
}

}  // namespace

// The clock is held by reference and must outlive the view.
ActivityCalendarView::ActivityCalendarView(SessionStore::DailyCounts activityData, int selectedYear,
                                           OnDaySelected onDaySelected, CalendarHoverState* hoverState,
                                           Dependencies dependencies, QWidget* parent)
    : QWidget(parent),
      activityData_(std::move(activityData)),
      selectedYear_(selectedYear),
      onDaySelected_(std::move(onDaySelected)),
      hoverState_(hoverState),
      clock_(dependencies.clock ? *dependencies.clock : Clock::system()),
      calendar_(dependencies.calendar ? std::move(dependencies.calendar)
                                      : std::function<Calendar()>(&Calendar::current))
{
    kit::ensureInstalled();
    installAccessibleItems();
    // Without tracking, Qt sends move events only while a button is held, and plain hovering would
    // publish nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // One entry per grid row, Monday first. The empty strings keep the index equal to the row and
    // are skipped when drawing.
    dayLabels_ = {localized(QStringLiteral("profile.calendar.dayMon"), QStringLiteral("Mon")),
                  QString(),
                  localized(QStringLiteral("profile.calendar.dayWed"), QStringLiteral("Wed")),
                  QString(),
                  localized(QStringLiteral("profile.calendar.dayFri"), QStringLiteral("Fri")),
                  QString(),
                  QString()};
    // The pointer handler reads this value, so it is set even before the first paint.
    paintedToday_ = today();
    rebuildCaches();
}

void ActivityCalendarView::setActivityData(SessionStore::DailyCounts activityData)
{
    activityData_ = std::move(activityData);
    update();
}

// Setting the same year again keeps the cached grid and month names as they are.
void ActivityCalendarView::setSelectedYear(int year)
{
    if (year == selectedYear_)
        return;
    selectedYear_ = year;
    rebuildCaches();
}

// The order matters: month positions are computed from the weeks, there is one label per position,
// and the fixed size follows from the number of weeks. With 53 weeks at a pitch of 13 the width is
// 36 + 689 = 725.
void ActivityCalendarView::rebuildCaches()
{
    weeks_ = ActivityCalendarGrid::buildWeeks(selectedYear_, calendar_());
    ++weekBuilds_;
    months_ = ActivityCalendarGrid::buildMonthPositions(weeks_);
    monthLabels_.clear();
    for (const ActivityCalendarGrid::MonthPosition& position : std::as_const(months_))
        monthLabels_ << shortMonthName(position.month);
    setFixedSize(sizeHint());
    update();
}

// Goes through the view's own clock and calendar, so that today is cut at the same day boundary as
// the cells.
QDate ActivityCalendarView::today() const
{
    return calendar_().dayOf(clock_.nowDate());
}

QColor ActivityCalendarView::levelColor(int level)
{
    // One rule for the cells and the header's legend.
    return streaks::activityLevelColor(kit::colors(), level);
}

QSize ActivityCalendarView::sizeHint() const
{
    return {kGridLeft + ActivityCalendarGrid::kPitch * int(weeks_.size()), kMonthLabelHeight + kGridHeight};
}

void ActivityCalendarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colors = kit::colors();
    const QFont labelFont = UiFont::monospaced(kCalendarLabelPixels);
    painter.setFont(labelFont);
    painter.setPen(kit::withAlpha(colors.dashboardLabel, kCalendarLabelOpacity));
    for (int row = 0; row < dayLabels_.size(); ++row) {
        if (!dayLabels_.at(row).isEmpty())
            painter.drawText(dayLabelRect(row), Qt::AlignRight | Qt::AlignVCenter, dayLabels_.at(row));
    }
    const QFontMetrics metrics(labelFont);
    for (int i = 0; i < months_.size(); ++i) {
        const QRect rect = monthLabelRect(metrics, months_.at(i).weekIdx, monthLabels_.at(i));
        // One pixel wider than the measured text, which gives the last glyph some room before
        // `drawText` would cut it.
        painter.drawText(rect.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignTop, monthLabels_.at(i));
    }

    // After midnight the view moves on to the new day at its next paint. The pointer handler uses
    // the same value, so hovering and shading agree on what today is.
    paintedToday_ = today();
    // Asked once per paint, so that all cells are counted with the same calendar.
    const Calendar calendar = calendar_();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < weeks_.size(); ++i) {
        const ActivityCalendarGrid::Week& week = weeks_.at(i);
        for (int j = 0; j < ActivityCalendarGrid::kDaysInWeek; ++j) {
            // An empty slot is left blank but keeps its place, so `j` stays the row of its
            // weekday.
            if (!week[size_t(j)])
                continue;
            const QDate& day = *week[size_t(j)];
            const int level = ActivityCalendarGrid::activityLevel(
                ActivityCalendarGrid::countOn(activityData_, day, calendar), day, paintedToday_);
            QPainterPath square;
            // At a pitch of 13, week 2 and row 3 give x = 36 + 26 = 62 and y = 20 + 39 = 59. The
            // cell is smaller than the pitch, and the difference is the gap between squares.
            square.addRoundedRect(QRectF(kGridLeft + i * ActivityCalendarGrid::kPitch,
                                         kMonthLabelHeight + j * ActivityCalendarGrid::kPitch,
                                         ActivityCalendarGrid::kCellSize, ActivityCalendarGrid::kCellSize),
                                  kCalendarCellRadius, kCalendarCellRadius);
            painter.fillPath(square, levelColor(level));
        }
    }
}

void ActivityCalendarView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves the origin to the top left corner of the grid: (62, 59) in the widget becomes (26,
    // 39), which is column 2, row 3 at a pitch of 13.
    const QPointF p = event->position() - QPointF(kGridLeft, kMonthLabelHeight);
    std::optional<QDateTime> day;
    // Only the grid drawing takes the pointer; the labels are outside it.
    if (p.y() < kGridHeight) {
        // The start of the day is also the key of the activity map, so the release handler can
        // look the hovered value up directly.
        if (const std::optional<QDate> date = ActivityCalendarGrid::dayAt(p.x(), p.y(), weeks_, paintedToday_))
            day = calendar_().startOfDay(*date);
    }
    // Also called with no day, which clears the hover when the pointer is over none.
    publishHover(day);
    QWidget::mouseMoveEvent(event);
}

// No move event follows once the pointer is outside, so the last day would otherwise stay hovered.
void ActivityCalendarView::leaveEvent(QEvent* event)
{
    publishHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void ActivityCalendarView::publishHover(const std::optional<QDateTime>& day)
{
    // The `QPointer` turns null when the shared state is destroyed, so this check covers that case
    // as well.
    if (hoverState_ && hoverState_->hoveredDay() != day)
        hoverState_->setHoveredDay(day);
}

void ActivityCalendarView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !hoverState_)
        return;
    // Spans whole columns, with the gaps and empty slots, so a release inside it does not yet mean
    // a day was hit.
    const QRectF grid(kGridLeft, kMonthLabelHeight, ActivityCalendarGrid::kPitch * weeks_.size(), kGridHeight);
    if (!grid.contains(event->position()))
        return;
    // The day is the hovered one, not the one under the release.
    const std::optional<QDateTime> day = hoverState_->hoveredDay();
    // A day missing from the map counts as 0 sessions and is not reported.
    if (day && activityData_.value(*day, 0) > 0 && onDaySelected_)
        onDaySelected_(*day);
}

QString ActivityCalendarView::accessibleItemsName() const
{
    // The year is widened to 64 bits to match the `%lld` placeholder.
    return localizedFormat(QStringLiteral("profile.a11y.activityCalendar"),
                           QStringLiteral("Activity calendar for %lld"), {qint64(selectedYear_)});
}

// The list is built anew at each call here and in the two lookups below, so the count and the
// indices follow the current labels.
int ActivityCalendarView::accessibleItemCount() const
{
    return int(accessibleLabels().size());
}

// An index outside the list gives an empty string, and `accessibleItemRect` an empty rectangle.
QString ActivityCalendarView::accessibleItemText(int index) const
{
    const QList<std::pair<QString, QRect>> labels = accessibleLabels();
    return index >= 0 && index < labels.size() ? labels.at(index).first : QString();
}

QRect ActivityCalendarView::accessibleItemRect(int index) const
{
    const QList<std::pair<QString, QRect>> labels = accessibleLabels();
    return index >= 0 && index < labels.size() ? labels.at(index).second : QRect();
}

// Blank labels are skipped, so an item's index is not its row: "Wed" is row 2 but item 1. The
// month labels follow the weekdays.
QList<std::pair<QString, QRect>> ActivityCalendarView::accessibleLabels() const
{
    QList<std::pair<QString, QRect>> labels;
    for (int row = 0; row < dayLabels_.size(); ++row) {
        if (!dayLabels_.at(row).isEmpty())
            labels.append({dayLabels_.at(row), dayLabelRect(row)});
    }
    const QFontMetrics metrics(UiFont::monospaced(kCalendarLabelPixels));
    for (int i = 0; i < months_.size(); ++i) {
        if (!monthLabels_.at(i).isEmpty())
            labels.append({monthLabels_.at(i), monthLabelRect(metrics, months_.at(i).weekIdx, monthLabels_.at(i))});
    }
    return labels;
}

}  // namespace tavlo
