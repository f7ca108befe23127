/*
 * Defines the settings as constant objects that pair a storage key with a default and the limits a
 * stored value is checked against; the values themselves stay in the store. Small predicates check
 * stored names, and perProfile() and appPerProfile() build keys that point to activeProfileId,
 * whose value selects the profile. all() gathers the declarations, with two from other headers,
 * into one list, and forgetProfile() walks that list to clear a deleted profile. A per-profile
 * setting left out of all() could still be read and written, but would not be forgotten with its
 * profile.
 */
#include "settings/SettingDeclarations.h"

#include "model/AppMode.h"
#include "model/BundleCrypto.h"
#include "model/Language.h"
#include "model/ProfileId.h"
#include "model/SessionLimits.h"
#include "model/TypingFont.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "settings/AppSettings.h"
#include "settings/SpeedUnit.h"
#include "settings/ThemeManager.h"

namespace tavlo {
namespace {

using S = SettingKey::Scope;

// Asks the type's own parser, so a name the type learns later is accepted with no change here. The
// default in the declaration must parse too, because defaultNamed() dereferences the parsed
// default without a check.
bool isModeName(const QString& value)
{
    return AppMode::fromRawValue(value).has_value();
}

bool isLanguageName(const QString& value)
{
    return Language::fromRawValue(value).has_value();
}

// An exact, case-sensitive match: a stored "ISO" is refused and reads as the default "ansi".
bool isPhysicalLayoutName(const QString& value)
{
    return value == QLatin1String("ansi") || value == QLatin1String("iso");
}

bool isSpeedUnitName(const QString& value)
{
    return SpeedUnits::fromRawValue(value).has_value();
}

bool isFontName(const QString& value)
{
    return TypingFont::fromRawValue(value).has_value();
}

// Earlier theme names that ThemeManager still resolves pass as well, so a choice saved under one
// is not refused.
bool isThemeName(const QString& value)
{
    return ThemeManager::themeNamed(value).has_value();
}

bool isProfileIdValue(const QString& value)
{
    return isValidProfileId(value);
}

bool isStatsOpenBehaviorName(const QString& value)
{
    return StatsOpenBehaviors::fromRawValue(value).has_value();
}

// One of the active profile's settings, recorded under `event` when the
// user changes it (none: its name).
constexpr SettingKey perProfile(const char* name, const char* event = nullptr)
{
    // Only the address of activeProfileId is taken, so it does not matter that the object is
    // defined further down. The event name has no part in the stored key.
    return {name, S::profile, &Setting::activeProfileId, event};
}

// The app's, kept apart per profile.
constexpr SettingKey appPerProfile(const char* name)
{
    return {name, S::appPerProfile, &Setting::activeProfileId};
}

// Taken from the session limits rather than written out, so the longest duration a setting allows
// cannot drift from the longest a session may last.
constexpr qint64 kDaySeconds = static_cast<qint64>(SessionLimits::kSessionSeconds);
// A count kept across launches: far past any typist's, and one more never
// overflows.
constexpr qint64 kLifetimeCount = 2'147'483'647;
// The longest version or build text a release carries, and a path.
constexpr qsizetype kVersionLength = 64;
constexpr qsizetype kPathLength = 4'096;
// The system's preferred languages: language tags, a few of them.
constexpr qsizetype kLanguageTags = 256;
constexpr qsizetype kLanguageTagLength = 128;

}  // namespace

namespace Setting {

// Has a plain key, not a perProfile() one: the id must be readable before a per-profile key can be
// composed. A stored id that fails the check reads as the default one.
const TextSetting activeProfileId{{"activeProfileId"}, kDefaultProfileIdText, isProfileIdValue, 64};

const TextSetting mode{perProfile("mode"), "practice", isModeName};
const TextSetting language{perProfile("language"), "en", isLanguageName};
// The first string is the stored name, the second the event name. Changing the first cuts off
// values already saved; changing the second affects only what is recorded.
const TextSetting physicalLayout{perProfile("physicalLayout", "keyboardType"), "ansi", isPhysicalLayoutName};
// No predicate is given, so an id that no layout has is not caught here and the code that looks it
// up has to handle it. The same holds for the word set and sound ids below.
const TextSetting selectedLogicalLayoutId{perProfile("selectedLogicalLayoutId", "layout"), "qwerty_en"};
const TextSetting selectedWordSetId{perProfile("selectedWordSetId", "wordSet"), "en_200"};
const IntegerSetting selectedDuration{perProfile("selectedDuration", "duration"), 60, 0, kDaySeconds};
// The lower bound is 1, not 0: a stored 0 is refused here and reads as 60, while selectedDuration
// accepts it as a choice of its own.
const IntegerSetting lastTimedDuration{perProfile("lastTimedDuration"), 60, 1, kDaySeconds};
const TextSetting speedUnit{perProfile("speedUnit"), "WPM", isSpeedUnitName};
const TextSetting selectedFont{perProfile("selectedFont", "font"), "System Mono", isFontName};
// The last argument asks for clamping: a stored 9 reads as 5 and -2 as 0, where without it both
// would be refused and read as 3.
const IntegerSetting fontStep{perProfile("fontStep"), 3, 0, 5, true};
// 0 is both the default and an allowed value, so value() cannot show whether a size was ever
// saved; stored() can.
const RealSetting fontSize{perProfile("fontSize"), 0, 0, 1'000};
const FlagSetting wordEmphasis{perProfile("wordEmphasis"), false};
const TextSetting selectedTheme{perProfile("selectedTheme"), "Dracula", isThemeName};
const FlagSetting showKeyboard{perProfile("showKeyboard"), true};
const FlagSetting showKeyboardHints{perProfile("showKeyboardHints", "keyboardHints"), true};
const FlagSetting showFingerHints{perProfile("showFingerHints", "fingerHints"), true};
const FlagSetting punctuationEnabled{perProfile("punctuationEnabled", "punctuation"), false};
const FlagSetting numbersEnabled{perProfile("numbersEnabled", "numbers"), false};
const FlagSetting capitalsEnabled{perProfile("capitalsEnabled", "capitals"), false};
const FlagSetting smartDrillEnabled{perProfile("smartDrillEnabled", "smartDrill"), true};
const FlagSetting learnUserSelectedRegularStage{perProfile("learnUserSelectedRegularStage"), false};
const FlagSetting learnGraduationTestActive{perProfile("learnGraduationTestActive"), false};
const FlagSetting hasSeenLearnOnboarding{perProfile("hasSeenLearnOnboarding"), false};
const FlagSetting hasSeenPracticeOnboarding{perProfile("hasSeenPracticeOnboarding"), false};
const FlagSetting hasSeenCourseComplete{perProfile("hasSeenCourseComplete"), false};
const FlagSetting hasAppliedFirstLaunchDefaults{perProfile("hasAppliedFirstLaunchDefaults"), false};
const FlagSetting soundEnabled{perProfile("soundEnabled"), true};
// Not clamped: a stored 1.5 is out of range and reads as 0.3, not as 1.
const RealSetting soundVolume{perProfile("soundVolume"), 0.3, 0, 1};
const TextSetting soundPackId{perProfile("soundPackId"), "nk-cream"};
const TextSetting timerTickSoundId{perProfile("timerTickSoundId"), "clock_tick"};
const RealSetting timerTickVolume{perProfile("timerTickVolume"), 0.3, 0, 1};

// ProfileSettingKey has this setting too, as its shared key; the stored name must be the same in
// both for them to reach one value.
const FlagSetting hasSeenFirstLaunchOnboarding{{"hasSeenFirstLaunchOnboarding"}, false};
const FlagSetting hasSeenBackupOnboarding{{"hasSeenBackupOnboarding"}, false};
const TextSetting statsOpenBehavior{{"statsOpenBehavior"}, "currentMode", isStatsOpenBehaviorName};
const DateSetting lastLocalBackupAt{{"lastLocalBackupAt"}, kDaySeconds};
// The stored name differs from the identifier, as in several lines below. The stored name is the
// one that counts: renaming it would leave saved values unread.
const DataSetting backupFolder{{"backupFolderBookmark"}, kPathLength};
const DataSetting statsExportLastSelection{{"statsExport.lastSelection"}, 16 * 1024};
const FlagSetting reduceTransparency{{"reduceTransparency"}, true};
const TextSetting appLanguage{{"AppLanguage"}, "en", nullptr, kLanguageTagLength, true};
const TextSetting userSelectedLanguage{{"UserSelectedLanguage"}, "", nullptr, 128, true};
const TextListSetting appleLanguages{{"AppleLanguages"}, kLanguageTags, kLanguageTagLength};
const TextListSetting originalSystemLanguages{{"OriginalSystemLanguages"}, kLanguageTags, kLanguageTagLength};
const FlagSetting cloudSyncEnabled{{"iCloudSyncEnabled"}, false};
const DateSetting sessionLastSyncDate{{"tavlo.cloudkit.lastSyncDate"}, std::nullopt};
const DateSetting customTextLastSyncDate{{"tavlo.cloudkit.customTextLastSyncDate"}, std::nullopt};
const IntegerSetting sessionCodecVersion{{"tavlo.cloudkit.sessionCodecVersion"}, 0, 0, kLifetimeCount};
const TextSetting updateFeedUrl{{"SUFeedURL"}, "", nullptr, kPathLength, true};
// The gain a pack's loudest sample was measured to need (0.8 over a peak
// above 0.001): a gain past that would play every click at full scale.
const NumberMapSetting soundPackGainCache{{"soundPackGainCache"}, 1e-4, 800};
const FlagSetting skipDeleteResultConfirmation{{"skipDeleteResultConfirmation"}, false};
const FlagSetting legacySessionImportComplete{{"dbMigrationComplete"}, false};
const DateSetting lastFullIntegrityCheckAt{{"tavlo.db.lastFullCheckAt"}, kDaySeconds};
const DateSetting lastIncidentDate{{"tavlo.db.lastIncidentDate"}, std::nullopt};
const TextSetting lastIncidentReason{{"tavlo.db.lastIncidentReason"}, "", nullptr, kPathLength, true};
const TextSetting lastIncidentPath{{"tavlo.db.lastIncidentPath"}, "", nullptr, kPathLength, true};
const FlagSetting lastIncidentAcknowledged{{"tavlo.db.lastIncidentAcknowledged"}, false};
const TextSetting lastLaunchedVersion{{"WhatsNew.lastLaunchedVersion"}, "", nullptr, kVersionLength};
const TextSetting lastLaunchedBuild{{"WhatsNew.lastLaunchedBuild"}, "", nullptr, kVersionLength};
const TextSetting lastSeenVersion{{"WhatsNew.lastSeenVersion"}, "", nullptr, kVersionLength};
const DateSetting reviewFirstLaunchAt{{"review.firstLaunchAt"}, kDaySeconds};
const DateSetting reviewLastPromptAt{{"review.lastPromptAt"}, kDaySeconds};
const TextSetting reviewLastPromptVersion{{"review.lastPromptVersion"}, "", nullptr, kVersionLength, true};
const IntegerSetting reviewPromptCallCount{{"review.promptCallCount"}, 0, 0, kLifetimeCount};
const IntegerSetting reviewBestWpmEverSeen{{"review.bestWpmEverSeen"}, 0, 0, SessionLimits::kWpm};
// This date and the two counts below go by the active profile, so each profile has its own; the
// review settings above them are shared by the whole app.
const DateSetting reviewLastSessionAt{appPerProfile("review.lastSessionAt"), kDaySeconds};
const IntegerSetting reviewLifetimeFinishedSessions{appPerProfile("review.lifetimeFinishedSessions"), 0, 0,
                                                    kLifetimeCount};
const IntegerSetting reviewConsecutiveDecentSessions{appPerProfile("review.consecutiveDecentSessions"), 0, 0,
                                                     kLifetimeCount};

const std::vector<AnySetting>& all()
{
    // Built once, on the first call. The entries are pointers to objects at namespace scope, so
    // they stay valid while the program runs. The list is kept by hand, and a new declaration has
    // to be added in its group.
    static const std::vector<AnySetting> settings = {
        &mode,
        &language,
        &physicalLayout,
        &selectedLogicalLayoutId,
        &selectedWordSetId,
        &selectedDuration,
        &lastTimedDuration,
        &speedUnit,
        &selectedFont,
        &fontStep,
        &fontSize,
        &wordEmphasis,
        &selectedTheme,
        &showKeyboard,
        &showKeyboardHints,
        &showFingerHints,
        &punctuationEnabled,
        &numbersEnabled,
        &capitalsEnabled,
        &smartDrillEnabled,
        &learnUserSelectedRegularStage,
        &learnGraduationTestActive,
        &hasSeenLearnOnboarding,
        &hasSeenPracticeOnboarding,
        &hasSeenCourseComplete,
        &hasAppliedFirstLaunchDefaults,
        &soundEnabled,
        &soundVolume,
        &soundPackId,
        &timerTickSoundId,
        &timerTickVolume,

        &activeProfileId,
        &hasSeenFirstLaunchOnboarding,
        &hasSeenBackupOnboarding,
        &statsOpenBehavior,
        &lastLocalBackupAt,
        &backupFolder,
        &statsExportLastSelection,
        &reduceTransparency,
        &appLanguage,
        &userSelectedLanguage,
        &appleLanguages,
        &originalSystemLanguages,
        &cloudSyncEnabled,
        &cloudSyncFolder,
        &sessionLastSyncDate,
        &customTextLastSyncDate,
        &sessionCodecVersion,
        &updateFeedUrl,
        &sealingKey,
        &soundPackGainCache,
        &skipDeleteResultConfirmation,
        &legacySessionImportComplete,
        &lastFullIntegrityCheckAt,
        &lastIncidentDate,
        &lastIncidentReason,
        &lastIncidentPath,
        &lastIncidentAcknowledged,
        &lastLaunchedVersion,
        &lastLaunchedBuild,
        &lastSeenVersion,
        &reviewFirstLaunchAt,
        &reviewLastPromptAt,
        &reviewLastPromptVersion,
        &reviewPromptCallCount,
        &reviewBestWpmEverSeen,
        &reviewLastSessionAt,
        &reviewLifetimeFinishedSessions,
        &reviewConsecutiveDecentSessions,
    };
    return settings;
}

// Takes the id explicitly, so the deleted profile need not be the active one.
void forgetProfile(const QString& profileId, UserDefaults& store)
{
    for (const AnySetting& setting : all()) {
        const SettingKey key = keyOf(setting);
        // App-wide settings are passed over because the remaining profiles still use them: for a
        // deleted profile, its mode is removed while activeProfileId is left alone.
        if (key.isPerProfile())
            remove(key, store, profileId);
    }
}

}  // namespace Setting
}  // namespace tavlo
