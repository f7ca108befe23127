#pragma once

#include "model/CardInfoContent.h"
#include "model/WordSet.h"
#include "settings/SpeedUnit.h"
#include "stats/ChartScopeStats.h"
#include "stats/models/ProfileChartData.h"
#include "stats/models/StatsVocabulary.h"
#include "stats/views/ChartProgressSectionView.h"
#include "stats/views/OnViewSession.h"

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

namespace tavlo {

class CardInfoButton;
class HeatmapSectionHeader;
class PersonalBestsColumn;
class PracticeDetailPanelView;
class PracticeSessionHistoryView;
class PracticeStatsTabViewModel;
class ProfileViewModel;
class ScopeStatsColumn;
class SessionStore;
class StatTile;
class StatsTabShell;
class WordListProvider;
class WordSetLibraryListView;

// How the Practice tab makes the sections other views own; each empty one
// makes the real view. Tests pass their own.
struct PracticeStatsTabFactories {
    std::function<ChartProgressSectionView*(const ChartEntryList&, const ChartProgressSectionView::OwnerSeries&,
                                            int blockGap, SpeedUnit, ChartScopePeriod, int rightColumnWidth,
                                            ScopeStatsColumn* rightColumn, const ChartProgressSectionOptions&)>
        chart;
    std::function<HeatmapSectionHeader*()> heatmapHeader;
    std::function<WordSetLibraryListView*(PracticeStatsTabViewModel&, const QList<WordSet>& catalog, SpeedUnit,
                                          QColor accent)>
        wordSetList;
    std::function<PracticeDetailPanelView*(ProfileViewModel&, SpeedUnit, int cardHeight, int headerHeight,
                                           QColor accent)>
        detailPanel;
    std::function<PracticeSessionHistoryView*(ProfileViewModel&, SessionStore&, OnViewSession, SpeedUnit)> history;
};

// The Practice tab of the statistics window. Without practice sessions
// that pass the model's filters (`totalPracticeSessions` 0) it shows only
// its empty state; else, in a scrolling column: OVERVIEW (four large tiles:
// sessions, best and average speed, average accuracy), the chart with the
// personal bests at its right (which never follow the chart's period), the
// WORD SETS row (the library list of the catalog beside the detail panel)
// and the practice history, made the first time the content shows. The
// speed unit is the one it was built with: its host builds it anew for
// another. It holds no figures: each model signal updates the part it
// concerns, so the scroll position stays. While the content shows, a
// change of `scrollToTopRequest` scrolls to the top. The models, the store
// and the provider must outlive the tab (a provider that goes is treated
// as none). GUI thread.
class PracticeStatsTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBlockGap = 12;
    static constexpr int kRightColumnWidth = 230;
    static constexpr int kWordSetsFrameWidth = 310;
    static constexpr int kHeaderRowHeight = 22;
    static constexpr int kDetailCardHeight = 180;

    enum Tile { sessions, bestSpeed, averageSpeed, averageAccuracy };

    PracticeStatsTab(ProfileViewModel& viewModel, SessionStore& sessionStore, WordListProvider* wordListProvider,
                     OnViewSession onViewSession, SpeedUnit speedUnit, PracticeStatsTabFactories factories = {},
                     QWidget* parent = nullptr);
    ~PracticeStatsTab() override;

    SpeedUnit speedUnit() const { return speedUnit_; }
    StatsTabShell* shell() const { return shell_; }
    // None until the content first shows.
    QWidget* overviewSection() const { return overview_; }
    StatTile* tile(Tile tile) const { return tiles_[tile]; }
    ChartProgressSectionView* chartSection() const { return chart_; }
    PersonalBestsColumn* personalBestsColumn() const { return bests_; }
    QWidget* wordSetsSection() const { return wordSets_; }
    CardInfoButton* wordSetsInfoButton() const { return wordSetsInfo_; }
    HeatmapSectionHeader* heatmapHeader() const { return heatmapHeader_; }
    WordSetLibraryListView* wordSetList() const { return list_; }
    PracticeDetailPanelView* detailPanel() const { return panel_; }
    PracticeSessionHistoryView* historySection() const { return history_; }

    // The four tiles' cards and the Word Sets card (in the theme in force).
    static CardInfoContent tileInfo(Tile tile);
    static CardInfoContent wordSetsInfo();

private:
    void followSessionCount();
    void buildSections();
    QWidget* buildOverview();
    QWidget* buildWordSets();
    void refreshOverview();
    void refreshColors();
    QList<WordSet> catalog() const;
    void contentCameOnScreen();
    void dropReactions();

    ProfileViewModel& viewModel_;
    SessionStore& sessionStore_;
    QPointer<WordListProvider> wordListProvider_;
    OnViewSession onViewSession_;
    SpeedUnit speedUnit_;
    PracticeStatsTabFactories factories_;
    StatsTabShell* shell_;
    QWidget* overview_ = nullptr;
    std::array<StatTile*, 4> tiles_{};
    ChartProgressSectionView* chart_ = nullptr;
    PersonalBestsColumn* bests_ = nullptr;
    QWidget* wordSets_ = nullptr;
    CardInfoButton* wordSetsInfo_ = nullptr;
    HeatmapSectionHeader* heatmapHeader_ = nullptr;
    WordSetLibraryListView* list_ = nullptr;
    PracticeDetailPanelView* panel_ = nullptr;
    PracticeSessionHistoryView* history_ = nullptr;
    QList<QMetaObject::Connection> reactions_;
};

}  // namespace tavlo
