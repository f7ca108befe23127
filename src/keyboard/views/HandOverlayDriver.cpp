/*
 * Turns successive overlay inputs into tween targets for the hands' slide, the highlights'
 * visibility and each finger's opacity. The host calls appear() once it is on screen and sync()
 * with new inputs; sync() compares them with the values remembered from the last call to choose
 * between jumping and animating. Painting reads the result through presentation().
 */
#include "keyboard/views/HandOverlayDriver.h"

#include "keyboard/HandGlyphCache.h"

namespace tavlo {

// Copies the values of this moment, not the targets, so it has to be taken anew for each frame.
HandOverlayView::Presentation HandOverlayAnimation::presentation() const
{
    HandOverlayView::Presentation p;
    p.slide = slide.value();
    p.highlightVisibility = visibility.value();
    for (size_t i = 0; i < highlight.size(); ++i)
        p.highlight[i] = highlight[i].value();
    return p;
}

HandOverlayDriver::HandOverlayDriver(HandGlyphCache& glyphs, std::function<void()> onFrame)
    : glyphs_(glyphs), onFrame_(std::move(onFrame))
{
    animation_.slide.jumpTo(0);
}

void HandOverlayDriver::appear(const HandOverlayInputs& inputs, bool fadeIn)
{
    appeared_ = true;
    animation_.visibility.jumpTo(0);
    if (!inputs.isShown)
        return;
    if (fadeIn) {
        showHighlights(inputs);
    } else {
        glyphs_.warmInBackground();
        animation_.visibility.jumpTo(1);
    }
}

void HandOverlayDriver::sync(const HandOverlayView& overlay)
{
    HandOverlayAnimation& o = animation_;
    const HandOverlayInputs& in = overlay.inputs();
    // The first sync() has no earlier state to move from, so it lands at once even after appear().
    const bool animate = appeared_ && o.seen && !in.reduceMotion;

    o.slide.moveTo(in.isShown ? 0 : HandOverlayView::kHeight,
                   animate ? Motion::onSpring(in.slideAnimation) : Motion::immediate(), onFrame_);
    // Acts only when the hands change direction, so repeated syncs don't restart a fade.
    if (appeared_ && o.seen && in.isShown != o.lastShown) {
        if (in.isShown) {
            // From where the fade-out left it.
            showHighlights(in);
        } else if (in.reduceMotion) {
            o.visibility.jumpTo(0);
        } else {
            o.visibility.moveTo(0, Motion::easeOut(kHighlightHide), onFrame_);
        }
    }
    const bool dimChanged = o.seen && o.lastDimFactor != in.hintDimFactor;
    bool changed = !o.seen || in.isShown != o.lastShown;
    for (Finger finger : Finger::allCases()) {
        const size_t i = size_t(Finger::Case(finger));
        const bool lit = overlay.isLit(finger);
        const HintAnimSignal signal = overlay.hintSignal(finger);
        Motion m = Motion::immediate();
        // A finger that has just lit up or gone out jumps. For one that stays lit, a changed
        // signal wins over a changed dim factor: both together take 0.1 s, not 1 s.
        if (animate && lit && o.lastLit[i]) {
            if (!(signal == o.lastSignal[i]))
                m = Motion::easeOut(kFingerQuick);
            else if (dimChanged)
                m = Motion::easeOut(kDimFade);
        }
        // Must be compared before moveTo() replaces the old target.
        changed = changed || lit != o.lastLit[i] || o.highlight[i].target() != overlay.highlightOpacity(finger);
        o.highlight[i].moveTo(overlay.highlightOpacity(finger), m, onFrame_);
        o.lastLit[i] = lit;
        o.lastSignal[i] = signal;
    }
    o.lastDimFactor = in.hintDimFactor;
    o.lastShown = in.isShown;
    o.seen = true;
    if (changed && onFrame_)
        onFrame_();
}

void HandOverlayDriver::showHighlights(const HandOverlayInputs& inputs)
{
    glyphs_.warmInBackground();
    if (inputs.reduceMotion) {
        animation_.visibility.jumpTo(1);
        return;
    }
    animation_.visibility.moveTo(1, Motion::easeIn(inputs.highlightShowFade).after(inputs.highlightShowDelay),
                                 onFrame_);
}

}  // namespace tavlo
