/*
 * Computes the chart data and the stats of the chosen period and hands them to the chart, the
 * empty text and the right column. New entries and periods are stored first and then go through
 * refreshIfKeyChanged, which computes only if the key made of both differs from the cached one;
 * present passes the result on. Nothing is computed before the first showEvent, so setters called
 * earlier just leave their values for it. The speed unit is passed straight to the children and
 * never causes a computation.
 */
#include "stats/views/ChartProgressSectionView.h"

#include "kit/KitStyle.h"
#include "kit/StatsSection.h"
#include "kit/UiFont.h"
#include "platform/Clock.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "stats/views/ChartPeriodPill.h"
#include "stats/views/ProfileChartView.h"
#include "stats/views/ScopeStatsColumn.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr int kChartColumnSpacing = 8;
constexpr int kChartHeaderSpacing = 10;
constexpr int kChartCardMinHeight = 175;
constexpr qreal kChartCardRadius = 12;
constexpr qreal kChartTitleOpacity = 0.8;
constexpr int kLegendItemGap = 12;
constexpr int kLegendDotGap = 4;
constexpr qreal kLegendDot = 5;

// The card behind the chart: keyLabel at 6 %, radius 12, read at each paint.
class ChartScopeCard final : public QWidget {
public:
    ChartScopeCard()
    {
        setMinimumHeight(kChartCardMinHeight);
        // Lets the card take the height the header leaves, when the row is taller than the minimum
        // requires.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        kit::fillRounded(painter, QRectF(rect()), kChartCardRadius, kit::withAlpha(kit::colors().keyLabel, 0.06));
    }
};

QFont legendFont()
{
    return UiFont::system(9);
}

}  // namespace

ChartEmptyScopeText::ChartEmptyScopeText(QWidget* parent) : QWidget(parent)
{
    // The text lies over the chart, so mouse events must pass through it to reach the chart.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChartEmptyScopeText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void ChartEmptyScopeText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(UiFont::system(12, QFont::Medium));
    painter.setPen(kit::withAlpha(kit::colors().dashboardLabel, 0.55));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text_);
}

ChartSpeedLegend::ChartSpeedLegend(SpeedUnit unit, QWidget* parent) : QWidget(parent), unit_(unit)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChartSpeedLegend::setSpeedUnit(SpeedUnit unit)
{
    if (unit == unit_)
        return;
    unit_ = unit;
    // The unit's label is part of the measured width, so the layout has to ask for the size hint
    // again.
    updateGeometry();
    update();
}

// The order matters: paintEvent pairs the texts with its dot colours by position.
QStringList ChartSpeedLegend::texts() const
{
    return {SpeedUnits::label(unit_).toLower(),
            localized(QStringLiteral("profile.chart.legend.trend"), QStringLiteral("trend"))};
}

// Starts from the one gap between the two items and adds a dot, its gap and the text for each:
// with texts 20 and 24 wide, 12 + (5 + 4 + 20) + (5 + 4 + 24) = 74.
QSize ChartSpeedLegend::sizeHint() const
{
    const QFontMetricsF metrics(legendFont());
    qreal width = kLegendItemGap;
    for (const QString& text : texts())
        width += kLegendDot + kLegendDotGap + metrics.horizontalAdvance(text);
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(std::max<qreal>(metrics.height(), kLegendDot))));
}

void ChartSpeedLegend::paintEvent(QPaintEvent*)
{
    const ThemeColors palette = kit::colors();
    const QFont font = legendFont();
    const QFontMetricsF metrics(font);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    const qreal mid = height() / 2.0;
    const QStringList items = texts();
    // Needs one colour for each entry of texts(), in the same order. The loop indexes this array
    // by the text's position, so the two must grow together.
    const QColor dots[] = {palette.cursor, kit::withAlpha(palette.cursor, 0.35)};
    qreal x = 0;
    for (int i = 0; i < items.size(); ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dots[i]);
        painter.drawEllipse(QRectF(x, mid - kLegendDot / 2, kLegendDot, kLegendDot));
        x += kLegendDot + kLegendDotGap;
        painter.setPen(kit::withAlpha(palette.dashboardLabel, 0.8));
        // drawText takes the baseline: at height 12 with ascent 9 and descent 3 it is 6 + 3 = 9,
        // which centres the line on the dots.
        painter.drawText(QPointF(x, mid + (metrics.ascent() - metrics.descent()) / 2), items[i]);
        x += metrics.horizontalAdvance(items[i]) + kLegendItemGap;
    }
}

