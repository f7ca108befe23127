#pragma once

#include "model/LearnCourse.h"
#include "model/LearnProgress.h"
#include "settings/SpeedUnit.h"
#include "stats/models/LearnProgressTabViewModel.h"

#include <QList>
#include <QString>
#include <optional>

// The Learn tab's rules as values: which page shows, the course list's row
// models, the Final Test row's figures and tier, the heat header, the
// default stage and the overview's texts. The letter-group count is an
// argument (every real curriculum has 11), so smaller courses can be
// tried. Any thread; texts are looked up in the interface language.
namespace tavlo {

// The stages the course list shows as rows (the Final Test has its own).
inline constexpr qint64 kCourseStageRows = 16;
// Stages of the course, the Final Test included.
inline constexpr qint64 kCourseStageTotal = LearnCourse::kStageCount;

// One row of the course list.
struct CourseStageRowModel {
    qint64 index = 0;
    QString detail;
    QString language;
    double stars = 0;
    // The stage's fastest session and its own accuracy.
    qint64 bestWpm = 0;
    double bestAcc = 0;
    bool isCurrent = false;
    bool isCompleted = false;
    bool isFuture = false;

    bool operator==(const CourseStageRowModel&) const = default;
};

// The tab's language: the filter, else "en".
QString learnFilteredLanguage(const std::optional<QString>& filter);
// The empty page needs neither progress nor a learn session.
bool learnTabShowsEmptyState(bool hasLearnProgress, qint64 totalLearnSessions);
// The stage chosen when none is: the current stage of the progress, else 0.
qint64 defaultLearnStage(const std::optional<LanguageLearnProgress>& progress);
// The heat header: none without a selection, nor for a letter stage the
// language lacks; else exactly while a layout is known. 11 to 16 skip the
// letter test.
bool stageHeatHeaderVisible(const std::optional<qint64>& selected, qint64 letterGroupCount, bool hasLayout);

// Row i (0 to 15): the phase name from 11 on, else the group's letters
// joined by blanks below the group count, else empty; bests from `stats`;
// completed with stars above 0, not current and not above the highest
// unlocked stage.
CourseStageRowModel courseStageRowModel(qint64 index, const QString& language, qint64 letterGroupCount,
                                        const LearnProgressTabViewModel::StageStatsMap& stats,
                                        const std::optional<LanguageLearnProgress>& progress);
QList<CourseStageRowModel> courseStageRowModels(const QString& language, qint64 letterGroupCount,
                                                const LearnProgressTabViewModel::StageStatsMap& stats,
                                                const std::optional<LanguageLearnProgress>& progress);

// The Final Test's figures: each of the history's bests above 0, else the
// stored mission's; stars computed from the shown speed and accuracy when
// the history gives none and the shown speed is above 0.
struct FinalTestRowFigures {
    qint64 wpm = 0;
    double accuracy = 0;
    double stars = 0;

    bool operator==(const FinalTestRowFigures&) const = default;
};
FinalTestRowFigures finalTestRowFigures(const GraduationMission& mission,
                                        const std::optional<LearnProgressTabViewModel::LearnStageStats>& liveStats);

// The Final Test's tier: the higher of the history's flags and the stored
// mission's.
enum class FinalTestTier { none, passed, honors, perfect };
FinalTestTier finalTestTier(const LearnProgressTabViewModel::FinalTestStatus& history,
                            const std::optional<GraduationMission>& stored);

// The overview tiles' texts: the stage reached ("4/17"), the best speed in
// the unit ("—" below 1) with its label, the sessions, the total time, and
// the star card's description naming the bonus speed in the unit.
struct LearnOverviewTexts {
    QString stageReached;
    QString bestSpeed;
    QString bestSpeedLabel;
    QString sessions;
    QString totalTime;

    bool operator==(const LearnOverviewTexts&) const = default;
};
LearnOverviewTexts learnOverviewTexts(const std::optional<LanguageLearnProgress>& progress, qint64 bestWpm,
                                      qint64 sessions, double totalSeconds, SpeedUnit unit);
QString learnAvgStarsDescription(SpeedUnit unit);

}  // namespace tavlo
