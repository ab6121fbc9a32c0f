#include "memlib/host_os.h"

#include <sys/mman.h>

namespace memlib {
namespace {

constexpr std::uint64_t kGranularity = 0x10000;  // Windows places blocks on 64 KB boundaries
constexpr std::uint64_t kLowest = 0x10000;
constexpr std::uint64_t kTop = 0x80000000;  // the user half of a 32-bit process

}  // namespace

HostOs::~HostOs() {
  for (auto& [base, block] : blocks_) munmap(block.data, block.size);
}

bool HostOs::isFree(std::uint64_t address, std::uint64_t size) const {
  if (address < kLowest || address + size > kTop) return false;
  for (const auto& [base, block] : blocks_) {
    const std::uint64_t end = std::uint64_t(base) + block.size;
    if (address < end && base < address + size) return false;
  }
  return true;
}

std::uint32_t HostOs::virtualAlloc(std::uint32_t address, std::uint32_t size) {
  if (size == 0) return 0;
  std::uint64_t base = 0;
  if (address != 0) {
    if (address % kGranularity != 0 || !isFree(address, size)) return 0;
    base = address;
  } else {
    for (std::uint64_t candidate = kLowest; candidate + size <= kTop; candidate += kGranularity) {
      if (isFree(candidate, size)) {
        base = candidate;
        break;
      }
    }
    if (base == 0) return 0;
  }
  // Anonymous pages come zero-filled and are only backed once touched.
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (data == MAP_FAILED) return 0;
  blocks_[std::uint32_t(base)] = {static_cast<std::uint8_t*>(data), size};
  return std::uint32_t(base);
}

bool HostOs::virtualFree(std::uint32_t base) {
  auto it = blocks_.find(base);
  if (it == blocks_.end()) return false;
  munmap(it->second.data, it->second.size);
  blocks_.erase(it);
  return true;
}

std::span<std::uint8_t> HostOs::memoryAt(std::uint32_t base) {
  auto it = blocks_.find(base);
  if (it == blocks_.end()) return {};
  return {it->second.data, it->second.size};
}

// No Windows module exists on this host.
std::uint32_t HostOs::getModuleHandle(const std::string&) { return 0; }
std::uint32_t HostOs::loadLibrary(const std::string&) { return 0; }
std::uint32_t HostOs::getProcAddress(std::uint32_t, const std::string&) { return 0; }
std::uint32_t HostOs::getProcAddress(std::uint32_t, std::uint16_t) { return 0; }

// 32-bit Windows code cannot run here; 0 is what a failing entry point returns.
std::uint32_t HostOs::callAddress(std::uint32_t, const std::array<std::uint32_t, 10>&) { return 0; }

}  // namespace memlib
