#pragma once

#include "kit/KitAccessibility.h"
#include "kit/SettingsSymbolButton.h"
#include "settings/AppSettings.h"

#include <QSlider>
#include <QWidget>

class QCheckBox;
class QComboBox;

namespace tavlo {

class LocalizationManager;
class SettingsHelpButton;
class TimerSoundService;
class UserDefaults;

// The play button of the tick row: pressing it plays the chosen tick once
// (the service's preview). Disabled and drawn at 0.3 while no tick is
// chosen; primary colour while hovered, secondary otherwise.
class TickPreviewButton final : public SettingsSymbolButton {
    Q_OBJECT
public:
    static constexpr int kSymbolSize = 15;
    static constexpr qreal kDisabledOpacity = 0.3;

    explicit TickPreviewButton(TimerSoundService& service, QWidget* parent = nullptr);

    // The opacity the face is drawn at.
    qreal faceOpacity() const { return isEnabled() ? 1.0 : kDisabledOpacity; }

    QString accessibleText() const override;

protected:
    void activate() override;
    QColor faceColor() const override;
    qreal faceOpacityNow() const override { return faceOpacity(); }

private:
    void follow();

    TimerSoundService& service_;
};

// The tick volume, 0 to 1000 over the service's 0 to 1; its accessible
// value is the whole percent.
class TickVolumeSlider final : public QSlider, public AccessibleAdjustable {
    Q_OBJECT
public:
    static constexpr int kSteps = 1000;
    static constexpr int kMaxWidth = 200;

    explicit TickVolumeSlider(TimerSoundService& service, QWidget* parent = nullptr);

    // volume × 100 truncated towards zero, computed in single precision.
    static long long percent(float volume);

    QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
    QString accessibleText() const override;
    QString accessibleValueText() const override;
    void accessibleIncrement() override;
    void accessibleDecrement() override;

private:
    void follow();

    TimerSoundService& service_;
    bool following_ = false;
};

// The General tab: interface language, the statistics window's opening tab,
// the timer tick with its help, preview and volume, and the Reduce
// transparency switch. Each control writes its owner's value when the user
// changes it; there is no Apply. Rebuilt on every language change. GUI
// thread.
class GeneralSettingsTab final : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsTab(LocalizationManager& localization, TimerSoundService& timerSound, UserDefaults& defaults,
                       QWidget* parent = nullptr);

    QComboBox* languagePicker() const { return language_; }
    QComboBox* opensToPicker() const { return opensTo_; }
    QComboBox* tickPicker() const { return tick_; }
    TickPreviewButton* previewButton() const { return preview_; }
    TickVolumeSlider* volumeSlider() const { return volume_; }
    QCheckBox* reduceTransparencySwitch() const { return reduceTransparency_; }
    SettingsHelpButton* timerHelpButton() const { return help_; }

private:
    void buildLanguage(class GroupedForm& form);
    void buildStatistics(GroupedForm& form);
    void buildTimer(GroupedForm& form);
    void buildAppearance(GroupedForm& form);
    void showTickChoice();

    LocalizationManager& localization_;
    TimerSoundService& timerSound_;
    UserDefaults& defaults_;
    StatsOpenBehavior statsOpenBehavior_;
    QComboBox* language_ = nullptr;
    QComboBox* opensTo_ = nullptr;
    QComboBox* tick_ = nullptr;
    TickPreviewButton* preview_ = nullptr;
    TickVolumeSlider* volume_ = nullptr;
    QCheckBox* reduceTransparency_ = nullptr;
    SettingsHelpButton* help_ = nullptr;
};

}  // namespace tavlo
