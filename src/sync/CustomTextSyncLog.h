#pragma once

#include "platform/Log.h"

// The custom-text sync service's category, "com.tavlo.CustomTextSync".
TAVLO_DECLARE_LOGGING_CATEGORY(lcCustomTextSync)
