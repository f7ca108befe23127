#pragma once

namespace tavlo {

// The inputs that restart the hand overlay's hint animation: the overlay
// animates whenever this value changes, and only then.
struct HintAnimSignal {
    bool anyKeyPressed = false;      // a key is held down
    bool isSecondary = false;        // the secondary hint is shown
    bool chordModifierHeld = false;  // the modifier of a chord is held

    friend bool operator==(const HintAnimSignal&, const HintAnimSignal&) = default;
};

}  // namespace tavlo
