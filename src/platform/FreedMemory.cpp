#include "platform/FreedMemory.h"

// Brings in <features.h>, which defines __GLIBC__: without a C library
// header first the test below is always false and the trim is compiled out.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavlo {

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tavlo
