#include "platform/memory.h"

#include <cstdint>

#ifdef _WIN32
// Large pages on Windows need a privilege that a tournament engine does not hold.
void adviseHugePages(void*, size_t) {}
#else
#include <sys/mman.h>
#include <unistd.h>

void adviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
#endif
