/*
 * Keeps each unit's stored name and its two label keys in one table row. The Latin-1 name is
 * written to and read from storage, while labels go through LocalizedKey::text().
 */
#include "settings/SpeedUnit.h"

#include "settings/LocalizedText.h"

namespace tavlo {
namespace {

struct UnitCase {
    SpeedUnit unit;
    const char* raw;
    LocalizedKey label;
    LocalizedKey spelled;
};

constexpr UnitCase kUnits[] = {
    {SpeedUnit::wpm, "WPM", LocalizedKey{"session.speedUnit.wpm", "WPM"},
     LocalizedKey{"session.speedUnit.wpm.spelled", "words per minute"}},
    {SpeedUnit::cpm, "CPM", LocalizedKey{"session.speedUnit.cpm", "CPM"},
     LocalizedKey{"session.speedUnit.cpm.spelled", "characters per minute"}},
};

// The indexes rely on the row order of kUnits: wpm first, cpm second. A value other than cpm gets
// the wpm row.
const UnitCase& caseOf(SpeedUnit unit)
{
    return unit == SpeedUnit::cpm ? kUnits[1] : kUnits[0];
}

}  // namespace

QString SpeedUnits::rawValue(SpeedUnit unit)
{
    return QString::fromLatin1(caseOf(unit).raw);
}

std::optional<SpeedUnit> SpeedUnits::fromRawValue(const QString& raw)
{
    for (const UnitCase& c : kUnits) {
        if (raw == QLatin1String(c.raw))
            return c.unit;
    }
    return std::nullopt;
}

QString SpeedUnits::label(SpeedUnit unit)
{
    return caseOf(unit).label.text();
}

QString SpeedUnits::spelledLabel(SpeedUnit unit)
{
    return caseOf(unit).spelled.text();
}

}  // namespace tavlo
