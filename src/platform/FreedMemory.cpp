#include "platform/FreedMemory.h"

// Brings in <features.h>, which defines __GLIBC__: without a C library
// header first the test below is always false and the trim is compiled out.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavlo {
namespace {

// The GUI thread's and three more: with fewer, the pool's threads would
// more often take turns on the GUI thread's arena and its lock.
constexpr int kArenaCount = 4;

}  // namespace

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void limitAllocatorArenas()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kArenaCount);
#endif
}

}  // namespace tavlo
