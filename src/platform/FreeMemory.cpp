#include "platform/FreeMemory.h"

#include <cstdio>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lingwin {

std::size_t ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return read == 2 ? std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

std::size_t ReturnFreeMemory(std::size_t atLeast) {
#if defined(__GLIBC__)
    if (atLeast > 0 && ::mallinfo2().fordblks < atLeast)
        return 0;
    const std::size_t before = ResidentBytes();
    // Every arena, and the free pages between blocks in use, not only the
    // top of the heap.
    ::malloc_trim(0);
    const std::size_t after = ResidentBytes();
    return before > after ? before - after : 0;
#else
    (void)atLeast;
    return 0;
#endif
}

} // namespace lingwin
