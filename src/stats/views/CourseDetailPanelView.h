#pragma once

#include "model/CardInfoContent.h"
#include "settings/SpeedUnit.h"
#include "stats/LetterMasteryRows.h"

#include <QWidget>
#include <optional>

class QScrollArea;
class QStackedWidget;

namespace tavlo {

class CardInfoButton;
class FinalTestSummaryCard;
class KeyboardHeatmapView;
class ProfileViewModel;
class StageDetailView;
class StageProgressBlockView;

// The Learn tab's detail column: "Select a stage to view details" without a
// stage (or for a letter stage the language lacks), else the stage's
// heatmap on a radius-12 card (when a layout is found: the stage's own,
// else the window's), then the LETTER MASTERY column (or, for the Final
// Test, `FinalTestSummaryCard`) beside `StageProgressBlockView`, 12 apart at
// the top. Made once: a new stage, language, unit, layout, progress or
// theme hands values to the same children, so the heatmap keeps its hover.
// The model must outlive the panel. GUI thread.
class CourseDetailPanelView final : public QWidget {
    Q_OBJECT
public:
    CourseDetailPanelView(ProfileViewModel& viewModel, std::optional<qint64> selectedStage, QString filteredLanguage,
                          SpeedUnit speedUnit, int cardHeight, int headerHeight, QWidget* parent = nullptr);

    void setSelectedStage(std::optional<qint64> stage);
    void setFilteredLanguage(const QString& language);
    void setSpeedUnit(SpeedUnit unit);

    bool showsPrompt() const;
    QWidget* prompt() const { return prompt_; }
    QWidget* heatmapCard() const { return heatmapCard_; }
    // Made at the first layout found.
    KeyboardHeatmapView* heatmap() const { return heatmap_; }
    QWidget* letterMasteryColumn() const { return mastery_; }
    QScrollArea* letterMasteryScrollArea() const { return masteryScroll_; }
    QWidget* letterMasteryHeader() const { return masteryHeader_; }
    StageDetailView* letterMasteryTable() const { return table_; }
    CardInfoButton* letterMasteryInfoButton() const { return masteryInfo_; }
    FinalTestSummaryCard* finalTestCard() const { return finalCard_; }
    StageProgressBlockView* progressBlock() const { return block_; }

    static CardInfoContent letterMasteryInfo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void alignHeaderWithTable();
    LetterMasteryInputs letterMasteryInputs(qint64 stage);
    void refreshHeatmap(qint64 stage);

    ProfileViewModel& viewModel_;
    std::optional<qint64> stage_;
    QString language_;
    SpeedUnit speedUnit_;
    QStackedWidget* pages_;
    QWidget* prompt_;
    QWidget* detail_;
    QWidget* heatmapCard_;
    KeyboardHeatmapView* heatmap_ = nullptr;
    QWidget* mastery_;
    QScrollArea* masteryScroll_;
    QWidget* masteryHeader_;
    StageDetailView* table_;
    CardInfoButton* masteryInfo_;
    FinalTestSummaryCard* finalCard_;
    StageProgressBlockView* block_;
};

}  // namespace tavlo
