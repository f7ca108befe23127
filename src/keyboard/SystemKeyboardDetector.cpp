/*
 * Answers both detection calls by handing the held input source to the mapping functions, keeping
 * no result between calls.
 */
#include "keyboard/SystemKeyboardDetector.h"

#include "keyboard/KeyboardLayoutProvider.h"
#include "platform/InputSource.h"

namespace tavlo {

DesktopKeyboardDetector::DesktopKeyboardDetector(const InputSource& source) : source_(source) {}

DesktopKeyboardDetector::DesktopKeyboardDetector() : DesktopKeyboardDetector(InputSource::system()) {}

std::optional<PhysicalLayout> DesktopKeyboardDetector::detectPhysicalLayout() const
{
    return KeyboardLayoutProvider::detectPhysicalLayout(source_);
}

std::optional<SystemKeyboardDetector::InputSourceLayout> DesktopKeyboardDetector::detectSystemKeyboardLayout() const
{
    // The qualification is needed: inside the class the bare name finds this method, which takes
    // no argument.
    return tavlo::detectSystemKeyboardLayout(source_);
}

}  // namespace tavlo
