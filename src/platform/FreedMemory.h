#pragma once

namespace tavlo {

// Hands memory the allocator holds free back to the system. Large loads
// decoded on the pool's threads (every word set at start, say) leave their
// freed pages in per-thread arenas, where the resident set keeps them until
// a trim. Cheap when there is little to give back; any thread.
void releaseFreedMemory();

}  // namespace tavlo
