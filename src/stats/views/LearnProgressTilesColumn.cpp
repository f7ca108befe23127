/*
 * Builds a header over a two by two grid of tiles once, in the constructor, and afterwards only
 * rewrites texts and colours in place. The tiles sit in an array indexed by the Tile enum, so a
 * setter reaches its tile without a search. Each setter compares its input with the stored copy,
 * keeps the new one and pushes only what depends on it: the period reaches the header alone, the
 * figures the four values, the speed unit the two speed tiles. Labels and values are derived from
 * these stored copies, so a language change needs no new data from the owner.
 */
#include "stats/views/LearnProgressTilesColumn.h"

#include "kit/KitStyle.h"
#include "kit/StatTile.h"
#include "kit/StatsSection.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "stats/ChartScopeStats.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kProgressColumnSpacing = 8;
constexpr qreal kProgressHeaderOpacity = 0.8;

// Reads kit::colors() at each call instead of keeping a colour, which is why refreshColors() can
// use it again after a theme change. BEST alone takes the cursor colour.
QColor progressValueColor(LearnProgressTilesColumn::Tile tile)
{
    return tile == LearnProgressTilesColumn::best ? kit::colors().cursor : kit::colors().dashboardPrimary;
}

}  // namespace

LearnProgressTilesColumn::LearnProgressTilesColumn(const ChartScopeStats& stats, ChartScopePeriod period, int blockGap,
                                                   SpeedUnit speedUnit, QWidget* parent)
    : ScopeStatsColumn(parent),
      stats_(stats),
      period_(period),
      blockGap_(blockGap),
      speedUnit_(speedUnit),
      header_(StatsSection::headerText(headerText(period), kProgressHeaderOpacity))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kProgressColumnSpacing);
    column->addWidget(header_, 0, Qt::AlignRight);
    auto* block = new QVBoxLayout;
    block->setSpacing(blockGap_);
    // Each pair is one row, left tile first. The slot in tiles_ comes from the enum value, not
    // from the position in the loop, so the visual order can change here without disturbing
    // lookups such as tiles_[best].
    for (const auto& pair : {std::pair{best, sessions}, std::pair{average, accuracy}}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(blockGap_);
        for (const Tile which : {pair.first, pair.second}) {
            // The value starts empty because refreshValues() fills it once the grid is complete.
            tiles_[which] = new StatTile(tileLabel(which, speedUnit_), QString(), StatTile::Size::medium,
                                         progressValueColor(which), kit::colors().dashboardPrimary, tileInfo(which), 1);
            row->addWidget(tiles_[which], 1, Qt::AlignVCenter);
        }
        block->addLayout(row);
    }
    // Attaching the block to the widget's own layout makes the tiles children of the column, which
    // then owns them.
    column->addLayout(block);
    // Must come after the loop: it dereferences all four slots, which start as null.
    refreshValues();
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            &LearnProgressTilesColumn::refreshColors);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &LearnProgressTilesColumn::refreshLabels);
}

void LearnProgressTilesColumn::setStats(const ChartScopeStats& stats)
{
    if (stats == stats_)
        return;
    // Stored before the refresh, since refreshValues() takes no argument and reads the member.
    stats_ = stats;
    refreshValues();
}

// Touches the header only. Figures arrive separately through setStats(), so until then the tiles
// keep the ones they show.
void LearnProgressTilesColumn::setPeriod(ChartScopePeriod period)
{
    if (period == period_)
        return;
    period_ = period;
    header_->setText(headerText(period_));
}

// Needs no new figures: the speeds are formatted again from stats_. Label and value of a speed
// tile change together, or the label would name one unit over a number in the other.
void LearnProgressTilesColumn::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    // Only the two speed tiles read the unit.
    const ProgressTileTexts texts = progressTileTexts(stats_, speedUnit_);
    tiles_[best]->setLabel(tileLabel(best, speedUnit_));
    tiles_[best]->setValue(texts.best);
    tiles_[average]->setLabel(tileLabel(average, speedUnit_));
    tiles_[average]->setValue(texts.average);
}

void LearnProgressTilesColumn::refreshValues()
{
    const ProgressTileTexts texts = progressTileTexts(stats_, speedUnit_);
    tiles_[best]->setValue(texts.best);
    tiles_[sessions]->setValue(texts.sessions);
    tiles_[average]->setValue(texts.average);
    tiles_[accuracy]->setValue(texts.accuracy);
}

// Asks for each text again with the stored period and unit; the values are left as they are.
void LearnProgressTilesColumn::refreshLabels()
{
    header_->setText(headerText(period_));
    for (const Tile which : {best, sessions, average, accuracy})
        tiles_[which]->setLabel(tileLabel(which, speedUnit_));
}

void LearnProgressTilesColumn::refreshColors()
{
    for (const Tile which : {best, sessions, average, accuracy})
        tiles_[which]->setColors(progressValueColor(which), kit::colors().dashboardPrimary);
}

QString LearnProgressTilesColumn::headerText(ChartScopePeriod period)
{
    // Only the title is upper-cased; the surrounding text keeps the case its translation has.
    // QString::toUpper() ignores the locale, so "i" becomes "I" even under a Turkish one.
    return localizedFormat(QStringLiteral("profile.chart.progressHeader"), QStringLiteral("PROGRESS · %@"),
                           {period.title().toUpper()});
}

QString LearnProgressTilesColumn::tileLabel(Tile which, SpeedUnit unit)
{
    switch (which) {
    case best:
        return localizedFormat(QStringLiteral("profile.tile.bestSpeed"), QStringLiteral("BEST %@"),
                               {SpeedUnits::label(unit)});
    case sessions:
        return localized(QStringLiteral("profile.tile.sessions"), QStringLiteral("SESSIONS"));
    case average:
        return localizedFormat(QStringLiteral("profile.tile.avgSpeed"), QStringLiteral("AVG %@"),
                               {SpeedUnits::label(unit)});
    case accuracy:
        return localized(QStringLiteral("profile.tile.avgAcc"), QStringLiteral("AVG ACC"));
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

CardInfoContent LearnProgressTilesColumn::tileInfo(Tile which)
{
    CardInfoContent info;
    switch (which) {
    case best:
        info.title = localized(QStringLiteral("profile.chart.info.bestWpm.title"), QStringLiteral("Best WPM"));
        info.description = localized(QStringLiteral("profile.chart.info.bestWpm.description"),
                                     QStringLiteral("Your top typing speed in words per minute — your fastest "
                                                    "session within the selected time range."));
        break;
    case sessions:
        info.title = localized(QStringLiteral("profile.chart.info.sessions.title"), QStringLiteral("Sessions"));
        info.description = localized(QStringLiteral("profile.chart.info.sessions.description"),
                                     QStringLiteral("Number of sessions completed within the selected time range. "
                                                    "Each finished typing test counts as one."));
        break;
    case average:
        info.title = localized(QStringLiteral("profile.chart.info.avgWpm.title"), QStringLiteral("Average WPM"));
        info.description = localized(QStringLiteral("profile.chart.info.avgWpm.description"),
                                     QStringLiteral("Your typical typing speed across sessions in the selected time "
                                                    "range — a good measure of everyday performance."));
        break;
    case accuracy:
        info.title = localized(QStringLiteral("profile.chart.info.avgAcc.title"), QStringLiteral("Average Accuracy"));
        info.description = localized(
            QStringLiteral("profile.chart.info.avgAcc.description"),
            QStringLiteral("How often you hit the right key across the selected time range. 100% means zero typos. "
                           "Experienced typists usually aim for 95% or above."));
        break;
    }
    return info;
}

}  // namespace tavlo
