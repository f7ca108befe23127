#pragma once

#include "keyboard/PhysicalLayout.h"
#include "model/AppMode.h"
#include "model/Language.h"
#include "model/TypingFont.h"
#include "settings/SettingDeclarations.h"
#include "settings/SpeedUnit.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavlo {

class CustomTextIndex;
struct FirstLaunchInputs;
class SystemKeyboardDetector;
class UserDefaults;

// The neighbours the settings restore and the first-launch step ask. Absent
// ones answer "nothing known" (no keyboard detection, no custom texts).
struct AppViewModelServices {
    const SystemKeyboardDetector* keyboard = nullptr;
    CustomTextIndex* customTexts = nullptr;
};

// The user's practice settings and the main window's screen flags. One per
// process, on the GUI thread. Every per-profile field is written to the
// active profile's settings whenever it is assigned, changed or not, and a
// user change is recorded as a "setting" diagnostics event; observers hear
// only of real changes. Previews are temporary overrides shown before a
// choice is committed; the effective values merge them in.
class AppViewModel : public QObject {
    Q_OBJECT
public:
    using Services = AppViewModelServices;

    // Applies the defaults, then restores the active profile's settings and,
    // once per profile, the first-launch defaults (recording no events).
    explicit AppViewModel(UserDefaults& defaults, Services services = {}, QObject* parent = nullptr);
    explicit AppViewModel(QObject* parent = nullptr);
    ~AppViewModel() override;

    UserDefaults& defaults() const { return defaults_; }
    // True while stored settings are applied; silences the "setting" events.
    bool isRestoringSettings() const { return isRestoringSettings_; }

