/*
 * Hands Qt's buffered bytes to the kernel before fsync, which cannot see them.
 */
#include "diagnostics/FileHandles.h"

#include <QFile>
#include <unistd.h>

namespace tavlo::diagnostics {

void closeToDisk(std::unique_ptr<QFile>& file)
{
    if (!file)
        return;
    file->flush();
    ::fsync(file->handle());
    file.reset();
}

}  // namespace tavlo::diagnostics
