#pragma once

#include <QString>

namespace tavlo {

// Hands memory the allocator holds free back to the system. Large loads
// decoded on the pool's threads (every word set at start, say) leave their
// freed pages in per-thread arenas, where the resident set keeps them until
// a trim. Cheap when there is little to give back; any thread.
void releaseFreedMemory();

// Which of the program's read-only pages releaseProgramPages() lets go of.
enum class ProgramPages {
    constants,  // constants and the compiled-in resources, read once at start
    all,        // those and the code
};

// Drops the program's own read-only, file-backed pages from the resident
// set. They stay in the page cache, and what is used again is mapped back
// on first touch, unchanged. Returns the bytes advised (0 where the system
// offers no way).
quint64 releaseProgramPages(ProgramPages which);

// The same for the whole pages inside [data, data + size), when they lie in
// a read-only segment of the program or a library (compiled-in resources
// read once); anything else is left alone. Returns the bytes advised.
quint64 releaseConstantPages(const void* data, qint64 size);
// releaseConstantPages() for a compiled-in resource (":/…"); 0 for a file
// on disk.
quint64 releaseResourcePages(const QString& path);

// Keeps the allocator to a few arenas. By default each new thread that
// allocates may get an arena of its own (up to eight per core), and the
// start-up's pool jobs leave one behind per thread, each holding pages. Call
// first thing in main(), before any thread starts.
void limitAllocatorArenas();

}  // namespace tavlo
