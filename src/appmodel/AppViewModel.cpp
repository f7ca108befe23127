/*
 * Holds the practice settings and screen flags as fields and keeps the settings in step with the
 * store behind defaults_. A settings setter updates the field, signals a change, writes the field
 * and, for user choices, records an event unless isRestoringSettings_ is set. The constructor and
 * reloadForActiveProfile raise that flag, then run restoreSettings and
 * applyFirstLaunchDefaultsIfNeeded in that order, both feeding the same setters. Word set and
 * duration are coupled: setSelectedWordSetId and restoreSettings replace a duration of 0 when the
 * chosen set is not a custom text.
 */
#include "appmodel/AppViewModel.h"
#include "model/ProfileId.h"

#include "appmodel/FirstLaunchDefaults.h"
#include "customtext/CustomTextIndex.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "keyboard/SystemKeyboardDetector.h"
#include "platform/Background.h"
#include "platform/Observable.h"
#include "platform/SystemLocale.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

const QString kCustomPrefix = QStringLiteral("custom_");
// Inclusive limit applied on restore: a saved custom text of 50 words stays selected, one of 49
// gives way to a word set.
constexpr qint64 kMinimumCustomTextWords = 50;

QString onOff(bool value)
{
    return value ? QStringLiteral("on") : QStringLiteral("off");
}

// Used when services_.keyboard is null, so firstLaunchInputs can work with a reference and needs
// no second branch. The static lives until the process exits, which keeps that reference valid.
const SystemKeyboardDetector& unknownKeyboard()
{
    static const UnknownSystemKeyboard keyboard;
    return keyboard;
}

// The counterpart for a null services_.customTexts. It knows no texts, so restoreSettings then
// replaces a saved custom text by a word set.
CustomTextIndex& noCustomTexts()
{
    static EmptyCustomTextIndex index;
    return index;
}

}  // namespace

qint64 legacyFontStep(double size, double maxSize)
{
    // Written as a negation so that a NaN maximum also returns 0, which maxSize <= 22 would let
    // through. It also keeps the divisor below positive.
    if (!(maxSize > 22))
        return 0;
    // With maxSize 40, size 30 gives 8 / 18 * 5 = 2.22 and so step 2, while size 31 gives 2.5 and
    // so step 3. Size 18 is clamped to 0 and size 50 to 5.
    const double step = std::clamp((size - 22) / (maxSize - 22) * 5, 0.0, 5.0);
    // std::clamp passes a NaN size through, because both its comparisons are false, and
    // std::lround has no specified result for NaN.
    return std::isnan(step) ? 0 : std::lround(step);
}

AppViewModel::AppViewModel(QObject* parent) : AppViewModel(Setting::standardStore(), {}, parent) {}

AppViewModel::AppViewModel(UserDefaults& defaults, Services services, QObject* parent)
    : QObject(parent), defaults_(defaults), services_(services), calendarYear_(QDate::currentDate().year())
{
    // Raised before the first setter runs, because restoring uses the same setters as the user's
    // choices and would otherwise record each as an event. The first-launch step comes second so
    // that its guesses overwrite the restored values, not the other way round.
    isRestoringSettings_ = true;
    restoreSettings();
    applyFirstLaunchDefaultsIfNeeded();
    isRestoringSettings_ = false;
}

AppViewModel::~AppViewModel() = default;

void AppViewModel::recordSetting(const SettingKey& key, const QString& value)
{
    // Only the event is held back: by the time a setter gets here, it has already updated and
    // written its value.
    if (isRestoringSettings_)
        return;
    DiagnosticRecorder::record(QStringLiteral("nav"), QStringLiteral("setting"),
                               {{QStringLiteral("key"), key.eventName()}, {QStringLiteral("value"), value}});
}

// --- per-profile settings: store, announce only a change, then write and
// record in every case -------------------------------------------------------

void AppViewModel::setMode(AppMode value)
{
    setIfChanged(this, mode_, value, &AppViewModel::modeChanged);
    // Writes the field, not the argument. If a slot of the change signal calls this setter again,
    // the field holds the newer value, and this outer write must not put the older one back. The
    // other stored setters follow the same pattern.
    Setting::set(Setting::mode, mode_.rawValue(), defaults_);
    recordSetting(Setting::mode.key, mode_.rawValue());
}

