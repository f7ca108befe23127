#pragma once

#include "platform/Log.h"

// Shared by the database manager's files (opening, migrations, health).
TAVLO_DECLARE_LOGGING_CATEGORY(lcDatabaseManager)
