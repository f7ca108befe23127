/*
 * Shows practice statistics as a column of sections that is built lazily and then kept. The
 * session count drives it: the first count other than zero builds the sections, and later counts
 * only switch the shell between content and empty state. Figures stay in the view model; its
 * signals call small handlers that copy the current values into the section concerned, and these
 * handlers do nothing while that section is unbuilt. Building therefore has to read the current
 * values itself, since earlier signals have gone by. Scroll requests are followed through a
 * separate set of connections, made when content appears and dropped when it goes.
 */
#include "stats/views/PracticeStatsTab.h"

#include "db/SessionStore.h"
#include "kit/Accent.h"
#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StatTile.h"
#include "kit/StatsSection.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/ThemeManager.h"
#include "stats/StatsValueTexts.h"
#include "stats/WordSetCatalog.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/HeatmapSectionHeader.h"
#include "stats/views/PersonalBestsColumn.h"
#include "stats/views/PracticeDetailPanelView.h"
#include "stats/views/PracticeSessionHistoryView.h"
#include "stats/views/StatsTabShell.h"
#include "stats/views/WordSetLibraryListView.h"
#include "text/WordListProvider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavlo {
namespace {

constexpr int kOverviewSpacing = 16;
constexpr int kChartPaddingBelow = 8;

// Fills just the empty entries, so a caller can replace one section and keep the rest. The build
// code relies on this and calls each factory without a check.
PracticeStatsTabFactories withDefaults(PracticeStatsTabFactories f)
{
    if (!f.chart)
        f.chart = [](const ChartEntryList& entries, const ChartProgressSectionView::OwnerSeries& series, int gap,
                     SpeedUnit unit, ChartScopePeriod period, int width, ScopeStatsColumn* column,
                     const ChartProgressSectionOptions& options) {
            return new ChartProgressSectionView(entries, series, gap, unit, period, width, column, options);
        };
    if (!f.heatmapHeader)
        f.heatmapHeader = [] { return new HeatmapSectionHeader; };
    if (!f.wordSetList)
        f.wordSetList = [](PracticeStatsTabViewModel& practice, const QList<WordSet>& catalog, SpeedUnit unit,
                           QColor accent) { return new WordSetLibraryListView(practice, catalog, unit, accent); };
    if (!f.detailPanel)
        f.detailPanel = [](ProfileViewModel& vm, SpeedUnit unit, int cardHeight, int headerHeight, QColor accent) {
            return new PracticeDetailPanelView(vm, unit, cardHeight, headerHeight, accent);
        };
    if (!f.history)
        f.history = [](ProfileViewModel& vm, SessionStore& store, OnViewSession open, SpeedUnit unit) {
            return new PracticeSessionHistoryView(vm, store, std::move(open), unit);
        };
    return f;
}

QString tileLabel(PracticeStatsTab::Tile tile, SpeedUnit unit)
{
    switch (tile) {
    case PracticeStatsTab::sessions:
        return localized(QStringLiteral("profile.overview.sessions.label"), QStringLiteral("SESSIONS"));
    case PracticeStatsTab::bestSpeed:
        // The unit's label replaces the %@ mark, so the tile names the unit the tab was built
        // with.
        return localizedFormat(QStringLiteral("profile.overview.bestSpeed.label"), QStringLiteral("BEST %@"),
                               {SpeedUnits::label(unit)});
    case PracticeStatsTab::averageSpeed:
        return localizedFormat(QStringLiteral("profile.overview.avgSpeed.label"), QStringLiteral("AVG %@"),
                               {SpeedUnits::label(unit)});
    case PracticeStatsTab::averageAccuracy:
        return localized(QStringLiteral("profile.overview.avgAccuracy.label"), QStringLiteral("AVG ACCURACY"));
    }
    // Reached only for a value outside the enum; the label is then empty.
    return {};
}

QColor tileValueColor(PracticeStatsTab::Tile tile)
{
    return tile == PracticeStatsTab::bestSpeed ? practiceAccentColor() : kit::colors().dashboardPrimary;
}

CardInfoContent::Variant wordSetsVariant(QString label, QString description, qreal opacity)
{
    // The colour is worked out from the theme now and stored as a plain value, so a card made
    // earlier does not follow a theme change by itself.
    return {std::move(label), kit::withAlpha(kit::colors().textUntyped, opacity), std::move(description), std::nullopt};
}

}  // namespace

