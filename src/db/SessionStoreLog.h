#pragma once

#include "platform/Log.h"

// The session store's two categories, shared by its source files: reads, and
// the write path.
TAVLO_DECLARE_LOGGING_CATEGORY(lcSessionStore)
TAVLO_DECLARE_LOGGING_CATEGORY(lcSessionStoreWrite)