ChartProgressSectionView::ChartProgressSectionView(ChartEntryList chartEntries, OwnerSeries allSeries, int blockGap,
                                                   SpeedUnit speedUnit, ChartScopePeriod period, int rightColumnWidth,
                                                   ScopeStatsColumn* rightColumn, Options options, QWidget* parent)
    : QWidget(parent),
      chartEntries_(std::move(chartEntries)),
      allSeries_(std::move(allSeries)),
      blockGap_(blockGap),
      speedUnit_(speedUnit),
      period_(period),
      rightColumn_(rightColumn),
      options_(std::move(options)),
      title_(StatsSection::headerText(titleText(speedUnit), kChartTitleOpacity)),
      pill_(new ChartPeriodPill(period)),
      legend_(new ChartSpeedLegend(speedUnit)),
      card_(new ChartScopeCard),
      chartView_(new ProfileChartView),
      emptyText_(new ChartEmptyScopeText)
{
    // Has to come before the calendar is handed to the chart view below. From here on the source
    // can be called without a test, as refreshIfKeyChanged does.
    if (!options_.calendar)
        options_.calendar = &Calendar::current;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(blockGap_);

    auto* chartColumn = new QVBoxLayout;
    chartColumn->setSpacing(kChartColumnSpacing);
    auto* header = new QHBoxLayout;
    header->setSpacing(kChartHeaderSpacing);
    title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addWidget(pill_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(legend_, 0, Qt::AlignVCenter);
    chartColumn->addLayout(header);

    auto* layers = new QStackedLayout(card_);
    layers->setStackingMode(QStackedLayout::StackAll);
    layers->addWidget(chartView_);
    layers->addWidget(emptyText_);
    // The text lies over the chart; a stack shows its current widget on top.
    layers->setCurrentWidget(emptyText_);
    chartView_->setSpeedUnit(speedUnit_);
    chartView_->setCalendarSource(options_.calendar);
    chartColumn->addWidget(card_, 1);
    row->addLayout(chartColumn, 1);

    // The column is optional; without it the chart takes the whole width. Adding it to the layout
    // makes it a child of this section, and the top alignment keeps it at its own height beside a
    // taller chart.
    if (rightColumn_) {
        rightColumn_->setFixedWidth(rightColumnWidth);
        row->addWidget(rightColumn_, 0, Qt::AlignTop);
    }
    // Until the first showing the card shows the empty state of the scope.
    emptyText_->setText(emptyScopeText(period_));

    // Passed on as it is: period_ and the pill stay as they were until the owner answers with
    // setPeriod.
    connect(pill_, &ChartPeriodPill::selectionPicked, this, &ChartProgressSectionView::periodPicked);
    // Both texts are stored as finished strings in their widgets, so they have to be looked up
    // again when the localization changes.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this, [this] {
        title_->setText(titleText(speedUnit_));
        emptyText_->setText(emptyScopeText(period_));
    });
}

void ChartProgressSectionView::setEntries(const ChartEntryList& entries, const OwnerSeries& allSeries)
{
    chartEntries_ = entries;
    allSeries_ = allSeries;
    // Compares the new entries with the key of the last computation; with nothing cached yet, it
    // counts as moved.
    const bool keyMoved = !cachedKey_ || *cachedKey_ != currentKey();
    // A shortcut for the period "all" alone, the one scope the owner's series stands for here.
    // With "week" chosen, the same call falls through to refreshIfKeyChanged, which returns on the
    // equal key; the new series stays in allSeries_ for the next computation. The stats are left
    // alone, as entries and period have not changed.
    if (shownOnce_ && !keyMoved && period_ == ChartScopePeriod::all && allSeries_ && cachedData_ != *allSeries_) {
        // The owner's new series of the same entries (it announces the series
        // before the entries): taken over without a computation.
        cachedData_ = *allSeries_;
        chartView_->setChartData(cachedData_);
        // The owner's series can itself be empty: allSeries_ is then set but holds no data, and
        // the empty text shows.
        emptyText_->setVisible(!cachedData_);
        return;
    }
    refreshIfKeyChanged();
}

