#include "stats/HeatRamp.h"

#include "platform/LocalizedFormat.h"
#include "settings/ThemeColors.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavlo {
namespace {

constexpr quint16 kLeftShift = 56;
constexpr quint16 kRightShift = 60;
constexpr quint16 kSpace = 49;

double mix(double a, double b, double u)
{
    return a * (1 - u) + b * u;
}

std::optional<double> positive(const QHash<QString, double>& heat, const QString& key)
{
    const auto it = heat.constFind(key);
    if (it == heat.cend() || !(it.value() > 0))
        return std::nullopt;
    return it.value();
}

double accuracyPosition(double a)
{
    if (a >= 0.98)
        return 0;
    if (a >= 0.95)
        return (0.98 - a) / 0.03 * 0.25;
    if (a >= 0.92)
        return 0.25 + (0.95 - a) / 0.03 * 0.25;
    if (a >= 0.90)
        return 0.5 + (0.92 - a) / 0.02 * 0.2;
    return 0.7 + std::min(1.0, (0.90 - a) / 0.10) * 0.3;
}

} // namespace

RGB::RGB(const QColor& color)
{
    const QColor srgb = color.toRgb();
    const QColor& used = srgb.isValid() ? srgb : color;
    r = used.redF();
    g = used.greenF();
    b = used.blueF();
}

HeatRamp HeatRamp::fromTheme(const ThemeColors& colors)
{
    return {RGB(colors.accuracyGood), RGB(colors.accuracyMedium), RGB(colors.accuracyLow)};
}

QColor HeatRamp::color(double position) const
{
    const double p = std::clamp(position, 0.0, 1.0);
    const bool lower = p < 0.5;
    const RGB& from = lower ? good : medium;
    const RGB& to = lower ? medium : low;
    const double u = lower ? 2 * p : (p - 0.5) * 2;
    return QColor::fromRgbF(float(mix(from.r, to.r, u)), float(mix(from.g, to.g, u)), float(mix(from.b, to.b, u)));
}

namespace HeatmapModes {

double rampPosition(HeatmapMode mode, double value)
{
    if (mode != HeatmapMode::accuracy)
        return value;
    // Rounded to 1e-9, so 92 % lands on 0.5 exactly despite binary fractions.
    return std::round(accuracyPosition(value) * 1e9) / 1e9;
}

QString formatValue(HeatmapMode mode, double value)
{
    switch (mode) {
    case HeatmapMode::accuracy:
        return localizedFormat(QStringLiteral("profile.heatmap.value.accuracy"), QStringLiteral("%.1f%% accuracy"),
                               {value * 100});
    case HeatmapMode::errors:
        return localizedFormat(QStringLiteral("profile.heatmap.value.typos"), QStringLiteral("%.0f%% typos"),
                               {value * 100});
    case HeatmapMode::speed:
        return localizedFormat(QStringLiteral("profile.heatmap.value.speed"), QStringLiteral("%.0f ms avg"),
                               {value * 1000});
    }
    return {};
}

} // namespace HeatmapModes

QHash<quint16, double> keyHeatValues(const KeyboardLayoutDefinition& layout, const QHash<QString, double>& heat)
{
    QHash<quint16, double> values;
    const std::optional<double> shift = positive(heat, QStringLiteral("shift"));
    const QString space(QLatin1Char(' '));
    for (auto it = layout.labels().cbegin(); it != layout.labels().cend(); ++it) {
        const quint16 code = it.key();
        if (code == kLeftShift || code == kRightShift) {
            if (shift)
                values.insert(code, *shift);
            continue;
        }
        const KeyLabel& label = it.value();
        std::optional<double> value;
        if (!label.normal.isEmpty()) {
            value = positive(heat, label.normal);
            if (!value && !heat.contains(label.normal))
                value = positive(heat, label.normal.toLower());
        }
        if (!value && !label.shifted.isEmpty() && label.shifted != label.normal)
            value = positive(heat, label.shifted);
        if (code == kSpace && label.normal != space && label.shifted != space)
            if (const std::optional<double> bar = positive(heat, space))
                value = bar;
        if (value)
            values.insert(code, *value);
    }
    return values;
}

} // namespace tavlo
