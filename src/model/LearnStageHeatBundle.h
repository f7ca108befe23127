#pragma once

#include <QMap>
#include <QString>

namespace tavlo {

// What the learn statistics tab shows per stage; never stored.
struct LearnStageHeatBundle {
    QMap<QString, double> stageHeat;
    QMap<QString, qint64> stageCounts;
    QMap<QString, double> lifetimeAccuracy;
    QMap<QString, qint64> lifetimeCounts;

    bool operator==(const LearnStageHeatBundle&) const = default;
};

}  // namespace tavlo
