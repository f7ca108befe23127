/*
 * Maps each diagnostics category to its stored text and back through one table, using the enum's
 * numeric value as the index.
 */
#include "diagnostics/DiagCategory.h"

#include <array>

namespace tavlo {
namespace {

// Same order and length as DiagCategory::Case, because the index is cast to the enum and back: nav
// is 9 and kRawValues[9] is "nav". An entry out of place would mislabel events.
constexpr std::array<const char*, 13> kRawValues = {
    "app", "session", "learn", "unlock", "stars", "grad", "textgen", "drill", "layout", "nav", "db", "cloud", "error",
};

}  // namespace

std::optional<DiagCategory> DiagCategory::fromRawValue(const QString& rawValue)
{
    for (size_t i = 0; i < kRawValues.size(); ++i) {
        if (rawValue == QLatin1String(kRawValues[i]))
            return DiagCategory(static_cast<Case>(i));
    }
    return std::nullopt;
}

const QList<DiagCategory>& DiagCategory::allCases()
{
    static const QList<DiagCategory> cases = [] {
        QList<DiagCategory> all;
        for (size_t i = 0; i < kRawValues.size(); ++i)
            all.append(static_cast<Case>(i));
        return all;
    }();
    return cases;
}

QString DiagCategory::rawValue() const
{
    return QString::fromLatin1(kRawValues[static_cast<size_t>(case_)]);
}

}  // namespace tavlo
