/*
 * Mixes two colours channel by channel: t = 1 gives the first, t = 0 the second, both without
 * their alpha. Inputs in another colour model are turned into RGB first.
 */
#include "settings/ThemeColors.h"

namespace tavlo {

QColor blendColors(const QColor& first, const QColor& second, double t)
{
    const QColor a = first.spec() == QColor::Rgb || first.spec() == QColor::ExtendedRgb ? first : first.toRgb();
    const QColor b = second.spec() == QColor::Rgb || second.spec() == QColor::ExtendedRgb ? second : second.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() * t + b.redF() * (1 - t)),
                            static_cast<float>(a.greenF() * t + b.greenF() * (1 - t)),
                            static_cast<float>(a.blueF() * t + b.blueF() * (1 - t)), 1.0f);
}

}  // namespace tavlo
