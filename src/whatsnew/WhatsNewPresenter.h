#pragma once

#include "whatsnew/ReleaseNotes.h"

namespace tavlo {

// Why the notes open: after an update (the header says the app just
// updated), or on request in a run that did not follow one, such as a
// fresh install (the header says what this version brings).
enum class WhatsNewOccasion { afterUpdate, thisVersion };

// Shows the release notes in a window. Core code cannot open windows: the
// app installs the views' implementation at start. GUI thread.
class WhatsNewPresenter {
public:
    virtual ~WhatsNewPresenter() = default;
    // Fronts the open window and keeps its content; otherwise opens one
    // with `releases` headed for `occasion`, or nothing when the list is
    // empty.
    virtual void present(const QList<Release>& releases, WhatsNewOccasion occasion) = 0;
};

}  // namespace tavlo
