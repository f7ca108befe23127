#include "settings/AppSettings.h"

#include "model/ProfileId.h"
#include "platform/UserDefaults.h"

namespace tavlo {
namespace {

const QString kActiveProfileId = QStringLiteral("activeProfileId");
const QString kStatsOpenBehavior = QStringLiteral("statsOpenBehavior");
const QString kLastLocalBackupAt = QStringLiteral("lastLocalBackupAt");
const QString kReduceTransparency = QStringLiteral("reduceTransparency");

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
    const QString id = store.string(kActiveProfileId).value_or(QStringLiteral("default"));
    return isValidProfileId(id) ? id : QStringLiteral("default");
}

void AppSettings::setActiveProfileId(const QString& id, UserDefaults& store)
{
    if (isValidProfileId(id))
        store.setString(kActiveProfileId, id);
}

StatsOpenBehavior AppSettings::statsOpenBehavior(UserDefaults& store)
{
    if (const std::optional<QString> raw = store.string(kStatsOpenBehavior)) {
        if (auto behavior = StatsOpenBehaviors::fromRawValue(*raw))
            return *behavior;
    }
    return StatsOpenBehavior::currentMode;
}

void AppSettings::setStatsOpenBehavior(StatsOpenBehavior behavior, UserDefaults& store)
{
    store.setString(kStatsOpenBehavior, StatsOpenBehaviors::rawValue(behavior));
}

std::optional<QDateTime> AppSettings::lastLocalBackupAt(UserDefaults& store)
{
    return store.date(kLastLocalBackupAt);
}

void AppSettings::setLastLocalBackupAt(const std::optional<QDateTime>& date, UserDefaults& store)
{
    if (date && date->isValid())
        store.setDate(kLastLocalBackupAt, *date);
    else
        store.remove(kLastLocalBackupAt);
}

bool AppSettings::reduceTransparency(UserDefaults& store)
{
    return store.contains(kReduceTransparency) ? store.boolean(kReduceTransparency) : true;
}

void AppSettings::setReduceTransparency(bool on, UserDefaults& store)
{
    const bool before = reduceTransparency(store);
    store.setBool(kReduceTransparency, on);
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
