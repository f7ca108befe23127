/*
 * Stores each answer as told and emits changed() only when it differs from the stored one, none
 * included.
 */
#include "platform/DesktopAccessibility.h"

namespace tavlo {

void ManualDesktopAccessibility::setReduceMotion(std::optional<bool> on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    emit changed();
}

void ManualDesktopAccessibility::setHighContrast(std::optional<bool> on)
{
    if (highContrast_ == on)
        return;
    highContrast_ = on;
    emit changed();
}

}  // namespace tavlo
