#pragma once

#include "db/SessionStore.h"
#include "stats/models/StatsVocabulary.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// Which sessions the statistics export shows first.
enum class StatsExportMode { practice, learn };

// What the statistics export window opens with; it opens only when there is
// such a value.
struct StatsExportInputs {
    StatsExportMode initialMode = StatsExportMode::practice;
    QList<SessionStore::StatsSession> practiceSessions;
    QList<SessionStore::StatsSession> learnSessions;
    std::optional<QString> initialLanguage;
    std::optional<QString> initialLayoutId;
    std::optional<QString> initialContentId;
    ChartScopePeriod initialPeriod = ChartScopePeriod::all;
    friend bool operator==(const StatsExportInputs&, const StatsExportInputs&) = default;
};

}  // namespace tavlo
