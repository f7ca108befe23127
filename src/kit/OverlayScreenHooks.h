#pragma once

namespace tavlo {

// What an overlay screen may want to hear from its host: that it is being
// taken away (it fades out and is deleted later). A minimise or a hide is
// not a leave.
class OverlayScreenHooks {
public:
    virtual ~OverlayScreenHooks() = default;
    virtual void overlayWillLeave() = 0;
};

}  // namespace tavlo
