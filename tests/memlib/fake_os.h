// An OsInterface double: memory in vectors, modules and exports from tables,
// and every call recorded.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "memlib/os_interface.h"

// Tests fill the lookup tables before loading, then inspect blocks, libraryLoads and calls to see
// what the loader asked of the OS.
class FakeOs : public memlib::OsInterface {
 public:
  struct Call {
    std::uint32_t address;
    std::array<std::uint32_t, 10> args;
  };

  std::set<std::uint32_t> takenAddresses;                // preferred bases already in use
  std::map<std::string, std::uint32_t> loadedModules;    // found by getModuleHandle
  std::map<std::string, std::uint32_t> loadableModules;  // found by loadLibrary
  // Exports keyed by module handle and name or ordinal; a pair not in the table resolves to 0,
  // which the loader sees as a missing import.
  std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> namedProcs;
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint32_t> ordinalProcs;
  // Returned only for calls whose second argument is 1; every other call returns 1, so setting
  // this to 0 fails just the attach call.
  std::uint32_t entryResult = 1;

  // Reserved memory keyed by base; virtualFree erases the entry, so an empty map means nothing is
  // left reserved.
  std::map<std::uint32_t, std::vector<std::uint8_t>> blocks;
  std::vector<std::string> libraryLoads;
  std::vector<Call> calls;

  std::uint32_t virtualAlloc(std::uint32_t address, std::uint32_t size) override {
    // Requests above 16 MiB (16 << 20 = 16,777,216 bytes) fail with 0.
    if (size > (16u << 20)) return 0;
    // Address 0 means anywhere: bases are handed out 16 MiB apart from nextAnywhere_, so the first
    // is 0x20000000 and the next 0x21000000.
    if (address == 0) {
      address = nextAnywhere_;
      nextAnywhere_ += 0x01000000;
    } else if (takenAddresses.count(address) || blocks.count(address)) {
      return 0;
    }
    blocks[address].assign(size, 0);
    return address;
  }
  bool virtualFree(std::uint32_t base) override { return blocks.erase(base) == 1; }
  std::span<std::uint8_t> memoryAt(std::uint32_t base) override {
    auto it = blocks.find(base);
    return it == blocks.end() ? std::span<std::uint8_t>() : std::span<std::uint8_t>(it->second);
  }
  std::uint32_t getModuleHandle(const std::string& name) override {
    auto it = loadedModules.find(name);
    return it == loadedModules.end() ? 0 : it->second;
  }
  std::uint32_t loadLibrary(const std::string& name) override {
    libraryLoads.push_back(name);
    auto it = loadableModules.find(name);
    return it == loadableModules.end() ? 0 : it->second;
  }
  std::uint32_t getProcAddress(std::uint32_t module, const std::string& name) override {
    auto it = namedProcs.find({module, name});
    return it == namedProcs.end() ? 0 : it->second;
  }
  std::uint32_t getProcAddress(std::uint32_t module, std::uint16_t ordinal) override {
    auto it = ordinalProcs.find({module, ordinal});
    return it == ordinalProcs.end() ? 0 : it->second;
  }
  std::uint32_t callAddress(std::uint32_t address,
                            const std::array<std::uint32_t, 10>& args) override {
    // Each call is recorded before it returns, so tests can check the arguments of every
    // entry-point call in order.
    calls.push_back({address, args});
    return args[1] == 1 ? entryResult : 1;
  }

  // Reads a little-endian 32-bit value at an offset inside a block; blocks.at throws if no block
  // starts at base.
  std::uint32_t read32(std::uint32_t base, std::uint32_t rva) {
    const auto& b = blocks.at(base);
    return b[rva] | b[rva + 1] << 8 | b[rva + 2] << 16 | std::uint32_t(b[rva + 3]) << 24;
  }

 private:
  std::uint32_t nextAnywhere_ = 0x20000000;
};
