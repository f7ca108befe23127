#pragma once

#include "stats/models/StatsExportInputs.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace tavlo {

// The file format of a statistics export; "json" and "csv", in that order.
class StatsExportFormat {
public:
    enum Case { json, csv };

    constexpr StatsExportFormat(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    static std::optional<StatsExportFormat> fromRawValue(const QString& rawValue)
    {
        if (rawValue == QLatin1String("json"))
            return json;
        if (rawValue == QLatin1String("csv"))
            return csv;
        return std::nullopt;
    }
    // Also the file's extension.
    QString rawValue() const { return case_ == csv ? QStringLiteral("csv") : QStringLiteral("json"); }
    // The save dialog's one filter: "CSV (*.csv)", "JSON (*.json)".
    QString nameFilter() const
    {
        return case_ == csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("JSON (*.json)");
    }

private:
    Case case_;
};

// What one statistics export covers; written into the JSON file's "scope".
// A plain value that may cross threads.
struct StatsExportScope {
    StatsExportMode mode = StatsExportMode::practice;
    std::optional<QString> language;
    std::optional<QString> layoutId;
    std::optional<QString> wordSetId;  // practice exports only
    std::optional<qint64> stageIndex;  // learn exports only; zero-based
    QString periodKey;                 // a ChartScopePeriod raw value
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    QList<QUuid> sessionIds;  // in export order
    friend bool operator==(const StatsExportScope&, const StatsExportScope&) = default;
};

// The characters one layout types with Shift, and those it types with
// Option (AltGr here), judged by the final key stroke. A character may be in
// both sets.
struct LayoutModifierMap {
    QSet<QString> shiftChars;
    QSet<QString> optionChars;
    friend bool operator==(const LayoutModifierMap&, const LayoutModifierMap&) = default;
};

// By layout id.
using LayoutModifierMaps = QHash<QString, LayoutModifierMap>;

}  // namespace tavlo
