#include "settings/SettingDeclarations.h"

#include "model/AppMode.h"
#include "model/Language.h"
#include "model/SessionLimits.h"
#include "model/TypingFont.h"
#include "settings/SpeedUnit.h"
#include "settings/ThemeManager.h"

namespace tavlo {
namespace {

using K = ProfileSettingKey;

bool isModeName(const QString& value)
{
    return AppMode::fromRawValue(value).has_value();
}

bool isLanguageName(const QString& value)
{
    return Language::fromRawValue(value).has_value();
}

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

bool isThemeName(const QString& value)
{
    return ThemeManager::themeNamed(value).has_value();
}

constexpr qint64 kDaySeconds = static_cast<qint64>(SessionLimits::kSessionSeconds);

}  // namespace

namespace Setting {

const TextSetting mode{K::mode, "practice", isModeName};
const TextSetting language{K::language, "en", isLanguageName};
const TextSetting physicalLayout{K::physicalLayout, "ansi", isPhysicalLayoutName};
const TextSetting selectedLogicalLayoutId{K::selectedLogicalLayoutId, "qwerty_en"};
const TextSetting selectedWordSetId{K::selectedWordSetId, "en_200"};
const IntegerSetting selectedDuration{K::selectedDuration, 60, 0, kDaySeconds};
const IntegerSetting lastTimedDuration{K::lastTimedDuration, 60, 1, kDaySeconds};
const TextSetting speedUnit{K::speedUnit, "WPM", isSpeedUnitName};
const TextSetting selectedFont{K::selectedFont, "System Mono", isFontName};
const IntegerSetting fontStep{K::fontStep, 3, 0, 5, true};
const RealSetting fontSize{K::fontSize, 0, 0, 1'000};
const FlagSetting wordEmphasis{K::wordEmphasis, false};
const TextSetting selectedTheme{K::selectedTheme, "Dracula", isThemeName};
const FlagSetting showKeyboard{K::showKeyboard, true};
const FlagSetting showKeyboardHints{K::showKeyboardHints, true};
const FlagSetting showFingerHints{K::showFingerHints, true};
const FlagSetting punctuationEnabled{K::punctuationEnabled, false};
const FlagSetting numbersEnabled{K::numbersEnabled, false};
const FlagSetting capitalsEnabled{K::capitalsEnabled, false};
const FlagSetting smartDrillEnabled{K::smartDrillEnabled, true};
const FlagSetting learnUserSelectedRegularStage{K::learnUserSelectedRegularStage, false};
const FlagSetting learnGraduationTestActive{K::learnGraduationTestActive, false};
const FlagSetting hasSeenLearnOnboarding{K::hasSeenLearnOnboarding, false};
const FlagSetting hasSeenPracticeOnboarding{K::hasSeenPracticeOnboarding, false};
const FlagSetting hasSeenCourseComplete{K::hasSeenCourseComplete, false};
const FlagSetting hasAppliedFirstLaunchDefaults{K::hasAppliedFirstLaunchDefaults, false};
const FlagSetting soundEnabled{K::soundEnabled, true};
const RealSetting soundVolume{K::soundVolume, 0.3, 0, 1};
const TextSetting soundPackId{K::soundPackId, "nk-cream"};
const TextSetting timerTickSoundId{K::timerTickSoundId, "clock_tick"};
const RealSetting timerTickVolume{K::timerTickVolume, 0.3, 0, 1};
const FlagSetting hasSeenFirstLaunchOnboarding{K::hasSeenFirstLaunchOnboarding, false};

const std::vector<AnySetting>& all()
{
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
        &hasSeenFirstLaunchOnboarding,
    };
    return settings;
}

}  // namespace Setting
}  // namespace tavlo
