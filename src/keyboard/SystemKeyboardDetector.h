#pragma once

#include "keyboard/PhysicalLayout.h"

#include <QString>
#include <optional>

namespace tavlo {

// What the desktop tells about the keyboard in use, for the first-launch
// defaults.
class SystemKeyboardDetector {
public:
    struct InputSourceLayout {
        QString languageCode;  // a typing-language code
        QString layoutId;      // a logical layout identifier
    };

    virtual ~SystemKeyboardDetector() = default;
    // The hardware keyboard's shape, none when the hardware does not tell.
    virtual std::optional<PhysicalLayout> detectPhysicalLayout() const = 0;
    // The typing language and layout the current input source maps to, none
    // when it maps to none.
    virtual std::optional<InputSourceLayout> detectSystemKeyboardLayout() const = 0;
};

// Knows nothing about the keyboard: both detections answer none.
class UnknownSystemKeyboard : public SystemKeyboardDetector {
public:
    std::optional<PhysicalLayout> detectPhysicalLayout() const override { return std::nullopt; }
    std::optional<InputSourceLayout> detectSystemKeyboardLayout() const override { return std::nullopt; }
};

}  // namespace tavlo
