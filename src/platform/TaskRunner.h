#pragma once

#include "platform/JobRunner.h"

namespace tavlo {

// The older name of JobRunner, kept for the sync tests until they move.
using TaskRunner = JobRunner;

}  // namespace tavlo
