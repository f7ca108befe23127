#pragma once

#include "platform/Calendar.h"
#include "settings/SpeedUnit.h"
#include "stats/ChartScopeStats.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/StatsVocabulary.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tavlo {

class ChartPeriodPill;
class ChartSpeedLegend;
class Clock;
class ProfileChartView;
class ScopeStatsColumn;
class StatsHeaderText;

// What the section counts days with; each empty one is the app's own.
struct ChartProgressSectionOptions {
    const Clock* clock = nullptr;        // Clock::system()
    std::function<Calendar()> calendar;  // Calendar::current, asked at every computation
};

// The text laid over an empty chart card: 12 px medium in dashboardLabel at
// 0.55, centred.
class ChartEmptyScopeText final : public QWidget {
    Q_OBJECT
public:
    explicit ChartEmptyScopeText(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The speed-over-time block of a statistics tab: at the left the title
// ("WPM OVER TIME"), the period pill and the legend above the chart card of
// the chosen scope; at the right the owner's column (`rightColumn`, taken
// over and kept `rightColumnWidth` wide), `blockGap` apart.
//
// The scope (its series and figures) is computed once per cache key, the
// period with the unfiltered entries' count and end dates: at the first
// showing, then at each key change while the section lives. A changed entry
// in the middle keeps the cache. The owner may pass its own series of all
// the entries (`allSeries`, with `setEntries`), which `all` then takes as it
// is; without it the section builds that series too.
//
// The owner binds the period: a choice in the pill is emitted as
// `periodPicked`, and the owner hands the model's period back through
// `setPeriod`. GUI thread.
class ChartProgressSectionView : public QWidget {
    Q_OBJECT
public:
    using CacheKey = ChartScopeCacheKey;
    using Options = ChartProgressSectionOptions;
    // The owner's series of all its entries; none: the section builds it.
    using OwnerSeries = std::optional<OptionalChartData>;

    ChartProgressSectionView(ChartEntryList chartEntries, OwnerSeries allSeries, int blockGap, SpeedUnit speedUnit,
                             ChartScopePeriod period, int rightColumnWidth, ScopeStatsColumn* rightColumn,
                             Options options = {}, QWidget* parent = nullptr);

    const ChartEntryList& chartEntries() const { return chartEntries_; }
    void setEntries(const ChartEntryList& entries, const OwnerSeries& allSeries = std::nullopt);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);
    ChartScopePeriod period() const { return period_; }
    void setPeriod(ChartScopePeriod period);
    ScopeStatsColumn* rightColumn() const { return rightColumn_; }

    // The cache: no key (and no data, zero figures) before the first showing.
    const std::optional<CacheKey>& cachedKey() const { return cachedKey_; }
    const OptionalChartData& cachedData() const { return cachedData_; }
    const ChartScopeStats& cachedStats() const { return cachedStats_; }
    // How many scopes were computed so far.
    int scopeComputations() const { return scopeComputations_; }

    StatsHeaderText* title() const { return title_; }
    ChartPeriodPill* pill() const { return pill_; }
    ChartSpeedLegend* legend() const { return legend_; }
    QWidget* chartCard() const { return card_; }
    ProfileChartView* chartView() const { return chartView_; }
    ChartEmptyScopeText* emptyText() const { return emptyText_; }

    static QString titleText(SpeedUnit unit);
    static QString emptyScopeText(ChartScopePeriod period);

Q_SIGNALS:
    // The user chose `period`; the owner writes it to its model.
    void periodPicked(ChartScopePeriod period);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CacheKey currentKey() const;
    // Computes the scope when the key moved (after the first showing).
    void refreshIfKeyChanged();
    void present(const ChartScope& scope);

    ChartEntryList chartEntries_;
    OwnerSeries allSeries_;
    int blockGap_;
    SpeedUnit speedUnit_;
    ChartScopePeriod period_;
    ScopeStatsColumn* rightColumn_;
    Options options_;
    bool shownOnce_ = false;
    std::optional<CacheKey> cachedKey_;
    OptionalChartData cachedData_;
    ChartScopeStats cachedStats_;
    int scopeComputations_ = 0;

    StatsHeaderText* title_;
    ChartPeriodPill* pill_;
    ChartSpeedLegend* legend_;
    QWidget* card_;
    ProfileChartView* chartView_;
    ChartEmptyScopeText* emptyText_;
};

// The chart's own two-item legend: a 5 px dot in cursor and the unit in
// lower case, then a dot in cursor at 0.35 and "trend"; 9 px text in
// dashboardLabel at 0.8, items 12 apart, dot and text 4 apart.
class ChartSpeedLegend final : public QWidget {
    Q_OBJECT
public:
    explicit ChartSpeedLegend(SpeedUnit unit, QWidget* parent = nullptr);

    void setSpeedUnit(SpeedUnit unit);
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeedUnit unit_;
};

}  // namespace tavlo
