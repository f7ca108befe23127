/*
 * Turns a star rating into a theme colour by testing bounds from the top, so 4.7 stops at
 * starCopper.
 */
#include "learn/StarColor.h"

#include "settings/ThemeManager.h"

namespace tavlo {

QColor starColor(double stars)
{
    const ThemeColors colors = ThemeManager::shared().effectiveThemeId().colors();
    if (stars >= 5)
        return colors.learnAccent;
    if (stars >= 4.5)
        return colors.starCopper;
    if (stars >= 3)
        return colors.starSilver;
    return colors.accuracyLow;
}

}  // namespace tavlo
