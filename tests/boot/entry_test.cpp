// The classic road from end to end, in QEMU.

#include <gmock/gmock.h>

#include "tests/rig/emulator.h"

namespace {

constexpr uint32_t control_field = 0xff;
// 0xc0 masks IRQ and FIQ, and 0x13 is supervisor mode.
constexpr uint32_t supervisor_masked = 0xd3;
// The same two masks with 0x1a, hyp mode.
constexpr uint32_t hyp_masked = 0xda;
constexpr uint32_t instruction_cache = 1 << 12;

// An ATAG list at its shortest: a core tag of two words that carries no data, then the closing tag
// of size 0.
const bytes tag_list = words({2, 0x54410001, 0, 0});

// Compares what the kernel found on entry with what the board was started with, so a boot path
// that loses r1 or r2 on its way fails here. Only the CPSR is given by the caller, since the mode
// may change.
void expect_registers(const boot_report& report, const bare_board& board, uint32_t cpsr) {
  EXPECT_EQ(report.number("machine id (r1)"), board.r1);
  EXPECT_EQ(report.number("boot parameters (r2)"), board.r2);
  EXPECT_EQ(report.number("CPSR") & control_field, cpsr);
}

class EveryProcessor : public testing::TestWithParam<const char*> {};

TEST_P(EveryProcessor, EntersTheKernelWithAndWithoutAMove) {
  const boot_image image = pack_image(probe_kernel(noise(100'001) + probe_kernel()));
  const bytes tree = compile_tree(R"(memory { device_type = "memory"; reg = <0x2000000 0x8000000>; };)");
  const struct {
    uint32_t load_address;
    bytes parameters;
    // RAM's start plus 0x8000. With the tag list that start comes out as 0 for both load
    // addresses, while the tree's memory node puts it at 0x2000000, hence 0x2008000.
    uint32_t kernel_address;
  } cases[] = {
      {0x1000000, tag_list, 0x8000},  // Out of the way
      {0x0008000, tag_list, 0x8000},  // In the kernel's place
      {0x2000000, tree, 0x2008000},   // In the page table's place too
  };
  for (const auto& [load_address, parameters, kernel_address] : cases) {
    SCOPED_TRACE("loaded at " + hex(load_address));
    // The parameters lie at 0x800, below each load address and each kernel address of the table,
    // so neither the image nor the kernel lands on them.
    const bare_board board = {
        .cpu = GetParam(), .load_address = load_address, .r2 = 0x800, .memory = {{0x800, parameters}}};
    const boot_report report = boot(board, image.file);
    ASSERT_TRUE(kernel_ran(report, image));
    expect_registers(report, board, supervisor_masked);
    EXPECT_EQ(report.number("kernel address"), kernel_address);
    // The bit is read after the caches have been used and the kernel entered, so it serves as a
    // trace that they had been switched on.
    EXPECT_TRUE(report.number("SCTLR") & instruction_cache) << "the caches were never on";
  }
}

INSTANTIATE_TEST_SUITE_P(ClassicRoad, EveryProcessor,
                         testing::Values("sa1100", "sa1110", "ti925t", "arm926", "arm946", "arm1026", "pxa255",
                                         "pxa270", "arm1136", "arm1176", "arm11mpcore", "cortex-r5", "cortex-a7",
                                         "cortex-a8", "cortex-a9", "cortex-a15", "max"),
                         [](const auto& row) {
                           // A test's name may hold only letters, digits and underscores, so
                           // "cortex-a7" has to become "cortex_a7".
                           std::string name = row.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(ClassicRoad, EveryModeEndsInSupervisorModeWithItsRegistersIntact) {
  constexpr uint32_t user = 0x10, fiq = 0x11, irq = 0x12, supervisor = 0x13, abort = 0x17, system = 0x1f;
  for (const char* cpu : {"sa1100", "cortex-a15"}) {
    for (const uint32_t mode : {user, fiq, irq, supervisor, abort, system}) {
      SCOPED_TRACE(cpu + (" in mode " + hex(mode)));
      const bare_board board = {.cpu = cpu, .cpsr = mode, .r2 = 0x800, .memory = {{0x800, tag_list}}};
      const boot_report report = boot(board, probe_image().file);
      ASSERT_TRUE(kernel_ran(report, probe_image()));
      expect_registers(report, board, supervisor_masked);
      // User mode can't raise its own privilege, so that row alone needs the launcher's monitor
      // call. In the other modes the message must be absent.
      EXPECT_EQ(report.console.starts_with("launcher: monitor called\n\n"), mode == user) << report.console;
    }
  }
}

TEST(ClassicRoad, HypModeIsHandedOnWhereverTheImageLies) {
  // Large enough to overwrite the vectors that a move leaves behind.
  const boot_image image = pack_image(probe_kernel(bytes(0x100000, '\xff')));
  // All three offsets lie within 128 MiB above this address, and the kernel is expected 0x8000
  // above it each time, not above virt_ram_start.
  constexpr uint32_t ram = virt_ram_start + 0x8000000;
  for (const char* machine : {"virt,virtualization=on", "virt,virtualization=on,gic-version=3"}) {
    // The kernel fills at least 0x8000 to 0x108000 from ram. The first offset is clear of that,
    // the second is its very start and the third lies just below it.
    for (const uint32_t offset : {0x1000000, 0x8000, 0}) {
      SCOPED_TRACE(machine + (" at offset " + hex(offset)));
      const bare_board board = {.machine = machine, .load_address = ram + offset, .cpsr = 0x1a, .r2 = virt_ram_start};
      const boot_report report = boot(board, image.file);
      ASSERT_TRUE(kernel_ran(report, image));
      expect_registers(report, board, hyp_masked);
      EXPECT_EQ(report.number("kernel address"), ram + 0x8000);
    }
  }
}

TEST(ClassicRoad, UBootStartsTheImage) {
  for (const bool hyp_mode : {false, true}) {
    // Each pair of the dialogue is a prompt to wait for and the line to type then. The dash tells
    // bootz that there is no initial RAM disk.
    const boot_report report = boot({.runs = firmware::u_boot,
                                     .hyp_mode = hyp_mode,
                                     .disk = {{"kovra.img", probe_image().file}},
                                     .dialogue = {{"=> ", "load virtio 0 $kernel_addr_r kovra.img\n"},
                                                  {"=> ", "setenv bootargs from u-boot\n"},
                                                  {"=> ", "bootz $kernel_addr_r - $fdtcontroladdr\n"}}});
    ASSERT_TRUE(kernel_ran(report, probe_image()));
    EXPECT_EQ(report.number("kernel address"), virt_ram_start + 0x8000);
    EXPECT_EQ(report.number("CPSR") & control_field, hyp_mode ? hyp_masked : supervisor_masked);
    // bootz copies the variable into the tree's chosen node, so the text also shows that the
    // kernel was given that tree.
    EXPECT_EQ(report.text("bootargs"), "from u-boot");
  }
}

}  // namespace
