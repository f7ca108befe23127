/*
 * Sets an activity calendar beside a two-by-two grid of streak figures and keeps both in step with
 * the history model. The constructor builds and fills the two columns first and connects the
 * signals afterwards, so the handlers find their widgets in place. New activity data refills the
 * calendar, the legend and the title, while a changed figure touches only its own card. A selected
 * day goes the other way: it becomes the history's date filter, and the history is reloaded.
 */
#include "stats/views/StreaksSectionView.h"

#include "appmodel/AppViewModel.h"
#include "kit/KitStyle.h"
#include "kit/StatsSection.h"
#include "model/CardInfoContent.h"
#include "platform/Clock.h"
#include "stats/StreaksSectionRules.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/ActivityCalendarView.h"
#include "stats/views/CalendarHeaderLegend.h"
#include "stats/views/StatsCardFill.h"
#include "stats/views/TrendCardParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr qreal kStreaksHeaderOpacity = 0.8;
constexpr int kStreakCardSpacing = 8;
constexpr double kStreakLabelTracking = 0.5;
// The card's own padding, as the kit's figure cards have it.
constexpr int kStreakCardTop = 8;
constexpr int kStreakCardBottom = 10;
// Around the calendar on its panel.
constexpr QMargins kCalendarPanelPadding{8, 16, 12, 28};

// Called for the base class initialiser, before the card's own members exist, so it takes the kind
// as an argument and reads no card state.
CardInfoContent streakCardInfo(StreakCard::Kind kind)
{
    switch (kind) {
    case StreakCard::Kind::dayStreak:
        return CardInfoContent::dayStreakInfo();
    case StreakCard::Kind::bestStreak:
        return CardInfoContent::bestStreakInfo();
    case StreakCard::Kind::activeDays:
        return CardInfoContent::activeDaysInfo();
    case StreakCard::Kind::bestDay:
        return CardInfoContent::bestDayInfo();
    }
    // Reached only by a kind without a case above. The switch has no default, so a compiler can
    // warn when a new kind is not handled.
    return {};
}

QString streakCardLabel(StreakCard::Kind kind)
{
    switch (kind) {
    case StreakCard::Kind::dayStreak:
        // The argument chooses between the two streak labels: false for the day streak, true for
        // the best streak.
        return streaks::streakLabel(false);
    case StreakCard::Kind::bestStreak:
        return streaks::streakLabel(true);
    case StreakCard::Kind::activeDays:
        return streaks::activeDaysLabel();
    case StreakCard::Kind::bestDay:
        return streaks::bestDayLabel();
    }
    return {};
}

}  // namespace

// ---- StreakCard

