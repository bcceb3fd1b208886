#include "desktop/window/read_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavik {
namespace {

TEST(ReadRingTest, PiecesWrapWholeAndWaitOnlyForWhatWasHandedOut) {
  ReadRing ring(100);
  EXPECT_EQ(ring.offset_for(60), 0u);
  EXPECT_EQ(ring.must_read_for(60), 0u);
  ring.take(60);
  // 30 still fit behind it, and nothing was written there yet.
  EXPECT_EQ(ring.offset_for(30), 60u);
  EXPECT_EQ(ring.must_read_for(30), 0u);
  // 50 do not: they start over at 0, over the first piece's first 50 bytes.
  EXPECT_EQ(ring.offset_for(50), 0u);
  EXPECT_EQ(ring.must_read_for(50), 50u);
  // The whole ring again: the 40 skipped bytes were never handed out.
  EXPECT_EQ(ring.must_read_for(100), 60u);
  ring.take(50);
  EXPECT_EQ(ring.handed_out(), 150u);
  EXPECT_EQ(ring.offset_for(50), 50u);
  EXPECT_EQ(ring.must_read_for(50), 100u);
}

TEST(ReadRingTest, AnsweredMarksFreeWhatWasHandedOutBeforeThem) {
  ReadRing ring(100);
  EXPECT_FALSE(ring.wants_mark());
  ring.take(20);
  EXPECT_FALSE(ring.wants_mark());
  ring.take(5);
  EXPECT_TRUE(ring.wants_mark());  // a quarter of the ring
  ring.mark(7);
  EXPECT_FALSE(ring.wants_mark());
  EXPECT_TRUE(ring.mark_covers(25));
  EXPECT_FALSE(ring.mark_covers(26));
  ring.take(30);
  ring.mark(8);
  EXPECT_EQ(ring.oldest_mark(), 7u);
  ring.answered();
  EXPECT_EQ(ring.read(), 25u);
  EXPECT_EQ(ring.oldest_mark(), 8u);
  ring.answered();
  EXPECT_EQ(ring.read(), 55u);
  EXPECT_FALSE(ring.marks_out());
}

// A writer as the window is one, against a reader that answers each mark
// only some pieces later: no piece is ever written over one not yet read.
TEST(ReadRingTest, NeverHandsOutRoomTheReaderHasNotPassed) {
  constexpr size_t kCapacity = 1000;
  ReadRing ring(kCapacity);
  struct Piece {
    size_t offset;
    size_t size;
    uint64_t end;  // ring position after it
  };
  std::vector<Piece> unread;
  uint32_t next_id = 0;
  uint32_t seed = 12345;
  for (int step = 0; step < 5000; ++step) {
    seed = seed * 1103515245u + 12345u;
    const size_t size = 1 + (seed >> 8) % 400;
    const uint64_t needed = ring.must_read_for(size);
    while (ring.read() < needed) {
      if (!ring.mark_covers(needed)) ring.mark(next_id++);
      ring.answered();
    }
    std::erase_if(unread, [&](const Piece& p) { return p.end <= ring.read(); });
    const size_t offset = ring.offset_for(size);
    ASSERT_LE(offset + size, kCapacity);
    for (const Piece& p : unread) {
      const bool apart = offset + size <= p.offset || p.offset + p.size <= offset;
      ASSERT_TRUE(apart) << "step " << step << ": " << offset << "+" << size << " over "
                         << p.offset << "+" << p.size;
    }
    ring.take(size);
    unread.push_back({offset, size, ring.handed_out()});
    if (ring.wants_mark()) ring.mark(next_id++);
    // The reader lags: it answers a mark only every third piece.
    if (step % 3 == 0 && ring.marks_out()) ring.answered();
  }
}

}  // namespace
}  // namespace tavik
