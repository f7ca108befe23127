#pragma once

#include "model/Curriculum.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

struct LanguageLearnProgress;

// Which stages a learn course has, and which stage a value from outside
// names: the one place a learn session's stage (the rebuild and its fold,
// the statistics window's rebuild after a deletion) and a track's stages
// (the progress file, the rebuild, the course rules, the stage menu) are
// judged. A value that names no stage of the course
// moves none. Every language's course has the same stages, its eleven
// letter groups, the five advanced phases and the final test; the layout
// changes the keys, never the stages. Plain values: any thread.
namespace LearnCourse {

inline constexpr qint64 kStageCount = Curriculum::finalTestStage + 1;
// The first and last stage of the course (the final test).
inline constexpr qint64 kFirstStage = 0;
inline constexpr qint64 kLastStage = Curriculum::finalTestStage;

inline constexpr bool isStage(qint64 stage)
{
    return stage >= kFirstStage && stage <= kLastStage;
}

// The stage a learn session counts for: the stage its phase id names, else
// its index (an id the course does not know, or a letter group below 0,
// leaves it to the index). None when that is no stage of the course, or the
// id names a letter group past the course's eleven: the
// session is then practice for the course, kept in the history and folded
// into the letters, moving no stage and setting no best.
std::optional<qint64> sessionStage(qint64 index, const std::optional<QString>& phaseId);
// A session stored without an index (older versions) has no stage,
// whatever its phase id.
std::optional<qint64> sessionStage(const std::optional<qint64>& index, const std::optional<QString>& phaseId);

// The track's stage numbers brought within the course: a current stage
// outside it reads as the first stage, a highest one outside it as the
// current stage. Returns what was outside, one text per field ("current
// stage 1000"); empty when both lay within.
QStringList keepWithinCourse(LanguageLearnProgress& track);

// A track's stage figures brought within what a session can give: the
// stars of the star rule (0 to 5), speeds, accuracies, typo and key counts
// within a session's limits, a stage's right keys at most its typed ones,
// and the final test's bests likewise. Returns what was outside, one text
// per value ("bestWpm letter_g0 -5"); empty when all lay within.
inline constexpr double kMostStars = 5.0;
QStringList keepFiguresWithin(LanguageLearnProgress& track);

// A track's stages as every screen reads them: each held within the
// course.
struct Stages {
    qint64 current = kFirstStage;
    qint64 highest = kFirstStage;
};
Stages stagesOf(const LanguageLearnProgress& track);

}  // namespace LearnCourse
}  // namespace tavlo
