/*
 * Computes the main window's sizes, opacities, colours and motions from plain arguments. The
 * functions keep no state, so the same input gives the same answer and they can be called in any
 * order. The overlay test feeds the blur radius, and the introduction test picks the curve in the
 * overlay's animations.
 */
#include "window/MainWindowRules.h"

#include "kit/Easing.h"
#include "settings/ThemeColors.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

int mainContentWidth(double width)
{
    // The floor of 1060 holds up to a width of about 1413: 1150 gives 862.5 and so 1060, while
    // 1600 gives 1200.
    return int(std::lround(std::max(0.75 * width, 1060.0)));
}

double backgroundOpacity(bool lightTheme, bool fullScreen, bool systemReduceTransparency, bool reduceTransparency)
{
    return lightTheme || fullScreen || systemReduceTransparency || reduceTransparency ? 1.0 : 0.8;
}

bool isOverlayScreen(ContentScreen screen)
{
    // Overlay screens are exactly the input-blocking ones; a change to that test also changes the
    // blur and what OverlayHost shows.
    return isInputBlockingScreen(screen);
}

bool isIntroductionScreen(ContentScreen screen)
{
    return screen == ContentScreen::learnOnboarding || screen == ContentScreen::practiceOnboarding;
}

double columnBlurRadius(ContentScreen screen)
{
    return isOverlayScreen(screen) ? 5.0 : 0.0;
}

Spring overlaySpring()
{
    return {.response = 0.36, .dampingFraction = 0.72};
}

OverlayAnimations overlayAnimations(bool reduceMotion, ContentScreen screen)
{
    // Tested first, so reduced motion also replaces the introductions' slower curve and the
    // spring.
    if (reduceMotion)
        return {Motion::easeOut(0.15), Motion::easeOut(0.15)};
    if (isIntroductionScreen(screen)) {
        const Motion inOut = Motion::onCurve(easeInOutCurve(), 0.4);
        return {inOut, inOut};
    }
    return {Motion::easeOut(0.22), Motion::onSpring(overlaySpring())};
}

TypingStageLayout typingStageLayout(double width, double height, bool showKeyboard)
{
    TypingStageLayout layout;
    const bool tall = height >= 900;
    layout.areaHeight = tall ? 284 : 232;
    layout.fontCeiling = tall ? 40 : 28;
    // Rounding twice the scale and halving it gives half steps: a width of 1150 gives 1.75, then
    // 2, then a scale of 1; 1800 gives 2.75, then 3, then 1.5.
    layout.keyboardScale = double(std::lround(2 * width * 0.62 / 813)) / 2;
    const double s = layout.keyboardScale;
    // Above 1 the next half step is already 1.5, the cap, so the block is either 300 or 495 - 30 =
    // 465.
    layout.keyboardBlock = s <= 1 ? 300 : int(std::lround(330 * std::min(1.5, s))) - 30;
    if (!showKeyboard)
        return layout;
    const double free = double(std::lround(height - (layout.keyboardBlock + layout.areaHeight)));
    // Lifts the group above centre by 3% of the height, never past the middle. At 1150 × 680, free
    // is 680 - (300 + 232) = 148, the lift 20 and the inset 74 - 20 = 54. A negative free gives no
    // lift, and the inset stays at 30.
    const double lift = std::max(0.0, std::min(double(std::lround(free / 2)), double(std::lround(0.03 * height))));
    layout.topInset = std::max(30, int(std::lround(free / 2 - lift)));
    return layout;
}

TopBarState topBarState(ContentScreen screen, bool chromeVisible, bool isSessionActive, bool showResults,
                        bool typingActive)
{
    const bool results = screen == ContentScreen::results;
    const bool courseComplete = screen == ContentScreen::courseComplete;
    TopBarState state;
    state.toolbarOpacity = results || courseComplete ? 0 : 1;
    // An invisible toolbar takes no clicks: a blind click on the results
    // would reach controls nobody sees.
    state.toolbarClickable = (chromeVisible || (isSessionActive && (showResults || !typingActive))) && !courseComplete
                             && state.toolbarOpacity > 0;
    state.timerRowShown = !chromeVisible || courseComplete;
    state.timerLabelOpacity = courseComplete ? 0 : 1;
    state.hintOpacity = results || courseComplete ? 1 : 0;
    return state;
}

QColor timerColor(bool onResults, int totalDuration, int timeRemaining, const ThemeColors& colors)
{
    if (onResults)
        return colors.dashboardPrimary;
    // A total of 0 means no countdown, so its remaining time must not turn the clock pink; 10 is
    // pink, 11 is amber.
    if (totalDuration != 0 && timeRemaining <= 10)
        return QColor(239, 135, 189);
    return QColor(255, 202, 128);
}

int timerFontPixelSize(bool onResults)
{
    return onResults ? 14 : 15;
}

}  // namespace tavlo
