#pragma once

namespace tavlo {

// Hands memory the allocator holds free back to the system. Large loads
// decoded on the pool's threads (every word set at start, say) leave their
// freed pages in per-thread arenas, where the resident set keeps them until
// a trim. Cheap when there is little to give back; any thread.
void releaseFreedMemory();

// Keeps the allocator to a few arenas. By default each new thread that
// allocates may get an arena of its own (up to eight per core), and the
// start-up's pool jobs leave one behind per thread, each holding pages. Call
// first thing in main(), before any thread starts.
void limitAllocatorArenas();

}  // namespace tavlo