PracticeStatsTab::PracticeStatsTab(ProfileViewModel& viewModel, SessionStore& sessionStore,
                                   WordListProvider* wordListProvider, OnViewSession onViewSession, SpeedUnit speedUnit,
                                   PracticeStatsTabFactories factories, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      sessionStore_(sessionStore),
      wordListProvider_(wordListProvider),
      onViewSession_(std::move(onViewSession)),
      speedUnit_(speedUnit),
      factories_(withDefaults(std::move(factories))),
      shell_(new StatsTabShell(
          QStringLiteral("keyboard"),
          localized(QStringLiteral("profile.practice.empty.title"), QStringLiteral("No practice sessions yet")),
          localized(QStringLiteral("profile.practice.empty.message"),
                    QStringLiteral("Complete a practice session to see your stats.")),
          this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);

    PracticeStatsTabViewModel& practice = viewModel_.practice();
    connect(shell_, &StatsTabShell::contentShown, this, &PracticeStatsTab::contentCameOnScreen);
    // Connected ahead of refreshOverview for the same signal. Qt calls slots in the order they
    // were connected, so when the first session arrives the tiles exist before their values are
    // refreshed.
    connect(&practice, &PracticeStatsTabViewModel::totalPracticeSessionsChanged, this,
            &PracticeStatsTab::followSessionCount);
    // Each of these signals refreshes the whole row, as the tile texts are made together in one
    // call.
    for (auto signal :
         {&PracticeStatsTabViewModel::totalPracticeSessionsChanged, &PracticeStatsTabViewModel::bestWpmChanged,
          &PracticeStatsTabViewModel::avgWpmChanged, &PracticeStatsTabViewModel::avgAccuracyChanged})
        connect(&practice, signal, this, &PracticeStatsTab::refreshOverview);
    connect(&practice, &PracticeStatsTabViewModel::personalBestsChanged, this, [this] {
        if (bests_)
            bests_->setPersonalBests(viewModel_.practice().personalBests());
    });
    // The model announces its series before the entries; the section takes
    // both each time.
    const auto handOnChart = [this] {
        // Since the series is announced first, the first call may pair a new series with old
        // entries; the call for the entries then hands over the matching pair. Before the sections
        // exist there is nothing to pass on, and buildSections reads both values itself.
        if (chart_)
            chart_->setEntries(viewModel_.practice().practiceChartEntries(), viewModel_.practice().practiceChartData());
    };
    connect(&practice, &PracticeStatsTabViewModel::practiceChartDataChanged, this, handOnChart);
    connect(&practice, &PracticeStatsTabViewModel::practiceChartEntriesChanged, this, handOnChart);
    connect(&viewModel_, &ProfileViewModel::practiceChartPeriodChanged, this, [this] {
        if (chart_)
            chart_->setPeriod(viewModel_.practiceChartPeriod());
    });
    // The catalog depends on both the language filter and the provider's word sets, so a change of
    // either one computes it again.
    const auto refreshCatalog = [this] {
        if (list_)
            list_->setCatalog(catalog());
    };
    connect(&practice, &PracticeStatsTabViewModel::practiceLanguageFilterChanged, this, refreshCatalog);
    // A tab without a provider is allowed; its catalog is then built from the language filter
    // alone.
    if (wordListProvider_)
        connect(wordListProvider_, &WordListProvider::allWordSetsChanged, this, refreshCatalog);
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this, &PracticeStatsTab::refreshColors);
    // The model may already hold sessions when the tab is made, and no signal would tell of them,
    // so the first state is set here. It comes after the connections and needs shell_ in place.
    followSessionCount();
}

