#pragma once

#include "platform/Log.h"

// "com.tavlo.LearnEngine": the learn engine and the learn text it hands out
// (src/learn/LearnTextGenerator) write into this one category.
TAVLO_DECLARE_LOGGING_CATEGORY(lcLearnEngine)
