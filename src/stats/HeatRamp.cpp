/*
 * Turns per-character typing figures into key colours, tooltip texts and screen-reader sentences
 * for a keyboard heatmap. buildKeyHeatMap walks the layout's labels and collects what HeatTables
 * finds for each key. rampPosition places a value on the scale that HeatRamp::color blends along,
 * with 0 as the best end; the label colour and the spoken tier are chosen from that same position,
 * so they follow one scale. The only lasting data is the constant table of modes.
 */
#include "stats/HeatRamp.h"

#include "model/PercentFormat.h"
#include "platform/LocalizedFormat.h"
#include "platform/Numeric.h"
#include "settings/LocalizedText.h"
#include "settings/ThemeColors.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavlo {
namespace {

// These must match the key codes under which the layout's label table stores its keys.
constexpr quint16 kLeftShift = 56;
constexpr quint16 kRightShift = 60;
constexpr quint16 kSpace = 49;

// Ties a mode to two names: raw is the fixed text that fromRawValue matches, label the one
// translated for display. Changing raw would stop earlier raw values from being recognized.
struct HeatModeCase {
    HeatmapMode mode;
    const char* raw;
    LocalizedKey label;
};

// The order matters: heatModeCase falls back to index 1, so accuracy has to stay second.
constexpr HeatModeCase kHeatModes[] = {
    {HeatmapMode::errors, "Typos", LocalizedKey{"profile.heatmap.mode.typos", "Typos"}},
    {HeatmapMode::accuracy, "Accuracy", LocalizedKey{"profile.heatmap.mode.accuracy", "Accuracy"}},
    {HeatmapMode::speed, "Speed", LocalizedKey{"profile.heatmap.mode.speed", "Speed"}},
};

const HeatModeCase& heatModeCase(HeatmapMode mode)
{
    for (const HeatModeCase& c : kHeatModes)
        if (c.mode == mode)
            return c;
    return kHeatModes[1];
}

// Linear blend that returns a at u = 0 and b at u = 1.
double mix(double a, double b, double u)
{
    return a * (1 - u) + b * u;
}

// A missing table and a missing key both give nothing. Going through constFind keeps a stored 0
// distinct from no entry, which HeatTables::entry depends on.
template <typename T>
std::optional<T> exactly(const std::optional<QHash<QString, T>>& table, const QString& key)
{
    if (!table)
        return std::nullopt;
    const auto it = table->constFind(key);
    if (it == table->cend())
        return std::nullopt;
    return it.value();
}

// The exact spelling wins, so a table with its own "A" entry is not overruled by "a". Only the key
// is lowered: "A" can find "a", but "a" does not find "A".
template <typename T>
std::optional<T> foldingCase(const std::optional<QHash<QString, T>>& table, const QString& key)
{
    if (const std::optional<T> found = exactly(table, key))
        return found;
    return exactly(table, key.toLower());
}

// Holds references to the caller's tables, so it must not outlive them; buildKeyHeatMap creates
// and uses it within one call.
struct HeatTables {
    const QHash<QString, double>& heat;
    const std::optional<QHash<QString, qint64>>& counts;
    const std::optional<QHash<QString, double>>& global;
    const std::optional<QHash<QString, qint64>>& globalCounts;

    // The entry for a character, when its value counts: above 0, or 0 with
    // at least one sample behind it.
    std::optional<KeyHeat::Entry> entry(const QString& printed, const QString& key, bool foldCase) const
    {
        // Wrapped in an optional so that one lookup lambda serves all four tables. QHash shares
        // its data implicitly, so this does not duplicate the entries.
        const std::optional<QHash<QString, double>> heatTable(heat);
        const auto look = [&](const auto& table) { return foldCase ? foldingCase(table, key) : exactly(table, key); };
        const std::optional<double> value = look(heatTable);
        const std::optional<qint64> count = look(counts);
        // An accuracy of 0 with 3 samples is kept; 0 without samples or without a counts table is
        // dropped, as are negative values and NaN.
        if (!value || !(*value > 0 || (*value == 0 && count.value_or(0) >= 1)))
            return std::nullopt;
        return KeyHeat::Entry{printed, *value, count, look(global), look(globalCounts)};
    }
};

// Piecewise linear, with the pieces meeting at their borders: 0.95 gives 0.25, 0.92 gives 0.5 and
// 0.90 gives 0.7. Inside a piece, 0.935 gives 0.25 + 0.015 / 0.03 * 0.25 = 0.375. The min in the
// last piece stops the position at 1 for accuracies below 0.80. A changed border has to be changed
// in both neighbouring pieces, or the colour jumps there.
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

}  // namespace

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
    // Stretches either half to 0 … 1: position 0.25 is halfway from good to medium, 0.75 halfway
    // from medium to low. At 0.5 the upper half starts with u = 0, which is medium itself, so the
    // halves join without a step.
    const double u = lower ? 2 * p : (p - 0.5) * 2;
    return QColor::fromRgbF(float(mix(from.r, to.r, u)), float(mix(from.g, to.g, u)), float(mix(from.b, to.b, u)));
}