PracticeStatsTab::~PracticeStatsTab()
{
    // These connections run from the view model to the shell, which as a child widget is deleted
    // only in the base class destructor. Dropping them here keeps a scroll request from reaching
    // it during teardown.
    dropReactions();
}

CardInfoContent PracticeStatsTab::tileInfo(Tile tile)
{
    // Only texts are set, no colours, so refreshColors can leave the tiles' cards as they are.
    CardInfoContent info;
    switch (tile) {
    case sessions:
        info.title = localized(QStringLiteral("profile.info.sessions.title"), QStringLiteral("Sessions"));
        info.description = localized(
            QStringLiteral("profile.info.sessions.description"),
            QStringLiteral("The total number of practice sessions you’ve finished. Each completed run counts as one."));
        break;
    case bestSpeed:
        info.title = localized(QStringLiteral("profile.info.bestWpm.title"), QStringLiteral("Best WPM"));
        info.description =
            localized(QStringLiteral("profile.info.bestWpm.description"),
                      QStringLiteral("Your fastest typing speed, in words per minute, across every practice session."));
        break;
    case averageSpeed:
        info.title = localized(QStringLiteral("profile.info.avgWpm.title"), QStringLiteral("Average WPM"));
        info.description = localized(QStringLiteral("profile.info.avgWpm.description"),
                                     QStringLiteral("Your typical typing speed across every practice session."));
        break;
    case averageAccuracy:
        info.title = localized(QStringLiteral("profile.info.avgAccuracy.title"), QStringLiteral("Average Accuracy"));
        info.description = localized(QStringLiteral("profile.info.avgAccuracy.description"),
                                     QStringLiteral("How often you hit the right key. 100% means zero typos. "
                                                    "Experienced typists usually aim for 95% or above."));
        break;
    }
    return info;
}

CardInfoContent PracticeStatsTab::wordSetsInfo()
{
    CardInfoContent info;
    info.title = localized(QStringLiteral("profile.info.wordSets.title"), QStringLiteral("Word Sets"));
    info.description = localized(
        QStringLiteral("profile.info.wordSets.description"),
        QStringLiteral("Every word set you can practice in the current language. Pick one to see how you’re doing "
                       "on just that set — the heatmap, snapshot tiles, and Top Typo Keys all switch to it."));
    // The opacity mirrors the meaning: 0.85 for the figures of a word set, 0.5 for the entry on
    // greyed ones. Since the colours are fixed on return, refreshColors has to ask for this
    // content again.
    info.variants = {
        wordSetsVariant(
            localized(QStringLiteral("profile.info.wordSets.variant.bestWpm.label"), QStringLiteral("BEST WPM")),
            localized(QStringLiteral("profile.info.wordSets.variant.bestWpm.description"),
                      QStringLiteral("your top speed on this word set")),
            0.85),
        wordSetsVariant(
            localized(QStringLiteral("profile.info.wordSets.variant.avgAcc.label"), QStringLiteral("AVG ACC")),
            localized(QStringLiteral("profile.info.wordSets.variant.avgAcc.description"),
                      QStringLiteral("your average accuracy across every session you’ve done on it")),
            0.85),
        wordSetsVariant(
            localized(QStringLiteral("profile.info.wordSets.variant.sessions.label"), QStringLiteral("SESSIONS")),
            localized(QStringLiteral("profile.info.wordSets.variant.sessions.description"),
                      QStringLiteral("how many times you’ve finished this word set")),
            0.85),
        wordSetsVariant(
            localized(QStringLiteral("profile.info.wordSets.variant.greyed.label"), QStringLiteral("GREYED")),
            localized(QStringLiteral("profile.info.wordSets.variant.greyed.description"),
                      QStringLiteral("word sets you haven’t tried yet — start one to see your numbers")),
            0.5),
    };
    return info;
}

