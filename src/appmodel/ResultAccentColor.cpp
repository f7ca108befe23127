/*
 * Picks a result's colour by precedence: a positive star rating wins, and accuracy decides only
 * otherwise.
 */
#include "appmodel/ResultAccentColor.h"

#include "learn/StarColor.h"
#include "settings/ThemeManager.h"

namespace tavlo {

QColor resultAccentColor(std::optional<double> stars, bool starsApply, double accuracy)
{
    if (starsApply && stars && *stars > 0)
        return starColor(*stars);
    const ThemeColors colors = ThemeManager::shared().effectiveThemeId().colors();
    // Exactly 95 is medium and exactly 85 is low.
    if (accuracy > 95)
        return colors.accuracyGood;
    if (accuracy > 85)
        return colors.accuracyMedium;
    return colors.accuracyLow;
}

}  // namespace tavlo