void AppViewModel::setLanguage(Language value)
{
    setIfChanged(this, language_, value, &AppViewModel::languageChanged);
    Setting::set(Setting::language, language_.rawValue(), defaults_);
    recordSetting(Setting::language.key, language_.rawValue());
}

void AppViewModel::setPhysicalLayout(PhysicalLayout value)
{
    setIfChanged(this, physicalLayout_, value, &AppViewModel::physicalLayoutChanged);
    // The raw value is what restoreSettings hands to fromRawValue, so renaming one makes saved
    // choices unreadable and sends them back to the default.
    Setting::set(Setting::physicalLayout, PhysicalLayouts::rawValue(physicalLayout_), defaults_);
    recordSetting(Setting::physicalLayout.key, PhysicalLayouts::rawValue(physicalLayout_));
}

void AppViewModel::setSelectedLogicalLayoutId(const QString& value)
{
    setIfChanged(this, selectedLogicalLayoutId_, value, &AppViewModel::selectedLogicalLayoutIdChanged);
    Setting::set(Setting::selectedLogicalLayoutId, selectedLogicalLayoutId_, defaults_);
    recordSetting(Setting::selectedLogicalLayoutId.key, selectedLogicalLayoutId_);
}

void AppViewModel::setShowKeyboard(bool value)
{
    setIfChanged(this, showKeyboard_, value, &AppViewModel::showKeyboardChanged);
    Setting::set(Setting::showKeyboard, showKeyboard_, defaults_);
    // The event value is shown or hidden, as in toggleKeyboard, where the other switches record on
    // or off.
    recordSetting(Setting::showKeyboard.key, showKeyboard_ ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

void AppViewModel::setShowKeyboardHints(bool value)
{
    setIfChanged(this, showKeyboardHints_, value, &AppViewModel::showKeyboardHintsChanged);
    Setting::set(Setting::showKeyboardHints, showKeyboardHints_, defaults_);
    recordSetting(Setting::showKeyboardHints.key, onOff(showKeyboardHints_));
}

void AppViewModel::setShowFingerHints(bool value)
{
    setIfChanged(this, showFingerHints_, value, &AppViewModel::showFingerHintsChanged);
    Setting::set(Setting::showFingerHints, showFingerHints_, defaults_);
    recordSetting(Setting::showFingerHints.key, onOff(showFingerHints_));
}

void AppViewModel::setSelectedFont(TypingFont value)
{
    setIfChanged(this, selectedFont_, value, &AppViewModel::selectedFontChanged);
    Setting::set(Setting::selectedFont, selectedFont_.rawValue(), defaults_);
    recordSetting(Setting::selectedFont.key, selectedFont_.rawValue());
}

void AppViewModel::setWordEmphasis(bool value)
{
    setIfChanged(this, wordEmphasis_, value, &AppViewModel::wordEmphasisChanged);
    Setting::set(Setting::wordEmphasis, wordEmphasis_, defaults_);
    recordSetting(Setting::wordEmphasis.key, onOff(wordEmphasis_));
}

void AppViewModel::setFontStep(qint64 value)
{
    setIfChanged(this, fontStep_, value, &AppViewModel::fontStepChanged);
    Setting::set(Setting::fontStep, fontStep_, defaults_);
    recordSetting(Setting::fontStep.key, QString::number(fontStep_));
}

// A 0 leaves lastTimedDuration untouched: after 60 and then 0, the field is 0 and the remembered
// limit is still 60, which setSelectedWordSetId can bring back.
void AppViewModel::setSelectedDuration(qint64 value)
{
    setIfChanged(this, selectedDuration_, value, &AppViewModel::selectedDurationChanged);
    Setting::set(Setting::selectedDuration, selectedDuration_, defaults_);
    // Remembered so that leaving an untimed custom text returns to it.
    if (selectedDuration_ != 0)
        Setting::set(Setting::lastTimedDuration, selectedDuration_, defaults_);
    recordSetting(Setting::selectedDuration.key, QString::number(selectedDuration_));
}

void AppViewModel::setSpeedUnit(SpeedUnit value)
{
    setIfChanged(this, speedUnit_, value, &AppViewModel::speedUnitChanged);
    Setting::set(Setting::speedUnit, SpeedUnits::rawValue(speedUnit_), defaults_);
    recordSetting(Setting::speedUnit.key, SpeedUnits::rawValue(speedUnit_));
}

void AppViewModel::setSelectedWordSetId(const QString& value)
{
    setIfChanged(this, selectedWordSetId_, value, &AppViewModel::selectedWordSetIdChanged);
    Setting::set(Setting::selectedWordSetId, selectedWordSetId_, defaults_);
    // Only a custom text runs without a time limit.
    if (!selectedWordSetId_.startsWith(kCustomPrefix) && selectedDuration_ == 0) {
        // Slots of selectedWordSetIdChanged have already run and may have seen the new set with a
        // duration of 0; selectedDurationChanged follows from this call. Outside a restore, the
        // duration's event is also recorded before the word set's.
        setSelectedDuration(Setting::value(Setting::lastTimedDuration, defaults_));
    }
    recordSetting(Setting::selectedWordSetId.key, selectedWordSetId_);
}

void AppViewModel::setPunctuationEnabled(bool value)
{
    setIfChanged(this, punctuationEnabled_, value, &AppViewModel::punctuationEnabledChanged);
    Setting::set(Setting::punctuationEnabled, punctuationEnabled_, defaults_);
    recordSetting(Setting::punctuationEnabled.key, onOff(punctuationEnabled_));
}

void AppViewModel::setNumbersEnabled(bool value)
{
    setIfChanged(this, numbersEnabled_, value, &AppViewModel::numbersEnabledChanged);
    Setting::set(Setting::numbersEnabled, numbersEnabled_, defaults_);
    recordSetting(Setting::numbersEnabled.key, onOff(numbersEnabled_));
}

void AppViewModel::setCapitalsEnabled(bool value)
{
    setIfChanged(this, capitalsEnabled_, value, &AppViewModel::capitalsEnabledChanged);
    Setting::set(Setting::capitalsEnabled, capitalsEnabled_, defaults_);
    recordSetting(Setting::capitalsEnabled.key, onOff(capitalsEnabled_));
}

void AppViewModel::setSmartDrillEnabled(bool value)
{
    setIfChanged(this, smartDrillEnabled_, value, &AppViewModel::smartDrillEnabledChanged);
    Setting::set(Setting::smartDrillEnabled, smartDrillEnabled_, defaults_);
    recordSetting(Setting::smartDrillEnabled.key, onOff(smartDrillEnabled_));
}

// This flag and the four after it are written like the settings above but record no event, even
// outside a restore.
void AppViewModel::setHasSeenFirstLaunchOnboarding(bool value)
{
    setIfChanged(this, hasSeenFirstLaunchOnboarding_, value, &AppViewModel::hasSeenFirstLaunchOnboardingChanged);
    Setting::set(Setting::hasSeenFirstLaunchOnboarding, hasSeenFirstLaunchOnboarding_, defaults_);
}

void AppViewModel::setHasAppliedFirstLaunchDefaults(bool value)
{
    setIfChanged(this, hasAppliedFirstLaunchDefaults_, value, &AppViewModel::hasAppliedFirstLaunchDefaultsChanged);
    Setting::set(Setting::hasAppliedFirstLaunchDefaults, hasAppliedFirstLaunchDefaults_, defaults_);
}

void AppViewModel::setHasSeenLearnOnboarding(bool value)
{
    setIfChanged(this, hasSeenLearnOnboarding_, value, &AppViewModel::hasSeenLearnOnboardingChanged);
    Setting::set(Setting::hasSeenLearnOnboarding, hasSeenLearnOnboarding_, defaults_);
}

void AppViewModel::setHasSeenPracticeOnboarding(bool value)
{
    setIfChanged(this, hasSeenPracticeOnboarding_, value, &AppViewModel::hasSeenPracticeOnboardingChanged);
    Setting::set(Setting::hasSeenPracticeOnboarding, hasSeenPracticeOnboarding_, defaults_);
}

void AppViewModel::setHasSeenCourseComplete(bool value)
{
    setIfChanged(this, hasSeenCourseComplete_, value, &AppViewModel::hasSeenCourseCompleteChanged);
    Setting::set(Setting::hasSeenCourseComplete, hasSeenCourseComplete_, defaults_);
}

// --- fields that are not stored --------------------------------------------

void AppViewModel::setMaxFontSize(double value)
{
    // From here to the preview setters only the field and its signal are touched. The values end
    // with this object, and reloadForActiveProfile leaves them alone except for the previews.
    setIfChanged(this, maxFontSize_, value, &AppViewModel::maxFontSizeChanged);
}

void AppViewModel::setIsSessionActive(bool value)
{
    setIfChanged(this, isSessionActive_, value, &AppViewModel::isSessionActiveChanged);
}

void AppViewModel::setShowResults(bool value)
{
    setIfChanged(this, showResults_, value, &AppViewModel::showResultsChanged);
}

void AppViewModel::setShowProfile(bool value)
{
    setIfChanged(this, showProfile_, value, &AppViewModel::showProfileChanged);
}

void AppViewModel::setHasAnySessions(bool value)
{
    setIfChanged(this, hasAnySessions_, value, &AppViewModel::hasAnySessionsChanged);
}

void AppViewModel::setCalendarYear(int value)
{
    setIfChanged(this, calendarYear_, value, &AppViewModel::calendarYearChanged);
}

void AppViewModel::setAvailableCalendarYears(const QList<int>& value)
{
    setIfChanged(this, availableCalendarYears_, value, &AppViewModel::availableCalendarYearsChanged);
}

void AppViewModel::setIsPopoverOpen(bool value)
{
    setIfChanged(this, isPopoverOpen_, value, &AppViewModel::isPopoverOpenChanged);
}

void AppViewModel::setIsOnboardingActive(bool value)
{
    setIfChanged(this, isOnboardingActive_, value, &AppViewModel::isOnboardingActiveChanged);
}

void AppViewModel::setIntroRevealSuppressed(bool value)
{
    setIfChanged(this, introRevealSuppressed_, value, &AppViewModel::introRevealSuppressedChanged);
}

void AppViewModel::setPreviewFont(std::optional<TypingFont> value)
{
    setIfChanged(this, previewFont_, value, &AppViewModel::previewFontChanged);
}

// An empty optional means no override. The selected value is never touched, so dropping the
// preview is enough to make effectiveWordSetId return the saved choice again.
void AppViewModel::setPreviewWordSetId(const std::optional<QString>& value)
{
    setIfChanged(this, previewWordSetId_, value, &AppViewModel::previewWordSetIdChanged);
}

void AppViewModel::setPreviewPunctuation(std::optional<bool> value)
{
    setIfChanged(this, previewPunctuation_, value, &AppViewModel::previewPunctuationChanged);
}

void AppViewModel::setPreviewSmartDrill(std::optional<bool> value)
{
    setIfChanged(this, previewSmartDrill_, value, &AppViewModel::previewSmartDrillChanged);
}

void AppViewModel::setPreviewWordEmphasis(std::optional<bool> value)
{
    setIfChanged(this, previewWordEmphasis_, value, &AppViewModel::previewWordEmphasisChanged);
}

bool AppViewModel::hasActivePreview() const
{
    // Tests for presence, not for the value: a preview that turns punctuation off holds false and
    // still counts as active.
    return previewWordSetId_.has_value() || previewPunctuation_.has_value() || previewSmartDrill_.has_value();
}

void AppViewModel::clearPreviews()
{
    // Each setter signals by itself, so a slot run by the first signal still sees the later
    // previews in place.
    setPreviewWordSetId(std::nullopt);
    setPreviewPunctuation(std::nullopt);
    setPreviewSmartDrill(std::nullopt);
    setPreviewWordEmphasis(std::nullopt);
}

// --- screen and session flags ------------------------------------------------

void AppViewModel::toggleKeyboard()
{
    Q_ASSERT_X(isGuiThread(), "AppViewModel::toggleKeyboard", "called off the GUI thread");
    // A flip always differs from the old value, so no comparison is needed before the signal.
    showKeyboard_ = !showKeyboard_;
    Q_EMIT showKeyboardChanged();
    Setting::set(Setting::showKeyboard, showKeyboard_, defaults_);
    recordSetting(Setting::showKeyboard.key, showKeyboard_ ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

void AppViewModel::beginSession()
{
    Q_ASSERT_X(isGuiThread(), "AppViewModel::beginSession", "called off the GUI thread");
    // The two flags change one after the other: a slot of isSessionActiveChanged can still see the
    // previous results flag as true.
    setIsSessionActive(true);
    setShowResults(false);
}

void AppViewModel::endSessionAndShowResults()
{
    Q_ASSERT_X(isGuiThread(), "AppViewModel::endSessionAndShowResults", "called off the GUI thread");
    // Ends the session before showing results, so observers never see this method produce both
    // flags true; in between, both can be false.
    setIsSessionActive(false);
    setShowResults(true);
}

void AppViewModel::endSession()
{
    Q_ASSERT_X(isGuiThread(), "AppViewModel::endSession", "called off the GUI thread");
    // Leaves showResults_ as it is, so ending a session this way does not bring up the results.
    setIsSessionActive(false);
}

// --- restore -----------------------------------------------------------------

void AppViewModel::reloadForActiveProfile()
{
    // Needs the active profile to be switched already, since everything below reads and writes
    // under it. The flag is a plain bool with no guard object: an early return added before it is
    // lowered would silence the setting events from then on.
    isRestoringSettings_ = true;
    // Previews go first, so that an override chosen under the old profile does not hide a value
    // loaded for the new one.
    setPreviewFont(std::nullopt);
    clearPreviews();
    restoreSettings();
    applyFirstLaunchDefaultsIfNeeded();
    isRestoringSettings_ = false;
}

// Every value goes through its setter, so it is written back under the active
// profile's key: this is what carries the unscoped keys of earlier versions
// over for the profile "default". A value that names nothing falls back to the
// default, which then replaces it.
void AppViewModel::restoreSettings()
{
    // The order below matters in two places: the word set fallback uses language_, and the final
    // word set decides whether a duration of 0 may stand.
    const UserDefaults& d = defaults_;
    const auto text = [&](const TextSetting& setting) { return Setting::value(setting, d); };
    const auto flag = [&](const FlagSetting& setting) { return Setting::value(setting, d); };

    setMode(Setting::named<AppMode>(Setting::mode, d, AppMode::fromRawValue));
    setLanguage(Setting::named<Language>(Setting::language, d, Language::fromRawValue));
    setPhysicalLayout(Setting::named<PhysicalLayout>(Setting::physicalLayout, d, PhysicalLayouts::fromRawValue));
    setSelectedLogicalLayoutId(text(Setting::selectedLogicalLayoutId));
    setShowKeyboard(flag(Setting::showKeyboard));
    setShowKeyboardHints(flag(Setting::showKeyboardHints));
    setShowFingerHints(flag(Setting::showFingerHints));
    setSelectedFont(Setting::named<TypingFont>(Setting::selectedFont, d, TypingFont::fromRawValue));
    setWordEmphasis(flag(Setting::wordEmphasis));

    // Asks whether a step is stored at all, because a default value could not be told apart from a
    // chosen one. The setter writes the step, so a converted size is not needed again at the next
    // restore.
    if (const std::optional<qint64> step = Setting::stored(Setting::fontStep, d)) {
        setFontStep(*step);
    } else {
        const double legacySize = Setting::value(Setting::fontSize, d);
        // An old size of 30 becomes step 2 on the 22 to 40 scale; a size of 0 or less takes the
        // declared default step.
        setFontStep(legacySize > 0 ? legacyFontStep(legacySize, 40) : Setting::fontStep.defaultValue);
    }

    setSpeedUnit(Setting::named<SpeedUnit>(Setting::speedUnit, d, SpeedUnits::fromRawValue));

    setSelectedWordSetId(text(Setting::selectedWordSetId));
    if (selectedWordSetId_.startsWith(kCustomPrefix)) {
        CustomTextIndex& texts = services_.customTexts ? *services_.customTexts : noCustomTexts();
        // The index has to be loaded before it is asked, or a text that exists could look missing
        // and lose its selection.
        texts.loadIfNeeded();
        const std::optional<qint64> words = texts.entryWordCount(selectedWordSetId_);
        // A missing text and one that is too short are treated alike. The replacement is built
        // from the language restored above, so a raw value of "en" gives "en_200", and the setter
        // writes it over the saved choice.
        if (!words || *words < kMinimumCustomTextWords)
            setSelectedWordSetId(language_.rawValue() + QStringLiteral("_200"));
    }

    // No time limit only with a custom text.
    const qint64 duration = Setting::value(Setting::selectedDuration, d);
    // Decided after the word set is final, because a custom text dropped above also takes away its
    // right to run untimed. A 0 read beside a word set becomes the declared default; beside a kept
    // custom text it stays 0.
    setSelectedDuration(duration == 0 && !selectedWordSetId_.startsWith(kCustomPrefix)
                            ? Setting::selectedDuration.defaultValue
                            : duration);

    setPunctuationEnabled(flag(Setting::punctuationEnabled));
    setNumbersEnabled(flag(Setting::numbersEnabled));
    setCapitalsEnabled(flag(Setting::capitalsEnabled));
    setSmartDrillEnabled(flag(Setting::smartDrillEnabled));

    setHasSeenFirstLaunchOnboarding(flag(Setting::hasSeenFirstLaunchOnboarding));
    setHasSeenLearnOnboarding(flag(Setting::hasSeenLearnOnboarding));
    setHasSeenPracticeOnboarding(flag(Setting::hasSeenPracticeOnboarding));
    setHasSeenCourseComplete(flag(Setting::hasSeenCourseComplete));
    // Writes back just what it read, so a flag that was unset still reads as unset in
    // applyFirstLaunchDefaultsIfNeeded.
    setHasAppliedFirstLaunchDefaults(flag(Setting::hasAppliedFirstLaunchDefaults));
}

// Gathers facts only and changes no setting; resolveFirstLaunchDefaults turns them into choices.
FirstLaunchInputs AppViewModel::firstLaunchInputs() const
{
    const SystemKeyboardDetector& keyboard = services_.keyboard ? *services_.keyboard : unknownKeyboard();
    const auto source = keyboard.detectSystemKeyboardLayout();
    FirstLaunchInputs inputs;
    inputs.preferredLanguages = SystemLocale::preferredLanguages();
    inputs.regionCode = SystemLocale::regionCode();
    inputs.detectedPhysicalLayout = keyboard.detectPhysicalLayout();
    // Without a detected input source, its language and layout fields keep their initial values.
    if (source) {
        inputs.inputSourceLanguage = source->languageCode;
        inputs.inputSourceLayoutId = source->layoutId;
    }
    inputs.iCloudSyncEnabled = Setting::value(Setting::cloudSyncEnabled, defaults_);
    return inputs;
}

// Once per profile: language, layout, keyboard shape and speed unit guessed
// from the system, unless the profile "default" already has settings from a
// version before per-profile storage.
void AppViewModel::applyFirstLaunchDefaultsIfNeeded()
{
    // Reads the store and not the field, after restoreSettings has run in both callers.
    if (Setting::value(Setting::hasAppliedFirstLaunchDefaults, defaults_))
        return;

    // Looks for unscoped keys because restoreSettings has just written every setting under the
    // profile's own key, so finding a scoped one would prove nothing. Any one of the three signs
    // is enough: the restored values stay and only the flag is set, which ends the check for later
    // starts.
    if (AppSettings::activeProfileId(defaults_) == kDefaultProfileId
        && (Setting::isStoredUnscoped(Setting::language.key, defaults_)
            || Setting::isStoredUnscoped(Setting::speedUnit.key, defaults_)
            || Setting::value(Setting::hasSeenFirstLaunchOnboarding, defaults_))) {
        setHasAppliedFirstLaunchDefaults(true);
        return;
    }

    const FirstLaunchDefaults resolved = resolveFirstLaunchDefaults(firstLaunchInputs());

    // A language name that fromRawValue does not know leaves the restored language in place.
    if (const auto language = Language::fromRawValue(resolved.language))
        setLanguage(*language);
    setSpeedUnit(resolved.speedUnit);
    setPhysicalLayout(resolved.physicalLayout);
    setSelectedLogicalLayoutId(resolved.layoutId);
    // Goes through the setter that also checks the duration, so a 0 left from an untimed custom
    // text is replaced by the remembered limit.
    setSelectedWordSetId(resolved.language + QStringLiteral("_200"));
    // Set last: a run that stops before this point leaves the flag unset, and the next start makes
    // the guesses again.
    setHasAppliedFirstLaunchDefaults(true);
}

}  // namespace tavlo
