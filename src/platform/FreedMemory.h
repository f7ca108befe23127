#pragma once

namespace tavlo {

// Hands memory the allocator holds free back to the system. Large loads
// decoded on the pool's threads (every word set at start, say) leave their
// freed pages in per-thread arenas, where the resident set keeps them until
// a trim. Cheap when there is little to give back; any thread.
void releaseFreedMemory();

// Lets the allocator keep at most two arenas. By default glibc gives a
// thread that meets a locked arena one of its own (up to eight per core),
// and each keeps its freed pages: the pool threads of the start-up alone
// held about 5 MiB that way. The app's threads allocate little and seldom
// at once. Call first thing in main, before any thread starts.
void limitAllocatorArenas();

}  // namespace tavlo
