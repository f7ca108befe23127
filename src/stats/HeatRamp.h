#pragma once

#include "keyboard/KeyboardLayoutDefinition.h"
#include "platform/Numeric.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tavlo {

struct ThemeColors;

// What heat values measure: a typo rate (fraction), an accuracy (fraction)
// or the average time per keystroke in seconds. Every heatmap shown today
// uses accuracy.
enum class HeatmapMode { errors, accuracy, speed };

// The sRGB components of a colour, 0 … 1.
struct RGB {
    double r = 0;
    double g = 0;
    double b = 0;

    RGB() = default;
    RGB(double red, double green, double blue) : r(red), g(green), b(blue) {}
    // The colour converted to sRGB (unconverted when that fails).
    explicit RGB(const QColor& color);

    friend bool operator==(const RGB&, const RGB&) = default;
};

// The heat colours from the best (good) through the middle (medium) to the
// worst end (low).
struct HeatRamp {
    RGB good;
    RGB medium;
    RGB low;

    // accuracyGood, accuracyMedium and accuracyLow of the theme.
    static HeatRamp fromTheme(const ThemeColors& colors);
    // Position 0 … 1 (clamped): good to medium below 0.5, medium to low from
    // 0.5 on; opaque.
    QColor color(double position) const;
};

namespace HeatmapModes {
inline constexpr HeatmapMode allCases[] = {HeatmapMode::errors, HeatmapMode::accuracy, HeatmapMode::speed};
// "Typos", "Accuracy", "Speed".
QString rawValue(HeatmapMode mode);
// Exact match: "accuracy" is no mode.
std::optional<HeatmapMode> fromRawValue(const QString& raw);
// Looked up in the interface language at each call.
QString label(HeatmapMode mode);
// Where a value lies on the ramp, 0 the best end: errors and speed the value
// itself; accuracy 0 from 98 %, 0.5 at 92 %, 1 from 80 % down.
double rampPosition(HeatmapMode mode, double value);
// The tooltip's text for a value ("97.5% accuracy").
QString formatValue(HeatmapMode mode, double value);
// The text on a key filled with the value's heat colour: white from ramp
// position 0.5 on, else the control text colour (black at 85 % in a light
// theme, white at 85 % in a dark one).
QColor heatLabelColor(HeatmapMode mode, double value, const ThemeColors& colors);
}  // namespace HeatmapModes

// The tooltip's name for an entry label: "Space", "Shift", "Left Shift",
// "Right Shift"; any other label unchanged.
QString heatEntryDisplayLabel(const QString& label);

// The heat of one key: its value (which colours it) and one entry per
// character it types that has figures, in the order normal label, shifted
// label, space.
struct KeyHeat {
    struct Entry {
        QString label;  // as printed on the key, or "leftShift" / "rightShift"
        double value = 0;
        std::optional<qint64> sampleCount;
        std::optional<double> globalValue;
        std::optional<qint64> globalSampleCount;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    double value = 0;
    QList<Entry> entries;

    friend bool operator==(const KeyHeat&, const KeyHeat&) = default;
};

using KeyHeatMap = QHash<quint16, KeyHeat>;

// The heat of every key of the layout's label table that has figures.
// Shift keys (56, 60) take only the exact "shift" entry. Otherwise the normal
// label is looked up exactly, then in lower case (the entry keeps the printed
// label); the shifted label exactly, its value the key's only when the
// normal gave none; the space bar appends the " " entry when none has it
// yet, and takes its value. A value counts when above 0, or when it is 0
// and rests on at least one sample: a key typed only wrongly is the worst
// key, not a key without data.
KeyHeatMap buildKeyHeatMap(const KeyboardLayoutDefinition& definition, const QHash<QString, double>& heatData,
                           const std::optional<QHash<QString, qint64>>& sampleCounts,
                           const std::optional<QHash<QString, double>>& globalHeatData,
                           const std::optional<QHash<QString, qint64>>& globalSampleCounts);

// The entry of the Shift keys: the mean value of the characters typed only
// with Shift that have one, and their attempts summed (64-bit, held at the
// largest count). None when no such character has a value. For every heat
// map's values and counts (QMap or QHash).
inline const QString kShiftHeatEntry = QStringLiteral("shift");
template <typename Values, typename Counts>
void addShiftHeatEntry(Values& values, Counts& counts, const QSet<QString>& shiftOnly)
{
    double sum = 0;
    qint64 collected = 0;
    qint64 countSum = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!shiftOnly.contains(it.key()))
            continue;
        sum += it.value();
        ++collected;
        countSum = addSaturated(countSum, counts.value(it.key(), 0));
    }
    if (collected == 0)
        return;
    values.insert(kShiftHeatEntry, sum / static_cast<double>(collected));
    counts.insert(kShiftHeatEntry, countSum);
}

// What a screen reader hears for the heatmap as a whole ("Keyboard heatmap
// showing accuracy distribution").
QString heatmapAccessibilityLabel(HeatmapMode mode);
// What a screen reader hears for one key: "a, 97 percent accuracy, good.",
// or "q. No data yet." without heat; an empty name reads "key".
QString heatmapKeyAccessibilityLabel(HeatmapMode mode, const QString& normalLabel, const KeyHeat* heat);

}  // namespace tavlo
