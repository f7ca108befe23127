#pragma once

#include <QString>
#include <optional>

namespace tavlo {

// The unit every speed figure is shown in.
enum class SpeedUnit { wpm, cpm };

namespace SpeedUnits {
inline constexpr SpeedUnit allCases[] = {SpeedUnit::wpm, SpeedUnit::cpm};
// "WPM" / "CPM".
QString rawValue(SpeedUnit unit);
// Exact match: "cpm" is no speed unit.
std::optional<SpeedUnit> fromRawValue(const QString& raw);
// Short and spelled-out labels, looked up in the interface language at each call.
QString label(SpeedUnit unit);
QString spelledLabel(SpeedUnit unit);
}  // namespace SpeedUnits

}  // namespace tavlo
