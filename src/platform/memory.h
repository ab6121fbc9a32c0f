// Large buffers filled once from start to end.
#pragma once

#include <algorithm>
#include <cstddef>

namespace platform {

// Asks the system to back the whole 2 MB pages inside [data, data + bytes)
// with huge pages: a buffer of hundreds of megabytes then costs a fault per
// 2 MB instead of one per 4 KB page, which costs more than filling it.
// Does nothing for small buffers or where the system offers no such pages.
void PreferHugePages(const void* data, std::size_t bytes);

// Makes room in `buffer` (a vector or a string) for `more` elements beyond
// its size, at least doubling it: the new block asks for huge pages before
// the old contents are copied in, so neither the copy nor the filling after
// it touches one 4 KB page at a time.
template <typename Buffer>
void GrowForFilling(Buffer& buffer, std::size_t more, std::size_t atLeast = 4096) {
  if (buffer.size() + more <= buffer.capacity()) return;
  Buffer grown;
  grown.reserve(std::max({buffer.capacity() * 2, buffer.size() + more, atLeast}));
  PreferHugePages(grown.data(), grown.capacity() * sizeof(buffer[0]));
  grown.insert(grown.end(), buffer.begin(), buffer.end());
  buffer.swap(grown);
}

// Hands memory freed after a large piece of work (an export of many rows)
// back to the system, so the program's size drops to what it still holds.
void ReleaseFreedMemory();

}  // namespace platform
