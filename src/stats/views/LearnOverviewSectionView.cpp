/*
 * Shows five summary tiles for the Learn tab and keeps them in step with the model, theme,
 * language and speed unit. The constructor creates the tiles without texts; refresh then fills in
 * labels and values, while refreshColors renews the colours and the texts of the info cards. A
 * change of unit or language needs both, since each covers texts the other leaves alone. The
 * average-stars tile swaps its value widget between a star row and a dash, and starRow finds the
 * row by searching the tile, so no separate pointer can go stale.
 */
#include "stats/views/LearnOverviewSectionView.h"

#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StarRatingView.h"
#include "kit/StatTile.h"
#include "kit/StatsSection.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "stats/LearnCourseRules.h"
#include "stats/StatsValueTexts.h"
#include "stats/models/ProfileViewModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

// The dim dash of an average without a rating, in the tile's value font.
class NoStarsDash final : public QWidget {
public:
    using QWidget::QWidget;

    // Measures with the same font and text that paintEvent uses, and rounds up so the dash is not
    // clipped by a fraction of a pixel.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(StatTile::valueFont(StatTile::Size::medium, 1));
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(missingFigureText()))),
                static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(StatTile::valueFont(StatTile::Size::medium, 1));
        // Read at paint time, so the dash has no stored colour that refreshColors would have to
        // renew.
        painter.setPen(kit::withAlpha(kit::colors().dashboardPrimary, 0.4));
        painter.drawText(rect(), Qt::AlignCenter, missingFigureText());
    }
};

// The best-speed label comes ready-made in texts, which refresh builds for the current unit; the
// other labels are looked up here on each call and so follow the language.
QString overviewTileLabel(LearnOverviewSectionView::Tile tile, SpeedUnit unit, const LearnOverviewTexts& texts)
{
    switch (tile) {
    case LearnOverviewSectionView::currentStage:
        return localized(QStringLiteral("profile.overview.tile.currentStage"), QStringLiteral("CURRENT STAGE"));
    case LearnOverviewSectionView::bestSpeed:
        (void)unit;
        return texts.bestSpeedLabel;
    case LearnOverviewSectionView::learnSessions:
        return localized(QStringLiteral("profile.overview.tile.learnSessions"), QStringLiteral("LEARN SESSIONS"));
    case LearnOverviewSectionView::avgStars:
        return localized(QStringLiteral("profile.overview.tile.avgStars"), QStringLiteral("AVG STARS"));
    case LearnOverviewSectionView::totalTime:
        return localized(QStringLiteral("profile.overview.tile.totalTime"), QStringLiteral("TOTAL TIME"));
    }
    // Reached only by a value outside the five enumerators, as each case above returns.
    return {};
}

// The order here is the order on screen from left to right. The enumerators also index tiles_, so
// looping over this list fills all five slots; a new tile needs an entry here, a larger array and
// a case in both switches.
constexpr std::array kOverviewTiles = {LearnOverviewSectionView::currentStage, LearnOverviewSectionView::bestSpeed,
                                       LearnOverviewSectionView::learnSessions, LearnOverviewSectionView::avgStars,
                                       LearnOverviewSectionView::totalTime};

}  // namespace

LearnOverviewSectionView::LearnOverviewSectionView(ProfileViewModel& viewModel, SpeedUnit speedUnit, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), speedUnit_(speedUnit)
{
    auto* row = new QWidget;
    row->setFixedHeight(kRowHeight);
    auto* tiles = new QHBoxLayout(row);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(kTileSpacing);
    const ThemeColors colors = kit::colors();
    for (const Tile t : kOverviewTiles) {
        // Label and value stay empty until refresh runs at the end of the constructor.
        tiles_[t] = new StatTile(QString(), QString(), StatTile::Size::medium, colors.dashboardPrimary,
                                 colors.dashboardPrimary, tileInfo(t, speedUnit_), 1, row);
        // Equal stretch factors share the row's width among the tiles.
        tiles->addWidget(tiles_[t], 1, Qt::AlignVCenter);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The title has no English default of its own in the tables.
    layout->addWidget(new StatsSection(LocalizedKey{"profile.overview.header", "OVERVIEW"}, 0.8, 8, nullptr, row));

    LearnProgressTabViewModel& learn = viewModel_.learn();
    // The signals have the same signature, so one loop can connect them. Any of them reruns the
    // whole refresh, which reads all figures afresh and therefore does not depend on the order in
    // which the model announces them.
    for (auto signal : {&LearnProgressTabViewModel::selectedLanguageProgressChanged,
                        &LearnProgressTabViewModel::filteredLearnBestWpmChanged,
                        &LearnProgressTabViewModel::filteredTotalLearnSessionsChanged,
                        &LearnProgressTabViewModel::filteredAvgLearnStarsChanged,
                        &LearnProgressTabViewModel::filteredTotalLearnTimeChanged})
        connect(&learn, signal, this, &LearnOverviewSectionView::refresh);
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            &LearnOverviewSectionView::refreshColors);
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this, [this] {
        // Needed for the language too: refreshColors hands the info buttons newly localized texts,
        // and refresh covers the labels and values.
        refreshColors();
        refresh();
    });
    refresh();
}

void LearnOverviewSectionView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    // The card texts for best speed and average stars depend on the unit, and refreshColors is
    // what sends them again.
    refreshColors();
    refresh();
}

