#pragma once

#include "keyboard/CharacterResolver.h"
#include "keyboard/HandGlyphCache.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/LogicalKeyboardLayout.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SystemSleep.h"

#include <QAbstractAnimation>
#include <QVariantAnimation>
#include <functional>
#include <vector>

namespace tavlo::test {

// The built-in layout on either shape.
inline KeyboardLayoutDefinition builtInKeyboard(PhysicalLayout shape)
{
    return KeyboardLayoutProvider::makeDefinition(shape, LogicalKeyboardLayout::builtIn());
}

// The placed key of `keyCode` (its first place).
inline const PlacedKey& placedKey(const KeyboardGeometry& geometry, quint16 keyCode)
{
    for (const PlacedKey& placed : geometry.keys) {
        if (placed.key.keyCode == keyCode && !placed.key.isHidden)
            return placed;
    }
    static const PlacedKey none{};
    return none;
}

// Jobs held until the test runs them.
struct HeldJobs {
    std::vector<std::function<void()>> jobs;
    WorkRunner runner()
    {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void runAll()
    {
        auto pending = std::move(jobs);
        jobs.clear();
        for (auto& job : pending)
            job();
    }
};

// Moves a running tween to `ms` milliseconds into its move (the end when
// past it).
inline void stepTo(const Tween& tween, int ms)
{
    if (QVariantAnimation* animation = tween.animation();
        animation && animation->state() == QAbstractAnimation::Running)
        animation->setCurrentTime(std::min(ms, animation->totalDuration()));
}

// A keyboard model with the built-in layout on a manual clock, the app's
// accessibility preferences replaced by a test instance, and a glyph cache
// whose observers and warming the test controls.
struct KeyboardViewsFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    KeyboardViewModel model{scheduler};
    AccessibilityPrefs prefs;
    AppActivation activation;
    SystemSleep sleep;
    HeldJobs warming;
    HandGlyphCache glyphs{HandGlyphCache::Services{&activation, &sleep, warming.runner()}};
    CharacterResolver resolver{LogicalKeyboardLayout::builtIn()};

    KeyboardViewServices services()
    {
        return {.prefs = &prefs, .glyphs = &glyphs, .themes = nullptr, .glyphDecoder = {}};
    }

    void useShape(PhysicalLayout shape) { model.setLayout(builtInKeyboard(shape)); }
    void highlight(const QString& character) { model.highlightNextCharacter(character, &resolver); }
};

}  // namespace tavlo::test
