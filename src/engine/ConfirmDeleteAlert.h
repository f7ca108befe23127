#pragma once

namespace tavlo {

// The question asked before the session on the results screen is deleted.
// Core code asks through this; the interface installs the real alert on the
// coordinator (engine/views/DeleteSessionAlert.h). GUI thread.
class ConfirmDeleteAlert {
public:
    struct Answer {
        bool confirmed = false;  // "Remove"
        bool suppress = false;   // "Don't show this again", on when confirmed
    };

    virtual ~ConfirmDeleteAlert() = default;
    // Runs the modal question and returns once it is answered.
    virtual Answer ask() = 0;
};

}  // namespace tavlo
