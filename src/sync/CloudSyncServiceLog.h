#pragma once

#include "platform/Log.h"

// The session sync service's category, "com.tavlo.CloudSyncService".
TAVLO_DECLARE_LOGGING_CATEGORY(lcCloudSyncService)
