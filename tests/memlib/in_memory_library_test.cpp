/*
 * Drives InMemoryLibrary and LoadImageFromMemory against a small 32-bit PE image built byte by
 * byte, with FakeOs supplying memory, modules and exports and recording every entry-point call.
 * The tests cover mapping at the preferred or another base, base relocation, binding imports from
 * modules already present or newly loaded, attach and detach calls, export lookup by name, and
 * malformed images that must be refused with nothing reserved. A last test runs the same images on
 * HostOs.
 */
#include "memlib/in_memory_library.h"

#include <gtest/gtest.h>

#include <functional>

#include "memlib/fake_os.h"
#include "memlib/host_os.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A small 32-bit library image built byte by byte. One section (.data, RVA
// 0x1000, file offset 0x200) holds everything; a second one without raw data
// stands for uninitialised data.
constexpr std::uint32_t kNt = 0x40;
// The NT headers take 248 bytes: the 4-byte signature, the 20-byte file header and the 224-byte
// optional header, so the section table starts at 0x40 + 248 = 0x138.
constexpr std::uint32_t kSectionTable = kNt + 248;
constexpr std::uint32_t kEntryRva = 0x1300;
// Module handle the fake OS reports for the imported module; it only keys the export tables.
constexpr std::uint32_t kKernel = 0x7C800000;

// File offset of an RVA inside .data.
constexpr std::uint32_t At(std::uint32_t rva) { return rva - 0x1000 + 0x200; }

// Little-endian store, the byte order of every PE field written below.
void Put16(Bytes& b, std::uint32_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(Bytes& b, std::uint32_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void PutText(Bytes& b, std::uint32_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), b.begin() + at);
}
// Directory entries follow the 96 fixed bytes of the 32-bit optional header, 8 bytes each (RVA,
// then size); index 0 is exports, 1 imports and 5 base relocations.
void SetDirectory(Bytes& b, int index, std::uint32_t rva, std::uint32_t size) {
  Put32(b, kNt + 24 + 96 + 8 * index, rva);
  Put32(b, kNt + 24 + 96 + 8 * index + 4, size);
}

// The two header fields the tests vary; everything else in the image is fixed.
struct ImageOptions {
  std::uint32_t imageBase = 0x10000000;
  std::uint16_t characteristics = 0x2102;  // executable, 32-bit, DLL
};

