#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

// The physical shape of a keyboard: ANSI (wide Return) or ISO (tall Return,
// an extra key beside the left Shift). The raw values "ansi" and "iso" are
// also what logical layouts list as compatible and the suffixes of resolved
// layout identifiers.
enum class PhysicalLayout { ansi, iso };

namespace PhysicalLayouts {
inline QString rawValue(PhysicalLayout layout)
{
    return layout == PhysicalLayout::iso ? QStringLiteral("iso") : QStringLiteral("ansi");
}

// Exact, case-sensitive: "ISO" gives none.
inline std::optional<PhysicalLayout> fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("ansi"))
        return PhysicalLayout::ansi;
    if (raw == QLatin1String("iso"))
        return PhysicalLayout::iso;
    return std::nullopt;
}

// ansi, iso.
const QList<PhysicalLayout>& allCases();

// The layout picker's label, in the interface language in force.
QString menuLabel(PhysicalLayout layout);
}  // namespace PhysicalLayouts

inline size_t qHash(PhysicalLayout layout, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(layout), seed);
}

}  // namespace tavlo
