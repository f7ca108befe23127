/*
 * Gives typed access to the application-wide settings: each getter and setter pairs one
 * declaration from Setting with the store it is given, and leaves the reading, checking and
 * defaulting to the Setting functions. The statistics tab is stored as text, and one constant
 * table converts it both ways and supplies its labels. A change of the transparency flag is also
 * signalled, through a notifier object shared by the whole process.
 */
#include "settings/AppSettings.h"

#include "platform/Clock.h"
#include "settings/SettingDeclarations.h"

namespace tavlo {
namespace {

struct BehaviorCase {
    StatsOpenBehavior behavior;
    const char* raw;
    LocalizedKey label;
};

constexpr BehaviorCase kBehaviors[] = {
    {StatsOpenBehavior::currentMode, "currentMode",
     LocalizedKey{"settings.statsOpenBehavior.currentMode", "Current Mode"}},
    {StatsOpenBehavior::allHistory, "allHistory", LocalizedKey{"settings.statsOpenBehavior.allHistory", "Trends"}},
    {StatsOpenBehavior::learn, "learn", LocalizedKey{"settings.statsOpenBehavior.learn", "Learn"}},
    {StatsOpenBehavior::practice, "practice", LocalizedKey{"settings.statsOpenBehavior.practice", "Practice"}},
};

const BehaviorCase& caseOf(StatsOpenBehavior behavior)
{
    for (const BehaviorCase& c : kBehaviors) {
        if (c.behavior == behavior)
            return c;
    }
    // Reached only by a value without a row in the table, such as an enumerator added to the enum
    // alone. It then borrows the raw value and label of currentMode, so the first row has to stay
    // the fallback.
    return kBehaviors[0];
}

}  // namespace

QString StatsOpenBehaviors::rawValue(StatsOpenBehavior behavior)
{
    return QString::fromLatin1(caseOf(behavior).raw);
}

std::optional<StatsOpenBehavior> StatsOpenBehaviors::fromRawValue(const QString& raw)
{
    for (const BehaviorCase& c : kBehaviors) {
        // The match is exact and case-sensitive: "learn" gives learn, while "Learn" or an empty
        // string gives none.
        if (raw == QLatin1String(c.raw))
            return c.behavior;
    }
    return std::nullopt;
}

QString StatsOpenBehaviors::label(StatsOpenBehavior behavior)
{
    return caseOf(behavior).label.text();
}

UserDefaults& AppSettings::standardStore()
{
    return Setting::standardStore();
}

QString AppSettings::activeProfileId(UserDefaults& store)
{
    return Setting::value(Setting::activeProfileId, store);
}

void AppSettings::setActiveProfileId(const QString& id, UserDefaults& store)
{
    Setting::set(Setting::activeProfileId, id, store);
}

StatsOpenBehavior AppSettings::statsOpenBehavior(UserDefaults& store)
{
    return Setting::named<StatsOpenBehavior>(Setting::statsOpenBehavior, store, StatsOpenBehaviors::fromRawValue);
}

void AppSettings::setStatsOpenBehavior(StatsOpenBehavior behavior, UserDefaults& store)
{
    Setting::set(Setting::statsOpenBehavior, StatsOpenBehaviors::rawValue(behavior), store);
}

std::optional<QDateTime> AppSettings::lastLocalBackupAt(UserDefaults& store, const Clock& clock)
{
    return Setting::value(Setting::lastLocalBackupAt, store, clock);
}

void AppSettings::setLastLocalBackupAt(const std::optional<QDateTime>& date, UserDefaults& store)
{
    // A QDateTime that is present but invalid is treated like no date, so it clears the key
    // instead of being written.
    if (date && date->isValid())
        Setting::set(Setting::lastLocalBackupAt, *date, store);
    else
        Setting::remove(Setting::lastLocalBackupAt.key, store);
}

bool AppSettings::reduceTransparency(UserDefaults& store)
{
    return Setting::value(Setting::reduceTransparency, store);
}

void AppSettings::setReduceTransparency(bool on, UserDefaults& store)
{
    // Read before the write, while the old value can still be had. An absent key reads as true, so
    // on an empty store setting true emits nothing and setting false emits the signal.
    const bool before = reduceTransparency(store);
    Setting::set(Setting::reduceTransparency, on, store);
    if (before != on)
        Q_EMIT AppSettingsNotifier::shared().reduceTransparencyChanged(on);
}

AppSettingsNotifier& AppSettingsNotifier::shared()
{
    // Never destroyed: connections may outlive any static's order.
    static AppSettingsNotifier* notifier = new AppSettingsNotifier;
    return *notifier;
}

}  // namespace tavlo
