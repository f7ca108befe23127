#pragma once

#include <QColor>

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
};

// first × t + second × (1 − t) per sRGB channel, opaque, not rounded to
// whole multiples of 1/255.
QColor blendColors(const QColor& first, const QColor& second, double t);

}  // namespace tavlo
