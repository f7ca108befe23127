#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

// The hooks through which the rest of the app reacts to keys. The defaults
// do nothing and answer false.
struct KeyEventCallbacks {
    // A typing key went down (auto-repeats included), Delete excepted.
    std::function<void()> onTypingKeyDown = [] {};
    // A character was resolved and is about to be typed.
    std::function<void()> onCharacterTyped = [] {};
    std::function<void()> onEnterPressed = [] {};
    std::function<void()> onEscPressed = [] {};
    // True for the right arrow.
    std::function<void(bool right)> onArrowPressed = [](bool) {};
    // True when the key was handled (a shown result was deleted).
    std::function<bool()> onCmdDeletePressed = [] { return false; };
    // Expected character, typed character, whether it was correct, and the
    // character expected next (none at the end of the text).
    std::function<void(const QString& expected, const QString& typed, bool correct, const std::optional<QString>& next)>
        onKeystrokeRecorded = [](const QString&, const QString&, bool, const std::optional<QString>&) {};
    // True while a screen that blocks typing shows.
    std::function<bool()> isInputBlocked = [] { return false; };
};

}  // namespace tavlo
