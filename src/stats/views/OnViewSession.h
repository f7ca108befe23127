#pragma once

#include "model/SessionResult.h"

#include <functional>

namespace tavlo {

// Opens a stored session that a history list read in full; the statistics
// layer's host shows it on the results screen. May be empty.
using OnViewSession = std::function<void(const SessionResult&)>;

}  // namespace tavlo
