/*
 * Builds a header line over a two-by-two grid of figure cells and fills the grid from the learn
 * model's stage statistics. The constructor lays the widgets out once; a new stage, another speed
 * unit, new statistics, a theme switch and a language switch then end in the same full refresh.
 * That refresh looks the stage up in the model, has the texts worked out by the shared rules and
 * pushes them into the cells, so no figure has to be kept in step here.
 */
#include "stats/views/StageProgressBlockView.h"

#include "kit/KitStyle.h"
#include "kit/StarRatingView.h"
#include "kit/StatsSection.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "stats/CourseDetailRules.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/StatsFigureCell.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {

StageProgressBlockView::StageProgressBlockView(qint64 stageIndex, ProfileViewModel& viewModel, SpeedUnit speedUnit,
                                               int cardHeight, int headerHeight, QWidget* parent)
    : QWidget(parent), stage_(stageIndex), viewModel_(viewModel), speedUnit_(speedUnit)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 0, 0);
    headerRow->addWidget(
        new StatsHeaderText(LocalizedKey{"profile.learn.progressBlock.header", "PROGRESS"}, 1.0, header), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    column->addWidget(header);

    grid_ = new QWidget(this);
    grid_->setFixedWidth(kGridWidth);
    grid_->setMinimumHeight(cardHeight);
    auto* rows = new QVBoxLayout(grid_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // Each pair is one row, left cell first. The enum value doubles as the index into `cells_`, so
    // the order of the rows here is free of the order of the enum.
    for (const auto& pair : {std::array{bestSpeed, stageBest}, std::array{bestTypos, stars}}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const Cell c : pair) {
            cells_[c] = new StatsFigureCell(std::nullopt, grid_);
            row->addWidget(cells_[c], 1);
        }
        rows->addLayout(row, 1);
    }
    // Made without a parent: setValueWidget below puts it under the stars cell, which owns it from
    // then on.
    stars_ = new StarRatingView(0, 12, 2);
    stars_->setEmptyColor(kit::colors().textUntyped, 0.35);
    cells_[stars]->setValueWidget(stars_);
    column->addWidget(grid_, 1);

    connect(&viewModel_.learn(), &LearnProgressTabViewModel::filteredLearnStageStatsChanged, this,
            &StageProgressBlockView::refresh);
    // The star row is handed a plain colour, not a theme role, so a theme switch has to hand it
    // the new one.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, [this] {
        stars_->setEmptyColor(kit::colors().textUntyped, 0.35);
        refresh();
    });
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            &StageProgressBlockView::refresh);
    refresh();
}

void StageProgressBlockView::setStageIndex(qint64 stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    refresh();
}

void StageProgressBlockView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    refresh();
}

void StageProgressBlockView::refresh()
{
    const LearnProgressTabViewModel::StageStatsMap stats = viewModel_.learn().filteredLearnStageStats();
    const auto entry = stats.constFind(stage_);
    // A stage without an entry passes nullopt to the rules, so the end iterator is not
    // dereferenced.
    const StageProgressTexts texts =
        stageProgressTexts(entry != stats.cend() ? std::optional(*entry) : std::nullopt, speedUnit_);
    // The cell stores this colour as a value. Setting it at each refresh is what carries the speed
    // over to a new theme's accent.
    cells_[bestSpeed]->setHighlight(kit::colors().learnAccent);
    cells_[bestSpeed]->setValue(texts.bestSpeed);
    cells_[bestSpeed]->setLabel(texts.bestSpeedLabel);
    cells_[stageBest]->setValue(texts.stageBest);
    cells_[stageBest]->setLabel(
        localized(QStringLiteral("profile.progressBlock.stageBest.label"), QStringLiteral("STAGE BEST")));
    cells_[bestTypos]->setValue(texts.bestTypos);
    cells_[bestTypos]->setLabel(
        localized(QStringLiteral("profile.progressBlock.bestTypos.label"), QStringLiteral("BEST TYPOS")));
    // The stars cell paints no value text while the star row stands there; this string serves as
    // its accessible value.
    cells_[stars]->setValue(StarRatingView::accessibleLabel(texts.stars));
    cells_[stars]->setLabel(localized(QStringLiteral("profile.progressBlock.stars.label"), QStringLiteral("STARS")));
    stars_->setStars(texts.stars);
}

}  // namespace tavlo
