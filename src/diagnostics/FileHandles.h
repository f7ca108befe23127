#pragma once

#include <memory>

class QFile;

namespace tavlo::diagnostics {

// Flushes an open append handle to the disk and closes it, ignoring errors;
// nothing when none is open.
void closeToDisk(std::unique_ptr<QFile>& file);

}  // namespace tavlo::diagnostics
