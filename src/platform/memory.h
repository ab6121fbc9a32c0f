// Large buffers filled once from start to end.
#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole 2 MB pages inside [data, data + bytes)
// with huge pages: a buffer of hundreds of megabytes then costs a fault per
// 2 MB instead of one per 4 KB page, which costs more than filling it.
// Does nothing for small buffers or where the system offers no such pages.
void PreferHugePages(const void* data, std::size_t bytes);

}  // namespace platform
