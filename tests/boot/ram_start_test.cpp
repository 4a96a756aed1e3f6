/*
 * Calls detect_ram_start with a fixed guess and a device tree compiled from a snippet of source,
 * and checks which address it settles on. The small helpers build the source text, so that a table
 * row shows only the cells that matter to it. The tests go from well-formed trees and their
 * boundaries, through addresses and headers that rule a tree out, to the damaged trees kept with
 * the fuzzing findings. Wherever the tree offers nothing usable, the guess must come back
 * unchanged.
 */
#include <gtest/gtest.h>

#include "tests/fuzz/findings.h"
#include "tests/rig/stepper.h"

namespace {

// Lies above most regions in the table, so that a result taken from the tree can be told from the
// fallback.
constexpr uint32_t guess = 0x80000000;
constexpr uint32_t tree_address = 0x100000;

// The name can be changed because nodes with the same parent need different ones.
std::string memory(const std::string& properties, const std::string& name = "memory") {
  return name + " { device_type = \"memory\"; " + properties + "; };";
}
std::string reg(const std::string& cells, const std::string& name = "memory") {
  return memory("reg = <" + cells + ">", name);
}
// Holds one address and size pair, read with the root's cell counts like any reg.
std::string usable_range(const std::string& cells) {
  return "chosen { kovra,usable-memory-range = <" + cells + ">; };";
}
// Properties of the root, which must come before its subnodes in the source.
std::string cells(int address, int size) {
  return "#address-cells = <" + std::to_string(address) + ">; #size-cells = <" + std::to_string(size) + ">;";
}

/// The built routine, away from its link address and with no fix-up, as boot_entry calls it.
uint32_t detect(const bytes& tree, uint32_t address = tree_address) {
  // Each call gets a processor of its own, so nothing carries over from one row to the next.
  stepper cpu(probe_image(), 0x3000000);
  cpu.write(address, tree);
  return cpu.call("detect_ram_start", {guess, address});
}

// A region's end is exclusive. 0x7ff00000 + 0x100001 is one byte past the guess, so the guess lies
// inside and stands; 0x78000000 + 0x8000000 stops right at it, so that region's start is taken
// instead. Starts are rounded up to 2 MiB: 0x40100000 gives 0x40200000, while 0xffe00001 would
// round to 4 GiB, beyond 32 bits, and is dropped.
TEST(RamStart, ComesFromTheMemoryNodes) {
  const struct {
    const char* name;
    std::string tree;
    // With a usable range, only the part of a region inside it counts. A region from 0x80000000
    // and a range from 0x81000000 give 0x81000000, although the guess lies in the region. Regions
    // that merely touch the range on either side give nothing.
    uint32_t expected;
  } cases[] = {
      {"no memory node", "cpus { reg = <0x200000 0x1000>; };", guess},
      {"guess within a later region", reg("0x200000 0x1000 0x7ff00000 0x100001"), guess},
      {"region ends at the guess", reg("0x78000000 0x8000000"), 0x78000000},
      {"start is aligned up", reg("0x40100000 0x8000000"), 0x40200000},
      {"start of 0", reg("0 0x1000"), 0},
      {"lowest of all nodes",
       reg("0x60000000 1", "a") + "bus {" + reg("0x20000000 1") + "};" + reg("0x40000000 1", "b"), 0x20000000},
      {"empty region", reg("0x20000000 0 0x40000000 1"), 0x40000000},
      {"entry and a half", reg("0x40000000 1 0x20000000"), 0x40000000},
      {"usable memory before reg", memory("reg = <0 1>; kovra,usable-memory = <0x400000 1>"), 0x400000},
      {"short usable memory hides reg", memory("reg = <0 1>; kovra,usable-memory"), guess},
      {"other device type", R"(m { device_type = "memory-controller"; reg = <0 1>; };)", guess},
      {"unterminated device type", "m { device_type = [6d656d6f7279]; reg = <0 1>; };", guess},
      {"last start that can be aligned", reg("0xffe00000 1"), 0xffe00000},
      {"start that cannot", reg("0xffe00001 1"), guess},

      {"two cells", cells(2, 2) + reg("1 0 0 1  0 0x90000000 1 0"), 0x90000000},
      {"size cells default to one", "#address-cells = <2>;" + reg("0 0x40000000 1"), 0x40000000},
      {"end beyond 64 bits", cells(1, 2) + reg("0x40000000 0xffffffff 0xffffffff"), guess},
      {"three cells", cells(3, 1) + reg("0 0 0 1"), guess},
      {"no address cells", cells(0, 1) + reg("0x200000 1"), guess},
      {"no cells at all", cells(0, 0) + reg("0x200000 1"), guess},

      {"range overrides the guess", usable_range("0x81000000 0x1000 0 0x1000") + reg("0 1 0x80000000 0x8000000"),
       0x81000000},
      {"region starts within the range", usable_range("0x40000000 0x8000000") + reg("0x44000000 1"), 0x44000000},
      {"range only touches", usable_range("0x40000000 0x1000") + reg("0x3ffff000 0x1000 0x40001000 1"), guess},
      {"empty range", usable_range("0 0") + reg("0 1"), guess},
      {"short range is ignored", usable_range("0x40000000") + reg("0 1"), 0},
      {"range above 4 GiB", cells(2, 1) + usable_range("1 0 1") + reg("0 0 1"), guess},
      {"range's end beyond 64 bits", cells(1, 2) + usable_range("0x200000 0xffffffff 0xffffffff") + reg("0x400000 0 1"),
       0x400000},
  };
  for (const auto& [name, tree, expected] : cases) EXPECT_EQ(detect(compile_tree(tree)), expected) << name;
}

TEST(RamStart, IsTheGuessWithoutATreeThatCanBeRead) {
  const bytes tree = compile_tree(reg("0x40000000 1"));
  // A null address means that there is no tree, although a readable one does lie at 0.
  EXPECT_EQ(detect(tree, 0), guess);
  // The whole tree is there, but its address is no longer a multiple of 8.
  EXPECT_EQ(detect(tree, tree_address + 4), guess);
  EXPECT_EQ(detect(words({2, 0x54410001, 0, 0})), guess);
  // Bytes 20 to 23 of the header are the version. The change is made to a copy.
  EXPECT_EQ(detect(bytes(tree).replace(20, 4, words({0}))), guess) << "version 0";
}

TEST(RamStart, IsTheGuessForTreesThatWouldDerailTheLibrary) {
  // The undamaged source would yield 0x40000000, so getting the guess shows that the tree was
  // turned down.
  for (const auto& [name, tree] : trees_that_derail_libfdt(reg("0x40000000 1"))) EXPECT_EQ(detect(tree), guess) << name;
}

}  // namespace
