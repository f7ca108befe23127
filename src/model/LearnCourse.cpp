/*
 * Turns stage numbers and figures that may lie outside the course into ones the course can use. A
 * session's stage is resolved from its phase id first and its index second, and the result is
 * checked against the course's range. A track is repaired in place, stages and figures separately,
 * and each repair returns texts naming the values it found outside. Reading a track's stages for
 * display clamps copies and leaves the track alone. Nothing is kept between calls.
 */
#include "model/LearnCourse.h"

#include "model/LearnProgress.h"
#include "model/MasteryDomain.h"
#include "model/SessionLimits.h"

#include <algorithm>

namespace tavlo::LearnCourse {

std::optional<qint64> sessionStage(qint64 index, const std::optional<QString>& phaseId)
{
    // The index stands unless the phase id replaces it; an empty id counts as none.
    qint64 stage = index;
    if (phaseId && !phaseId->isEmpty()) {
        const CurriculumPhase phase = CurriculumPhase::fromId(*phaseId);
        switch (phase.variant()) {
        case CurriculumPhase::Variant::letterGroup:
            // A group past the course's letters names no stage, though its
            // number may be one of the advanced stages'.
            if (phase.group() >= Curriculum::letterGroupCount)
                return std::nullopt;
            if (phase.group() >= 0)
                stage = phase.group();
            break;
        case CurriculumPhase::Variant::advanced:
            // The enumerator's value is the offset from the capitals stage, so the order of the
            // kinds must follow the order of the stages.
            stage = Curriculum::capitalsStage + static_cast<qint64>(phase.kind());
            break;
        case CurriculumPhase::Variant::other:
            break;
        }
    }
    // Checked last, so an index of 1000 is harmless when the id names group 3, but yields no stage
    // without an id.
    if (!isStage(stage))
        return std::nullopt;
    return stage;
}

std::optional<qint64> sessionStage(const std::optional<qint64>& index, const std::optional<QString>& phaseId)
{
    return index ? sessionStage(*index, phaseId) : std::nullopt;
}

QStringList keepWithinCourse(LanguageLearnProgress& track)
{
    QStringList outside;
    if (!isStage(track.currentGroupIndex)) {
        outside << QStringLiteral("current stage %1").arg(track.currentGroupIndex);
        track.currentGroupIndex = kFirstStage;
    }
    // Runs after the current stage is repaired, since it borrows that value: current 1000 and
    // highest -1 both end as the first stage.
    if (!isStage(track.highestUnlockedGroup)) {
        outside << QStringLiteral("highest stage %1").arg(track.highestUnlockedGroup);
        track.highestUnlockedGroup = track.currentGroupIndex;
    }
    return outside;
}

namespace {

template <typename T>
void mapWithin(const char* name, QMap<QString, T>& map, T highest, QStringList& outside)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value() >= T(0) && it.value() <= highest)
            continue;
        // The text is built before the clamp so that it shows the stored value: -5 is reported,
        // then becomes 0.
        outside << QStringLiteral("%1 %2 %3").arg(QLatin1String(name), it.key()).arg(it.value());
        it.value() = std::clamp(it.value(), T(0), highest);
    }
}

}  // namespace

QStringList keepFiguresWithin(LanguageLearnProgress& track)
{
    using namespace SessionLimits;
    QStringList outside;
    MasteryDomain::atLeastZero("consecutiveAccurateSessions", track.consecutiveAccurateSessions, outside);
    mapWithin("bestStars", track.bestStars, kMostStars, outside);
    mapWithin("bestWpm", track.bestWpm, kWpm, outside);
    mapWithin("bestAccuracy", track.bestAccuracy, kPercent, outside);
    mapWithin("bestTypos", track.bestTypos, kCount, outside);
    mapWithin("lastSessionWpm", track.lastSessionWpm, kWpm, outside);
    mapWithin("lastSessionAccuracy", track.lastSessionAccuracy, kPercent, outside);
    mapWithin("lastSessionTypos", track.lastSessionTypos, kCount, outside);
    mapWithin("lastSessionTyped", track.lastSessionTyped, kCount, outside);
    mapWithin("lastSessionCorrect", track.lastSessionCorrect, kCount, outside);
    // Needs both maps clamped already: typed -3 with correct 2 has become typed 0, so correct
    // drops to 0 too. A stage without a typed entry keeps its correct count.
    for (auto it = track.lastSessionCorrect.begin(); it != track.lastSessionCorrect.end(); ++it) {
        const auto typed = track.lastSessionTyped.constFind(it.key());
        if (typed != track.lastSessionTyped.cend() && it.value() > *typed) {
            outside
                << QStringLiteral("lastSessionCorrect %1 %2 above typed %3").arg(it.key()).arg(it.value()).arg(*typed);
            it.value() = *typed;
        }
    }
    if (track.graduation) {
        GraduationMission& mission = track.graduation->finalTest;
        MasteryDomain::within("final test bestWpm", mission.bestWpm, qint64(0), kWpm, outside);
        MasteryDomain::within("final test bestAccuracy", mission.bestAccuracy, 0.0, kPercent, outside);
    }
    return outside;
}

Stages stagesOf(const LanguageLearnProgress& track)
{
    // Clamping goes to the nearer end, so a current stage of 1000 reads as the last stage here,
    // while keepWithinCourse resets it to the first.
    return {std::clamp(track.currentGroupIndex, kFirstStage, kLastStage),
            std::clamp(track.highestUnlockedGroup, kFirstStage, kLastStage)};
}

}  // namespace tavlo::LearnCourse
