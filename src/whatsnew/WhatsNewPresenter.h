#pragma once

#include "whatsnew/ReleaseNotes.h"

namespace tavlo {

// Shows the release notes in a window. Core code cannot open windows: the
// app installs the views' implementation at start. GUI thread.
class WhatsNewPresenter {
public:
    virtual ~WhatsNewPresenter() = default;
    // Fronts the open window and keeps its content; otherwise opens one
    // with `releases`, or nothing when the list is empty.
    virtual void present(const QList<Release>& releases) = 0;
};

}  // namespace tavlo
