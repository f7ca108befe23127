#include "model/LearnCourse.h"

#include "model/LearnProgress.h"

#include <algorithm>

namespace tavlo::LearnCourse {

std::optional<qint64> sessionStage(qint64 index, const std::optional<QString>& phaseId)
{
    qint64 stage = index;
    if (phaseId && !phaseId->isEmpty()) {
        const CurriculumPhase phase = CurriculumPhase::fromId(*phaseId);
        switch (phase.variant()) {
        case CurriculumPhase::Variant::letterGroup:
            if (phase.group() >= 0)
                stage = phase.group();
            break;
        case CurriculumPhase::Variant::advanced:
            stage = Curriculum::capitalsStage + static_cast<qint64>(phase.kind());
            break;
        case CurriculumPhase::Variant::other:
            break;
        }
    }
    if (!isStage(stage))
        return std::nullopt;
    return stage;
}

QStringList keepWithinCourse(LanguageLearnProgress& track)
{
    QStringList outside;
    if (!isStage(track.currentGroupIndex)) {
        outside << QStringLiteral("current stage %1").arg(track.currentGroupIndex);
        track.currentGroupIndex = kFirstStage;
    }
    if (!isStage(track.highestUnlockedGroup)) {
        outside << QStringLiteral("highest stage %1").arg(track.highestUnlockedGroup);
        track.highestUnlockedGroup = track.currentGroupIndex;
    }
    return outside;
}

Stages stagesOf(const LanguageLearnProgress& track)
{
    return {std::clamp(track.currentGroupIndex, kFirstStage, kLastStage),
            std::clamp(track.highestUnlockedGroup, kFirstStage, kLastStage)};
}

}  // namespace tavlo::LearnCourse
