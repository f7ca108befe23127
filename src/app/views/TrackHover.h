#pragma once

#include "kit/Tween.h"

#include <functional>
#include <optional>

class QWidget;

namespace tavlo {

// How a hover change animates: a progress from 0 (pointer outside) to 1
// (pointer over), moved with `motion` and handed to `step` on every frame.
struct HoverAnimation {
    Motion motion = Motion::easeOut(0.15);
    std::function<void(double progress)> step;
};

// On every hover change of `widget`, sets the binding to the new state (true
// when the pointer entered, false when it left) and, with an animation,
// moves its progress there from wherever it stands. Lives as long as the
// widget. GUI thread.
void trackHover(QWidget* widget, std::function<void(bool hovered)> isHovered,
                std::optional<HoverAnimation> animation = std::nullopt);

}  // namespace tavlo
