/*
 * Clicks keys of the on-screen keyboard and checks each click as one string: whether the key
 * showed as held, what sounded, the marks of the first three characters and whether a session
 * runs. Key codes go in through the coordinator, and the results are read back from the keyboard
 * view model, the click recorder, the engine and the app state. The set-up loads a text beginning
 * with è, so a dead key and a letter must combine before the first mark can change.
 */
#include "RouterFixture.h"

#include "engine/KeyEventService.h"
#include "support/TypedStates.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

enum : quint16 { kKeyA = 0, kKeyE = 14, kKeyReturn = 36, kKeyGrave = 50, kKeyDelete = 51, kKeyLeftShift = 56 };

class OnScreenClicks : public RouterFixture {
protected:
    OnScreenClicks()
    {
        app().setMode(AppMode::practice);
        // The built-in layout: its grave key is a dead key.
        app().setSelectedLogicalLayoutId(QStringLiteral("no_such_layout"));
        coordinator->applyLayout();
        // What the set-up hands the key input.
        coordinator->keyEventService().startMonitoring(&coordinator->keyboardViewModel(), &engine(), &clicks, &app());
        useText(QStringLiteral("\u00e8a hello "));
        // Empties the recorder, so that the first click reports its own sounds alone.
        clicks.take();
    }
    // Down and up; what sounded, the typed states and whether a session runs.
    QString click(quint16 code)
    {
        coordinator->onScreenKeyDown(code);
        // Read between down and up, the time in which the key counts as held.
        const bool pressed = coordinator->keyboardViewModel().pressedKeyCodes().contains(code);
        coordinator->onScreenKeyUp(code);
        return QStringLiteral("%1%2 %3%4")
            .arg(pressed ? "pressed " : "")
            .arg(clicks.take().join(u','))
            .arg(typedStates(engine(), 3))
            .arg(app().isSessionActive() ? " session" : "");
    }
};

TEST_F(OnScreenClicks, ClicksActLikeKeysOnEachScreen)
{
    const quint64 loads = engine().loadGeneration();
    EXPECT_EQ(click(kKeyLeftShift), "pressed d56,u56 ^..") << "a modifier: nothing more";
    EXPECT_EQ(click(kKeyReturn), "pressed d36,u36 ^..") << "Return on typing does nothing";
    EXPECT_EQ(engine().loadGeneration(), loads);
    EXPECT_EQ(click(kKeyGrave), "pressed d50,u50 ^.. session") << "the first click starts; a dead key waits";
    EXPECT_EQ(engine().totalDuration(), app().selectedDuration());
    EXPECT_EQ(click(kKeyE), "pressed d14,u14 c^. session") << "composed with the dead key";
    EXPECT_EQ(click(kKeyA), "pressed d0,u0 cc^ session");

    lifecycle().cancelSession();
    useText(QStringLiteral("ab "));
    click(kKeyA);
    click(kKeyA);  // wrong: "b" expected
    // Ends the session by its flag alone, so the marks c and x stay for the next click to leave
    // unchanged.
    app().setIsSessionActive(false);
    app().setShowResults(true);
    EXPECT_EQ(click(kKeyA), "pressed d0,u0 cx^") << "on the results a letter only shows and sounds";
    EXPECT_EQ(click(kKeyDelete), "pressed d51,u51 c^.") << "Delete deletes even there";
    EXPECT_EQ(click(kKeyReturn), "pressed d36,u36 ^..") << "Return closes the results, with a fresh text";
    EXPECT_FALSE(app().showResults());
}

}  // namespace
