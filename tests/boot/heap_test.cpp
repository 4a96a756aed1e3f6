#include <gtest/gtest.h>

#include "tests/rig/stepper.h"

namespace {

constexpr uint32_t base = 0x200000;
constexpr uint32_t refused = 0;

/// The built routines, run at the link address so that the slots need no fix-up.
class heap {
 public:
  explicit heap(uint32_t start = base) {
    cpu_.write(cpu_.at("heap_base"), words({start}));
    cpu_.write(cpu_.at("heap_limit"), words({start + 0x10000}));
  }
  uint32_t allocate(int32_t size) { return cpu_.call("allocate_from_heap", {static_cast<uint32_t>(size)}); }
  void release() { cpu_.call("release_to_heap"); }

 private:
  stepper cpu_{probe_image(), 0};
};

TEST(Heap, BlocksAreAlignedAndComeBackOnlyAllAtOnce) {
  heap heap(base - 3);
  EXPECT_EQ(heap.allocate(-1), refused);
  EXPECT_EQ(heap.allocate(0), base);
  EXPECT_EQ(heap.allocate(1201), base);
  heap.release();
  EXPECT_EQ(heap.allocate(56), base + 1208);
  heap.release();
  heap.release();
  EXPECT_EQ(heap.allocate(8), base);
}

TEST(Heap, ABlockMustEndBelowTheLimit) {
  EXPECT_EQ(heap().allocate(0xffff), base);
  EXPECT_EQ(heap().allocate(0x10000), refused);
}

TEST(Heap, ARefusalLastsUntilTheHeapIsRewound) {
  // From the second start the request's end wraps round to below the limit.
  for (const uint32_t start : {base, 0xf0000000U}) {
    heap heap(start);
    EXPECT_EQ(heap.allocate(8), start);
    EXPECT_EQ(heap.allocate(0x20000000), refused);
    EXPECT_EQ(heap.allocate(8), refused);
    heap.release();
    EXPECT_EQ(heap.allocate(8), start);
  }
}

}  // namespace
