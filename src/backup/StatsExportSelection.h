#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavlo {

class UserDefaults;

// The statistics export's choice, remembered after each successful export
// and read when the export window opens. Every field is text as stored:
// `mode` "practice" or "learn", `period` a ChartScopePeriod raw value,
// `format` "json" or "csv"; the readers judge what they do not know.
struct StatsExportSelection {
    QString mode;
    std::optional<QString> language;
    std::optional<QString> layoutId;
    std::optional<QString> contentId;  // a word set, or a stage index as decimal text
    QString period;
    QString format;

    // Compact JSON; absent members left out.
    QByteArray encode() const;
    // None unless `bytes` is an object whose mode, period and format are
    // strings and whose other members are strings, null or missing.
    static std::optional<StatsExportSelection> decode(const QByteArray& bytes);

    // The stored selection: only a data value that decodes.
    static std::optional<StatsExportSelection> load(const UserDefaults& defaults);
    static void save(const StatsExportSelection& selection, UserDefaults& defaults);

    friend bool operator==(const StatsExportSelection&, const StatsExportSelection&) = default;
};

}  // namespace tavlo