// 0x600 bytes: headers in the first 0x200, then the 0x400 raw bytes of .data; .bss has no raw
// data, so the 0x3000-byte mapped image ends in a page at 0x2000 that must stay zero.
Bytes BuildImage(ImageOptions options = {}) {
  Bytes b(0x600, 0);
  Put16(b, 0, 0x5A4D);
  Put32(b, 0x3C, kNt);
  Put32(b, kNt, 0x4550);
  Put16(b, kNt + 4, 0x14C);
  Put16(b, kNt + 6, 2);  // sections
  Put16(b, kNt + 20, 224);
  Put16(b, kNt + 22, options.characteristics);
  const std::uint32_t opt = kNt + 24;
  Put16(b, opt, 0x10B);
  Put32(b, opt + 16, kEntryRva);
  Put32(b, opt + 28, options.imageBase);
  Put32(b, opt + 32, 0x1000);  // section alignment
  Put32(b, opt + 36, 0x200);   // file alignment
  Put32(b, opt + 56, 0x3000);  // size of image
  Put32(b, opt + 60, 0x200);   // size of headers
  // 16 data directories, the count SetDirectory's offsets assume.
  Put32(b, opt + 92, 16);

  PutText(b, kSectionTable, ".data");
  Put32(b, kSectionTable + 8, 0x400);    // virtual size
  Put32(b, kSectionTable + 12, 0x1000);  // virtual address
  Put32(b, kSectionTable + 16, 0x400);   // raw size
  Put32(b, kSectionTable + 20, 0x200);   // raw pointer
  PutText(b, kSectionTable + 40, ".bss");
  Put32(b, kSectionTable + 40 + 8, 0x800);
  Put32(b, kSectionTable + 40 + 12, 0x2000);

  // Pointers the relocations fix, and a value a skipped entry must leave alone.
  Put32(b, At(0x1000), options.imageBase + 0x1100);
  // 0x1004 and 0x1008 are the targets of the absolute and the 64-bit entries below, so their
  // values must survive relocation unchanged.
  Put32(b, At(0x1004), 0x11223344);
  Put32(b, At(0x1008), 0x55667788);
  Put32(b, At(0x100C), options.imageBase + 0x2000);
  Put32(b, At(0x1200), 0x1000);  // page
  // 8 bytes of block header plus four 2-byte entries.
  Put32(b, At(0x1204), 16);      // block size: four entries
  // Each entry holds the type in its top 4 bits and the page offset in the low 12: 0x3000 is type
  // 3 at offset 0, so 0x1000 + 0 = 0x1000.
  Put16(b, At(0x1208), 0x3000);  // HIGHLOW at 0x1000
  Put16(b, At(0x120A), 0x0004);  // absolute: padding
  // 0xA008 is type 10 at offset 8, an entry for 64-bit images.
  Put16(b, At(0x120C), 0xA008);  // 64-bit: not for this image
  Put16(b, At(0x120E), 0x300C);  // HIGHLOW at 0x100C
  SetDirectory(b, 5, 0x1200, 16);

  // One module, one import by name and one by ordinal 16.
  PutText(b, At(0x1040), "KERNEL32.dll");
  PutText(b, At(0x1062), "GetTickCount");  // after a 2-byte hint
  // The slots at 0x1080 serve as both lookup and address table: 0x1060 points at the hint and
  // name, and after linking the slot holds the resolved address instead.
  Put32(b, At(0x1080), 0x1060);
  // The high bit marks an import by ordinal; the low 16 bits give 0x10 = 16.
  Put32(b, At(0x1084), 0x80000010);
  // Descriptor at 0x10A0 with its name RVA at +12 and its thunk RVA at +16; the second 20-byte
  // descriptor of the 40-byte directory stays zero, ending the list.
  Put32(b, At(0x10A0 + 12), 0x1040);
  Put32(b, At(0x10A0 + 16), 0x1080);
  SetDirectory(b, 1, 0x10A0, 40);

  // Two exports whose name order differs from their function order.
  Put32(b, At(0x1100 + 20), 2);  // functions
  Put32(b, At(0x1100 + 24), 2);  // names
  // Function, name and ordinal tables at 0x1140, 0x1150 and 0x1160.
  Put32(b, At(0x1100 + 28), 0x1140);
  Put32(b, At(0x1100 + 32), 0x1150);
  Put32(b, At(0x1100 + 36), 0x1160);
  Put32(b, At(0x1140), 0x1180);
  Put32(b, At(0x1144), 0x1190);
  Put32(b, At(0x1150), 0x11A0);
  Put32(b, At(0x1154), 0x11C0);
  // Name 0 ("SkinH_AttachRes") maps to function 1 (0x1190) and name 1 ("Zeta") to function 0
  // (0x1180), so a lookup that skipped the ordinal table would swap the two.
  Put16(b, At(0x1160), 1);
  Put16(b, At(0x1162), 0);
  PutText(b, At(0x11A0), "SkinH_AttachRes");
  PutText(b, At(0x11C0), "Zeta");
  SetDirectory(b, 0, 0x1100, 0x100);
  return b;
}

// An OS where the image's one import resolves.
FakeOs LinkingOs() {
  FakeOs os;
  os.loadedModules["KERNEL32.dll"] = kKernel;
  // Both imports resolve in a module already in the process, so no loadLibrary call is expected.
  os.namedProcs[{kKernel, "GetTickCount"}] = 0x7C80934A;
  os.ordinalProcs[{kKernel, 16}] = 0x7C801D7B;
  return os;
}

