#pragma once

#include "settings/ProfileSettingKey.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace tavlo {

class UserDefaults;

// Reads and writes one setting of the active profile, under
// "profile.<active id>.<name>" (the shared setting under its bare name).
// The key is composed anew at every access, so a profile switch needs no
// reload here. For the profile "default" only, a missing scoped value falls
// back to the unscoped key that earlier versions wrote.
//
// The typed readers give 0 / false for a missing setting; owners whose
// default is something else ask object() for presence first. floatValue
// reads a double beyond float's range as the nearest float. Thread-safe as
// the store is. `store` is the standard user defaults unless given.
struct ProfileSettings {
    static std::optional<QVariant> object(ProfileSettingKey key, UserDefaults& store = standardStore());
    static std::optional<QString> string(ProfileSettingKey key, UserDefaults& store = standardStore());
    static qint64 integer(ProfileSettingKey key, UserDefaults& store = standardStore());
    static bool boolean(ProfileSettingKey key, UserDefaults& store = standardStore());
    static float floatValue(ProfileSettingKey key, UserDefaults& store = standardStore());
    static double doubleValue(ProfileSettingKey key, UserDefaults& store = standardStore());

    // Stores `value` for the active profile; an invalid QVariant removes the
    // key. Floats are stored widened to double.
    static void set(const QVariant& value, ProfileSettingKey key, UserDefaults& store = standardStore());
    // The same for a given profile (for writers that run off the GUI thread
    // and must not follow a switch); an invalid identifier writes nothing.
    static void set(const QVariant& value, ProfileSettingKey key, const QString& profileId,
                    UserDefaults& store = standardStore());

    // The stored key of `key` for `profileId`.
    static QString storedKey(ProfileSettingKey key, const QString& profileId);

    static UserDefaults& standardStore();
};

}  // namespace tavlo
