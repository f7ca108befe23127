#include "settings/ThemeManager.h"

namespace tavlo {
namespace {

QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

ThemeColors buildPalette(const QRgb (&stored)[30], bool isLight)
{
    ThemeColors c;
    QColor* roles[30] = {
        &c.windowBackground, &c.textUntyped, &c.textTyped, &c.textError, &c.cursor,
        &c.dashboardPrimary, &c.dashboardLabel, &c.menuIconInactive, &c.accentActive,
        &c.nextKeyHighlight, &c.keyboardBackground, &c.keyBackground, &c.keyBorder, &c.keyLabel,
        &c.keyLabelHighlighted, &c.learnAccent, &c.successGreen, &c.completedGreen, &c.starCopper,
        &c.starSilver, &c.starGray, &c.starDim, &c.accuracyGood, &c.accuracyMedium,
        &c.accuracyLow, &c.popoverBackground, &c.rowActive, &c.rowHover, &c.cardBackground,
        &c.cardBorder,
    };
    for (int i = 0; i < 30; ++i)
        *roles[i] = hex(stored[i]);
    c.dashboardLabelDim = blendColors(c.dashboardLabel, c.windowBackground, 0.7);
    c.dashboardLabelFaint = blendColors(c.dashboardLabel, c.windowBackground, 0.45);
    c.isLight = isLight;
    return c;
}

constexpr QRgb kDracula[30] = {
    0x22212C, 0xF8F8F2, 0x7A95B0, 0xF38BA8, 0x00C3FF, 0xF8F8F2, 0xAEAEB3, 0x7D7F83, 0xFF9500, 0x8E8FBF,
    0x708CA9, 0x1D1E1F, 0x708CA9, 0xF8F8F2, 0xF8F8F2,
    0xFFE078, 0xA6E3A1, 0xA6E3A1, 0xD4956B, 0xB4BCD0, 0x6C7086, 0x45475A,
    0xA6E3A1, 0xF9E2AF, 0xF38BA8,
    0x2A2933, 0x3A3945, 0x343340, 0x3A3845, 0x4A4854,
};

}  // namespace

QColor blendColors(const QColor& first, const QColor& second, double t)
{
    const QColor a = first.spec() == QColor::Rgb || first.spec() == QColor::ExtendedRgb ? first : first.toRgb();
    const QColor b = second.spec() == QColor::Rgb || second.spec() == QColor::ExtendedRgb ? second : second.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() * t + b.redF() * (1 - t)),
                            static_cast<float>(a.greenF() * t + b.greenF() * (1 - t)),
                            static_cast<float>(a.blueF() * t + b.blueF() * (1 - t)), 1.0f);
}

ThemeColors ThemeId::colors() const
{
    static const ThemeColors dracula = buildPalette(kDracula, false);
    return dracula;
}

ThemeManager& ThemeManager::shared()
{
    static ThemeManager manager;
    return manager;
}

}  // namespace tavlo
