// enter_boot_path_from_uefi. Real firmware always has the MMU on, so the launcher stands in for one that has not.

#include <gmock/gmock.h>

#include "tests/rig/emulator.h"
#include "tests/rig/stepper.h"

namespace {

// Higher than the 0x8000 above RAM's start that the classic road would choose, so it can only come
// from r0.
constexpr uint32_t kernel_address = virt_ram_start + 0x208000;
constexpr uint32_t load_address = virt_ram_start + 0x4000000;
// A multiple of 8 but not of 16, the least alignment that a device tree may have.
constexpr uint32_t tree_address = virt_ram_start + 0x6000008;

TEST(UefiEntry, WithTheMmuOffTheImageMapsItselfAndKeepsTheMode) {
  const struct {
    const char* machine;
    // Both rows start with FIQ masked and IRQ open. Supervisor mode arrives as it was, 0x53, while
    // hyp mode gains the IRQ mask: 0x5a becomes 0xda.
    uint32_t cpsr, expected_cpsr;
  } cases[] = {{"virt", 0x53, 0x53}, {"virt,virtualization=on", 0x5a, 0xda}};
  for (const auto& [machine, cpsr, expected_cpsr] : cases) {
    // The entry takes the kernel's address in r0, the tree's in r1 and the tree's size in r2.
    const boot_report report = boot(bare_board{.machine = machine,
                                               .load_address = load_address,
                                               .entry_offset = probe_image()["enter_boot_path_from_uefi"],
                                               .cpsr = cpsr,
                                               .r0 = kernel_address,
                                               .r1 = tree_address,
                                               .r2 = 0x100},
                                    probe_image().file);
    ASSERT_TRUE(kernel_ran(report, probe_image()));
    EXPECT_EQ(report.number("kernel address"), kernel_address);
    // r1 held the tree's address on entry. The kernel gets all ones there, as a tree makes the
    // machine number irrelevant, and the tree moves to r2.
    EXPECT_EQ(report.number("machine id (r1)"), 0xffffffff);
    EXPECT_EQ(report.number("boot parameters (r2)"), tree_address);
    EXPECT_EQ(report.number("CPSR") & 0xff, expected_cpsr);
    EXPECT_TRUE(report.number("SCTLR") & 1 << 14) << "enable_caches did not run";
  }
}

TEST(UefiEntry, WithTheMmuOnItCleansItselfAndTheTreeAndKeepsTheMapping) {
  for (const bool hyp_mode : {false, true}) {
    stepper cpu(probe_image(), load_address);
    cpu.in_hyp_mode = hyp_mode;
    // MMU, data cache and instruction cache are on (bits 0, 2 and 12). Bit 30, which takes
    // exceptions in Thumb state, is set too.
    cpu.cp15[hyp_mode ? "HSCTLR" : "SCTLR"] = 0x40001025;
    std::vector<std::pair<uint32_t, uint32_t>> cleaned;
    cpu.watch(cpu.at("clean_invalidate_caches"), [&] { cleaned.emplace_back(cpu.reg(0), cpu.reg(1)); });
    // The run ends before the fix-up, so the cleans recorded are only those of the entry itself.
    cpu.stop_at(cpu.at("fix_up_and_decompress"));
    cpu.run(cpu.at("enter_boot_path_from_uefi"), {kernel_address, tree_address, 0x123});

    // The boot code comes first, then the tree, whose end is its exact size away and not rounded
    // to a cache line.
    EXPECT_THAT(cleaned, testing::ElementsAre(std::pair(cpu.at("run_processor_cache_op"), cpu.at("boot_code_end")),
                                              std::pair(tree_address, tree_address + 0x123)));
    EXPECT_EQ(cpu.reg(4), kernel_address);
    // Only bit 30 is dropped, since the new vectors hold ARM code. Bit 0 stays, and with it the
    // firmware's mapping. Outside hyp mode neither hyp register is written.
    EXPECT_EQ(cpu.cp15["HSCTLR"], hyp_mode ? 0x1025U : 0);
    EXPECT_EQ(cpu.cp15["HVBAR"], hyp_mode ? cpu.at("kernel_entry_hyp_vectors") : 0);
  }
}

}  // namespace
