#pragma once

#include <QColor>
#include <iterator>

namespace tavlo {

// The palette of one theme: 30 stored roles, two derived label tones, and
// whether it is a light palette.
struct ThemeColors {
    QColor windowBackground;
    QColor textUntyped;
    QColor textTyped;
    QColor textError;
    QColor cursor;
    QColor dashboardPrimary;
    QColor dashboardLabel;
    QColor menuIconInactive;
    QColor accentActive;
    QColor nextKeyHighlight;
    QColor keyboardBackground;
    QColor keyBackground;
    QColor keyBorder;
    QColor keyLabel;
    QColor keyLabelHighlighted;
    QColor learnAccent;
    QColor successGreen;
    QColor completedGreen;
    QColor starCopper;
    QColor starSilver;
    QColor starGray;
    QColor starDim;
    QColor accuracyGood;
    QColor accuracyMedium;
    QColor accuracyLow;
    QColor popoverBackground;
    QColor rowActive;
    QColor rowHover;
    QColor cardBackground;
    QColor cardBorder;
    QColor dashboardLabelDim;
    QColor dashboardLabelFaint;
    bool isLight = false;

    friend bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

// One colour role: its name and where a palette keeps it.
struct ThemeColorRole {
    const char* name;
    QColor ThemeColors::*member;
};

// The roles in palette order. The first kStoredThemeColorRoles are stored
// per theme; the last two are blended from dashboardLabel and
// windowBackground.
inline constexpr int kStoredThemeColorRoles = 30;
inline constexpr ThemeColorRole kThemeColorRoles[] = {
    {"windowBackground", &ThemeColors::windowBackground},
    {"textUntyped", &ThemeColors::textUntyped},
    {"textTyped", &ThemeColors::textTyped},
    {"textError", &ThemeColors::textError},
    {"cursor", &ThemeColors::cursor},
    {"dashboardPrimary", &ThemeColors::dashboardPrimary},
    {"dashboardLabel", &ThemeColors::dashboardLabel},
    {"menuIconInactive", &ThemeColors::menuIconInactive},
    {"accentActive", &ThemeColors::accentActive},
    {"nextKeyHighlight", &ThemeColors::nextKeyHighlight},
    {"keyboardBackground", &ThemeColors::keyboardBackground},
    {"keyBackground", &ThemeColors::keyBackground},
    {"keyBorder", &ThemeColors::keyBorder},
    {"keyLabel", &ThemeColors::keyLabel},
    {"keyLabelHighlighted", &ThemeColors::keyLabelHighlighted},
    {"learnAccent", &ThemeColors::learnAccent},
    {"successGreen", &ThemeColors::successGreen},
    {"completedGreen", &ThemeColors::completedGreen},
    {"starCopper", &ThemeColors::starCopper},
    {"starSilver", &ThemeColors::starSilver},
    {"starGray", &ThemeColors::starGray},
    {"starDim", &ThemeColors::starDim},
    {"accuracyGood", &ThemeColors::accuracyGood},
    {"accuracyMedium", &ThemeColors::accuracyMedium},
    {"accuracyLow", &ThemeColors::accuracyLow},
    {"popoverBackground", &ThemeColors::popoverBackground},
    {"rowActive", &ThemeColors::rowActive},
    {"rowHover", &ThemeColors::rowHover},
    {"cardBackground", &ThemeColors::cardBackground},
    {"cardBorder", &ThemeColors::cardBorder},
    {"dashboardLabelDim", &ThemeColors::dashboardLabelDim},
    {"dashboardLabelFaint", &ThemeColors::dashboardLabelFaint},
};
static_assert(std::size(kThemeColorRoles) == 32);

// first × t + second × (1 − t) per sRGB channel, opaque, not rounded to
// whole multiples of 1/255.
QColor blendColors(const QColor& first, const QColor& second, double t);

}  // namespace tavlo
