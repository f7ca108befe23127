#pragma once

namespace tavlo {

// Makes the user's sync folder (FolderCloudContainer::shared()) the container
// of both sync services, and a change of its account (another folder chosen)
// a reset of both. Reads no file. GUI thread, once, before any launch
// step.
void installFolderSync();

}  // namespace tavlo
