#pragma once

#include "platform/Log.h"

// The folder database's log category, shared by its parts.
TAVLO_DECLARE_LOGGING_CATEGORY(lcFolderCloud)
