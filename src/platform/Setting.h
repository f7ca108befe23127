#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <optional>
#include <variant>

namespace tavlo {

class Clock;
class UserDefaults;
struct TextSetting;

// A setting is one declaration: where it is stored, the type it is stored
// as, its default and the values it may hold. The declaration is the only
// way to read the setting and the only way to write it (the functions of
// namespace Setting below); nothing else of the app names a stored key.
//
// Reading: a missing value reads as the default; a value of a type the
// declaration cannot read, or outside its values, reads as the default too,
// with one log line (once per stored value, however often it is read). So
// no reader ever works with a value the app could not have written (a
// settings file edited by hand, damaged, or written by another version or
// on a computer whose clock was wrong). The stored types convert as the
// user defaults convert them (an integer stored as the text "30" is 30; a
// real is cut to an integer).
//
// Writing: only a value the reader would take back is written, in the
// declaration's type; any other is refused with one log line and the value
// before stays.
//
// The declarations themselves are plain constants, made where every reader
// can reach them (settings/SettingDeclarations.h holds all but the few that
// the folders below it read) and listed once in Setting::all().

// Where a setting is stored.
struct SettingKey {
    enum class Scope {
        // The whole app's: the bare name.
        app,
        // One of the user profile's settings: "profile.<id>.<name>".
        profile,
        // The app's, kept apart per profile: "<name>.profile.<id>".
        appPerProfile,
    };

    const char* name = nullptr;  // Latin-1
    Scope scope = Scope::app;
    // The two per-profile scopes: the setting that names the active profile.
    // Its default names the profile that earlier versions kept under the
    // bare name, which it still reads while its own key holds nothing.
    const TextSetting* profile = nullptr;
    // The name a user's change of it is recorded under in the diagnostics;
    // none: its name.
    const char* event = nullptr;

    // Its name as the log shows it ("selectedDuration", "lastLocalBackupAt").
    QString shownName() const { return QString::fromLatin1(name); }
    QString eventName() const { return QString::fromLatin1(event ? event : name); }
    bool isPerProfile() const { return scope != Scope::app; }
};

struct IntegerSetting {
    SettingKey key;
    qint64 defaultValue;
    qint64 minimum;
    qint64 maximum;
    // Past either end reads (and is written) as that end, a step of a
    // scale, not as the default; still with its log line.
    bool clamps = false;
};

struct RealSetting {
    SettingKey key;
    double defaultValue;
    double minimum;
    double maximum;
};

struct FlagSetting {
    SettingKey key;
    bool defaultValue;
};

struct TextSetting {
    SettingKey key;
    const char* defaultValue;  // UTF-8
    // The values it may hold; none: any text of at most maxLength UTF-16
    // units (an identifier that the code reading it judges further).
    bool (*accepts)(const QString& value) = nullptr;
    qsizetype maxLength = 128;
    // Only a stored text is a text (a number is not written out).
    bool onlyText = false;
    // Never shown in the log (a key).
    bool secret = false;
};

// A moment; none by default. Only a stored date is a date (a text is not).
// A date of something that has happened lies before now: one more than
// aheadSeconds after now (a clock that was wrong when it was written) is
// outside, so a backup or a check is not put off for years. None: any date
// the user defaults keep.
struct DateSetting {
    SettingKey key;
    std::optional<qint64> aheadSeconds;
};

// A dictionary of names to numbers; empty by default. A value that is no
// number makes the whole dictionary unreadable; a number outside
// [minimum, maximum] drops its entry alone.
struct NumberMapSetting {
    SettingKey key;
    double minimum;
    double maximum;
};

// A list of texts; empty by default. An entry that is no text, too long or
// too many entries make the whole list unreadable.
struct TextListSetting {
    SettingKey key;
    qsizetype maxCount;
    qsizetype maxLength;
};

// Bytes that their reader decodes itself (a path, a JSON record); none by
// default. Only stored data is data, and only up to maxBytes.
struct DataSetting {
    SettingKey key;
    qsizetype maxBytes;
};

using AnySetting =
    std::variant<const IntegerSetting*, const RealSetting*, const FlagSetting*, const TextSetting*, const DateSetting*,
                 const NumberMapSetting*, const TextListSetting*, const DataSetting*>;

namespace Setting {

SettingKey keyOf(const AnySetting& setting);

// The reader. The date's domain is judged against `clock`'s now.
qint64 value(const IntegerSetting& setting, const UserDefaults& store);
double value(const RealSetting& setting, const UserDefaults& store);
bool value(const FlagSetting& setting, const UserDefaults& store);
QString value(const TextSetting& setting, const UserDefaults& store);
std::optional<QDateTime> value(const DateSetting& setting, const UserDefaults& store, const Clock& clock);
QHash<QString, double> value(const NumberMapSetting& setting, const UserDefaults& store);
QStringList value(const TextListSetting& setting, const UserDefaults& store);
std::optional<QByteArray> value(const DataSetting& setting, const UserDefaults& store);
// The same, none when nothing is stored or the value is refused (for an
// owner whose missing value means something else than the default).
std::optional<qint64> stored(const IntegerSetting& setting, const UserDefaults& store);
std::optional<double> stored(const RealSetting& setting, const UserDefaults& store);
std::optional<bool> stored(const FlagSetting& setting, const UserDefaults& store);
std::optional<QString> stored(const TextSetting& setting, const UserDefaults& store);

// Whether anything at all is stored for the active profile (for the
// profile served by the bare name, under that name too), readable or not.
bool isStored(const SettingKey& key, const UserDefaults& store);
// Whether the bare name holds anything: a per-profile setting an earlier
// version kept for its one profile.
bool isStoredUnscoped(const SettingKey& key, const UserDefaults& store);

// The writer: for the active profile, or for `profileId` (a writer off the
// GUI thread that must not follow a switch; an invalid identifier writes
// nothing). False when the value is refused.
bool set(const IntegerSetting& setting, qint64 value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
bool set(const RealSetting& setting, double value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
bool set(const FlagSetting& setting, bool value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
bool set(const TextSetting& setting, const QString& value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
bool set(const DateSetting& setting, const QDateTime& value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
bool set(const NumberMapSetting& setting, const QHash<QString, double>& value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
bool set(const TextListSetting& setting, const QStringList& value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
bool set(const DataSetting& setting, const QByteArray& value, UserDefaults& store,
         const std::optional<QString>& profileId = std::nullopt);
// Forgets the value: it reads as the default again.
void remove(const SettingKey& key, UserDefaults& store, const std::optional<QString>& profileId = std::nullopt);

// The key a setting is stored under for the active profile, or for
// `profileId` (none for a per-profile setting and an invalid identifier).
QString storedKey(const SettingKey& key, const UserDefaults& store);
std::optional<QString> storedKey(const SettingKey& key, const QString& profileId);

// The process's store (the user defaults in the config folder), and
// writing its pending changes now.
UserDefaults& standardStore();
void flush(UserDefaults& store);

}  // namespace Setting
}  // namespace tavlo
