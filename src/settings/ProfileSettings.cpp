/*
 * Gives typed access to the active profile's settings in a UserDefaults store. Calls that take a
 * setting declaration go straight on to the Setting functions. Calls that take a ProfileSettingKey
 * use storedKey() to compose the full key and, when reading, readSetting() for the fallback to the
 * unscoped one. Writes go to the composed key only, so a legacy value is read but not changed
 * here.
 */
#include "settings/ProfileSettings.h"

#include "model/ProfileId.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo {
namespace {

const QString kDefaultProfile = QStringLiteral("default");

// The typed reading of one key, applied to the scoped key and, for the
// profile "default", to the unscoped legacy key.
template <typename Read>
auto readSetting(ProfileSettingKey key, UserDefaults& store, Read read)
{
    const QString scoped = ProfileSettings::storedKey(key, AppSettings::activeProfileId(store));
    // Presence is asked first because a typed read cannot tell a missing value from a stored 0 or
    // false: a scoped false must win over a legacy true.
    if (store.contains(scoped))
        return read(scoped);
    // A global key's composed form is already its bare name, so a second look would only repeat
    // the first.
    if (!isGlobal(key) && AppSettings::activeProfileId(store) == kDefaultProfile)
        return read(rawValue(key));
    // The value-initialised result type of the caller's reader: an empty optional, 0 or false.
    return decltype(read(scoped)){};
}

}  // namespace

// The Setting:: prefix matters in these overloads and in value(): a bare stored(setting, store)
// would find this member again and recurse without end.
std::optional<qint64> ProfileSettings::stored(const IntegerSetting& setting, UserDefaults& store)
{
    return Setting::stored(setting, store);
}

std::optional<double> ProfileSettings::stored(const RealSetting& setting, UserDefaults& store)
{
    return Setting::stored(setting, store);
}

std::optional<bool> ProfileSettings::stored(const FlagSetting& setting, UserDefaults& store)
{
    return Setting::stored(setting, store);
}

std::optional<QString> ProfileSettings::stored(const TextSetting& setting, UserDefaults& store)
{
    return Setting::stored(setting, store);
}

qint64 ProfileSettings::value(const IntegerSetting& setting, UserDefaults& store)
{
    return Setting::value(setting, store);
}

double ProfileSettings::value(const RealSetting& setting, UserDefaults& store)
{
    return Setting::value(setting, store);
}

bool ProfileSettings::value(const FlagSetting& setting, UserDefaults& store)
{
    return Setting::value(setting, store);
}

QString ProfileSettings::value(const TextSetting& setting, UserDefaults& store)
{
    return Setting::value(setting, store);
}

UserDefaults& ProfileSettings::standardStore()
{
    return UserDefaults::standard();
}

QString ProfileSettings::storedKey(ProfileSettingKey key, const QString& profileId)
{
    if (isGlobal(key))
        return rawValue(key);
    // For the key mode and the profile "default" this gives "profile.default.mode".
    return QStringLiteral("profile.") + profileId + QLatin1Char('.') + rawValue(key);
}

std::optional<QVariant> ProfileSettings::object(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.object(k); });
}

std::optional<QString> ProfileSettings::string(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.string(k); });
}

qint64 ProfileSettings::integer(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.integer(k); });
}

bool ProfileSettings::boolean(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.boolean(k); });
}

float ProfileSettings::floatValue(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) {
        // A double beyond float's range has no float value; it reads as the
        // nearest one (NaN as 0, like any unreadable number).
        const double d = store.doubleValue(k);
        // Must come before the clamp: comparisons with NaN are false, so std::clamp would hand it
        // back unchanged.
        if (std::isnan(d))
            return 0.0f;
        // Converting an out-of-range double to float is undefined, so 1e300 is first cut to about
        // 3.4e38; infinity ends there too.
        return static_cast<float>(std::clamp(d, double(-std::numeric_limits<float>::max()),
                                             double(std::numeric_limits<float>::max())));
    });
}

double ProfileSettings::doubleValue(ProfileSettingKey key, UserDefaults& store)
{
    return readSetting(key, store, [&](const QString& k) { return store.doubleValue(k); });
}

void ProfileSettings::set(const QVariant& value, ProfileSettingKey key, UserDefaults& store)
{
    set(value, key, AppSettings::activeProfileId(store), store);
}

void ProfileSettings::set(const QVariant& value, ProfileSettingKey key, const QString& profileId,
                          UserDefaults& store)
{
    // A global key passes with any id, since storedKey() does not use the id for it.
    if (!isGlobal(key) && !isValidProfileId(profileId))
        return;
    const QString stored = storedKey(key, profileId);
    if (!value.isValid()) {
        // Only the composed key goes. In the profile "default", the key readers then fall back to
        // an unscoped value if there is one.
        store.remove(stored);
        return;
    }
    if (value.typeId() == QMetaType::Float)
        store.set(stored, QVariant(static_cast<double>(value.toFloat())));
    else
        store.set(stored, value);
}

}  // namespace tavlo
