#pragma once

#include "appmodel/FirstLaunchDefaults.h"
#include "keyboard/PhysicalLayout.h"
#include "model/AppMode.h"
#include "model/Language.h"
#include "settings/SpeedUnit.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class AppViewModel;
class KeyboardLayoutProvider;

// What one run of the first-launch tour decides: the page on show, the
// typing language, logical layout, keyboard shape, speed unit, the cloud
// choice, the home-keys page's reveal and the starting mode. Nothing of it is
// stored until apply(); quitting mid-tour loses it. Each field notifies only
// on a real change. GUI thread.
class OnboardingFlowState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(QString languageID READ languageID WRITE setLanguageID NOTIFY languageIDChanged)
    Q_PROPERTY(QString layoutID READ layoutID WRITE setLayoutID NOTIFY layoutIDChanged)
    Q_PROPERTY(bool iCloudEnabled READ iCloudEnabled WRITE setICloudEnabled NOTIFY iCloudEnabledChanged)
    Q_PROPERTY(bool iCloudDefaultApplied READ iCloudDefaultApplied WRITE setICloudDefaultApplied NOTIFY
                   iCloudDefaultAppliedChanged)
    Q_PROPERTY(bool handGuideRevealed READ handGuideRevealed WRITE setHandGuideRevealed NOTIFY handGuideRevealedChanged)
    Q_PROPERTY(int indicatorIndex READ indicatorIndex NOTIFY indicatorIndexChanged)
public:
    using Inputs = FirstLaunchInputs;
    // Builds the state's layout provider for a layout id.
    using ProviderFactory = std::function<std::unique_ptr<KeyboardLayoutProvider>(const QString& layoutId)>;

    // First-launch defaults from `inputs`; the provider is made for the
    // resolved layout (by default one whose full list starts loading at once).
    explicit OnboardingFlowState(const Inputs& inputs, ProviderFactory providerFactory = {}, QObject* parent = nullptr);
    ~OnboardingFlowState() override;

    // 0 welcome, 1 keyboard match, 2 home keys, 3 backup, 4 starting path.
    int pageIndex() const { return pageIndex_; }
    void setPageIndex(int value);
    QString languageID() const { return languageID_; }
    void setLanguageID(const QString& value);
    QString layoutID() const { return layoutID_; }
    void setLayoutID(const QString& value);
    PhysicalLayout physicalLayout() const { return physicalLayout_; }
    void setPhysicalLayout(PhysicalLayout value);
    SpeedUnit speedMetric() const { return speedMetric_; }
    void setSpeedMetric(SpeedUnit value);
    bool iCloudEnabled() const { return iCloudEnabled_; }
    void setICloudEnabled(bool value);
    bool iCloudDefaultApplied() const { return iCloudDefaultApplied_; }
    void setICloudDefaultApplied(bool value);
    bool handGuideRevealed() const { return handGuideRevealed_; }
    void setHandGuideRevealed(bool value);
    std::optional<AppMode> chosenMode() const { return chosenMode_; }
    void setChosenMode(std::optional<AppMode> value);
    // Never replaced.
    KeyboardLayoutProvider& layoutProvider() const { return *layoutProvider_; }

    // Calls `react` on the GUI thread, while `context` lives, whenever the
    // chosen language, layout or shape changes or the provider's list of
    // layouts changes size (the full list arriving after the first one).
    void watchKeyboardChoice(QObject* context, std::function<void()> react);

    // The same language changes nothing (a hand-picked layout survives);
    // another sets its default layout and speed unit. The shape stays.
    void selectLanguage(Language language);

    // The current page among the six step dots: the home-keys page takes two,
    // before and after the reveal.
    int indicatorIndex() const;

    // Writes the choices through the settings model's setters, in order:
    // language and word set (only for a typing language), shape, layout,
    // speed unit, both first-launch flags, "hasSeenBackupOnboarding", mode.
    void apply(AppViewModel& model, AppMode mode) const;

Q_SIGNALS:
    void pageIndexChanged();
    void languageIDChanged();
    void layoutIDChanged();
    void physicalLayoutChanged();
    void speedMetricChanged();
    void iCloudEnabledChanged();
    void iCloudDefaultAppliedChanged();
    void handGuideRevealedChanged();
    void chosenModeChanged();
    void indicatorIndexChanged();

private:
    int pageIndex_ = 0;
    QString languageID_;
    QString layoutID_;
    PhysicalLayout physicalLayout_ = PhysicalLayout::ansi;
    SpeedUnit speedMetric_ = SpeedUnit::wpm;
    bool iCloudEnabled_ = false;
    bool iCloudDefaultApplied_ = false;
    bool handGuideRevealed_ = false;
    std::optional<AppMode> chosenMode_;
    std::unique_ptr<KeyboardLayoutProvider> layoutProvider_;
};

}  // namespace tavlo
