#pragma once

#include "settings/ProfileSettingKey.h"
#include "settings/SettingDeclarations.h"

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
    // A setting read through its declaration (settings/SettingDeclarations.h):
    // the default when missing; the default too, with one log line, when
    // what is stored is of a type it cannot read or outside its values.
    static qint64 value(const IntegerSetting& setting, UserDefaults& store = standardStore());
    static double value(const RealSetting& setting, UserDefaults& store = standardStore());
    static bool value(const FlagSetting& setting, UserDefaults& store = standardStore());
    static QString value(const TextSetting& setting, UserDefaults& store = standardStore());
    // The same, none when nothing is stored or the value is refused (for an
    // owner whose missing value means something else than the default).
    static std::optional<qint64> stored(const IntegerSetting& setting, UserDefaults& store = standardStore());
    static std::optional<double> stored(const RealSetting& setting, UserDefaults& store = standardStore());
    static std::optional<bool> stored(const FlagSetting& setting, UserDefaults& store = standardStore());
    static std::optional<QString> stored(const TextSetting& setting, UserDefaults& store = standardStore());

    // The raw readers, for what is no setting's value (presence).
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