void PracticeStatsTab::followSessionCount()
{
    const bool hasSessions = viewModel_.practice().totalPracticeSessions() != 0;
    // overview_ doubles as the mark that the sections exist. For counts 0, 3, 0, 1 they are built
    // at 3, hidden at the second 0 and shown again at 1, with the same widgets.
    if (hasSessions && !overview_)
        buildSections();
    // Hidden content must not answer scroll requests; the shell's contentShown signal connects
    // them again.
    if (!hasSessions)
        dropReactions();
    shell_->showContent(hasSessions);
}

void PracticeStatsTab::buildSections()
{
    PracticeStatsTabViewModel& practice = viewModel_.practice();
    overview_ = buildOverview();
    shell_->addSection(overview_);

    // Made before the chart because the chart section takes it as its right column. It gets the
    // personal bests alone and is not told of period changes.
    bests_ = new PersonalBestsColumn(practice.personalBests(), kBlockGap, speedUnit_, practiceAccentColor());
    // The calendar is passed as a function, so it is read when asked for and not fixed at build
    // time. The lambda holds a pointer to the view model and not to the tab.
    chart_ = factories_.chart(practice.practiceChartEntries(), practice.practiceChartData(), kBlockGap, speedUnit_,
                              viewModel_.practiceChartPeriod(), kRightColumnWidth, bests_,
                              {&viewModel_.clock(), [vm = &viewModel_] { return vm->calendar(); }});
    // A picked period goes to the view model only. The model's practiceChartPeriodChanged signal
    // then brings it back through setPeriod, so a change made elsewhere takes the same path.
    connect(chart_, &ChartProgressSectionView::periodPicked, this,
            [this](ChartScopePeriod picked) { viewModel_.setPracticeChartPeriod(picked); });
    // The wrapper exists only to add 8 px below the chart.
    auto* chartBlock = new QWidget;
    auto* padded = new QVBoxLayout(chartBlock);
    padded->setContentsMargins(0, 0, 0, kChartPaddingBelow);
    padded->addWidget(chart_);
    shell_->addSection(chartBlock);

    wordSets_ = buildWordSets();
    shell_->addSection(wordSets_);

    // The callback is copied, not moved, so the tab's own onViewSession_ stays usable.
    history_ = factories_.history(viewModel_, sessionStore_, onViewSession_, speedUnit_);
    shell_->addSection(history_);
}

QWidget* PracticeStatsTab::buildOverview()
{
    auto* row = new QWidget;
    auto* tiles = new QHBoxLayout(row);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(kOverviewSpacing);
    // The enum value is also the index into tiles_, so a new tile needs a larger array and an
    // entry in this list, in the one in refreshColors and in refreshOverview. Equal stretch gives
    // the tiles equal shares of the width.
    for (const Tile tile : {sessions, bestSpeed, averageSpeed, averageAccuracy}) {
        tiles_[tile] = new StatTile(tileLabel(tile, speedUnit_), QString(), StatTile::Size::large, tileValueColor(tile),
                                    kit::colors().dashboardLabel, tileInfo(tile), 1, row);
        tiles->addWidget(tiles_[tile], 1, Qt::AlignVCenter);
    }
    // Has to follow the loop: refreshOverview tests only the first tile and then writes to all of
    // them. The tiles were made with empty values and get their texts here.
    refreshOverview();
    // The title has no English default of its own in the tables.
    return new StatsSection(LocalizedKey{"profile.practice.overview.header", "OVERVIEW"}, 0.8, 8, nullptr, row);
}

