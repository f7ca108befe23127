/*
 * Holds the process-wide pointer to the installed dialogs; replacing it deletes nothing.
 */
#include "platform/FileDialogs.h"

namespace tavlo {

namespace {
FileDialogs* gInstalledDialogs = nullptr;
}

FileDialogs* FileDialogs::installed()
{
    return gInstalledDialogs;
}

void FileDialogs::install(FileDialogs* dialogs)
{
    gInstalledDialogs = dialogs;
}

}  // namespace tavlo
