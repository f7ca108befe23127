#pragma once

#include "keyboard/InputSourceMapping.h"
#include "keyboard/PhysicalLayout.h"

#include <QString>
#include <optional>

namespace tavlo {

class InputSource;

// What the desktop tells about the keyboard in use, for the first-launch
// defaults.
class SystemKeyboardDetector {
public:
    using InputSourceLayout = tavlo::InputSourceLayout;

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

// Asks the desktop's XKB settings (through `source`, which must outlive the
// detector): the shape from the model, the pair from the primary layout.
// GUI thread.
class DesktopKeyboardDetector : public SystemKeyboardDetector {
public:
    explicit DesktopKeyboardDetector(const InputSource& source);
    // InputSource::system().
    DesktopKeyboardDetector();

    std::optional<PhysicalLayout> detectPhysicalLayout() const override;
    std::optional<InputSourceLayout> detectSystemKeyboardLayout() const override;

private:
    const InputSource& source_;
};

}  // namespace tavlo