    // Per-profile settings.
    AppMode mode() const { return mode_; }
    void setMode(AppMode value);
    Language language() const { return language_; }
    void setLanguage(Language value);
    PhysicalLayout physicalLayout() const { return physicalLayout_; }
    void setPhysicalLayout(PhysicalLayout value);
    QString selectedLogicalLayoutId() const { return selectedLogicalLayoutId_; }
    void setSelectedLogicalLayoutId(const QString& value);
    bool showKeyboard() const { return showKeyboard_; }
    void setShowKeyboard(bool value);
    bool showKeyboardHints() const { return showKeyboardHints_; }
    void setShowKeyboardHints(bool value);
    bool showFingerHints() const { return showFingerHints_; }
    void setShowFingerHints(bool value);
    TypingFont selectedFont() const { return selectedFont_; }
    void setSelectedFont(TypingFont value);
    bool wordEmphasis() const { return wordEmphasis_; }
    void setWordEmphasis(bool value);
    // 0 to 5 in use; a value outside is kept here and clamped by the typing
    // area, and stored as the nearest end.
    qint64 fontStep() const { return fontStep_; }
    void setFontStep(qint64 value);
    // Seconds; 0 is no time limit.
    qint64 selectedDuration() const { return selectedDuration_; }
    void setSelectedDuration(qint64 value);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit value);
    // A word set, or a custom text ("custom_…").
    QString selectedWordSetId() const { return selectedWordSetId_; }
    void setSelectedWordSetId(const QString& value);
    bool punctuationEnabled() const { return punctuationEnabled_; }
    void setPunctuationEnabled(bool value);
    bool numbersEnabled() const { return numbersEnabled_; }
    void setNumbersEnabled(bool value);
    bool capitalsEnabled() const { return capitalsEnabled_; }
    void setCapitalsEnabled(bool value);
    bool smartDrillEnabled() const { return smartDrillEnabled_; }
    void setSmartDrillEnabled(bool value);
    // Shared by all profiles.
    bool hasSeenFirstLaunchOnboarding() const { return hasSeenFirstLaunchOnboarding_; }
    void setHasSeenFirstLaunchOnboarding(bool value);
    bool hasAppliedFirstLaunchDefaults() const { return hasAppliedFirstLaunchDefaults_; }
    void setHasAppliedFirstLaunchDefaults(bool value);
    bool hasSeenLearnOnboarding() const { return hasSeenLearnOnboarding_; }
    void setHasSeenLearnOnboarding(bool value);
    bool hasSeenPracticeOnboarding() const { return hasSeenPracticeOnboarding_; }
    void setHasSeenPracticeOnboarding(bool value);
    bool hasSeenCourseComplete() const { return hasSeenCourseComplete_; }
    void setHasSeenCourseComplete(bool value);

    // Not stored.
    double maxFontSize() const { return maxFontSize_; }
    void setMaxFontSize(double value);
    bool isSessionActive() const { return isSessionActive_; }
    void setIsSessionActive(bool value);
    bool showResults() const { return showResults_; }
    void setShowResults(bool value);
    bool showProfile() const { return showProfile_; }
    void setShowProfile(bool value);
    bool hasAnySessions() const { return hasAnySessions_; }
    void setHasAnySessions(bool value);
    int calendarYear() const { return calendarYear_; }
    void setCalendarYear(int value);
    QList<int> availableCalendarYears() const { return availableCalendarYears_; }
    void setAvailableCalendarYears(const QList<int>& value);
    bool isPopoverOpen() const { return isPopoverOpen_; }
    void setIsPopoverOpen(bool value);
    bool isOnboardingActive() const { return isOnboardingActive_; }
    void setIsOnboardingActive(bool value);
    bool introRevealSuppressed() const { return introRevealSuppressed_; }
    void setIntroRevealSuppressed(bool value);

    // Previews.
    std::optional<TypingFont> previewFont() const { return previewFont_; }
    void setPreviewFont(std::optional<TypingFont> value);
    std::optional<QString> previewWordSetId() const { return previewWordSetId_; }
    void setPreviewWordSetId(const std::optional<QString>& value);
    std::optional<bool> previewPunctuation() const { return previewPunctuation_; }
    void setPreviewPunctuation(std::optional<bool> value);
    std::optional<bool> previewSmartDrill() const { return previewSmartDrill_; }
    void setPreviewSmartDrill(std::optional<bool> value);
    std::optional<bool> previewWordEmphasis() const { return previewWordEmphasis_; }
    void setPreviewWordEmphasis(std::optional<bool> value);

    QString effectiveWordSetId() const { return previewWordSetId_.value_or(selectedWordSetId_); }
    TypingFont effectiveFont() const { return selectedFont_; }
    bool effectiveWordEmphasis() const { return previewWordEmphasis_.value_or(wordEmphasis_); }
    bool effectivePunctuationEnabled() const { return previewPunctuation_.value_or(punctuationEnabled_); }
    bool effectiveSmartDrillEnabled() const { return previewSmartDrill_.value_or(smartDrillEnabled_); }

    // A word-set, punctuation or Smart Drill preview is set (the font and
    // word-emphasis previews do not count).
    bool hasActivePreview() const;
    // Clears the word-set, punctuation, Smart Drill and word-emphasis
    // previews, in that order; leaves previewFont alone.
    void clearPreviews();

    // Screen and session flags; GUI thread only.
    void toggleKeyboard();  // always announces
    void beginSession();
    void endSessionAndShowResults();
    void endSession();

    // The machine's and the stored facts a first launch starts from.
    FirstLaunchInputs firstLaunchInputs() const;

    // After the active profile changed: drops the previews and loads the new
    // profile's settings into this model.
    void reloadForActiveProfile();

Q_SIGNALS:
    void modeChanged();
    void languageChanged();
    void physicalLayoutChanged();
    void selectedLogicalLayoutIdChanged();
    void showKeyboardChanged();
    void showKeyboardHintsChanged();
    void showFingerHintsChanged();
    void selectedFontChanged();
    void wordEmphasisChanged();
    void fontStepChanged();
    void maxFontSizeChanged();
    void selectedDurationChanged();
    void isSessionActiveChanged();
    void showResultsChanged();
    void showProfileChanged();
    void hasAnySessionsChanged();
    void speedUnitChanged();
    void selectedWordSetIdChanged();
    void punctuationEnabledChanged();
    void numbersEnabledChanged();
    void capitalsEnabledChanged();
    void smartDrillEnabledChanged();
    void hasSeenFirstLaunchOnboardingChanged();
    void hasAppliedFirstLaunchDefaultsChanged();
    void hasSeenLearnOnboardingChanged();
    void hasSeenPracticeOnboardingChanged();
    void hasSeenCourseCompleteChanged();
    void calendarYearChanged();
    void availableCalendarYearsChanged();
    void isPopoverOpenChanged();
    void isOnboardingActiveChanged();
    void introRevealSuppressedChanged();
    void previewFontChanged();
    void previewWordSetIdChanged();
    void previewPunctuationChanged();
    void previewSmartDrillChanged();
    void previewWordEmphasisChanged();

