#include "desktop/window/frame_memory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavik {
namespace {

// Sizes below, at and past one huge page of pixels and in-shape bytes,
// taken one after the other in one object: each must come zeroed, and the
// pixels must not run into the in-shape bytes.
TEST(FrameMemoryTest, EverySizeComesZeroedWithItsTwoPartsApart) {
  FrameMemory memory;
  for (size_t count : {size_t{1}, size_t{480 * 690}, size_t{419430}, size_t{419431},
                       size_t{1920 * 1080}, size_t{7}}) {
    SCOPED_TRACE(count);
    memory.allocate(count);
    std::span<uint32_t> pixels = memory.pixels();
    ASSERT_EQ(pixels.size(), count);
    uint8_t* inside = memory.inside();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0; }));
    EXPECT_TRUE(std::all_of(inside, inside + count, [](uint8_t b) { return b == 0; }));
    std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
    EXPECT_TRUE(std::all_of(inside, inside + count, [](uint8_t b) { return b == 0; }));
    std::fill(inside, inside + count, uint8_t{1});
    EXPECT_EQ(pixels.back(), 0xFFFFFFFFu);
  }
  memory.allocate(0);
  EXPECT_TRUE(memory.pixels().empty());
}

}  // namespace
}  // namespace tavik
