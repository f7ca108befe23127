#pragma once

#include "platform/Setting.h"

#include <vector>

namespace tavlo {

class UserDefaults;

// Every setting of the app, the user profile's and the whole app's, declared
// once (the types and the one reader and writer: platform/Setting.h). The
// few that the folders below this one read are declared beside their
// readers (the sync folder: platform/cloud/FolderCloudContainer.h; the
// sealing key: model/BundleCrypto.h) and listed in all() with the rest.
namespace Setting {

// The whole app's, first the one every per-profile setting is kept by.
extern const TextSetting activeProfileId;  // a valid profile id; "default"

// Per profile ("profile.<id>.<name>").
extern const TextSetting mode;            // "practice" or "learn"
extern const TextSetting language;        // a Language raw value
extern const TextSetting physicalLayout;  // "ansi" or "iso"
extern const TextSetting selectedLogicalLayoutId;
extern const TextSetting selectedWordSetId;
// Seconds; 0 is a session without a time limit. A day at most: a session
// longer than that is past the history's limits and could not be saved.
extern const IntegerSetting selectedDuration;
extern const IntegerSetting lastTimedDuration;  // the same, never 0
extern const TextSetting speedUnit;             // "WPM" or "CPM"
extern const TextSetting selectedFont;          // a TypingFont raw value
extern const IntegerSetting fontStep;           // 0 to 5, clamped
extern const RealSetting fontSize;              // an earlier version's point size
extern const FlagSetting wordEmphasis;
extern const TextSetting selectedTheme;  // a theme's name, or an earlier one's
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
extern const RealSetting soundVolume;  // 0 to 1
extern const TextSetting soundPackId;
extern const TextSetting timerTickSoundId;
extern const RealSetting timerTickVolume;  // 0 to 1

// The whole app's.
extern const FlagSetting hasSeenFirstLaunchOnboarding;  // shared by every profile
extern const FlagSetting hasSeenBackupOnboarding;
extern const TextSetting statsOpenBehavior;         // a StatsOpenBehavior raw value
extern const DateSetting lastLocalBackupAt;         // the last rolling backup
extern const DataSetting backupFolder;              // the rolling backups' folder, a UTF-8 path
extern const DataSetting statsExportLastSelection;  // a StatsExportSelection, encoded
extern const FlagSetting reduceTransparency;
// The interface language: the code in force (the system's may be one the
// interface has no table for), the user's own choice (none: the system's),
// and the language lists Qt's own texts and the next start go by.
extern const TextSetting appLanguage;
extern const TextSetting userSelectedLanguage;
extern const TextListSetting appleLanguages;
extern const TextListSetting originalSystemLanguages;
extern const FlagSetting cloudSyncEnabled;        // the sync switch
extern const DateSetting sessionLastSyncDate;     // the history's last sync
extern const DateSetting customTextLastSyncDate;  // the library's last sync
extern const IntegerSetting sessionCodecVersion;  // the session records' version last fetched whole
extern const TextSetting updateFeedUrl;
extern const NumberMapSetting soundPackGainCache;  // pack id to the gain its clicks play at
extern const FlagSetting skipDeleteResultConfirmation;
extern const FlagSetting legacySessionImportComplete;
extern const DateSetting lastFullIntegrityCheckAt;
extern const DateSetting lastIncidentDate;
extern const TextSetting lastIncidentReason;
extern const TextSetting lastIncidentPath;
extern const FlagSetting lastIncidentAcknowledged;
extern const TextSetting lastLaunchedVersion;  // What's New
extern const TextSetting lastLaunchedBuild;
extern const TextSetting lastSeenVersion;
extern const DateSetting reviewFirstLaunchAt;  // the review request's bookkeeping
extern const DateSetting reviewLastPromptAt;
extern const TextSetting reviewLastPromptVersion;
extern const IntegerSetting reviewPromptCallCount;
extern const IntegerSetting reviewBestWpmEverSeen;
extern const DateSetting reviewLastSessionAt;                 // per profile
extern const IntegerSetting reviewLifetimeFinishedSessions;   // per profile
extern const IntegerSetting reviewConsecutiveDecentSessions;  // per profile

// Every declaration, each once: the profile's own settings first, in the
// order above, then the app's (the three it keeps per profile last).
const std::vector<AnySetting>& all();

// A setting of a type read from its name (`parse` is the type's
// fromRawValue): its default, and its value (a stored name the type does
// not know is refused by the declaration, so reads as the default).
template <typename T, typename Parse>
T defaultNamed(const TextSetting& setting, Parse parse)
{
    return *parse(QString::fromUtf8(setting.defaultValue));
}

template <typename T, typename Parse>
T named(const TextSetting& setting, const UserDefaults& store, Parse parse)
{
    if (auto parsed = parse(value(setting, store)))
        return *parsed;
    return defaultNamed<T>(setting, parse);
}

// Forgets every per-profile setting of `profileId` (a deleted profile).
void forgetProfile(const QString& profileId, UserDefaults& store);

}  // namespace Setting
}  // namespace tavlo
