/*
 * Gives the kernel huge-page advice for large buffers, and returns freed heap to the system where
 * glibc is used.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void PreferHugePages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  if (bytes < 2 * kHuge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Only whole aligned 2 MB blocks are advised. Example: start 0x1000 with 5 MB gives begin
  // 0x200000 and end 0x400000, so one block.
  const auto begin = (start + kHuge - 1) & ~(kHuge - 1);
  const auto end = (start + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