QWidget* PracticeStatsTab::buildWordSets()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* headerRow = new QWidget(section);
    headerRow->setFixedHeight(kHeaderRowHeight);
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    auto* frame = new QWidget(headerRow);
    // With 12 px of spacing after this 310 px frame, the heatmap header starts at 322 and takes
    // the rest of the row. The content row below uses the same spacing.
    frame->setFixedWidth(kWordSetsFrameWidth);
    auto* title = new QHBoxLayout(frame);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(4);
    title->addWidget(new StatsHeaderText(LocalizedKey{"profile.practice.wordSets.header", "WORD SETS"}, 1.0, frame), 0,
                     Qt::AlignVCenter);
    // Takes up the slack, which pushes the info button to the right edge of the frame.
    title->addStretch(1);
    wordSetsInfo_ = new CardInfoButton(wordSetsInfo(), true, nullptr, frame);
    title->addWidget(wordSetsInfo_, 0, Qt::AlignVCenter);
    header->addWidget(frame, 0, Qt::AlignVCenter);
    heatmapHeader_ = factories_.heatmapHeader();
    header->addWidget(heatmapHeader_, 1, Qt::AlignVCenter);
    column->addWidget(headerRow);

    // The list stretches to the row's height, which the panel sets; the
    // panel keeps its own height at the top.
    auto* content = new QHBoxLayout;
    content->setSpacing(12);
    list_ = factories_.wordSetList(viewModel_.practice(), catalog(), speedUnit_, practiceAccentColor());
    content->addWidget(list_);
    // The panel is told the height of the header row as well as that of its card; keep passing the
    // constant that fixes the row, so the two cannot drift apart.
    panel_ = factories_.detailPanel(viewModel_, speedUnit_, kDetailCardHeight, kHeaderRowHeight, practiceAccentColor());
    content->addWidget(panel_, 1, Qt::AlignTop);
    // The inner layout had no parent widget until now; adding it here makes the list and the panel
    // children of the section.
    column->addLayout(content);
    return section;
}

void PracticeStatsTab::refreshOverview()
{
    // Model signals can arrive before the first build. The array starts out null and buildOverview
    // fills it completely before calling here, so one tile stands for all.
    if (!tiles_[sessions])
        return;
    const PracticeStatsTabViewModel& practice = viewModel_.practice();
    const PracticeOverviewTexts texts = practiceOverviewTexts(practice.totalPracticeSessions(), practice.bestWpm(),
                                                              practice.avgWpm(), practice.avgAccuracy(), speedUnit_);
    tiles_[sessions]->setValue(texts.sessions);
    tiles_[bestSpeed]->setValue(texts.bestSpeed);
    tiles_[averageSpeed]->setValue(texts.averageSpeed);
    tiles_[averageAccuracy]->setValue(texts.averageAccuracy);
}

void PracticeStatsTab::refreshColors()
{
    // Tiles are recoloured in place, which keeps their values. Before the first build nothing
    // needs doing, as new tiles read the theme in force.
    if (tiles_[sessions]) {
        for (const Tile tile : {sessions, bestSpeed, averageSpeed, averageAccuracy})
            tiles_[tile]->setColors(tileValueColor(tile), kit::colors().dashboardLabel);
    }
    // The card keeps the colours it is built with.
    if (wordSetsInfo_)
        wordSetsInfo_->setInfo(wordSetsInfo());
}

QList<WordSet> PracticeStatsTab::catalog() const
{
    // The guarded pointer reads as null once the provider is gone. That case is passed on as no
    // list at all, which differs from a provider that has an empty list.
    const WordListProvider* provider = wordListProvider_;
    return wordSetCatalog(provider ? std::optional<QList<WordSet>>(provider->allWordSets()) : std::nullopt,
                          viewModel_.practice().practiceLanguageFilter());
}

void PracticeStatsTab::contentCameOnScreen()
{
    // Clearing first keeps it to one connection however often the content appears; otherwise a
    // single request would scroll several times.
    dropReactions();
    // Connected only from now on, so a request made while the empty state was showing is not
    // caught up later.
    reactions_ << connect(&viewModel_, &ProfileViewModel::scrollToTopRequestChanged, shell_,
                          &StatsTabShell::scrollToTop);
}

void PracticeStatsTab::dropReactions()
{
    // The const view lets the loop read the list without detaching it, which a plain range loop
    // over a shared Qt container could do.
    for (const QMetaObject::Connection& c : std::as_const(reactions_))
        disconnect(c);
    // Emptied so that a later call finds nothing to disconnect; calling this with no connections
    // is harmless.
    reactions_.clear();
}

}  // namespace tavlo
