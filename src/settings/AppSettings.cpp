#include "settings/AppSettings.h"

#include "model/ProfileId.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/SettingDeclarations.h"

namespace tavlo {
namespace {

QString keyOf(const SettingKey& key)
{
    return QString::fromLatin1(key.name);
}

struct BehaviorCase {
    StatsOpenBehavior behavior;
    const char* raw;
    LocalizedKey label;
};

constexpr BehaviorCase kBehaviors[] = {
    {StatsOpenBehavior::currentMode, "currentMode",
     LocalizedKey{"settings.statsOpenBehavior.currentMode", "Current Mode"}},
    {StatsOpenBehavior::allHistory, "allHistory",
     LocalizedKey{"settings.statsOpenBehavior.allHistory", "Trends"}},
    {StatsOpenBehavior::learn, "learn", LocalizedKey{"settings.statsOpenBehavior.learn", "Learn"}},
    {StatsOpenBehavior::practice, "practice",
     LocalizedKey{"settings.statsOpenBehavior.practice", "Practice"}},
};

const BehaviorCase& caseOf(StatsOpenBehavior behavior)
{
    for (const BehaviorCase& c : kBehaviors) {
        if (c.behavior == behavior)
            return c;
    }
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
    return UserDefaults::standard();
}

QString AppSettings::activeProfileId(UserDefaults& store)
{
    return Setting::value(Setting::activeProfileId, store);
}

void AppSettings::setActiveProfileId(const QString& id, UserDefaults& store)
{
    if (isValidProfileId(id))
        store.setString(keyOf(Setting::activeProfileId.key), id);
}

StatsOpenBehavior AppSettings::statsOpenBehavior(UserDefaults& store)
{
    return StatsOpenBehaviors::fromRawValue(Setting::value(Setting::statsOpenBehavior, store))
        .value_or(StatsOpenBehavior::currentMode);
}

void AppSettings::setStatsOpenBehavior(StatsOpenBehavior behavior, UserDefaults& store)
{
    store.setString(keyOf(Setting::statsOpenBehavior.key), StatsOpenBehaviors::rawValue(behavior));
}

std::optional<QDateTime> AppSettings::lastLocalBackupAt(UserDefaults& store, const Clock& clock)
{
    return Setting::value(Setting::lastLocalBackupAt, store, clock);
}

void AppSettings::setLastLocalBackupAt(const std::optional<QDateTime>& date, UserDefaults& store)
{
    if (date && date->isValid())
        store.setDate(keyOf(Setting::lastLocalBackupAt.key), *date);
    else
        store.remove(keyOf(Setting::lastLocalBackupAt.key));
}

bool AppSettings::reduceTransparency(UserDefaults& store)
{
    return Setting::value(Setting::reduceTransparency, store);
}

void AppSettings::setReduceTransparency(bool on, UserDefaults& store)
{
    const bool before = reduceTransparency(store);
    store.setBool(keyOf(Setting::reduceTransparency.key), on);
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
