#pragma once

// The main window's pure rules: the content width, the background's
// opacity, the blur and the curves of the overlay screens, the typing
// stage's vertical layout and the top bar's layers. No widgets here.

#include "engine/OverlayRouter.h"
#include "kit/Tween.h"

#include <QColor>

namespace tavlo {

struct ThemeColors;

// The column's width in a window `width` wide: round(max(0.75 w, 1060)).
int mainContentWidth(double width);

// Opaque for a light theme, in full screen, with the desktop's or the
// user's Reduce transparency on; else 0.8.
double backgroundOpacity(bool lightTheme, bool fullScreen, bool systemReduceTransparency, bool reduceTransparency);

// The five screens drawn over the blurred column.
bool isOverlayScreen(ContentScreen screen);
// The two mode introductions.
bool isIntroductionScreen(ContentScreen screen);
// The column's blur: 5 under an overlay screen, else 0.
double columnBlurRadius(ContentScreen screen);

// The overlay spring: response 0.36 s, damping fraction 0.72.
Spring overlaySpring();

// How the column's blur (backdrop) and the overlay move when the screen
// becomes `screen`.
struct OverlayAnimations {
    Motion backdrop;
    Motion overlay;
};
OverlayAnimations overlayAnimations(bool reduceMotion, ContentScreen screen);

// Where the typing area and the keyboard stand in a stage w × h.
struct TypingStageLayout {
    int areaHeight = 0;        // H: 284 from a height of 900, else 232
    double keyboardScale = 1;  // s, in half steps
    int keyboardBlock = 0;     // K
    int topInset = 0;          // T: 0 with the keyboard hidden, else at least 30
    int fontCeiling = 0;       // 40 from a height of 900, else 28
};
TypingStageLayout typingStageLayout(double width, double height, bool showKeyboard);

// What the top bar's layers show. A layer at opacity 0 takes no clicks.
struct TopBarState {
    double toolbarOpacity = 1;
    bool toolbarClickable = true;
    bool timerRowShown = false;
    double timerLabelOpacity = 1;
    double hintOpacity = 0;

    bool operator==(const TopBarState&) const = default;
};
TopBarState topBarState(ContentScreen screen, bool chromeVisible, bool isSessionActive, bool showResults,
                        bool typingActive);

// The clock's colour: the theme's dashboardPrimary on the results, pink in
// the last 10 s of a timed session, amber otherwise.
QColor timerColor(bool onResults, int totalDuration, int timeRemaining, const ThemeColors& colors);
// 14 px on the results, else 15.
int timerFontPixelSize(bool onResults);

}  // namespace tavlo
