#pragma once

#include <QColor>
#include <QFont>

namespace tavlo {

// Colours and fonts that many views share. The colours read the theme in
// force (ThemeManager::shared()'s effective theme) at each call; GUI thread.

// accuracyGood from 95 %, accuracyMedium from 85 %, accuracyLow below and for
// a value that is not a number.
QColor accuracyBandColor(double accuracy);

// The onboarding pages' warm accent, choice-card fill and unselected card
// border, each with a light and a dark variant.
QColor onboardingAccentColor();
QColor onboardingCardFill();
QColor onboardingCardStroke();

// System sans fonts sized in pixels, built once on first use (after the
// QGuiApplication exists). No rounded design is substituted.
const QFont& keyCapLabelFont();      // 14 px, medium
const QFont& keyCapSecondaryFont();  // 11 px, medium
const QFont& keyCapCaptionFont();    // 10 px, regular
const QFont& controlLabelFont();     // 14 px, regular

}  // namespace tavlo
