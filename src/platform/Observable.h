#pragma once

#include <utility>

namespace tavlo {

// The one "notify only on a real change" rule for observable properties:
// assigns and emits `changed` only when the value differs. Values compare with
// ==, so a NaN always counts as a change. Collections changed in place are not
// routed through here: their owner emits directly.
template <typename Owner, typename T, typename U>
bool setIfChanged(Owner* owner, T& member, U&& value, void (Owner::*changed)())
{
    if (member == value)
        return false;
    member = std::forward<U>(value);
    Q_EMIT(owner->*changed)();
    return true;
}

}  // namespace tavlo