namespace HeatmapModes {

QString rawValue(HeatmapMode mode)
{
    return QString::fromLatin1(heatModeCase(mode).raw);
}

std::optional<HeatmapMode> fromRawValue(const QString& raw)
{
    for (const HeatModeCase& c : kHeatModes)
        if (raw == QLatin1String(c.raw))
            return c.mode;
    return std::nullopt;
}

QString label(HeatmapMode mode)
{
    return heatModeCase(mode).label.text();
}

QColor heatLabelColor(HeatmapMode mode, double value, const ThemeColors& colors)
{
    // The switch to white falls where the fill reaches the medium colour and starts toward low.
    if (rampPosition(mode, value) >= 0.5)
        return Qt::white;
    return colors.isLight ? QColor::fromRgbF(0, 0, 0, 0.85f) : QColor::fromRgbF(1, 1, 1, 0.85f);
}

double rampPosition(HeatmapMode mode, double value)
{
    // Not clamped here: an average of 1.2 seconds stays 1.2, and HeatRamp::color holds it at the
    // worst end.
    if (mode != HeatmapMode::accuracy)
        return value;
    // Rounded to 1e-9, so 92 % lands on 0.5 exactly despite binary fractions.
    return std::round(accuracyPosition(value) * 1e9) / 1e9;
}

QString formatValue(HeatmapMode mode, double value)
{
    // Fractions are scaled to percent and seconds to milliseconds: 0.975 becomes 97.5 and 0.182
    // becomes 182. The two percentages are rounded half up beforehand, so the format has nothing
    // left to round; the speed is rounded by the format itself.
    switch (mode) {
    case HeatmapMode::accuracy:
        return localizedFormat(QStringLiteral("profile.heatmap.value.accuracy"), QStringLiteral("%.1f%% accuracy"),
                               {PercentFormat::roundHalfUp(value * 100, 1)});
    case HeatmapMode::errors:
        return localizedFormat(QStringLiteral("profile.heatmap.value.typos"), QStringLiteral("%.0f%% typos"),
                               {PercentFormat::roundHalfUp(value * 100, 0)});
    case HeatmapMode::speed:
        return localizedFormat(QStringLiteral("profile.heatmap.value.speed"), QStringLiteral("%.0f ms avg"),
                               {value * 1000});
    }
    return {};
}

}  // namespace HeatmapModes

QString heatEntryDisplayLabel(const QString& label)
{
    if (label == QLatin1String(" "))
        return localized(QStringLiteral("profile.heatmap.key.space"), QStringLiteral("Space"));
    if (label == QLatin1String("shift"))
        return localized(QStringLiteral("profile.heatmap.key.shift"), QStringLiteral("Shift"));
    if (label == QLatin1String("leftShift"))
        return localized(QStringLiteral("profile.heatmap.key.leftShift"), QStringLiteral("Left Shift"));
    if (label == QLatin1String("rightShift"))
        return localized(QStringLiteral("profile.heatmap.key.rightShift"), QStringLiteral("Right Shift"));
    return label;
}

