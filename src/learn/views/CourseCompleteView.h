#pragma once

#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "learn/views/CelebrationServices.h"
#include "platform/JobRunner.h"
#include "platform/Jobs.h"
#include "settings/SpeedUnit.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavlo {

class Announcer;
class CelebrationChimes;
class CelebrationScaffold;
class KeyboardHeatmapView;
class MiniBurstView;

// The card shown once the last regular stage of the course is done: the
// title block under three small bursts, four journey tiles, the accuracy
// heatmap with its legend (only with heat data) and Back / "Continue to
// Final Test", in a celebration scaffold 660 wide. On its first show it
// announces title and subtitle and reads the journey totals off the GUI
// thread (the tiles show zeros until they land, and after a failed read);
// the bursts fire at 0.3, 0.55 and 0.8 s with chimes 0, 1 and 2. Installs no
// key handling. GUI thread.
class CourseCompleteView final : public QWidget {
    Q_OBJECT
public:
    CourseCompleteView(SessionStore& sessionStore, KeyboardLayoutDefinition heatLayout, QHash<QString, double> heatData,
                       QHash<QString, qint64> heatCounts, std::function<void()> onContinue,
                       std::function<void()> onBack, SpeedUnit speedUnit, std::unique_ptr<CelebrationChimes> chimes,
                       CelebrationServices services = {}, QWidget* parent = nullptr);
    ~CourseCompleteView() override;

    const SessionStore::LearnJourneyStats& stats() const { return stats_; }
    CelebrationScaffold* scaffold() const { return scaffold_; }
    // Left, right, centre.
    const QList<MiniBurstView*>& bursts() const { return bursts_; }
    // None without heat data.
    KeyboardHeatmapView* heatmap() const { return heatmap_; }
    QList<QWidget*> tiles() const { return tiles_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildContent(const KeyboardLayoutDefinition& heatLayout, const QHash<QString, double>& heatData,
                          const QHash<QString, qint64>& heatCounts);
    void buildBursts();
    void placeBursts();
    void appear();
    void loadStats();
    void applyStats(const SessionStore::LearnJourneyStats& stats);

    SessionStore* store_;
    SpeedUnit speedUnit_;
    std::unique_ptr<CelebrationChimes> chimes_;
    CelebrationServices services_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    SessionStore::LearnJourneyStats stats_;
    CelebrationScaffold* scaffold_ = nullptr;
    QWidget* titleBlock_ = nullptr;
    KeyboardHeatmapView* heatmap_ = nullptr;
    QList<QWidget*> tiles_;
    QList<MiniBurstView*> bursts_;
    bool appeared_ = false;
    // Last: the read under way is cancelled before anything it lands in goes.
    Jobs jobs_;
};

}  // namespace tavlo
