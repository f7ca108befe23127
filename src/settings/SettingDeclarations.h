#pragma once

#include "settings/ProfileSettingKey.h"

#include <QString>
#include <QtGlobal>
#include <variant>
#include <vector>

namespace tavlo {

// Each per-profile setting is declared once: the type it is stored as, its
// default and the values it may hold. Every reader takes a setting through
// its declaration (ProfileSettings::value, ProfileSettings::stored): a
// missing value reads as the default; a value of a type the declaration
// cannot read, or outside its values, reads as the default too, with one log
// line. So no reader ever works with a value the app could not have written
// (a settings file edited by hand, damaged, or written by another version).
//
// The stored types convert as the user defaults convert them (an integer
// stored as the text "30" is 30; a real is cut to an integer).

struct IntegerSetting {
    ProfileSettingKey key;
    qint64 defaultValue;
    qint64 minimum;
    qint64 maximum;
    // Past either end reads as that end (a step of a scale), not as the
    // default; still with its log line.
    bool clamps = false;
};

struct RealSetting {
    ProfileSettingKey key;
    double defaultValue;
    double minimum;
    double maximum;
};

struct FlagSetting {
    ProfileSettingKey key;
    bool defaultValue;
};

struct TextSetting {
    ProfileSettingKey key;
    const char* defaultValue;  // UTF-8
    // The values it may hold; none: any text of at most maxLength UTF-16
    // units (an identifier that the code reading it judges further).
    bool (*accepts)(const QString& value) = nullptr;
    qsizetype maxLength = 128;
};

using AnySetting = std::variant<const IntegerSetting*, const RealSetting*, const FlagSetting*, const TextSetting*>;

namespace Setting {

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

// Every declaration, one per ProfileSettingKey, in the keys' order.
const std::vector<AnySetting>& all();

}  // namespace Setting
}  // namespace tavlo
