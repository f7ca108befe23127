#pragma once

#include "engine/ShareCardInputs.h"
#include "model/SessionResult.h"
#include "settings/SpeedUnit.h"

namespace tavlo {

// Builds the share card of a result, renders it and offers the image; the
// interface installs one at start (the coordinator is core code and draws
// nothing). GUI thread.
class ShareResultPresenter {
public:
    virtual ~ShareResultPresenter() = default;
    virtual void present(const SessionResult& result, SpeedUnit unit, const ShareCardInputs& inputs) = 0;
};

}  // namespace tavlo
