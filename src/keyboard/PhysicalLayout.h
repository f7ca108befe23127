#pragma once

#include <QString>
#include <optional>

namespace tavlo {

// The physical shape of a keyboard.
enum class PhysicalLayout { ansi, iso };

namespace PhysicalLayouts {
inline QString rawValue(PhysicalLayout layout)
{
    return layout == PhysicalLayout::iso ? QStringLiteral("iso") : QStringLiteral("ansi");
}

inline std::optional<PhysicalLayout> fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("ansi"))
        return PhysicalLayout::ansi;
    if (raw == QLatin1String("iso"))
        return PhysicalLayout::iso;
    return std::nullopt;
}
}  // namespace PhysicalLayouts

}  // namespace tavlo
