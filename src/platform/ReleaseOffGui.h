#pragma once

#include "platform/Background.h"

#include <type_traits>
#include <utility>

namespace tavlo {

// Lets go of a big value (a text, a draft, a token list) on the shared pool:
// freeing megabytes returns pages to the system, which on the GUI thread
// costs a good part of a frame. When another holder remains, it is that
// holder's to free.
template <typename T>
void releaseOffGui(T&& value)
{
    using Value = std::decay_t<T>;
    sharedPool().start([held = Value(std::forward<T>(value))]() mutable { held = Value(); });
}

}  // namespace tavlo