private:
    void restoreSettings();
    void applyFirstLaunchDefaultsIfNeeded();
    void recordSetting(const SettingKey& key, const QString& value);

    UserDefaults& defaults_;
    Services services_;
    bool isRestoringSettings_ = false;
    // The stored fields start at their declarations' defaults; the
    // constructor restores them at once.
    AppMode mode_ = Setting::defaultNamed<AppMode>(Setting::mode, AppMode::fromRawValue);
    Language language_ = Setting::defaultNamed<Language>(Setting::language, Language::fromRawValue);
    PhysicalLayout physicalLayout_ =
        Setting::defaultNamed<PhysicalLayout>(Setting::physicalLayout, PhysicalLayouts::fromRawValue);
    QString selectedLogicalLayoutId_ = QString::fromUtf8(Setting::selectedLogicalLayoutId.defaultValue);
    bool showKeyboard_ = Setting::showKeyboard.defaultValue;
    bool showKeyboardHints_ = Setting::showKeyboardHints.defaultValue;
    bool showFingerHints_ = Setting::showFingerHints.defaultValue;
    TypingFont selectedFont_ = Setting::defaultNamed<TypingFont>(Setting::selectedFont, TypingFont::fromRawValue);
    bool wordEmphasis_ = Setting::wordEmphasis.defaultValue;
    qint64 fontStep_ = Setting::fontStep.defaultValue;
    double maxFontSize_ = 28;
    qint64 selectedDuration_ = Setting::selectedDuration.defaultValue;
    bool isSessionActive_ = false;
    bool showResults_ = false;
    bool showProfile_ = false;
    bool hasAnySessions_ = true;
    SpeedUnit speedUnit_ = Setting::defaultNamed<SpeedUnit>(Setting::speedUnit, SpeedUnits::fromRawValue);
    QString selectedWordSetId_ = QString::fromUtf8(Setting::selectedWordSetId.defaultValue);
    bool punctuationEnabled_ = Setting::punctuationEnabled.defaultValue;
    bool numbersEnabled_ = Setting::numbersEnabled.defaultValue;
    bool capitalsEnabled_ = Setting::capitalsEnabled.defaultValue;
    bool smartDrillEnabled_ = Setting::smartDrillEnabled.defaultValue;
    bool hasSeenFirstLaunchOnboarding_ = Setting::hasSeenFirstLaunchOnboarding.defaultValue;
    bool hasAppliedFirstLaunchDefaults_ = Setting::hasAppliedFirstLaunchDefaults.defaultValue;
    bool hasSeenLearnOnboarding_ = Setting::hasSeenLearnOnboarding.defaultValue;
    bool hasSeenPracticeOnboarding_ = Setting::hasSeenPracticeOnboarding.defaultValue;
    bool hasSeenCourseComplete_ = Setting::hasSeenCourseComplete.defaultValue;
    int calendarYear_;
    QList<int> availableCalendarYears_;
    bool isPopoverOpen_ = false;
    bool isOnboardingActive_ = false;
    bool introRevealSuppressed_ = false;
    std::optional<TypingFont> previewFont_;
    std::optional<QString> previewWordSetId_;
    std::optional<bool> previewPunctuation_;
    std::optional<bool> previewSmartDrill_;
    std::optional<bool> previewWordEmphasis_;
};

// The step a font size of earlier versions maps to: 0 when the largest size
// is 22 or less, else the size's share of 22…max in five steps, rounded half
// away from zero and kept within 0…5.
qint64 legacyFontStep(double size, double maxSize);

}  // namespace tavlo
