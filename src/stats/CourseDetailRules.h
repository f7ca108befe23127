#pragma once

#include "settings/SpeedUnit.h"
#include "stats/LearnCourseRules.h"
#include "stats/models/LearnProgressTabViewModel.h"

#include <QString>
#include <QStringList>
#include <optional>

// The Learn tab's detail column as values: what it shows for a selection,
// the advanced phases' characters, the progress block's texts and the
// Final Test card's status and tier lines. Any thread; texts are looked up
// in the interface language.
namespace tavlo {

// Nothing selected, or a letter stage the language lacks: the prompt;
// 16 and above the Final Test; else the stage.
enum class CourseDetailContent { prompt, stage, finalTest };
CourseDetailContent courseDetailContent(const std::optional<qint64>& selected, qint64 letterGroupCount);

// The characters an advanced phase (11 to 15) lists, in order; empty for
// any other stage.
QStringList phaseCharacters(qint64 stage, const QString& language);

// The progress block's four cells (no entry: 0, 0, 0 and no typos).
struct StageProgressTexts {
    QString bestSpeed;
    QString bestSpeedLabel;
    QString stageBest;
    QString bestTypos;
    double stars = 0;

    bool operator==(const StageProgressTexts&) const = default;
};
StageProgressTexts stageProgressTexts(const std::optional<LearnProgressTabViewModel::LearnStageStats>& stats,
                                      SpeedUnit unit);

// The Final Test card's status line for a tier.
QString summaryStatusText(FinalTestTier tier);

// One tier's requirement: "30+ wpm · 97%+ accuracy" (the speed times five
// in cpm, the unit word in lower case, the accuracy without decimals).
QString tierThresholdText(qint64 wpm, double accuracy, SpeedUnit unit);

}  // namespace tavlo
