/*
 * Names the settings a user profile can hold, as an enum plus a list of its values to loop over.
 * rawValue() turns a key into its text, and ProfileSettings puts a profile prefix in front of that
 * text unless isGlobal() says the key is shared. A setting therefore lives in the store under its
 * name, not its enum number, and a changed name no longer finds values already saved.
 */
#pragma once

#include <QString>
#include <array>

namespace tavlo {

// The closed set of per-profile setting names. Each name is the last
// component of its stored key.
enum class ProfileSettingKey {
    mode,
    language,
    physicalLayout,
    selectedLogicalLayoutId,
    selectedWordSetId,
    selectedDuration,
    lastTimedDuration,
    speedUnit,
    selectedFont,
    fontStep,
    fontSize,
    wordEmphasis,
    selectedTheme,
    showKeyboard,
    showKeyboardHints,
    showFingerHints,
    punctuationEnabled,
    numbersEnabled,
    capitalsEnabled,
    smartDrillEnabled,
    learnUserSelectedRegularStage,
    learnGraduationTestActive,
    hasSeenLearnOnboarding,
    hasSeenPracticeOnboarding,
    hasSeenCourseComplete,
    hasAppliedFirstLaunchDefaults,
    soundEnabled,
    soundVolume,
    soundPackId,
    timerTickSoundId,
    timerTickVolume,
    // Shared by all profiles: always stored under its bare name.
    hasSeenFirstLaunchOnboarding,
};

// Kept by hand in the enum's order. The array's size is deduced from its entries, so the compiler
// accepts a list that lacks a new enumerator; add a new key in both places, or loops over this
// list pass it by.
inline constexpr std::array kAllProfileSettingKeys = {
    ProfileSettingKey::mode,
    ProfileSettingKey::language,
    ProfileSettingKey::physicalLayout,
    ProfileSettingKey::selectedLogicalLayoutId,
    ProfileSettingKey::selectedWordSetId,
    ProfileSettingKey::selectedDuration,
    ProfileSettingKey::lastTimedDuration,
    ProfileSettingKey::speedUnit,
    ProfileSettingKey::selectedFont,
    ProfileSettingKey::fontStep,
    ProfileSettingKey::fontSize,
    ProfileSettingKey::wordEmphasis,
    ProfileSettingKey::selectedTheme,
    ProfileSettingKey::showKeyboard,
    ProfileSettingKey::showKeyboardHints,
    ProfileSettingKey::showFingerHints,
    ProfileSettingKey::punctuationEnabled,
    ProfileSettingKey::numbersEnabled,
    ProfileSettingKey::capitalsEnabled,
    ProfileSettingKey::smartDrillEnabled,
    ProfileSettingKey::learnUserSelectedRegularStage,
    ProfileSettingKey::learnGraduationTestActive,
    ProfileSettingKey::hasSeenLearnOnboarding,
    ProfileSettingKey::hasSeenPracticeOnboarding,
    ProfileSettingKey::hasSeenCourseComplete,
    ProfileSettingKey::hasAppliedFirstLaunchDefaults,
    ProfileSettingKey::soundEnabled,
    ProfileSettingKey::soundVolume,
    ProfileSettingKey::soundPackId,
    ProfileSettingKey::timerTickSoundId,
    ProfileSettingKey::timerTickVolume,
    ProfileSettingKey::hasSeenFirstLaunchOnboarding,
};

// The setting's name ("mode", "hasSeenFirstLaunchOnboarding", …).
QString rawValue(ProfileSettingKey key);
// True for a key stored once for all profiles: storedKey() then ignores the profile id, and
// readSetting() tries no second key.
bool isGlobal(ProfileSettingKey key);

}  // namespace tavlo
