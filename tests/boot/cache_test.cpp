// QEMU models no caches, so the built routines are stepped and each coprocessor operation is compared.

#include <gmock/gmock.h>

#include "tests/rig/stepper.h"

namespace {

constexpr uint32_t kernel_address = 0x40008000;
constexpr uint32_t table_address = 0x40004000;
constexpr uint32_t load_address = 0x90000000;
constexpr uint32_t cortex_a15 = 0x412fc0f1;

operation_list operator+(operation_list first, const operation_list& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

/// Runs one of the three operations, with no stack to use, and checks the registers that it must keep.
operation_list run_operation(stepper& cpu, const char* routine, uint32_t r4, uint32_t start = 0, uint32_t end = 0) {
  const std::pair<int, uint32_t> kept[] = {{4, r4}, {5, 0x55555555}, {7, 0x77777777}, {8, 0x88888888}, {13, 0x1000}};
  for (const int scratch : {2, 3, 6, 9, 10, 11, 12}) cpu.set_reg(scratch, 0xdeadbeef);
  for (const auto& [number, value] : kept) cpu.set_reg(number, value);
  cpu.operations.clear();
  cpu.call(routine, {start, end});
  for (const auto& [number, value] : kept) EXPECT_EQ(cpu.reg(number), value) << routine << " changed r" << number;
  EXPECT_EQ(cpu.read(0xf00, 0x200), bytes(0x200, '\0')) << routine << " used the stack";
  return cpu.operations;
}

/// An identity map that is cacheable in the given megabytes.
bytes page_table(uint32_t ram_bits, std::initializer_list<std::pair<uint32_t, uint32_t>> cacheable) {
  std::vector<uint32_t> entries(4096);
  for (uint32_t i = 0; i < entries.size(); ++i) entries[i] = i << 20 | 0xc12;
  for (const auto& [first, last] : cacheable) {
    for (uint32_t i = first; i <= last; ++i) entries[i] = i << 20 | ram_bits;
  }
  return words(entries);
}

// Enabling starts from a control register of 0x10000002 (TRE and A), disabling from all ones.
struct enabling {
  operation_list operations;
  uint32_t ram_bits = 0;  ///< Of the page table, if one is built.
};
const operation_list load_table = {"TTBR0=0x40004000", "DACR=0xffffffff"};
const operation_list drain_and_flush = {"DSB", "invalidate TLB"};
const enabling on_v4 = {drain_and_flush + load_table + operation_list{"SCTLR=0x1000503f", "invalidate TLB"}, 0xc1e};
const enabling on_v6 = {operation_list{"SCTLR=0x10400000"} + drain_and_flush + load_table +
                            operation_list{"SCTLR=0x1040503d", "invalidate TLB"},
                        0xc1e};
const enabling on_fa526 = {operation_list{"invalidate I+D"} + drain_and_flush + load_table +
                               operation_list{"SCTLR=0x1000100f", "invalidate TLB"},
                           0xc1e};
const enabling on_v7 = {{"SCTLR=0x10000022", "isb", "DSB", "invalidate TLB", "TTBR0=0x40004000", "DACR=0xfffffffd",
                         "TTBCR=0x7fffffe8", "ISB", "SCTLR=0x40503d", "ISB"},
                        0xc0e};
const enabling on_v3_mpu = {{"D_REGION7=0x3f", "TTBR0=0x80", "DACR=0x80", "D_PERMISSIONS=0xc000", "invalidate V3",
                             "SCTLR=0x1000000f", "invalidate V3"}};
const enabling on_v4_mpu = {{"D_REGION7=0x3f", "I_REGION7=0x3f", "TTBR0=0x80", "I_CACHEABLE=0x80", "DACR=0x80",
                             "I_PERMISSIONS=0xc000", "D_PERMISSIONS=0xc000", "DSB", "invalidate I", "invalidate D",
                             "SCTLR=0x1000102f", "invalidate I", "invalidate D"}};

const operation_list off_v4 = {"SCTLR=0xfffffff2", "invalidate I+D", "invalidate TLB"};
const operation_list off_v7 = {"SCTLR=0xfffffffa", "invalidate TLB", "invalidate BP", "DSB", "ISB"};
const operation_list off_v3_mpu = {"SCTLR=0xfffffff2", "invalidate V3"};
const operation_list off_v4_mpu = {"SCTLR=0xfffffff2", "DSB", "invalidate D", "invalidate I"};

struct cleaning {
  operation_list operations;
  operation_list when_deferred = {};
};
operation_list every_index() {
  operation_list operations;
  for (uint32_t segment = 8; segment-- > 0;) {
    for (uint32_t entry = 64; entry-- > 0;) operations.push_back("clean index=" + hex(entry << 26 | segment << 5));
  }
  return operations;
}
const operation_list v7_tail = {"DSB", "invalidate I", "DSB", "ISB"};
const cleaning clean_v4 = {{"invalidate I", "invalidate D", "DSB"}};
const cleaning clean_v5tej = {{"test and clean", "test and clean", "test and clean", "invalidate I", "DSB"}};
const cleaning clean_fa526 = {{"clean D", "invalidate I", "DSB"}};
const cleaning clean_v6 = {{"clean D", "invalidate I", "clean unified", "DSB"}, {"invalidate I", "DSB"}};
const cleaning clean_v7 = {operation_list{"clean line=0x1000", "clean line=0x1040"} + v7_tail, v7_tail};
const cleaning clean_v3_mpu = {{"invalidate V3"}};
const cleaning clean_v4_mpu = {every_index() + operation_list{"invalidate I", "DSB"}};

TEST(Caches, EachRowRunsItsOperationsInOrder) {
  const struct {
    uint32_t midr;
    enabling enable = {};
    operation_list disable = {};
    cleaning clean = {};
  } rows[] = {
      // Where it can, an ID also matches a later row that would act differently.
      {0x41560610},
      {0x41027100},
      {0x41807202, on_v4, off_v4},
      {0x41807400, on_v3_mpu, off_v3_mpu, clean_v3_mpu},
      {0x41059461, on_v4_mpu, off_v4_mpu, clean_v4_mpu},
      {0x41069265, on_v4, off_v4, clean_v5tej},
      {0x54027000},
      {0x4401a11b, on_v4, off_v4, clean_v4},
      {0x6901b119, on_v4, off_v4, clean_v4},
      {0x56056930, on_v4, off_v4, clean_v4},
      {0x56158400, on_v4, off_v4, clean_v5tej},
      {0x56251311, on_v4, off_v4, clean_v5tej},
      {0x66055261, on_fa526, off_v4, clean_fa526},
      {0x41129200, on_v4, off_v4, clean_v4},
      {0x69052d06, on_v4, off_v4, clean_v4},
      {0x4106a262, on_v4, off_v4, clean_v5tej},
      {0x4117b363, on_v6, off_v4, clean_v6},
      {cortex_a15, on_v7, off_v7, clean_v7},
      {0x4107c000},
  };
  for (const auto& [midr, enable, disable, clean] : rows) {
    SCOPED_TRACE("MIDR " + hex(midr));
    stepper cpu(probe_image(), load_address);
    cpu.cp15["MIDR"] = midr;
    cpu.cp15["TTBCR"] = 0xffffffff;

    cpu.cp15["SCTLR"] = 0x10000002;
    EXPECT_EQ(run_operation(cpu, "enable_caches", kernel_address), enable.operations);
    const bytes table =
        enable.ram_bits != 0 ? page_table(enable.ram_bits, {{0x400, 0x4ff}, {0x900, 0x901}}) : bytes(0x4000, '\0');
    EXPECT_TRUE(cpu.read(table_address - 4, 0x4008) == words({0}) + table + words({0}));

    cpu.cp15["SCTLR"] = 0xffffffff;
    EXPECT_EQ(run_operation(cpu, "clean_invalidate_caches", kernel_address, 0x103f, 0x1080), clean.operations);
    EXPECT_EQ(run_operation(cpu, "clean_invalidate_caches", kernel_address | 1, 0x103f, 0x1080), clean.when_deferred);
    EXPECT_EQ(run_operation(cpu, "disable_caches", kernel_address), disable);
  }
}

TEST(Caches, PageTableStaysWithinItselfAndTheAddressSpace) {
  const struct {
    uint32_t kernel, load, table;
    bytes expected;
  } cases[] = {
      {0x4008a000, 0x41000000, 0x40084000, page_table(0xc0e, {{0x401, 0x500}})},
      {0xf8008000, 0xfff00000, 0xf8004000, page_table(0xc0e, {{0xf80, 0xfff}})},
      {0x00008000, 0xfff00000, 0x00004000, page_table(0xc0e, {{0x000, 0x0ff}, {0xfff, 0xfff}})},
  };
  for (const auto& [kernel, load, table, expected] : cases) {
    stepper cpu(probe_image(), load);
    run_operation(cpu, "enable_caches", kernel);
    EXPECT_TRUE(cpu.read(table, 0x4004) == expected + words({0})) << hex(kernel);
  }
}

TEST(Caches, V7WithoutAnMmuSwitchesOnlyTheCachesOn) {
  stepper cpu(probe_image(), load_address);
  cpu.cp15["ID_MMFR0"] = 0x00210030;
  EXPECT_EQ(run_operation(cpu, "enable_caches", kernel_address),
            (operation_list{"DSB", "ISB", "SCTLR=0xc5507c", "ISB"}));
  EXPECT_EQ(cpu.read(table_address, 4), words({0}));
}

TEST(Caches, V7CleansExactlyTheLinesOfTheRange) {
  stepper cpu(probe_image(), load_address);
  const auto clean = [&](uint32_t start, uint32_t end) {
    return run_operation(cpu, "clean_invalidate_caches", kernel_address, start, end);
  };
  EXPECT_EQ(clean(0x7fffffc0, 0x80000001),
            (operation_list{"clean line=0x7fffffc0", "clean line=0x80000000"} + v7_tail));
  EXPECT_EQ(clean(0xffffffc0, 0), operation_list{"clean line=0xffffffc0"} + v7_tail);
  EXPECT_EQ(clean(0x1000, 0x1000), v7_tail);

  cpu.cp15["CTR"] = 0x83338003;
  EXPECT_EQ(clean(0x1010, 0x1021), (operation_list{"clean line=0x1000", "clean line=0x1020"} + v7_tail));

  cpu.cp15["ID_MMFR1"] = 0x10030302;
  cpu.cp15["SCTLR"] = 0;
  EXPECT_EQ(clean(0x1000, 0x2000), (operation_list{"SCTLR=0x20", "isb", "clean D"} + v7_tail));
}

TEST(Caches, V4EvictsByReadingAsMuchAsTheCacheTypeAsks) {
  constexpr uint32_t sa1100 = 0x4401a11b;
  const struct {
    uint32_t ctr, size, step;
  } cases[] = {{sa1100, 0x10000, 32}, {5 << 18 | 2 << 12, 0x8000, 32}, {3 << 18 | 1 << 14 | 1 << 12, 0x3000, 16}};
  for (const auto& [ctr, size, step] : cases) {
    stepper cpu(probe_image(), load_address);
    cpu.cp15["MIDR"] = sa1100;
    cpu.cp15["CTR"] = ctr;
    std::vector<uint32_t> reads;
    cpu.watch(cpu.at("caches_clean_v4"), [&] { reads.clear(); });
    cpu.watch_reads([&](uint32_t address) { reads.push_back(address); });
    run_operation(cpu, "clean_invalidate_caches", kernel_address);

    ASSERT_EQ(reads.size(), size / step);
    EXPECT_EQ(reads.front() % 64, 0U);
    EXPECT_NEAR(reads.front(), cpu.at("caches_clean_v4"), 128);
    EXPECT_EQ(reads.back(), reads.front() + size - step);
  }
}

TEST(Caches, MmuGoesOnWithinOneCacheLine) {
  const boot_image& image = probe_image();
  // mcr and mrc of SCTLR, then sub pc, lr, r0, lsr #32.
  const size_t offset = image.file.find(words({0xee010f10, 0xee110f10, 0xe04ef020}), image["enable_mmu_common"]);
  EXPECT_EQ(offset % 32, 0U);
}

}  // namespace
