#pragma once

#include "keyboard/views/HandOverlayView.h"
#include "kit/Tween.h"

#include <array>
#include <functional>

namespace tavlo {

class HandGlyphCache;

// The hand overlay's animated state: its slide, the highlights' overall
// visibility and each finger's highlight.
struct HandOverlayAnimation {
    Tween slide;
    Tween visibility;
    std::array<Tween, 10> highlight;
    std::array<HintAnimSignal, 10> lastSignal{};
    std::array<bool, 10> lastLit{};
    double lastDimFactor = 0;
    bool lastShown = false;
    bool seen = false;

    HandOverlayView::Presentation presentation() const;
};

// Moves the overlay's animation to what its inputs ask, for every view that
// shows the hands (the on-screen keyboard, the unlock picture). Nothing
// animates before appear(): until then every change lands at once. Once on
// screen the hands slide on a spring (at once under Reduce Motion), their
// highlights fade in after the inputs' delay when the hands come up and out
// in 0.2 s when they go down, and a lit finger's highlight follows its hint
// signal quickly and the dimming slowly. `onFrame` runs on every animation
// step. GUI thread.
class HandOverlayDriver {
public:
    // The slide's spring unless the inputs name another.
    static constexpr Spring kSpring{0.45, 0.72};
    static constexpr double kHighlightHide = 0.2;
    static constexpr double kFingerQuick = 0.1;
    static constexpr double kDimFade = 1.0;

    HandOverlayDriver(HandGlyphCache& glyphs, std::function<void()> onFrame);

    // The host is on screen: the highlights start hidden and fade in when
    // the hands are up; with `fadeIn` false (a launch's first frame) they
    // are up at once, so the window stands still after it.
    void appear(const HandOverlayInputs& inputs, bool fadeIn = true);
    bool hasAppeared() const { return appeared_; }
    // Takes the overlay's new inputs.
    void sync(const HandOverlayView& overlay);

    const HandOverlayAnimation& animation() const { return animation_; }
    HandOverlayView::Presentation presentation() const { return animation_.presentation(); }

private:
    void showHighlights(const HandOverlayInputs& inputs);

    HandGlyphCache& glyphs_;
    std::function<void()> onFrame_;
    HandOverlayAnimation animation_;
    bool appeared_ = false;
};

}  // namespace tavlo
