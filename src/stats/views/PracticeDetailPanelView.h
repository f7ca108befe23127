#pragma once

#include "model/CardInfoContent.h"
#include "settings/SpeedUnit.h"
#include "stats/models/PracticeStatsTabViewModel.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <array>
#include <optional>

class QScrollArea;

namespace tavlo {

class CardInfoButton;
class CustomTextStore;
class KeyboardHeatmapView;
class PracticeReadingProgressCard;
class PracticeTopTypoKeysView;
class ProfileViewModel;
class StatsFigureCell;

// The detail panel beside the practice tab's word-set list: the keyboard
// heatmap of the selected word set (all practice without one; the
// all-practice figures as comparison while one is selected), the SNAPSHOT
// column (exactly 220 wide) beside the TOP 10 TYPO KEYS card, and, for a
// visible custom text of the active profile, its reading progress. A column
// 12 apart at the top. Built once: the practice model's selection and
// aggregates, the layout, the custom-text store's entries, the theme and
// the interface language hand new values to the same children, so the
// heatmap keeps its hover. The models and the store must outlive the
// panel. GUI thread.
class PracticeDetailPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSnapshotWidth = 220;
    static constexpr int kColumnSpacing = 12;

    enum Cell { bestSpeed, sessions, averageAccuracy, timePracticed };

    // `store`: none takes CustomTextStore::shared().
    PracticeDetailPanelView(ProfileViewModel& viewModel, SpeedUnit speedUnit, int cardHeight, int headerHeight,
                            QColor accent, CustomTextStore* store = nullptr, QWidget* parent = nullptr);

    ProfileViewModel& viewModel() const { return viewModel_; }
    SpeedUnit speedUnit() const { return speedUnit_; }
    int cardHeight() const { return cardHeight_; }
    int headerHeight() const { return headerHeight_; }
    QColor accent() const { return accent_; }

    // The card of the line shown without a layout, and the one holding the
    // heatmap; the heatmap exists from the first layout on.
    QWidget* missingLayoutCard() const { return missingLayout_; }
    QWidget* heatmapCard() const { return heatmapCard_; }
    KeyboardHeatmapView* heatmap() const { return heatmap_; }
    QWidget* snapshotColumn() const { return snapshot_; }
    StatsFigureCell* cell(Cell cell) const { return cells_[cell]; }
    QWidget* typoKeysCard() const { return typoCard_; }
    QScrollArea* typoKeysScrollArea() const { return typoScroll_; }
    PracticeTopTypoKeysView* typoKeys() const { return typoKeys_; }
    CardInfoButton* typoKeysInfoButton() const { return typoInfo_; }
    PracticeReadingProgressCard* readingCard() const { return readingCard_; }

    // The typo-keys card's popover (in the theme in force).
    static CardInfoContent topTypoKeysInfo();

private:
    void refresh();
    void refreshHeatmap();
    void refreshSnapshot();
    void refreshReading();

    ProfileViewModel& viewModel_;
    SpeedUnit speedUnit_;
    int cardHeight_;
    int headerHeight_;
    QColor accent_;
    CustomTextStore& store_;
    QWidget* missingLayout_ = nullptr;
    QWidget* heatmapCard_ = nullptr;
    KeyboardHeatmapView* heatmap_ = nullptr;
    QWidget* snapshot_ = nullptr;
    std::array<StatsFigureCell*, 4> cells_{};
    QWidget* typoCard_ = nullptr;
    QScrollArea* typoScroll_ = nullptr;
    PracticeTopTypoKeysView* typoKeys_ = nullptr;
    CardInfoButton* typoInfo_ = nullptr;
    PracticeReadingProgressCard* readingCard_ = nullptr;
};

}  // namespace tavlo
