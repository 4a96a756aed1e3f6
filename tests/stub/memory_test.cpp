// Pages, and the kernel's place among them.

#include "stub/memory.h"

#include <gmock/gmock.h>

#include "runtime/address.h"
#include "stub/console.h"
#include "stub/placement.h"
#include "tests/fake/firmware.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using calls = std::vector<std::string>;

constexpr uint32_t untouched = 0xdeadbeef;

TEST(Pages, BelowALimitAreWholePagesThatNeverWrap) {
  const struct {
    uint32_t size, maximum;
    calls expected;
  } cases[] = {
      {1, 0x1ffe, {"AllocatePages 1 below 0xfff"}},
      {0x1001, 0x1fff, {"AllocatePages 2 below 0x1fff"}},
      {0xfffff000, 0xffffffff, {"AllocatePages 1048575 below 0xffffffff"}},
      {0xfffff001, 0xffffffff, {}},
      {1, 0xffe, {}},
  };
  for (const auto& [size, maximum, expected] : cases) {
    fake_firmware firmware;
    uint32_t address = untouched;
    EXPECT_EQ(allocate_pages_below(size, address, maximum), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(firmware.calls, expected);
    EXPECT_EQ(address, untouched);
  }
}

TEST(Pages, LowestIsTheFirstFitInTheMapsOrder) {
  const struct {
    const char* name;
    std::vector<EFI_MEMORY_DESCRIPTOR> regions;
    uint32_t size, alignment, minimum, address;
    EFI_STATUS status = EFI_SUCCESS;
  } cases[] = {
      {"map order",
       {runtime_region(0, 0x9000), free_region(0x20000, 0x2000), free_region(0x10000, 0x2000)},
       0x1001,
       1,
       0,
       0x20000},
      {"address 0", {free_region(0, 0x1000)}, 1, 0x10000, 0, 0},
      {"no room once aligned", {free_region(0x1000, 0x4000), free_region(0x9000, 0x5000)}, 0x2000, 0x4000, 0, 0xc000},
      {"minimum", {free_region(0x1000, 0x8000)}, 0x1000, 0, 0x3001, 0x4000},
      {"up to 4 GiB", {free_region(1ULL << 32, 1 << 20), free_region(0xffffe000, 1 << 20)}, 0x2000, 0, 0, 0xffffe000},
      {"across 4 GiB", {free_region(0xffffe000, 1 << 20)}, 0x3000, 0, 0, untouched, EFI_NOT_FOUND},
      {"size that wraps", {free_region(0, 1ULL << 33)}, 0xfffff001, 0, 0, untouched, EFI_OUT_OF_RESOURCES},
  };
  for (const auto& [name, regions, size, alignment, minimum, expected, status] : cases) {
    fake_firmware firmware;
    firmware.memory.regions = regions;
    uint32_t address = untouched;
    EXPECT_EQ(allocate_pages_lowest(size, alignment, address, minimum), status) << name;
    EXPECT_EQ(address, expected) << name;
    EXPECT_EQ(firmware.loose_pool_blocks(), 0U) << name;
  }
}

TEST(Pages, LowestPassesOverARegionThatTheFirmwareRefuses) {
  fake_firmware firmware;
  firmware.memory.regions = {free_region(0x1000, 0x1000), free_region(0x5000, 0x1000)};
  firmware.fail("AllocatePages", EFI_DEVICE_ERROR);
  uint32_t address = 0;
  EXPECT_EQ(allocate_pages_lowest(1, 0, address, 0), EFI_SUCCESS);
  EXPECT_EQ(address, 0x5000U);
}

TEST(MemoryMap, ADescriptorSizeOfZeroIsRefusedAtEitherCall) {
  for (const char* from : {"GetMemoryMap probe", "GetMemoryMap read"}) {
    fake_firmware firmware;
    firmware.before_call = [&](const std::string& call) {
      if (call == from) firmware.memory.descriptor_size = 0;
    };
    boot_memory_map* map = nullptr;
    EXPECT_EQ(get_boot_memory_map(map, true), EFI_LOAD_ERROR);
    EXPECT_THAT(firmware.tables, IsEmpty());
    EXPECT_EQ(firmware.loose_pool_blocks(), 0U);
  }
}

TEST(KernelPlacement, KeepsExactlyTheReservationAboveA2MiBBase) {
  const struct {
    uint32_t free_from, base;
    std::string announcement = {};
  } cases[] = {
      {0x80000000, 0x80000000},
      {0x80003000, 0x80000000},
      {0x80004000, 0x80200000, "Free memory starts at 0x80004000, setting kernel_base to 0x80200000\n"},
      {0xfde00000, 0xfde00000},
  };
  for (const auto& [free_from, base, announcement] : cases) {
    fake_firmware firmware;
    message_threshold = debug_threshold;
    firmware.kernel_size = 0x2000000 - 0x5000;
    firmware.memory.regions = {free_region(0x1000000, 34 * MiB - 0x1000), free_region(free_from, 34 * MiB)};
    kernel_placement kernel = {};
    ASSERT_EQ(place_kernel_image(kernel, firmware.image, nullptr), EFI_SUCCESS);

    EXPECT_THAT(kernel, testing::FieldsAre(base + 0x8000, 0, base + 0x3000, 32 * MiB));
    EXPECT_EQ(firmware.messages(), announcement + "DEBUG: image addr == " + hex(base + 0x8000) +
                                       ", reserve_addr == " + hex(base + 0x3000) + "\n");
    release_page_range(kernel.reserve_size, kernel.reserve_addr);
    EXPECT_THAT(firmware.memory.held_pages(), IsEmpty());
  }
}

TEST(KernelPlacement, RefusesAKernelThatWouldOverrunTheReservation) {
  fake_firmware firmware;
  firmware.kernel_size = 0x2000000 - 0x5000 + 1;
  kernel_placement kernel = {};
  EXPECT_EQ(place_kernel_image(kernel, firmware.image, nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(firmware.messages(), "ERROR: Unable to allocate memory for uncompressed kernel.\n");
  EXPECT_THAT(firmware.calls_to("Allocate"), IsEmpty());
}

TEST(KernelPlacement, RelocationCopiesToThePreferredPlaceOrElseTheLowest) {
  fake_firmware firmware;
  constexpr uint32_t preferred = fake_ram_start + 0x400000;
  uint32_t address = address_of(firmware.memory.place("kernel"));
  const auto relocate = [&](uint32_t size, uint32_t allocation) {
    return relocate_kernel_image(&address, size, allocation, preferred, 0x10000, fake_ram_start + 1);
  };

  for (const uint32_t expected : {preferred, fake_ram_start + 0x10000}) {
    EXPECT_EQ(relocate(6, 0x1001), EFI_SUCCESS);
    EXPECT_EQ(address, expected);
    EXPECT_EQ(bytes(pointer_to<char>(address), 6), "kernel");
  }
  EXPECT_EQ(relocate(0, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(relocate(2, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(relocate_kernel_image(nullptr, 1, 1, 0, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(relocate(6, fake_ram_size), EFI_NOT_FOUND);
  EXPECT_EQ(firmware.messages(), "ERROR: Failed to allocate usable memory for kernel.\n");
  EXPECT_THAT(firmware.memory.held_pages(), ElementsAre(2, 2));
}

}  // namespace
