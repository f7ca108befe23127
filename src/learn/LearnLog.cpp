/*
 * Holds the single definition of the logging category its header declares.
 */
#include "learn/LearnLog.h"

TAVLO_LOGGING_CATEGORY(lcLearnEngine, "com.tavlo.LearnEngine")
