#pragma once

#include "keyboard/KeyboardLayoutDefinition.h"

#include <QColor>
#include <QHash>
#include <QString>

namespace tavlo {

struct ThemeColors;

// What heat values measure; the course-complete screen uses accuracy.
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
// Where a value lies on the ramp, 0 the best end: errors and speed the value
// itself; accuracy 0 from 98 %, 0.5 at 92 %, 1 from 80 % down.
double rampPosition(HeatmapMode mode, double value);
// The tooltip's text for a value ("97.5% accuracy").
QString formatValue(HeatmapMode mode, double value);
} // namespace HeatmapModes

// The heat of every key that has some: the normal label (exact, then lower
// case), else the shifted label (exact); the space character's value on the
// space bar; "shift" on both Shift keys. Values of 0 or below count as none.
QHash<quint16, double> keyHeatValues(const KeyboardLayoutDefinition& layout, const QHash<QString, double>& heat);

} // namespace tavlo
