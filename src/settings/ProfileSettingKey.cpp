/*
 * Gives each profile setting key a fixed text name and tells which key is global. The names are
 * written out rather than derived from enumerator positions, so reordering the enum leaves them
 * unchanged. The two functions are independent: the name says nothing about scope, so a caller
 * that needs both has to ask both.
 */
#include "settings/ProfileSettingKey.h"

namespace tavlo {

QString rawValue(ProfileSettingKey key)
{
    // Each name is spelled exactly like its enumerator. Renaming an enumerator does not change its
    // string, and anything that has kept the old string depends on it staying so. The switch has
    // no default label, which lets a compiler with the usual enum warning point out a key that was
    // added without a name.
    switch (key) {
    case ProfileSettingKey::mode: return QStringLiteral("mode");
    case ProfileSettingKey::language: return QStringLiteral("language");
    case ProfileSettingKey::physicalLayout: return QStringLiteral("physicalLayout");
    case ProfileSettingKey::selectedLogicalLayoutId: return QStringLiteral("selectedLogicalLayoutId");
    case ProfileSettingKey::selectedWordSetId: return QStringLiteral("selectedWordSetId");
    case ProfileSettingKey::selectedDuration: return QStringLiteral("selectedDuration");
    case ProfileSettingKey::lastTimedDuration: return QStringLiteral("lastTimedDuration");
    case ProfileSettingKey::speedUnit: return QStringLiteral("speedUnit");
    case ProfileSettingKey::selectedFont: return QStringLiteral("selectedFont");
    case ProfileSettingKey::fontStep: return QStringLiteral("fontStep");
    case ProfileSettingKey::fontSize: return QStringLiteral("fontSize");
    case ProfileSettingKey::wordEmphasis: return QStringLiteral("wordEmphasis");
    case ProfileSettingKey::selectedTheme: return QStringLiteral("selectedTheme");
    case ProfileSettingKey::showKeyboard: return QStringLiteral("showKeyboard");
    case ProfileSettingKey::showKeyboardHints: return QStringLiteral("showKeyboardHints");
    case ProfileSettingKey::showFingerHints: return QStringLiteral("showFingerHints");
    case ProfileSettingKey::punctuationEnabled: return QStringLiteral("punctuationEnabled");
    case ProfileSettingKey::numbersEnabled: return QStringLiteral("numbersEnabled");
    case ProfileSettingKey::capitalsEnabled: return QStringLiteral("capitalsEnabled");
    case ProfileSettingKey::smartDrillEnabled: return QStringLiteral("smartDrillEnabled");
    case ProfileSettingKey::learnUserSelectedRegularStage: return QStringLiteral("learnUserSelectedRegularStage");
    case ProfileSettingKey::learnGraduationTestActive: return QStringLiteral("learnGraduationTestActive");
    case ProfileSettingKey::hasSeenLearnOnboarding: return QStringLiteral("hasSeenLearnOnboarding");
    case ProfileSettingKey::hasSeenPracticeOnboarding: return QStringLiteral("hasSeenPracticeOnboarding");
    case ProfileSettingKey::hasSeenCourseComplete: return QStringLiteral("hasSeenCourseComplete");
    case ProfileSettingKey::hasAppliedFirstLaunchDefaults: return QStringLiteral("hasAppliedFirstLaunchDefaults");
    case ProfileSettingKey::soundEnabled: return QStringLiteral("soundEnabled");
    case ProfileSettingKey::soundVolume: return QStringLiteral("soundVolume");
    case ProfileSettingKey::soundPackId: return QStringLiteral("soundPackId");
    case ProfileSettingKey::timerTickSoundId: return QStringLiteral("timerTickSoundId");
    case ProfileSettingKey::timerTickVolume: return QStringLiteral("timerTickVolume");
    case ProfileSettingKey::hasSeenFirstLaunchOnboarding: return QStringLiteral("hasSeenFirstLaunchOnboarding");
    }
    // Reached only by a value that matches no case, such as one cast from an integer. The result
    // is a null QString, which also tests as empty.
    return {};
}

bool isGlobal(ProfileSettingKey key)
{
    // One key alone is global. Similar names do not count: hasSeenLearnOnboarding and
    // hasAppliedFirstLaunchDefaults both give false. A new key is likewise not global until this
    // comparison is extended.
    return key == ProfileSettingKey::hasSeenFirstLaunchOnboarding;
}

}  // namespace tavlo
