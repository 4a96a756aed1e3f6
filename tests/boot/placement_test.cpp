// Whether the image moves and when its caches go on, at each boundary of those decisions.

#include <gmock/gmock.h>

#include <set>

#include "tests/rig/emulator.h"
#include "tests/rig/stepper.h"

namespace {

// The usable range starts at 0x9000000, and the kernel goes 0x8000 above that.
constexpr uint32_t kernel_address = 0x9008000;
constexpr uint32_t tree_address = 0x800;

// The usable range makes the start of RAM the same wherever the image lies.
bytes tree() {
  return compile_tree(R"(chosen { kovra,usable-memory-range = <0x9000000 0x1000000>; };
                         memory { device_type = "memory"; reg = <0 0x10000000>; };)");
}

// One load address with the two decisions expected for it: whether the image copies itself out of
// the kernel's way, and whether the caches wait until after the fix-up.
struct placement {
  const char* name;
  uint32_t load_address;
  bool moves;
  bool defers_caches;
};

std::string cleaning(uint32_t start, uint32_t end) { return "clean " + hex(start) + " to " + hex(end); }

// Runs the image in the stepper up to the branch to the kernel, notes the calls that matter as
// lines of text and compares them with the order that the two decisions imply. It then boots the
// same placement in the emulator, to see that the kernel really runs.
void expect_placement(const boot_image& image, const placement& expected) {
  SCOPED_TRACE(expected.name);
  stepper cpu(image, expected.load_address);
  cpu.write(tree_address, tree());
  // Memory past the data starts as noise, so code that counts on finding zeros there goes astray.
  cpu.write(cpu.at("data_end"), noise(0x20000));

  const auto kernel_end = static_cast<uint32_t>(kernel_address + image.kernel.size());
  // The length of the code that moves, taken up to the next multiple of 256 and always by at least
  // one byte: 0x2ff gives 0x300, but 0x300 gives 0x400.
  const uint32_t gap = (image["cache_code_end"] - image["check_overlap_and_relocate"] + 256) & ~0xffU;
  // Rounded down this time. A kernel end of 0x9012345 and a gap of 0x400 make 0x9012745, so the
  // copy starts at 0x9012700.
  const uint32_t copy = (kernel_end + gap) & ~0xffU;
  // The copy begins with the 32-byte line that holds check_overlap_and_relocate. The distance from
  // that line to the copy is what every address in the moved code shifts by.
  const uint32_t shift = expected.moves ? copy - (cpu.at("check_overlap_and_relocate") & ~31U) : 0;

  // The copy may lie where other code of the original did, so a watch counts only in the one that is running.
  uint32_t running = 0;
  std::vector<std::string> steps;
  // Without a move the shift is 0, and the set folds both offsets into one. Two watches on one
  // address would note each step twice.
  for (const uint32_t offset : std::set{0U, shift}) {
    const auto note = [&](const char* routine, const std::function<std::string()>& describe) {
      // The watch outlives this pass of the loop, so offset and describe are captured by value.
      // steps and running are shared by all watches and stay references.
      cpu.watch(cpu.at(routine) + offset, [&, offset, describe] {
        if (running == offset) steps.push_back(describe());
      });
    };
    note("enable_caches", [&] { return "enable below " + hex(cpu.reg(4)); });
    note("fix_up_and_decompress", [] { return "fix up"; });
    note("disable_caches", [] { return "disable"; });
    note("clean_invalidate_caches", [&] {
      // With a move, the first clean is the original's last noted step before it jumps to the
      // copy, so from here on only watches at the shifted addresses count. Without one this
      // changes nothing.
      running = shift;
      return cleaning(cpu.reg(0), cpu.reg(1));
    });
  }
  cpu.stop_at(cpu.at("branch_to_kernel") + shift);
  ASSERT_EQ(cpu.run(expected.load_address, {0, 0, tree_address}), stepper::outcome::stopped);

  std::vector<std::string> expected_steps;
  // The caches go on exactly once, either first of all or right after the fix-up. r4 holds the
  // kernel address at that moment.
  if (!expected.defers_caches) expected_steps.push_back("enable below " + hex(kernel_address));
  if (expected.moves) expected_steps.push_back(cleaning(copy, cpu.at("stack_top") + shift));
  expected_steps.emplace_back("fix up");
  if (expected.defers_caches) expected_steps.push_back("enable below " + hex(kernel_address));
  // The finished kernel is cleaned to memory before the caches go off, or the processor could
  // fetch stale bytes from there.
  expected_steps.insert(expected_steps.end(), {cleaning(kernel_address, kernel_end), "disable"});
  EXPECT_EQ(steps, expected_steps);

  const bare_board board = {
      .load_address = expected.load_address, .r2 = tree_address, .memory = {{tree_address, tree()}}};
  EXPECT_TRUE(kernel_ran(boot(board, image.file), image));
}

TEST(Placement, ImageBelowTheKernel) {
  const boot_image& image = probe_image();
  // Puts bss_end exactly 1'064'952 bytes below the kernel. The second row lies 8 bytes higher,
  // which is enough to defer the caches.
  const uint32_t out_of_headroom = kernel_address - 1'064'952 - image["bss_end"];
  // 0x14000 is 0x10000 of heap above the stack's top and 0x4000 of page table below the kernel.
  // The heap then ends at 0x9004000, where the table starts, and 8 bytes more force a move.
  const uint32_t below_page_table = kernel_address - 0x14000 - image["stack_top"];
  const uint32_t code_at_kernel = kernel_address - image["boot_entry"];
  const placement cases[] = {
      {"just out of the headroom", out_of_headroom, false, false},
      {"just within the headroom", out_of_headroom + 8, false, true},
      {"heap ends at the page table", below_page_table, false, true},
      {"heap ends in the page table", below_page_table + 8, true, true},
      {"code starts below the kernel", code_at_kernel - 32, true, true},
  };
  for (const placement& row : cases) expect_placement(image, row);
}

TEST(Placement, ImageWithinOrAboveTheKernel) {
  const uint32_t fix_up = probe_image()["fix_up_and_decompress"];
  const auto size = static_cast<uint32_t>(0x10000 + fix_up);
  // This comes to kernel_address + 0x10000, or 0x9018000. The fix-up code then lies at
  // kernel_address + size, the very byte at which the kernel ends.
  const uint32_t touching = kernel_address + size - fix_up;
  // The noise is shorter by the probe kernel's own size, so that the whole kernel has exactly the
  // size asked for.
  const auto image_of = [](size_t bytes) { return pack_image(probe_kernel(noise(bytes - probe_kernel().size()))); };

  expect_placement(image_of(size), {"kernel ends at the fix-up code", touching, false, false});
  expect_placement(image_of(size + 1), {"kernel ends a byte into it", touching, true, false});
  // The end, 0x9018000, needs no rounding, so the copy lies the full gap above it.
  expect_placement(image_of(0x10000), {"kernel ends on a multiple of 256", kernel_address, true, false});
}

TEST(Placement, ImageAtItsLinkAddressNeedsNoFixUp) {
  const boot_image& image = probe_image();
  stepper cpu(image, 0);
  cpu.write(0x100000, tree());
  cpu.write(cpu.at("data_end"), noise(0x2000));
  cpu.stop_at(kernel_address);
  ASSERT_EQ(cpu.run(0, {0, 0x77, 0x100000}), stepper::outcome::stopped);

  EXPECT_TRUE(cpu.read(kernel_address, image.kernel.size()) == image.kernel);
  // At the link address the ten words from data_start must come through the run just as they are
  // in the file.
  EXPECT_EQ(cpu.read(image["data_start"], 40), image.file.substr(image["data_start"], 40));
  EXPECT_EQ(cpu.read(image["output_base"], 4) + cpu.read(image["boot_machine_id"], 4), words({kernel_address, 0x77}));
}

}  // namespace
