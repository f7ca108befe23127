#pragma once

#include "settings/ProfileSettingKey.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>
#include <variant>
#include <vector>

namespace tavlo {

class Clock;
class UserDefaults;

// Each setting is declared once: where it is stored, the type it is stored
// as, its default and the values it may hold. Every reader takes a setting
// through its declaration (Setting::value, Setting::stored): a missing value
// reads as the default; a value of a type the declaration cannot read, or
// outside its values, reads as the default too, with one log line (once per
// stored value, however often it is read). So no reader ever works with a
// value the app could not have written (a settings file edited by hand,
// damaged, or written by another version or on a computer whose clock was
// wrong).
//
// The stored types convert as the user defaults convert them (an integer
// stored as the text "30" is 30; a real is cut to an integer).

// Where a setting is stored.
struct SettingKey {
    enum class Scope {
        // One of the profile's settings: "profile.<active id>.<name>" (the
        // bare name for the shared one; see ProfileSettings).
        profile,
        // The whole app's: the bare name.
        app,
        // The app's, kept apart per profile as "<name>.profile.<active id>";
        // the profile "default" falls back to the bare name.
        appPerProfile,
    };

    constexpr SettingKey(ProfileSettingKey key) : scope(Scope::profile), profileKey(key) {}
    constexpr SettingKey(const char* appName, Scope appScope = Scope::app) : scope(appScope), name(appName) {}

    // Its name as the log shows it ("selectedDuration", "lastLocalBackupAt").
    QString shownName() const;

    Scope scope;
    ProfileSettingKey profileKey = ProfileSettingKey::mode;
    const char* name = nullptr;  // Latin-1; app settings only
};

struct IntegerSetting {
    SettingKey key;
    qint64 defaultValue;
    qint64 minimum;
    qint64 maximum;
    // Past either end reads as that end (a step of a scale), not as the
    // default; still with its log line.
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

using AnySetting = std::variant<const IntegerSetting*, const RealSetting*, const FlagSetting*, const TextSetting*,
                                const DateSetting*, const NumberMapSetting*>;

namespace Setting {

// Per profile, one per ProfileSettingKey, in the keys' order.
extern const TextSetting mode;                      // "practice" or "learn"
extern const TextSetting language;                  // a Language raw value
extern const TextSetting physicalLayout;            // "ansi" or "iso"
extern const TextSetting selectedLogicalLayoutId;
extern const TextSetting selectedWordSetId;
// Seconds; 0 is a session without a time limit. A day at most: a session
// longer than that is past the history's limits and could not be saved.
extern const IntegerSetting selectedDuration;
extern const IntegerSetting lastTimedDuration;      // the same, never 0
extern const TextSetting speedUnit;                 // "WPM" or "CPM"
extern const TextSetting selectedFont;              // a TypingFont raw value
extern const IntegerSetting fontStep;               // 0 to 5, clamped
extern const RealSetting fontSize;                  // an earlier version's point size
extern const FlagSetting wordEmphasis;
extern const TextSetting selectedTheme;             // a theme's name, or an earlier one's
extern const FlagSetting showKeyboard;
extern const FlagSetting showKeyboardHints;
extern const FlagSetting showFingerHints;
extern const FlagSetting punctuationEnabled;
extern const FlagSetting numbersEnabled;
extern const FlagSetting capitalsEnabled;
extern const FlagSetting smartDrillEnabled;
extern const FlagSetting learnUserSelectedRegularStage;
extern const FlagSetting learnGraduationTestActive;
extern const FlagSetting hasSeenLearnOnboarding;
extern const FlagSetting hasSeenPracticeOnboarding;
extern const FlagSetting hasSeenCourseComplete;
extern const FlagSetting hasAppliedFirstLaunchDefaults;
extern const FlagSetting soundEnabled;
extern const RealSetting soundVolume;               // 0 to 1
extern const TextSetting soundPackId;
extern const TextSetting timerTickSoundId;
extern const RealSetting timerTickVolume;           // 0 to 1
extern const FlagSetting hasSeenFirstLaunchOnboarding;

// The whole app's.
extern const TextSetting activeProfileId;           // a valid profile id; "default"
extern const TextSetting statsOpenBehavior;         // a StatsOpenBehavior raw value
extern const DateSetting lastLocalBackupAt;         // the last rolling backup
extern const FlagSetting reduceTransparency;
extern const TextSetting appLanguage;               // a supported interface language code
extern const FlagSetting cloudSyncEnabled;          // the sync switch
extern const TextSetting updateFeedUrl;
extern const NumberMapSetting soundPackGainCache;   // pack id to the gain its clicks play at
extern const FlagSetting skipDeleteResultConfirmation;
extern const FlagSetting legacySessionImportComplete;
extern const DateSetting lastFullIntegrityCheckAt;
extern const DateSetting lastIncidentDate;
extern const TextSetting lastIncidentReason;
extern const TextSetting lastIncidentPath;
extern const FlagSetting lastIncidentAcknowledged;
extern const TextSetting lastLaunchedVersion;       // What's New
extern const TextSetting lastLaunchedBuild;
extern const TextSetting lastSeenVersion;
extern const DateSetting reviewFirstLaunchAt;       // the review request's bookkeeping
extern const DateSetting reviewLastPromptAt;
extern const TextSetting reviewLastPromptVersion;
extern const IntegerSetting reviewPromptCallCount;
extern const IntegerSetting reviewBestWpmEverSeen;
extern const DateSetting reviewLastSessionAt;       // per profile
extern const IntegerSetting reviewLifetimeFinishedSessions;
extern const IntegerSetting reviewConsecutiveDecentSessions;

// Every declaration: the per-profile ones in the keys' order, then the
// app's.
const std::vector<AnySetting>& all();

// The reader. The date's domain is judged against `clock`'s now.
qint64 value(const IntegerSetting& setting, UserDefaults& store);
double value(const RealSetting& setting, UserDefaults& store);
bool value(const FlagSetting& setting, UserDefaults& store);
QString value(const TextSetting& setting, UserDefaults& store);
std::optional<QDateTime> value(const DateSetting& setting, UserDefaults& store, const Clock& clock);
QHash<QString, double> value(const NumberMapSetting& setting, UserDefaults& store);
// The same, none when nothing is stored or the value is refused (for an
// owner whose missing value means something else than the default).
std::optional<qint64> stored(const IntegerSetting& setting, UserDefaults& store);
std::optional<double> stored(const RealSetting& setting, UserDefaults& store);
std::optional<bool> stored(const FlagSetting& setting, UserDefaults& store);
std::optional<QString> stored(const TextSetting& setting, UserDefaults& store);

// The key a setting is stored under for the active profile, and whether
// anything is stored there (for the profile "default", under its bare
// name too).
QString storedKey(const SettingKey& key, UserDefaults& store);
std::optional<QVariant> object(const SettingKey& key, UserDefaults& store);

}  // namespace Setting
}  // namespace tavlo
