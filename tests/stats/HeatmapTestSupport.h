#pragma once

#include "learn/UnlockViewsFixture.h"

#include <QHash>
#include <QString>

namespace tavlo::test {

// The unlock fixture (its space bar has no labels entry) with some labels
// replaced or added.
inline KeyboardLayoutDefinition heatmapFixtureLayout(const KeyLabels& changed = {})
{
    const KeyboardLayoutDefinition base = unlockFixtureLayout();
    KeyLabels labels = base.labels();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        labels.insert(it.key(), it.value());
    return KeyboardLayoutDefinition(base.id(), base.name(), base.physicalLayout(), base.rows(), labels);
}

inline KeyLabel heatLabel(const char* normal, const char* shifted = "")
{
    return KeyLabel{QString::fromUtf8(normal), QString::fromUtf8(shifted), QString(), QString()};
}

inline QString heatKey(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

}  // namespace tavlo::test
