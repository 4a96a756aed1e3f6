/*
 * Runs the hyp stub's routines one at a time in the stepper and compares the system register
 * writes and special instructions they perform, in order, with an exact list. The stepper records
 * an hvc without taking the exception, so a test plays both sides: it calls the requesting
 * routine, then runs the handler with the registers as they were left. The last test reads the
 * vector tables straight from the image file.
 */
#include <gmock/gmock.h>

#include "tests/rig/stepper.h"

namespace {

// Away from the link address, so an address that ignores where the code runs would come out wrong,
// yet a multiple of 32, as HVBAR requires.
constexpr uint32_t load_address = 0x40000020;

TEST(HypStub, SetUpTouchesNothingOutsideHypMode) {
  stepper cpu(probe_image(), load_address);
  cpu.call("setup_hyp_stub");
  EXPECT_THAT(cpu.operations, testing::IsEmpty());
}

TEST(HypStub, SetUpClearsEveryTrapAndMindsTheInterruptController) {
  const struct {
    // The top four bits of ID_PFR1 tell whether the interrupt controller has system registers.
    // stuck_bits are the bits of ICC_HSRE that won't take a 1.
    uint32_t id_pfr1, stuck_bits;
    operation_list gic_operations;
  } cases[] = {
      {0x00011011, 0, {}},
      {0x10011011, 0, {"ICC_HSRE=0xf", "isb", "ICH_HCR=0x0"}},
      {0x10011011, 1, {"ICC_HSRE=0xf", "isb"}},
  };
  for (const auto& [id_pfr1, stuck_bits, gic_operations] : cases) {
    stepper cpu(probe_image(), load_address);
    cpu.in_hyp_mode = true;
    cpu.cp15 = {{"MIDR", 0x410fc075}, {"MPIDR", 0x80000001}, {"SCTLR", 0xffffffdf},
                {"HDCR", 0xfe6},      {"ID_PFR1", id_pfr1},  {"ICC_HSRE", 6}};
    // ICC_HSRE starts as 6 and is written as 6 | 9 = 0xf. When bit 0 reads back as 0 the system
    // registers are still off, and ICH_HCR must not be touched.
    cpu.cp15_stuck_at_zero["ICC_HSRE"] = stuck_bits;
    cpu.call("setup_hyp_stub", {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112});

    // HDCR keeps only its low five bits: 0xfe6 becomes 0x6. SCTLR gains bit 5 and loses bits 7, 8,
    // 19 and 20, which turns 0xffffffdf into 0xffe7fe7f.
    operation_list expected = {"HVBAR=" + hex(cpu.at("hyp_trap_vectors")),
                               "HCR=0x0",
                               "HCPTR=0x0",
                               "HSTR=0x0",
                               "HSCTLR=0x0",
                               "HDCR=0x6",
                               "SCTLR=0xffe7fe7f",
                               "VPIDR=0x410fc075",
                               "VMPIDR=0x80000001"};
    expected.insert(expected.end(), gic_operations.begin(), gic_operations.end());
    EXPECT_EQ(cpu.operations, expected);
    // r0 to r12 went in as 100 to 112. Only r4 and r7 are left out, so those two may be
    // overwritten.
    for (const int kept : {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12}) EXPECT_EQ(cpu.reg(kept), 100U + kept);
  }
}

TEST(HypStub, ServesItsTwoRequestsAndRejectsTheRest) {
  stepper cpu(probe_image(), load_address);
  // The slot that an hvc from outside hyp mode enters.
  const uint32_t handler = cpu.at("hyp_trap_vectors") + 0x14;

  cpu.call("set_hyp_vector_base", {0x5000});
  EXPECT_EQ(cpu.run(handler), stepper::outcome::returned);
  EXPECT_EQ(cpu.reg(0), 0U);
  EXPECT_EQ(cpu.operations, (operation_list{"hvc", "HVBAR=0x5000", "eret"}));

  cpu.stop_at(0x6000);
  cpu.run(cpu.at("request_hyp_jump"), {0x6000});
  // This request doesn't return to its caller: control arrives at 0x6000, where the stop is set.
  EXPECT_EQ(cpu.run(handler), stepper::outcome::stopped);

  for (const uint32_t request : {2U, 0xffffffffU}) {
    cpu.operations.clear();
    EXPECT_EQ(cpu.run(handler, {request, 0x6000}), stepper::outcome::returned);
    // An unknown request changes no system register, and the caller learns of the refusal from r0
    // alone.
    EXPECT_EQ(cpu.reg(0), 0x0badca11U);
    EXPECT_EQ(cpu.operations, operation_list{"eret"});
  }
}

TEST(HypStub, EveryOtherExceptionStopsInItsSlot) {
  const boot_image& image = probe_image();
  // An ARM branch of minus two words. As pc reads 8 bytes ahead, it lands on itself.
  constexpr uint32_t branch_to_self = 0xeafffffe;
  for (const uint32_t slot : {0x00, 0x04, 0x08, 0x0c, 0x10, 0x18, 0x1c}) {
    EXPECT_EQ(word_at(image.file, image["hyp_trap_vectors"] + slot), branch_to_self);
    // The kernel entry's table has one more live slot, 0x08, taken by an hvc made in hyp mode
    // itself.
    EXPECT_EQ(word_at(image.file, image["kernel_entry_hyp_vectors"] + slot) == branch_to_self, slot != 0x08);
  }
}

}  // namespace
