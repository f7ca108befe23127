/*
 * Collects the choices of the first-launch tour and copies them into the app's model at the end.
 * The constructor fills the fields from the resolved defaults and obtains a layout provider for
 * the resolved layout. Setters then change one field at a time, and selectLanguage() runs three of
 * them together. The step indicator is computed from the page and the reveal flag, so the setters
 * of those two also signal its changes.
 */
#include "onboarding/OnboardingFlowState.h"

#include "appmodel/AppViewModel.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "platform/Observable.h"
#include "settings/SettingDeclarations.h"

namespace tavlo {
namespace {

// The languages for which selectLanguage() picks cpm; the others get wpm.
bool countsInCharacters(const QString& code)
{
    return code == QLatin1String("de") || code == QLatin1String("ru") || code == QLatin1String("ua")
           || code == QLatin1String("bg");
}

}  // namespace

OnboardingFlowState::OnboardingFlowState(const Inputs& inputs, ProviderFactory providerFactory, QObject* parent)
    : QObject(parent)
{
    const FirstLaunchDefaults resolved = resolveFirstLaunchDefaults(inputs);
    languageID_ = resolved.language;
    layoutID_ = resolved.layoutId;
    physicalLayout_ = resolved.physicalLayout;
    speedMetric_ = resolved.speedUnit;
    iCloudEnabled_ = inputs.iCloudSyncEnabled;
    // A given factory decides for itself whether to load the full list. It must not return null,
    // since layoutProvider() dereferences the result.
    if (providerFactory) {
        layoutProvider_ = providerFactory(layoutID_);
    } else {
        layoutProvider_ = std::make_unique<KeyboardLayoutProvider>(layoutID_);
        layoutProvider_->loadAvailableLayouts();
    }
}

OnboardingFlowState::~OnboardingFlowState() = default;

void OnboardingFlowState::setPageIndex(int value)
{
    // Taken before the write, since the indicator is derived and has no stored old value to
    // compare with.
    const int before = indicatorIndex();
    setIfChanged(this, pageIndex_, value, &OnboardingFlowState::pageIndexChanged);
    if (indicatorIndex() != before)
        Q_EMIT indicatorIndexChanged();
}

void OnboardingFlowState::setLanguageID(const QString& value)
{
    setIfChanged(this, languageID_, value, &OnboardingFlowState::languageIDChanged);
}

void OnboardingFlowState::setLayoutID(const QString& value)
{
    setIfChanged(this, layoutID_, value, &OnboardingFlowState::layoutIDChanged);
}

void OnboardingFlowState::setPhysicalLayout(PhysicalLayout value)
{
    setIfChanged(this, physicalLayout_, value, &OnboardingFlowState::physicalLayoutChanged);
}

void OnboardingFlowState::setSpeedMetric(SpeedUnit value)
{
    setIfChanged(this, speedMetric_, value, &OnboardingFlowState::speedMetricChanged);
}

void OnboardingFlowState::setICloudEnabled(bool value)
{
    setIfChanged(this, iCloudEnabled_, value, &OnboardingFlowState::iCloudEnabledChanged);
}

void OnboardingFlowState::setICloudDefaultApplied(bool value)
{
    setIfChanged(this, iCloudDefaultApplied_, value, &OnboardingFlowState::iCloudDefaultAppliedChanged);
}

void OnboardingFlowState::setHandGuideRevealed(bool value)
{
    // The reveal moves the indicator only on page 2; elsewhere the flag changes and the indicator
    // stays silent.
    const int before = indicatorIndex();
    setIfChanged(this, handGuideRevealed_, value, &OnboardingFlowState::handGuideRevealedChanged);
    if (indicatorIndex() != before)
        Q_EMIT indicatorIndexChanged();
}

void OnboardingFlowState::setChosenMode(std::optional<AppMode> value)
{
    setIfChanged(this, chosenMode_, value, &OnboardingFlowState::chosenModeChanged);
}

void OnboardingFlowState::selectLanguage(Language language)
{
    const QString code = language.rawValue();
    if (code == languageID_)
        return;
    // The language goes first, so a slot run directly by its signal still reads the old layout and
    // speed unit.
    setLanguageID(code);
    setLayoutID(KeyboardLayoutProvider::defaultLayoutId(code));
    setSpeedMetric(countsInCharacters(code) ? SpeedUnit::cpm : SpeedUnit::wpm);
}

int OnboardingFlowState::indicatorIndex() const
{
    // Pages 0, 1 and 2 map to themselves, page 2 becomes 3 once revealed, and pages 3 and 4 map to
    // 4 and 5.
    int index = pageIndex_;
    if (pageIndex_ >= 3)
        ++index;
    if (pageIndex_ == 2 && handGuideRevealed_)
        ++index;
    return index;
}

void OnboardingFlowState::apply(AppViewModel& model, AppMode mode) const
{
    // With an id that is no known language, the model keeps both its language and its word set.
    // Otherwise "en" selects "en_200".
    if (const auto language = Language::fromRawValue(languageID_)) {
        model.setLanguage(*language);
        model.setSelectedWordSetId(languageID_ + QStringLiteral("_200"));
    }
    model.setPhysicalLayout(physicalLayout_);
    model.setSelectedLogicalLayoutId(layoutID_);
    model.setSpeedUnit(speedMetric_);
    model.setHasSeenFirstLaunchOnboarding(true);
    model.setHasAppliedFirstLaunchDefaults(true);
    Setting::set(Setting::hasSeenBackupOnboarding, true, model.defaults());
    // The mode comes from the argument, not from chosenMode_, and is set after the other choices
    // are in the model.
    model.setMode(mode);
}

void OnboardingFlowState::watchKeyboardChoice(QObject* context, std::function<void()> react)
{
    // Each signal is connected on its own, so one selectLanguage() call that changes both language
    // and layout runs `react` twice.
    for (auto changed : {&OnboardingFlowState::languageIDChanged, &OnboardingFlowState::layoutIDChanged,
                         &OnboardingFlowState::physicalLayoutChanged})
        connect(this, changed, context, react);
    KeyboardLayoutProvider& provider = layoutProvider();
    // The lambda keeps its own count, starting from the size at connection time. Going from 1
    // layout to 40 calls `react` once, and a later signal with 40 still listed does nothing.
    // Holding the provider by reference works because it is the sender, so the connection ends
    // with it.
    connect(&provider, &KeyboardLayoutProvider::availableLayoutsChanged, context,
            [&provider, react, count = provider.availableLayouts().size()]() mutable {
                const qsizetype now = provider.availableLayouts().size();
                if (now == count)
                    return;
                count = now;
                react();
            });
}

}  // namespace tavlo