StreakCard::StreakCard(Kind kind, QWidget* parent)
    : DashboardCardFrame(streakCardInfo(kind), parent),
      kind_(kind),
      label_(streakCardLabel(kind)),
      valueView_(new TrendValueView),
      labelView_(new TrendFooterView)
{
    QVBoxLayout* stack = contentLayout();
    stack->setContentsMargins(0, kStreakCardTop, 0, kStreakCardBottom);
    stack->setSpacing(kStreakCardSpacing);
    // This stretch and its twin below the label share the spare height equally, which keeps value
    // and label centred in the card.
    stack->addStretch(1);
    stack->addWidget(valueView_);
    stack->addWidget(labelView_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    TrendFooter footer;
    footer.label = {{TrendRun::Kind::text, label_, TrendColorRole::dashboardPrimary, 1, 0, kStreakLabelTracking}};
    labelView_->setFooter(std::move(footer));
    // setValue returns early for an equal value, so the starting value is shown here; otherwise a
    // card whose first figure equals it would stay blank.
    showValue();
}

void StreakCard::setValue(qint64 value)
{
    if (value == value_)
        return;
    value_ = value;
    showValue();
}

void StreakCard::showValue()
{
    // A streak's colour depends on its value, so the role is chosen again with each new value; the
    // other cards stay in dashboardPrimary.
    const TrendColorRole role = isStreak() ? streaks::streakColor(value_) : TrendColorRole::dashboardPrimary;
    valueView_->setValue({{TrendRun::Kind::number, QString::number(value_), role}}, true);
}

// Reads the role back from the run that showValue last set and resolves it in the current theme,
// so there is no second copy of the colour choice to maintain. Without runs it answers with
// dashboardPrimary.
QColor StreakCard::valueColor() const
{
    const TrendRuns& runs = valueView_->runs();
    return trendRoleColor(kit::colors(), runs.isEmpty() ? TrendColorRole::dashboardPrimary : runs.first().role);
}

// Streak cards have their text made from the label and the current value; the other kinds keep the
// frame's text.
QString StreakCard::accessibleText() const
{
    return isStreak() ? streaks::streakAccessibilityLabel(label_, value_) : DashboardCardFrame::accessibleText();
}

// ---- StreaksSectionView

StreaksSectionView::StreaksSectionView(ProfileViewModel& viewModel, AppViewModel& appViewModel, int blockGap,
                                       CalendarHoverState* calendarHover, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      appViewModel_(appViewModel),
      blockGap_(blockGap),
      calendarHover_(calendarHover)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(blockGap_);
    // The calendar column takes the width that is left through its stretch of 1, beside the
    // streaks column of fixed width. Both build methods read members set in the initialiser list
    // and leave behind the widgets that the handlers below use, so they have to run before the
    // connections.
    layout->addWidget(buildCalendarColumn(), 1, Qt::AlignTop);
    layout->addWidget(buildStreaksColumn(), 0, Qt::AlignTop);

    AllHistoryTabViewModel& history = viewModel_.allHistory();
    connect(&history, &AllHistoryTabViewModel::activityDataChanged, this, &StreaksSectionView::refreshActivity);
    // The calendar gets the year worked out by shownYear, while the title is made from the chosen
    // year as it stands.
    connect(&appViewModel_, &AppViewModel::calendarYearChanged, this, [this] {
        calendar_->setSelectedYear(shownYear());
        refreshTitle();
    });
    // Pairs each change signal with the card it concerns, so one loop makes the connections.
    const std::pair<void (AllHistoryTabViewModel::*)(), StreakCard::Kind> figures[] = {
        {&AllHistoryTabViewModel::currentStreakChanged, StreakCard::Kind::dayStreak},
        {&AllHistoryTabViewModel::longestStreakChanged, StreakCard::Kind::bestStreak},
        {&AllHistoryTabViewModel::activeDaysChanged, StreakCard::Kind::activeDays},
        {&AllHistoryTabViewModel::bestDayCountChanged, StreakCard::Kind::bestDay},
    };
    for (const auto& [signal, kind] : figures) {
        // The init-capture gives each handler its own copy of the kind. `figures` is gone once the
        // constructor returns, so a reference into it would dangle.
        connect(&history, signal, this, [this, kind = kind] {
            const AllHistoryTabViewModel& h = viewModel_.allHistory();
            switch (kind) {
            case StreakCard::Kind::dayStreak:
                card(kind)->setValue(h.currentStreak());
                break;
            case StreakCard::Kind::bestStreak:
                card(kind)->setValue(h.longestStreak());
                break;
            case StreakCard::Kind::activeDays:
                card(kind)->setValue(h.activeDays());
                break;
            case StreakCard::Kind::bestDay:
                card(kind)->setValue(h.bestDayCount());
                break;
            }
        });
    }
}

QWidget* StreaksSectionView::buildCalendarColumn()
{
    AllHistoryTabViewModel& history = viewModel_.allHistory();
    calendarColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(calendarColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnSpacing);

    headerLine_ = new QWidget(calendarColumn_);
    auto* header = new QHBoxLayout(headerLine_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    // Starts empty; refreshTitle at the end of this method sets the text, which is why that call
    // must come after this line.
    calendarTitle_ = StatsSection::headerText(QString(), kStreaksHeaderOpacity);
    header->addWidget(calendarTitle_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    // The function captures the history model by reference and asks it for the calendar at each
    // call, so the model has to outlive the legend. The same holds for the calendar view's
    // dependencies below.
    legend_ =
        new CalendarHeaderLegend(calendarHover_, history.activityData(), [&history] { return history.calendar(); });
    header->addWidget(legend_, 0, Qt::AlignVCenter);
    column->addWidget(headerLine_);

    // Value-initialised, so a dependency that is not set here has its default and not an
    // indeterminate value.
    ActivityCalendarView::Dependencies d{};
    d.clock = &history.clock();
    d.calendar = [&history] { return history.calendar(); };
    calendar_ = new ActivityCalendarView(
        history.activityData(), shownYear(), [this](const QDateTime& day) { selectDay(day); }, calendarHover_,
        std::move(d));
    panel_ = new StatsCardFill(12, calendarColumn_);
    // The panel grows in width only. Its height is fixed to the layout's hint, the calendar plus
    // 16 above and 28 below: a calendar 120 high gives a panel of 164.
    panel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* padding = new QHBoxLayout(panel_);
    padding->setContentsMargins(kCalendarPanelPadding);
    // Left and top alignment keeps the calendar at its own size when the panel is wider, instead
    // of stretching it.
    padding->addWidget(calendar_, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(panel_);
    refreshTitle();
    return calendarColumn_;
}

QWidget* StreaksSectionView::buildStreaksColumn()
{
    const AllHistoryTabViewModel& history = viewModel_.allHistory();
    streaksColumn_ = new QWidget(this);
    streaksColumn_->setFixedWidth(kStreaksColumnWidth);
    auto* column = new QVBoxLayout(streaksColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnSpacing);
    streaksHeader_ = new StatsHeaderText(LocalizedKey{"profile.streaks.header", "STREAKS"}, kStreaksHeaderOpacity);
    column->addWidget(streaksHeader_, 0, Qt::AlignRight);

    auto* grid = new QVBoxLayout;
    grid->setSpacing(blockGap_);
    const std::pair<StreakCard::Kind, StreakCard::Kind> rows[] = {
        {StreakCard::Kind::dayStreak, StreakCard::Kind::bestStreak},
        {StreakCard::Kind::activeDays, StreakCard::Kind::bestDay},
    };
    for (const auto& [left, right] : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(blockGap_);
        for (const StreakCard::Kind kind : {left, right}) {
            auto* card = new StreakCard(kind);
            // The kind's number is the index into `cards_`, so the cards can be rearranged in
            // `rows` without touching the code that fills them.
            cards_[static_cast<int>(kind)] = card;
            row->addWidget(card, 1);
        }
        grid->addLayout(row);
    }
    column->addLayout(grid);
    // Takes over the figures the model already has. The signals are connected later and report
    // only changes, so without these lines the cards would wait for the next change.
    card(StreakCard::Kind::dayStreak)->setValue(history.currentStreak());
    card(StreakCard::Kind::bestStreak)->setValue(history.longestStreak());
    card(StreakCard::Kind::activeDays)->setValue(history.activeDays());
    card(StreakCard::Kind::bestDay)->setValue(history.bestDayCount());
    return streaksColumn_;
}

// The filter is set before the reload, so that the reload runs with the new day already in place.
void StreaksSectionView::selectDay(const QDateTime& day)
{
    AllHistoryTabViewModel& history = viewModel_.allHistory();
    history.filter()->setDateFilter(day);
    history.reloadHistory();
}

// Works the year out from the chosen year, the history clock's date and the history's calendar.
// The first build and later year changes both go through here, so they follow the same rule.
int StreaksSectionView::shownYear() const
{
    const AllHistoryTabViewModel& history = viewModel_.allHistory();
    return streaks::displayYear(appViewModel_.calendarYear(), history.clock().nowDate(), history.calendar());
}

// Passes one and the same chosen year to the title and to the count, so the number belongs to the
// period that is named.
void StreaksSectionView::refreshTitle()
{
    const int year = appViewModel_.calendarYear();
    calendarTitle_->setText(streaks::calendarTitle(year, viewModel_.allHistory().activityCount(year)));
}

// Hands the same counts to the calendar and the legend, so the two cannot drift apart, then renews
// the title, whose count may have changed as well. The selected year is left as it is.
void StreaksSectionView::refreshActivity()
{
    const SessionStore::DailyCounts& activity = viewModel_.allHistory().activityData();
    calendar_->setActivityData(activity);
    legend_->setActivityData(activity);
    refreshTitle();
}

}  // namespace tavlo
