#pragma once

#include "db/SessionStore.h"
#include "stats/models/StatsVocabulary.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// Which kind of sessions the statistics export covers.
class StatsExportMode {
public:
    enum Case { practice, learn };

    constexpr StatsExportMode(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // "practice", "learn"; any other text is none.
    static std::optional<StatsExportMode> fromRawValue(const QString& rawValue)
    {
        if (rawValue == QLatin1String("practice"))
            return practice;
        if (rawValue == QLatin1String("learn"))
            return learn;
        return std::nullopt;
    }
    QString rawValue() const { return case_ == learn ? QStringLiteral("learn") : QStringLiteral("practice"); }

private:
    Case case_;
};

inline size_t qHash(StatsExportMode mode, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<StatsExportMode::Case>(mode)), seed);
}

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
    // The profile whose sessions these are; the export writes only its
    // sessions whatever profile is current by then. None: the current one
    // when the window opens.
    std::optional<QString> profileId;
    friend bool operator==(const StatsExportInputs&, const StatsExportInputs&) = default;
};

}  // namespace tavlo
