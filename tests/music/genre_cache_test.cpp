/*
 * Checks a bounded cache of text values by driving its clock by hand: entries end a fixed time
 * after put, reading changes only their place in the eviction order, and a full cache drops the
 * one unused longest.
 */
#include "music/genre_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

TEST(GenreCache, ReadingNeverLengthensALife) {
  GenreCache cache(4);
  // A lifetime of 1000 from 5000 ends at 6000. The reads in between do not extend it, and the late
  // read also removes the entry.
  cache.put("k", "Rock", 1000, 5000);
  std::string value;
  EXPECT_TRUE(cache.get("k", 5500, &value));
  EXPECT_TRUE(cache.get("k", 5999, &value));
  EXPECT_EQ(value, "Rock");
  EXPECT_FALSE(cache.get("k", 6000, &value));
  EXPECT_EQ(cache.size(), 0u);
}

TEST(GenreCache, TheLeastRecentlyUsedGoesFirst) {
  GenreCache cache(32);
  for (int i = 0; i < 32; ++i) cache.put("k" + std::to_string(i), "v", 100000, 0);
  // Reading k0 makes k1 the oldest, so k32 pushes out k1.
  EXPECT_TRUE(cache.get("k0", 10, nullptr));
  cache.put("k32", "v", 100000, 20);
  EXPECT_EQ(cache.size(), 32u);
  EXPECT_TRUE(cache.get("k0", 30, nullptr));
  EXPECT_FALSE(cache.get("k1", 30, nullptr));
  EXPECT_TRUE(cache.get("k32", 30, nullptr));
}

TEST(GenreCache, ReplacingEmptyValuesWrapAndZeroLifetimes) {
  GenreCache cache(2);
  cache.put("a", "old", 10, 0);
  cache.put("b", "", 1000, 0);
  cache.put("a", "new", 5000, 100);  // replaced and moved to the back
  cache.put("c", "x", 1000, 100);    // evicts b
  std::string value = "unset";
  EXPECT_FALSE(cache.get("b", 100, &value));
  EXPECT_TRUE(cache.get("a", 4000, &value));
  EXPECT_EQ(value, "new");

  GenreCache empty_value(4);
  // 0xFFFFFF00 + 1000 wraps to 0x2E8, so 0x100 is still in time and 0x300 is too late.
  empty_value.put("miss", "", 1000, 0xFFFFFF00u);  // lives across the wrap
  value = "unset";
  EXPECT_TRUE(empty_value.get("miss", 0x100u, &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(empty_value.get("miss", 0x300u, &value));

  empty_value.put("never", "x", 0, 50);
  EXPECT_EQ(empty_value.size(), 1u);
  EXPECT_FALSE(empty_value.get("never", 50, nullptr));
  EXPECT_EQ(empty_value.size(), 0u);

  GenreCache none(0);
  none.put("a", "b", 1000, 0);
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace vormelind