TEST(InMemoryLibrary, MapsLinksAndAttachesAtThePreferredBase) {
  FakeOs os = LinkingOs();
  memlib::InMemoryLibrary library(os);
  const Bytes image = BuildImage();
  ASSERT_TRUE(library.Load(image));

  const std::uint32_t base = library.ModuleBase();
  EXPECT_EQ(base, 0x10000000u);
  const Bytes& mapped = os.blocks.at(base);
  ASSERT_EQ(mapped.size(), 0x3000u);
  // Headers match up to the end of both 40-byte section entries, kSectionTable + 80.
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + kSectionTable + 80, mapped.begin()));
  // .data apart from the import slots, which now hold addresses
  EXPECT_TRUE(std::equal(image.begin() + At(0x1100), image.end(), mapped.begin() + 0x1100));
  // The .bss page, with no raw data, stays zero.
  EXPECT_TRUE(std::all_of(mapped.begin() + 0x2000, mapped.end(), [](auto v) { return v == 0; }));

  EXPECT_EQ(os.read32(base, 0x1000), 0x10001100u);  // relocated by 0
  EXPECT_EQ(os.read32(base, 0x1080), 0x7C80934Au);
  EXPECT_EQ(os.read32(base, 0x1084), 0x7C801D7Bu);
  EXPECT_TRUE(os.libraryLoads.empty());  // already in the process

  ASSERT_EQ(os.calls.size(), 1u);
  EXPECT_EQ(os.calls[0].address, base + kEntryRva);
  // Base, reason 1 for attach (the detach calls below pass 0), and zeros in the remaining eight
  // arguments.
  EXPECT_EQ(os.calls[0].args, (std::array<std::uint32_t, 10>{base, 1, 0}));
  EXPECT_EQ(library.EntryPointAddress(), base + kEntryRva);
}

// With 0x10000000 taken the image lands elsewhere, and each HIGHLOW target gains base -
// 0x10000000: the stored 0x10001100 becomes base + 0x1100.
TEST(InMemoryLibrary, RelocatesWhenThePreferredBaseIsTaken) {
  FakeOs os = LinkingOs();
  os.takenAddresses.insert(0x10000000);
  memlib::InMemoryLibrary library(os);
  ASSERT_TRUE(library.Load(BuildImage()));
  const std::uint32_t base = library.ModuleBase();
  ASSERT_NE(base, 0x10000000u);
  EXPECT_EQ(os.read32(base, 0x1000), base + 0x1100);
  EXPECT_EQ(os.read32(base, 0x100C), base + 0x2000);
  EXPECT_EQ(os.read32(base, 0x1004), 0x11223344u);  // other entry types are skipped
  EXPECT_EQ(os.read32(base, 0x1008), 0x55667788u);
}

// Without the DLL flag the image is still mapped, relocated and linked, but its entry point is
// called neither on load nor on unload, while Unload still frees the block.
TEST(InMemoryLibrary, LoadsAnExecutableWithoutTheDllBitWithoutCallingIt) {
  FakeOs os = LinkingOs();
  os.takenAddresses.insert(0x10000000);
  memlib::InMemoryLibrary library(os);
  ASSERT_TRUE(library.Load(BuildImage({.characteristics = 0x0102})));
  const std::uint32_t base = library.ModuleBase();
  EXPECT_EQ(os.read32(base, 0x1000), base + 0x1100);
  EXPECT_EQ(os.read32(base, 0x1080), 0x7C80934Au);
  EXPECT_TRUE(os.calls.empty());
  EXPECT_TRUE(library.Unload());
  EXPECT_TRUE(os.calls.empty());
  EXPECT_TRUE(os.blocks.empty());
}

