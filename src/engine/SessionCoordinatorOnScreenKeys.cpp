// The on-screen keyboard's clicks, handled by the composition root.
#include "appmodel/AppViewModel.h"
#include "engine/KeyEventService.h"
#include "engine/OverlayRouter.h"
#include "engine/SessionCoordinator.h"
#include "engine/SessionLifecycleController.h"
#include "engine/TypingSessionViewModel.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/KeycapLegends.h"
#include "sound/KeyClickSounds.h"

namespace tavlo {

// Turns clicks on the on-screen keyboard into highlights, sounds and typing. A press is
// highlighted and sounded first, whatever follows; then modifiers stop, return at most closes the
// results, delete becomes a backspace and the other keys are typed. A release takes back the
// highlight and plays its own sound.
void SessionCoordinator::onScreenKeyDown(quint16 keyCode)
{
    keyboardViewModel_->keyDown(keyCode);
    if (KeyClickSounds* clicks = keyClicks())
        clicks->playKeyDown(keyCode);
    if (KeycapLegends::modifierKeyCodes().contains(keyCode))
        return;
    AppViewModel* app = appViewModel_.get();
    const bool resultsShown = app && app->showResults();
    if (keyCode == KeyEventService::kReturn) {
        if (resultsShown)
            router().closeResults();
        return;
    }
    if (keyCode == KeyEventService::kDelete) {
        sessionViewModel_->backspace();
        return;
    }
    if (resultsShown)
        return;
    // The first click both starts the session and types: the start comes before the key is passed
    // on below.
    if (app && !app->isSessionActive())
        lifecycle().startFromMouse();
    keyEventService_->typeClickedKey(keyCode);
}

void SessionCoordinator::onScreenKeyUp(quint16 keyCode)
{
    KeyCodeSet pressed = keyboardViewModel_->pressedKeyCodes();
    pressed.remove(keyCode);
    // Through the setter, so the step highlights follow.
    keyboardViewModel_->setPressedKeyCodes(pressed);
    if (KeyClickSounds* clicks = keyClicks())
        clicks->playKeyUp(keyCode);
}

}  // namespace tavlo
