#pragma once

#include "keyboard/HandGlyphCache.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Announcer.h"
#include "platform/AppActivation.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SystemSleep.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace tavlo::test {

// Five rows that show what the unlock picture must get right: a hidden key
// between two visible ones, a wide Return drawn as a plain rectangle, F and
// J, both Shift keys, and on the bottom row a lone half-height key, two
// stacked ones and the space bar. Code 99 has a label but no key.
inline KeyboardLayoutDefinition unlockFixtureLayout()
{
    const auto k = [](const char* id, quint16 code, int col, double width, Finger finger, bool half = false,
                      bool hidden = false) {
        KeyDefinition d;
        d.id = QString::fromUtf8(id);
        d.keyCode = code;
        d.col = col;
        d.width = width;
        d.finger = finger;
        d.isHalfHeight = half;
        d.isHidden = hidden;
        return d;
    };
    using F = Finger;
    KeyRows rows{
        {k("one", 18, 0, 50, F::leftPinky), k("two", 19, 1, 50, F::leftRing),
         k("gap", 20, 2, 50, F::leftMiddle, false, true), k("three", 21, 3, 50, F::leftIndex)},
        {k("q", 12, 0, 50, F::leftPinky), k("return", 36, 1, 75.5, F::rightPinky)},
        {k("f", 3, 0, 50, F::leftIndex), k("j", 38, 1, 50, F::rightIndex)},
        {k("lshift", 56, 0, 100, F::leftPinky), k("rshift", 60, 1, 100, F::rightPinky)},
        {k("left", 123, 0, 50, F::rightPinky, true), k("up", 126, 1, 50, F::rightPinky, true),
         k("down", 125, 1, 50, F::rightPinky, true), k("right", 124, 2, 50, F::rightPinky, true),
         k("space", 49, 3, 200, F::leftThumb)},
    };
    KeyLabels labels{
        {18, {"1", "!", "", ""}},     {19, {"ß", "?", "", ""}}, {21, {"a", "A", "", ""}},  {12, {"q", "Q", "", ""}},
        {36, {"return", "", "", ""}}, {3, {"f", "F", "", ""}},  {38, {"j", "J", "", ""}},  {56, {"shift", "", "", ""}},
        {60, {"shift", "", "", ""}},  {123, {"◀", "", "", ""}}, {126, {"up", "", "", ""}}, {99, {"x", "X", "", ""}},
    };
    return KeyboardLayoutDefinition(QStringLiteral("fixture_ansi"), QStringLiteral("Fixture"), PhysicalLayout::ansi,
                                    rows, labels);
}

// A manual clock, test accessibility preferences and a glyph cache whose
// warming the test holds.
struct UnlockViewsFixture {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    AppActivation activation;
    SystemSleep sleep;
    std::vector<std::function<void()>> warming;
    HandGlyphCache glyphs{HandGlyphCache::Services{
        &activation, &sleep, [this](std::function<void()> job) { warming.push_back(std::move(job)); }}};

    KeyboardViewServices keyboardServices()
    {
        return {.prefs = &prefs, .glyphs = &glyphs, .themes = nullptr, .glyphDecoder = {}};
    }
};

// What a celebration screen did, in order: chimes and announcements.
struct Timeline {
    QStringList events;
};

class TimelineAnnouncer final : public Announcer {
public:
    explicit TimelineAnnouncer(Timeline& timeline) : timeline_(timeline) {}
    void announce(const QString& text) override { timeline_.events << QStringLiteral("announce: ") + text; }

private:
    Timeline& timeline_;
};

}  // namespace tavlo::test
