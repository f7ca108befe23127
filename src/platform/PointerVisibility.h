#pragma once

namespace tavlo {

// Hides and shows the mouse pointer over the application's windows. Calls
// must come in pairs (every hide() followed by one show()); the caller keeps
// them paired. GUI thread.
class PointerVisibility {
public:
    virtual ~PointerVisibility() = default;
    virtual void hide() = 0;
    virtual void show() = 0;

    // Pushes one blank override cursor and pops it.
    static PointerVisibility& application();
};

}  // namespace tavlo