KeyHeatMap buildKeyHeatMap(const KeyboardLayoutDefinition& definition, const QHash<QString, double>& heatData,
                           const std::optional<QHash<QString, qint64>>& sampleCounts,
                           const std::optional<QHash<QString, double>>& globalHeatData,
                           const std::optional<QHash<QString, qint64>>& globalSampleCounts)
{
    const HeatTables tables{heatData, sampleCounts, globalHeatData, globalSampleCounts};
    const QString space(QLatin1Char(' '));
    // Looked up once for both Shift keys. The printed label is left empty because each key fills
    // in its own side below.
    const std::optional<KeyHeat::Entry> shift = tables.entry(QString(), QStringLiteral("shift"), false);
    KeyHeatMap map;
    for (auto it = definition.labels().cbegin(); it != definition.labels().cend(); ++it) {
        const quint16 code = it.key();
        if (code == kLeftShift || code == kRightShift) {
            if (shift) {
                KeyHeat::Entry entry = *shift;
                entry.label = code == kLeftShift ? QStringLiteral("leftShift") : QStringLiteral("rightShift");
                map.insert(code, KeyHeat{entry.value, {entry}});
            }
            // Leaves before the label lookups, so without a "shift" entry neither Shift key enters
            // the map.
            continue;
        }
        const KeyLabel& label = it.value();
        std::optional<double> value;
        QList<KeyHeat::Entry> entries;
        if (!label.normal.isEmpty()) {
            // Folds case because a key may be printed "A" while its figures are stored under "a".
            if (std::optional<KeyHeat::Entry> normal = tables.entry(label.normal, label.normal, true)) {
                value = normal->value;
                entries.append(*normal);
            }
        }
        // A key printing the same character on both levels would otherwise list it twice. The
        // lookup does not fold case: a shifted "A" without figures must not borrow those of "a".
        if (!label.shifted.isEmpty() && label.shifted != label.normal) {
            if (std::optional<KeyHeat::Entry> shifted = tables.entry(label.shifted, label.shifted, false)) {
                if (!value)
                    value = shifted->value;
                entries.append(*shifted);
            }
        }
        if (code == kSpace) {
            // The layout may already label the bar with a space, in which case the lookups above
            // have added its entry.
            const bool listed = std::any_of(entries.cbegin(), entries.cend(),
                                            [&](const KeyHeat::Entry& e) { return e.label == space; });
            if (!listed) {
                if (std::optional<KeyHeat::Entry> bar = tables.entry(space, space, false)) {
                    // Replaces a value set by another label, so the bar is coloured by the space
                    // character itself.
                    value = bar->value;
                    entries.append(*bar);
                }
            }
        }
        // Each append above comes with a value, so a non-empty list means that value is set. Keys
        // without entries stay out of the map, which lets a lookup tell no data from a heat of 0.
        if (!entries.isEmpty())
            map.insert(code, KeyHeat{*value, entries});
    }
    return map;
}

QString heatmapAccessibilityLabel(HeatmapMode mode)
{
    return localizedFormat(QStringLiteral("profile.a11y.keyboardHeatmap"),
                           QStringLiteral("Keyboard heatmap showing %@ distribution"),
                           {HeatmapModes::label(mode).toLower()});
}

QString heatmapKeyAccessibilityLabel(HeatmapMode mode, const QString& normalLabel, const KeyHeat* heat)
{
    const QString name = normalLabel.isEmpty()
                             ? localized(QStringLiteral("profile.a11y.heatmapKey.unnamed"), QStringLiteral("key"))
                             : normalLabel;
    if (!heat)
        return localizedFormat(QStringLiteral("profile.a11y.heatmapKey.noData"), QStringLiteral("%@. No data yet."),
                               {name});
    const double v = heat->value;
    // Speed is spoken in milliseconds, the other modes in whole percent: 0.182 seconds gives 182,
    // an accuracy of 0.966 gives 97. The conversion saturates, so a huge value cannot overflow the
    // integer.
    const qint64 n = mode == HeatmapMode::speed ? saturatedInt64(std::round(v * 1000))
                                                : saturatedInt64(PercentFormat::roundHalfUp(v * 100, 0));
    QString valueText;
    switch (mode) {
    case HeatmapMode::accuracy:
        valueText = localizedFormat(QStringLiteral("profile.a11y.heatmapKey.accuracyValue"),
                                    QStringLiteral("%lld percent accuracy"), {n});
        break;
    case HeatmapMode::speed:
        valueText = localizedFormat(QStringLiteral("profile.a11y.heatmapKey.speedValue"),
                                    QStringLiteral("%lld milliseconds average"), {n});
        break;
    case HeatmapMode::errors:
        valueText =
            localizedFormat(QStringLiteral("profile.a11y.heatmapKey.typosValue"), QStringLiteral("%lld typos"), {n});
        break;
    }
    // Uses the unrounded value, so the tier follows the colour and not the spoken number. The ramp
    // is split roughly in thirds: accuracy 0.97 lies near 0.08 and is good, 0.93 near 0.42 and is
    // medium, 0.90 at 0.7 and needs work.
    const double p = HeatmapModes::rampPosition(mode, v);
    const bool errors = mode == HeatmapMode::errors;
    QString tier;
    if (p < 0.34)
        tier = errors ? localized(QStringLiteral("profile.a11y.heatmapKey.tier.lowTypoCount"),
                                  QStringLiteral("low typo count"))
                      : localized(QStringLiteral("profile.a11y.heatmapKey.tier.good"), QStringLiteral("good"));
    else if (p < 0.67)
        tier = localized(QStringLiteral("profile.a11y.heatmapKey.tier.medium"), QStringLiteral("medium"));
    else
        tier = errors
                   ? localized(QStringLiteral("profile.a11y.heatmapKey.tier.frequentTypos"),
                               QStringLiteral("frequent typos"))
                   : localized(QStringLiteral("profile.a11y.heatmapKey.tier.needsWork"), QStringLiteral("needs work"));
    return localizedFormat(QStringLiteral("profile.a11y.heatmapKey.full"), QStringLiteral("%@, %@, %@."),
                           {name, valueText, tier});
}

}  // namespace tavlo
