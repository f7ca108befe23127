#pragma once

#include "platform/cloud/CloudError.h"

#include <QString>

namespace tavlo::cloud {

// The one judgement and message table of both sync services.

// True for the errors sync cannot get past by trying again: a bad or missing
// container, no permission, no account, a rejected or invalid request, a
// broken database, a full quota, a zone the user removed, a restricted
// account; and a partial failure holding any such item (followed through
// nested partial failures). An error of another domain never is, whatever its
// code.
bool isNonRecoverableError(const CloudError& error);

// What the user is shown for an error: the text of its code's row, else the
// error's own description.
QString userMessage(const CloudError& error);

}  // namespace tavlo::cloud
