#pragma once

#include "window/results/ResultsChimes.h"
#include "window/results/ResultsInputs.h"
#include "window/results/ResultsMetrics.h"
#include "window/results/ResultsTiles.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

namespace tavlo {

class AccessibilityPrefs;
class Announcer;
class CornerConfettiView;
class MiniBurstView;
class Random;
class ResultsChartSection;
class ResultsColumnView;
class ResultsFigureView;
class ScheduledItem;
class Scheduler;
class StarRatingView;
class StatTile;

// What the results screen is built with; each missing one is the app's own.
struct ResultsViewServices {
    Scheduler* scheduler = nullptr;       // Scheduler::gui()
    Announcer* announcer = nullptr;       // a WidgetAnnouncer on the screen
    Random* random = nullptr;             // Random::system()
    AccessibilityPrefs* prefs = nullptr;  // AccessibilityPrefs::shared()
};

// The page after a session and for a session opened from the history: the
// star row, the speed, accuracy and typos figures with the THIS SESSION and
// PERSONAL BEST columns laid over their row, the per-second chart and five
// tiles, scaled with the area (ResultsMetrics) and lifted on short windows.
//
// One view per result. Its celebration runs once: the stars fill with a
// chime each; once full the screen is ready, and every personal best that
// was set bursts with its chime; a learn session that opened something then
// gets corner confetti with the ten-note chime and an announcement, 1.2 s
// after readiness when a best was set, else 0.3 s. A stored session or one
// without stars is never ready. The confetti's delay belongs to the view:
// a view that goes before it ends shows, plays and announces nothing, so
// the next screen does not hear it. A resize or a late input restarts
// nothing. Later inputs of the same result come through the setters.
// GUI thread.
class ResultsView final : public QWidget {
    Q_OBJECT
public:
    using LetterChipKind = tavlo::LetterChipKind;

    ResultsView(ResultsInputs inputs, std::unique_ptr<ResultsChimes> chimes, ResultsViewServices services = {},
                QWidget* parent = nullptr);
    ~ResultsView() override;

    const ResultsInputs& inputs() const { return inputs_; }
    void setSpeedUnit(SpeedUnit unit);
    void setPractice(const PracticeResults& practice);
    void setLearn(const std::optional<LearnResultsContext>& learn);
    void setDayFigures(double todayTotalTime, qint64 sessionsToday, qint64 currentStreak);
    void setLetterAccuracies(const QMap<QString, double>& accuracies);
    void setCustomTextProgress(const std::optional<CustomTextResultProgress>& progress);

    bool celebrationReady() const { return celebrationReady_; }
    bool unlockConfettiActive() const { return unlockConfettiActive_; }
    double contentScale() const { return contentScale_; }
    ResultsMetrics metrics() const;

    // The parts (tests, tavlo-shot).
    StarRatingView* starRating() const { return stars_; }
    QWidget* starRow() const { return starRow_; }
    QWidget* figuresRow() const { return figuresRow_; }
    const std::array<ResultsFigureView*, 3>& figures() const { return figures_; }
    ResultsColumnView* thisSessionColumn() const { return thisSession_; }
    // None without a best speed.
    ResultsColumnView* personalBestColumn() const { return personalBest_; }
    ResultsChartSection* chartSection() const { return chart_; }
    QWidget* tilesRow() const { return tilesRow_; }
    const std::array<StatTile*, 5>& tiles() const { return tiles_; }
    // The burst over personal-best row i, while its new-record mark is on.
    MiniBurstView* burst(int row) const;
    CornerConfettiView* confetti() const { return confetti_; }
    bool isUnlockCuePending() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateScale();
    void rebuildScaled();
    void buildStarRow();
    void refreshFigures();
    void refreshColumns();
    void refreshBursts();
    void refreshTiles(bool rebuildAll);
    QWidget* makeValueWidget(const TileSpec& spec) const;
    void layOutPage();
    void becomeReady();
    void tryUnlockCue();
    void runUnlockCue();

    ResultsInputs inputs_;
    std::unique_ptr<ResultsChimes> chimes_;
    Scheduler& scheduler_;
    Random& random_;
    AccessibilityPrefs& prefs_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    Announcer* announcer_;

    bool celebrationReady_ = false;
    bool unlockConfettiActive_ = false;
    double contentScale_ = 1.0;
    bool warmedUp_ = false;

    QWidget* starRow_ = nullptr;
    StarRatingView* stars_ = nullptr;
    int starSize_ = 0;
    QWidget* figuresRow_ = nullptr;
    std::array<ResultsFigureView*, 3> figures_{};
    ResultsColumnView* thisSession_ = nullptr;
    ResultsColumnView* personalBest_ = nullptr;
    ResultsChartSection* chart_ = nullptr;
    QWidget* tilesRow_ = nullptr;
    std::array<StatTile*, 5> tiles_{};
    std::array<std::optional<TileSpec>, 5> tileSpecs_{};
    std::array<QString, 3> burstIdentities_{};
    std::array<QPointer<MiniBurstView>, 3> bursts_{};
    CornerConfettiView* confetti_ = nullptr;
    std::unique_ptr<ScheduledItem> unlockCue_;
};

}  // namespace tavlo