TEST(InMemoryLibrary, ImportsComeFromTheProcessOrAreLoaded) {
  struct Case {
    const char* name;
    std::function<void(FakeOs&)> arrange;
    bool loads;
  };
  const Case cases[] = {
      {"module loaded now",
       [](FakeOs& os) {
         // With the module absent from the process only loadLibrary can find it.
         os.loadedModules.clear();
         os.loadableModules["KERNEL32.dll"] = kKernel;
       },
       true},
      {"module missing", [](FakeOs& os) { os.loadedModules.clear(); }, false},
      {"name missing", [](FakeOs& os) { os.namedProcs.clear(); }, false},
      {"ordinal missing", [](FakeOs& os) { os.ordinalProcs.clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs os = LinkingOs();
    c.arrange(os);
    memlib::InMemoryLibrary library(os);
    EXPECT_EQ(library.Load(BuildImage()), c.loads);
    EXPECT_EQ(os.blocks.size(), c.loads ? 1u : 0u);  // a failed load leaves nothing reserved
    // A failed link must stop before the entry point runs.
    if (!c.loads) EXPECT_TRUE(os.calls.empty());
  }
}

// entryResult 0 makes the attach call fail; the library must then call the entry point again with
// reason 0, free the image and report base 0.
TEST(InMemoryLibrary, AFailedAttachIsDetachedAndReleased) {
  FakeOs os = LinkingOs();
  os.entryResult = 0;
  memlib::InMemoryLibrary library(os);
  EXPECT_FALSE(library.Load(BuildImage()));
  EXPECT_EQ(library.ModuleBase(), 0u);
  ASSERT_EQ(os.calls.size(), 2u);
  EXPECT_EQ(os.calls[1].args, (std::array<std::uint32_t, 10>{0x10000000, 0, 0}));
  EXPECT_TRUE(os.blocks.empty());
}

// Matching is exact and case-sensitive: a lowercase spelling, a prefix and the empty name all give
// 0, as does any lookup before Load.
TEST(InMemoryLibrary, FindsExportsByExactNameThroughTheOrdinalTable) {
  FakeOs os = LinkingOs();
  memlib::InMemoryLibrary library(os);
  EXPECT_EQ(library.FindExport("SkinH_AttachRes"), 0u);  // nothing loaded
  EXPECT_EQ(library.EntryPointAddress(), 0u);
  ASSERT_TRUE(library.Load(BuildImage()));
  const std::uint32_t base = library.ModuleBase();
  EXPECT_EQ(library.FindExport("SkinH_AttachRes"), base + 0x1190);
  EXPECT_EQ(library.FindExport("Zeta"), base + 0x1180);
  EXPECT_EQ(library.FindExport("skinh_attachres"), 0u);
  EXPECT_EQ(library.FindExport("SkinH_Attach"), 0u);
  EXPECT_EQ(library.FindExport(""), 0u);
}

// Loading over a loaded image detaches and frees the old one first; the destructor detaches and
// frees the last one.
TEST(InMemoryLibrary, ReloadingAndDestroyingReleaseTheImage) {
  FakeOs os = LinkingOs();
  {
    memlib::InMemoryLibrary library(os);
    EXPECT_TRUE(library.Unload());  // nothing loaded
    ASSERT_TRUE(library.Load(BuildImage()));
    // 0x30000000 is neither taken nor handed out by FakeOs, so the second image's base is known.
    ASSERT_TRUE(library.Load(BuildImage({.imageBase = 0x30000000})));
    // attach, detach of the old image, attach of the new one
    ASSERT_EQ(os.calls.size(), 3u);
    EXPECT_EQ(os.calls[1].args, (std::array<std::uint32_t, 10>{0x10000000, 0, 0}));
    EXPECT_EQ(library.ModuleBase(), 0x30000000u);
    EXPECT_EQ(os.blocks.size(), 1u);
  }
  EXPECT_EQ(os.calls.back().args, (std::array<std::uint32_t, 10>{0x30000000, 0, 0}));
  EXPECT_TRUE(os.blocks.empty());
}

// Each case breaks one header or table field; the load must return 0 with no block left and no
// code called.
TEST(InMemoryLibrary, RejectsMalformedImagesAndLeavesNothingReserved) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // 40 sections of 40 bytes end at 0x138 + 1600 = 0x778, past the 0x600-byte file; 0xFFFFFFF0 and
  // 0xFFFFFF00 would pass a bounds check that adds in 32 bits; thunks at 0x2FFE leave only 2 of a
  // slot's 4 bytes in the 0x3000-byte image.
  const Case cases[] = {
      {"63 bytes", [](Bytes& b) { b.resize(63); }},
      {"no MZ", [](Bytes& b) { b[0] = 'X'; }},
      {"NT headers past the end", [](Bytes& b) { Put32(b, 0x3C, 0x3C0); }},
      {"NT offset wraps", [](Bytes& b) { Put32(b, 0x3C, 0xFFFFFFF0); }},
      {"no PE signature", [](Bytes& b) { b[kNt + 1] = 'X'; }},
      {"not executable", [](Bytes& b) { Put16(b, kNt + 22, 0x2100); }},
      {"more sections than bytes", [](Bytes& b) { Put16(b, kNt + 6, 40); }},
      {"section alignment 0", [](Bytes& b) { Put32(b, kNt + 24 + 32, 0); }},
      {"raw data past the end", [](Bytes& b) { Put32(b, kSectionTable + 20, 0x300); }},
      {"raw data offset wraps", [](Bytes& b) { Put32(b, kSectionTable + 20, 0xFFFFFF00); }},
      {"relocation block of size 0", [](Bytes& b) { Put32(b, At(0x1204), 0); }},
      {"relocation target outside the image", [](Bytes& b) { Put32(b, At(0x1200), 0x7000); }},
      {"relocations outside the image", [](Bytes& b) { SetDirectory(b, 5, 0x9000, 16); }},
      {"imports outside the image", [](Bytes& b) { SetDirectory(b, 1, 0xFFFFFFF0, 40); }},
      {"module name outside the image", [](Bytes& b) { Put32(b, At(0x10A0 + 12), 0x5000); }},
      {"thunks run off the image", [](Bytes& b) { Put32(b, At(0x10A0 + 16), 0x2FFE); }},
      {"import name outside the image", [](Bytes& b) { Put32(b, At(0x1080), 0x2FFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs os = LinkingOs();
    Bytes image = BuildImage();
    c.damage(image);
    EXPECT_EQ(memlib::LoadImageFromMemory(os, image), 0u);
    EXPECT_TRUE(os.blocks.empty());
    EXPECT_TRUE(os.calls.empty());
  }
}

// The image still loads; only FindExport has to refuse the damaged table.
TEST(InMemoryLibrary, DamagedExportTablesFindNothing) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  // Ordinal 0x7FFF indexes past the 2-entry function table; in the huge-count case name 0 is
  // repointed at "Zeta", so no listed name matches and only the 0xFFFFFFFF count could carry the
  // search further.
  const Case cases[] = {
      {"no export directory", [](Bytes& b) { SetDirectory(b, 0, 0x1100, 0); }},
      {"directory outside the image", [](Bytes& b) { SetDirectory(b, 0, 0x2FF0, 0x100); }},
      {"name table outside the image", [](Bytes& b) { Put32(b, At(0x1100 + 32), 0x8000); }},
      {"name outside the image", [](Bytes& b) { Put32(b, At(0x1150), 0xFFFFFFFF); }},
      {"ordinal outside the table", [](Bytes& b) { Put16(b, At(0x1160), 0x7FFF); }},
      {"huge name count, no match",
       [](Bytes& b) {
         Put32(b, At(0x1100 + 24), 0xFFFFFFFF);
         Put32(b, At(0x1150), 0x11C0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs os = LinkingOs();
    Bytes image = BuildImage();
    c.damage(image);
    memlib::InMemoryLibrary library(os);
    ASSERT_TRUE(library.Load(image));
    EXPECT_EQ(library.FindExport("SkinH_AttachRes"), 0u);
  }
}

// On a host without Windows modules or a way to run the image's code, the
// memory is mapped but the load fails cleanly.
TEST(InMemoryLibrary, TheHostMapsImagesButCannotLinkOrRunThem) {
  memlib::HostOs os;
  memlib::InMemoryLibrary library(os);
  // Fails at linking: the host has no module to import from.
  EXPECT_FALSE(library.Load(BuildImage()));  // imports
  Bytes noImports = BuildImage();
  // Clearing the import directory gets past linking to the entry call.
  SetDirectory(noImports, 1, 0, 0);
  EXPECT_FALSE(library.Load(noImports));  // the entry point cannot run
  // After both failures no block remains at the preferred base.
  EXPECT_EQ(os.memoryAt(0x10000000).size(), 0u);

  // An executable without imports needs neither linking nor an entry call, so it loads at its
  // preferred base and the export resolves to 0x10000000 + 0x1190.
  Bytes executable = BuildImage({.characteristics = 0x0102});
  SetDirectory(executable, 1, 0, 0);
  ASSERT_TRUE(library.Load(executable));
  EXPECT_EQ(library.ModuleBase(), 0x10000000u);
  EXPECT_EQ(library.FindExport("SkinH_AttachRes"), 0x10001190u);
  EXPECT_TRUE(library.Unload());
  EXPECT_EQ(os.memoryAt(0x10000000).size(), 0u);
}

}  // namespace
