// The production OsInterface on a host that cannot run 32-bit Windows code:
// memory is mapped for real, but no Windows module can be found and no
// foreign code is called, so an image that needs either fails to load.
#pragma once

#include <map>

#include "memlib/os_interface.h"

namespace memlib {

class HostOs final : public OsInterface {
 public:
  HostOs() = default;
  HostOs(const HostOs&) = delete;
  HostOs& operator=(const HostOs&) = delete;
  ~HostOs() override;

  std::uint32_t virtualAlloc(std::uint32_t address, std::uint32_t size) override;
  bool virtualFree(std::uint32_t base) override;
  std::span<std::uint8_t> memoryAt(std::uint32_t base) override;
  std::uint32_t getModuleHandle(const std::string& name) override;
  std::uint32_t loadLibrary(const std::string& name) override;
  std::uint32_t getProcAddress(std::uint32_t module, const std::string& name) override;
  std::uint32_t getProcAddress(std::uint32_t module, std::uint16_t ordinal) override;
  std::uint32_t callAddress(std::uint32_t address,
                            const std::array<std::uint32_t, 10>& args) override;

 private:
  struct Block {
    std::uint8_t* data;
    std::uint32_t size;
  };
  bool isFree(std::uint64_t address, std::uint64_t size) const;
  std::map<std::uint32_t, Block> blocks_;  // by base address
};

}  // namespace memlib
