#include "platform/cloud/RecordVersions.h"

#include <QHash>

namespace tavlo::cloud::RecordVersions {

QList<qsizetype> toGive(const QList<Version>& versions)
{
    const std::optional<qsizetype> best = winner(versions);
    if (!best)
        return {};
    if (versions[*best].deleted)
        return {*best};
    // Each device's winner: grouped by device, ordered by the order alone.
    QHash<QString, QList<qsizetype>> byDevice;
    for (qsizetype i = 0; i < versions.size(); ++i)
        byDevice[versions[i].stamp.device].append(i);
    QList<qsizetype> given{*best};
    for (auto it = byDevice.cbegin(); it != byDevice.cend(); ++it) {
        QList<Version> own;
        for (const qsizetype i : it.value())
            own.append(versions[i]);
        const qsizetype winnerOfDevice = it.value()[*winner(own)];
        if (winnerOfDevice != *best)
            given.append(winnerOfDevice);
    }
    // A fixed order, so every computer gives them alike.
    std::sort(given.begin() + 1, given.end(),
              [&versions](qsizetype a, qsizetype b) { return winsOver(versions[a], versions[b]); });
    return given;
}

}  // namespace tavlo::cloud::RecordVersions