// The unit is not part of the cache key. The right column is not told either; its owner does that,
// as AllHistoryTab does for its tiles.
void ChartProgressSectionView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    title_->setText(titleText(unit));
    legend_->setSpeedUnit(unit);
    chartView_->setSpeedUnit(unit);
}

void ChartProgressSectionView::setPeriod(ChartScopePeriod period)
{
    // Ends the round trip of a pick, when the owner hands back a period that is already set.
    if (period == period_)
        return;
    period_ = period;
    pill_->setSelection(period);
    // Set before the refresh, so that an empty text which then appears already names the new
    // period.
    emptyText_->setText(emptyScopeText(period));
    refreshIfKeyChanged();
}

void ChartProgressSectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later showings need no work, since from the first one on the setters refresh at once.
    if (shownOnce_)
        return;
    // Must be set before the call below, which returns at once while it is false.
    shownOnce_ = true;
    refreshIfKeyChanged();
}

// Covers the entries and the period alone. The clock, the calendar and the owner's series are not
// in it, so a change in one of those does not by itself lead to a new computation.
ChartProgressSectionView::CacheKey ChartProgressSectionView::currentKey() const
{
    return CacheKey::of(chartEntries_, period_);
}

// Safe to call after any change of input: it returns before the first showing and on an equal key,
// so the work is done once for each new pair of entries and period.
void ChartProgressSectionView::refreshIfKeyChanged()
{
    if (!shownOnce_)
        return;
    const CacheKey key = currentKey();
    if (cachedKey_ && *cachedKey_ == key)
        return;
    const Clock& clock = options_.clock ? *options_.clock : Clock::system();
    // Two levels of absence: a null pointer means the owner gave no series, while a pointer to an
    // empty value means it gave one without data.
    const OptionalChartData* owned = allSeries_ ? &*allSeries_ : nullptr;
    // Counts real computations; calls that end at the checks above and the shortcut in setEntries
    // leave it unchanged.
    ++scopeComputations_;
    const ChartScope scope = computeChartScope(chartEntries_, clock.nowDate(), options_.calendar(), period_, owned);
    cachedData_ = scope.data;
    cachedStats_ = scope.stats;
    // Stored together with the data and stats it belongs to, so the next call compares against
    // what is on screen.
    cachedKey_ = key;
    present(scope);
}

void ChartProgressSectionView::present(const ChartScope& scope)
{
    // Empty data is passed on too, which clears the former scope's data from the chart under the
    // empty text.
    chartView_->setChartData(scope.data);
    emptyText_->setVisible(!scope.data);
    if (rightColumn_)
        rightColumn_->setStats(scope.stats);
}

QString ChartProgressSectionView::titleText(SpeedUnit unit)
{
    return localizedFormat(QStringLiteral("profile.chart.speedOverTime"), QStringLiteral("%@ OVER TIME"),
                           {SpeedUnits::label(unit)});
}

QString ChartProgressSectionView::emptyScopeText(ChartScopePeriod period)
{
    switch (period) {
    case ChartScopePeriod::today:
        return localized(QStringLiteral("profile.chart.empty.today"), QStringLiteral("No sessions today"));
    case ChartScopePeriod::week:
        return localized(QStringLiteral("profile.chart.empty.week"),
                         QStringLiteral("No sessions in the last 7 active days"));
    case ChartScopePeriod::month:
        return localized(QStringLiteral("profile.chart.empty.month"),
                         QStringLiteral("No sessions in the last 30 active days"));
    case ChartScopePeriod::all:
        return localized(QStringLiteral("profile.chart.empty.all"), QStringLiteral("No sessions yet"));
    }
    // With no default label above, a period without a case of its own ends here with an empty
    // text.
    return {};
}

}  // namespace tavlo
