/*
 * Supplies a shorthand for writing key mappings in tests, turning UTF-8 literals into a mapping's
 * four output levels.
 */
#pragma once

#include "keyboard/LogicalKeyboardLayout.h"

#include <optional>

namespace tavlo::test {

// One key of a hand-written layout; absent outputs stay absent.
inline LogicalKeyboardLayout::KeyMapping key(quint16 code, const char* normal, std::optional<const char*> shifted = {},
                                             std::optional<const char*> option = {},
                                             std::optional<const char*> optionShift = {})
{
    LogicalKeyboardLayout::KeyMapping m;
    m.keyCode = code;
    m.normal = QString::fromUtf8(normal);
    // Passing \"\" counts as given and stores an empty text, whereas leaving the argument out does
    // not touch the field.
    if (shifted)
        m.shifted = QString::fromUtf8(*shifted);
    if (option)
        m.option = QString::fromUtf8(*option);
    if (optionShift)
        m.optionShift = QString::fromUtf8(*optionShift);
    return m;
}

}  // namespace tavlo::test
