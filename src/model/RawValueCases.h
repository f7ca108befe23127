#pragma once

#include <QString>
#include <optional>

namespace tavlo {

// The case of an enumeration class (with `allCases` and `rawValue`) whose
// raw value is exactly `rawValue`, case-sensitive; none when no case has it.
template <typename E>
std::optional<E> caseWithRawValue(const QString& rawValue)
{
    for (E value : E::allCases()) {
        if (value.rawValue() == rawValue)
            return value;
    }
    return std::nullopt;
}

}  // namespace tavlo
