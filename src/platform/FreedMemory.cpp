#include "platform/FreedMemory.h"

// Brings in <features.h>, which defines __GLIBC__: without a C library
// header first the test below is always false and the trim is compiled out.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <QResource>

namespace tavlo {
namespace {

// The GUI thread's and three more: with fewer, the pool's threads would
// more often take turns on the GUI thread's arena and its lock.
constexpr int kArenaCount = 4;

#if defined(__linux__)
// Drops the whole pages inside [begin, end) from the resident set; the bytes
// advised.
quint64 dropWholePages(quintptr begin, quintptr end)
{
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const quintptr first = (begin + page - 1) & ~(page - 1);
    const quintptr last = end & ~(page - 1);
    if (last <= first || madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0)
        return 0;
    return last - first;
}
#endif

}  // namespace

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

quint64 releaseProgramPages(ProgramPages which)
{
#if defined(__linux__)
    struct Request {
        ProgramPages which;
        quint64 advised;
    } request{which, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& request = *static_cast<Request*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                // Only segments never written: their pages are the file's own,
                // so dropping them loses nothing. Writable ones (data, the
                // relocated tables) hold pages of our own.
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0)
                    continue;
                if ((segment.p_flags & PF_X) != 0 && request.which != ProgramPages::all)
                    continue;
                const quintptr start = info->dlpi_addr + segment.p_vaddr;
                request.advised += dropWholePages(start, start + segment.p_memsz);
            }
            // The program comes first; the libraries' pages are not ours to manage.
            return 1;
        },
        &request);
    return request.advised;
#else
    Q_UNUSED(which);
    return 0;
#endif
}

quint64 releaseConstantPages(const void* data, qint64 size)
{
#if defined(__linux__)
    if (!data || size <= 0)
        return 0;
    struct Request {
        quintptr begin;
        quintptr end;
        bool readOnly;
    } request{reinterpret_cast<quintptr>(data), reinterpret_cast<quintptr>(data) + static_cast<quintptr>(size), false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            auto& request = *static_cast<Request*>(found);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const quintptr start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && request.begin >= start && request.end <= start + segment.p_memsz) {
                    request.readOnly = (segment.p_flags & PF_W) == 0;
                    return 1;
                }
            }
            return 0;
        },
        &request);
    // Heap memory dropped this way would read back as zeros.
    return request.readOnly ? dropWholePages(request.begin, request.end) : 0;
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
    return 0;
#endif
}

void limitAllocatorArenas()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kArenaCount);
#endif
}

quint64 releaseResourcePages(const QString& path)
{
    const QResource resource(path);
    return resource.isValid() ? releaseConstantPages(resource.data(), resource.size()) : 0;
}

}  // namespace tavlo