// Null while the tile shows the dash, which has no star row among its children. Callers use that
// to tell the two states apart.
StarRatingView* LearnOverviewSectionView::starRow() const
{
    QWidget* value = tiles_[avgStars]->valueWidget();
    return value ? value->findChild<StarRatingView*>() : nullptr;
}

// Builds the texts anew on each call, so a button holding an earlier result must be given a new
// one after a change of language or unit.
CardInfoContent LearnOverviewSectionView::tileInfo(Tile tile, SpeedUnit unit)
{
    CardInfoContent info;
    switch (tile) {
    case currentStage:
        info.title = localized(QStringLiteral("profile.info.currentStage.title"), QStringLiteral("Current Stage"));
        info.description = localized(QStringLiteral("profile.info.currentStage.description"),
                                     QStringLiteral("How many stages you’ve unlocked so far. Each stage adds new keys "
                                                    "and builds on the ones before it."));
        break;
    case bestSpeed:
        // The unit's label takes the place of %@: a label of WPM gives "Best WPM" in the default
        // text.
        info.title = localizedFormat(QStringLiteral("profile.info.bestSpeed.title"), QStringLiteral("Best %@"),
                                     {SpeedUnits::label(unit)});
        info.description =
            localized(QStringLiteral("profile.info.bestSpeed.description"),
                      QStringLiteral("Your fastest typing speed across all Learn sessions for the selected language."));
        break;
    case learnSessions:
        info.title = localized(QStringLiteral("profile.info.learnSessions.title"), QStringLiteral("Learn Sessions"));
        info.description =
            localized(QStringLiteral("profile.info.learnSessions.description"),
                      QStringLiteral("How many Learn sessions you’ve finished in the selected language."));
        break;
    case avgStars:
        info.title = localized(QStringLiteral("profile.info.avgStars.title"), QStringLiteral("Average Stars"));
        info.description = learnAvgStarsDescription(unit);
        break;
    case totalTime:
        info.title = localized(QStringLiteral("profile.info.totalTime.title"), QStringLiteral("Total Time"));
        info.description =
            localized(QStringLiteral("profile.info.totalTime.description"),
                      QStringLiteral("Total time you’ve spent in Learn mode for the selected language."));
        break;
    }
    return info;
}

// Reads all figures from the model and can be called at any time, any number of times. Four values
// are plain texts; the average is handled last because its tile may need another widget.
void LearnOverviewSectionView::refresh()
{
    const LearnProgressTabViewModel& learn = viewModel_.learn();
    const LearnOverviewTexts texts =
        learnOverviewTexts(learn.selectedLanguageProgress(), learn.filteredLearnBestWpm(),
                           learn.filteredTotalLearnSessions(), learn.filteredTotalLearnTime(), speedUnit_);
    for (const Tile t : kOverviewTiles)
        tiles_[t]->setLabel(overviewTileLabel(t, speedUnit_, texts));
    tiles_[currentStage]->setValue(texts.stageReached);
    tiles_[bestSpeed]->setValue(texts.bestSpeed);
    tiles_[learnSessions]->setValue(texts.sessions);
    tiles_[totalTime]->setValue(texts.totalTime);

    const double stars = learn.filteredAvgLearnStars();
    StarRatingView* row = starRow();
    // Zero counts as no rating rather than as a row of empty stars.
    if (stars > 0) {
        // Built only when coming from the dash; later ratings reuse the row. For averages 0, 2.5,
        // 3, 0 the tile gets a dash, a new row, the same row set to 3, then a new dash.
        if (!row) {
            // The tile stretches its value widget; the row stays centred in it.
            auto* holder = new QWidget;
            auto* centred = new QHBoxLayout(holder);
            centred->setContentsMargins(0, 0, 0, 0);
            row = new StarRatingView(stars, 14, 3, holder);
            row->setEmptyColor(kit::colors().textUntyped, 0.35);
            centred->addWidget(row, 0, Qt::AlignCenter);
            tiles_[avgStars]->setValueWidget(holder);
        }
        // Matters for a reused row; a new one already has this rating from its constructor.
        row->setStars(stars);
        // The tile also gets the rating as words, since the stars themselves carry no text.
        tiles_[avgStars]->setValue(StarRatingView::accessibleLabel(stars));
    } else {
        // Puts in a dash when a star row has to go or the tile has no widget yet. A dash already
        // in place is kept, so repeated refreshes without a rating create nothing.
        if (row || !tiles_[avgStars]->valueWidget())
            tiles_[avgStars]->setValueWidget(new NoStarsDash);
        tiles_[avgStars]->setValue(missingFigureText());
    }
}

void LearnOverviewSectionView::refreshColors()
{
    const ThemeColors colors = kit::colors();
    for (const Tile t : kOverviewTiles) {
        tiles_[t]->setColors(colors.dashboardPrimary, colors.dashboardPrimary);
        // The info content is replaced along with the colours, because its texts depend on the
        // language and unit.
        if (CardInfoButton* button = tiles_[t]->infoButton())
            button->setInfo(tileInfo(t, speedUnit_));
    }
    // The row was given its empty-star colour as a value, so a theme change has to set it again;
    // without a rating there is no row to update.
    if (StarRatingView* row = starRow())
        row->setEmptyColor(colors.textUntyped, 0.35);
}

}  // namespace tavlo
