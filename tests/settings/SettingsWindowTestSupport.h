/*
 * Gives each settings window test its own set of services and hands them to the controller before
 * the test body runs. Members are declared in the order they need one another: defaults before the
 * managers, clock before scheduler, device log before mixer.
 */
#pragma once

#include "platform/AccessibilityPrefs.h"
#include "platform/Scheduler.h"
#include "platform/SystemLocale.h"
#include "platform/UserDefaults.h"
#include "platform/audio/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "settings/views/SettingsWindowController.h"
#include "sound/TimerSoundService.h"
#include "support/AudioTestSupport.h"

#include <QApplication>
#include <QFont>
#include <QWindow>
#include <gtest/gtest.h>

namespace tavlo::test {

// The settings window's services over in-memory defaults, an English system,
// a silent audio device and a placement anchor the test sets.
struct SettingsWindowFixture : ::testing::Test {
    ScopedSystemLocale system{{{QStringLiteral("en-US")}, QStringLiteral("US")}};
    UserDefaults defaults;
    LocalizationManager localization{defaults};
    ThemeManager themes{defaults};
    ManualClock clock;
    ManualScheduler scheduler{clock};
    RecordingAudioDevice::Log device;
    AudioMixer mixer{std::make_unique<RecordingAudioDevice>(device)};
    TimerSoundService timerSound{defaults, scheduler, AudioEngine::create(mixer)};
    AccessibilityPrefs accessibility;
    QWindow* anchor = nullptr;

    SettingsWindowFixture()
    {
        // A fixed family and pixel size keep text wrapping, and with it the heights the tests
        // compare, from following the platform's default font.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        SettingsWindowController::setServices(services());
    }
    // This body runs before the members are destroyed, so the controller is reset while the raw
    // pointers from services() are still valid.
    ~SettingsWindowFixture() override { SettingsWindowController::resetForTests(); }

    SettingsServices services()
    {
        return {&localization, &themes, &timerSound, &defaults, &accessibility, [this] { return anchor; }};
    }
};

}  // namespace tavlo::test
