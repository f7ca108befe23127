#pragma once

#include "db/Row.h"
#include "model/LearnCourse.h"

#include <QString>
#include <optional>

namespace tavlo {

// A history read's learn rows carry the course stage they count for, never
// the stored index alone: LearnCourse::sessionStage of the index and the
// phase id. The phase id lies behind the payloads, so a read takes it for
// learn rows only.
inline const QString& learnPhaseColumn()
{
    static const QString column =
        QStringLiteral("CASE WHEN wordSetId = 'learn' THEN curriculumPhaseId END AS curriculumPhaseId");
    return column;
}

// The stage of a row read with learnPhaseColumn(); a row of another mode
// keeps its index.
inline std::optional<qint64> learnStageOfRow(const QString& wordSetId, const std::optional<qint64>& index,
                                             const Row& row)
{
    if (wordSetId != QLatin1String("learn"))
        return index;
    return LearnCourse::sessionStage(index, row.optionalText(QStringLiteral("curriculumPhaseId")));
}

}  // namespace tavlo
