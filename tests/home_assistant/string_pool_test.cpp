/*
 * Checks that the pool returns the id, name and unit of each appended entry, orders entries by the
 * bytes of their ids and hands its memory over on a move. Entries are appended first, then sorted
 * where order matters, then read by index. A domain is the part of the id before the dot, or empty
 * without one.
 */
#include "home_assistant/string_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vormelind {
namespace {

TEST(StringPool, EntriesAreThreePackedTextsSortedByIdBytes) {
  StringPool pool;
  pool.append("sensor.b", "B", "W");
  pool.append("light.z\xC3\xA9", "", "");
  pool.append("light.z", "Z", "");
  pool.append("sensor", "no dot", "");
  pool.sort_by_id();
  ASSERT_EQ(pool.size(), 4u);
  EXPECT_STREQ(pool.id_at(0), "light.z");  // a prefix comes first
  EXPECT_STREQ(pool.id_at(1), "light.z\xC3\xA9");
  EXPECT_STREQ(pool.id_at(2), "sensor");
  EXPECT_STREQ(pool.id_at(3), "sensor.b");
  EXPECT_STREQ(pool.name_at(3), "B");
  EXPECT_STREQ(pool.unit_at(3), "W");
  EXPECT_STREQ(pool.name_at(1), "");
  EXPECT_EQ(pool.domain_at(0), "light");
  EXPECT_EQ(pool.domain_at(2), "");
}

TEST(StringPool, GrowsAcrossManyEntriesAndMovesWithoutCopying) {
  StringPool pool;
  for (int i = 0; i < 5000; ++i) {
    const std::string id = "sensor.s" + std::to_string(i);
    pool.append(id.c_str(), "name", "kWh");
  }
  // The pointer is taken before the move; finding the same address afterwards proves that the
  // storage changed owner and no text was copied.
  const char* first = pool.id_at(0);
  StringPool taken = std::move(pool);
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.bytes_held(), 0u);
  ASSERT_EQ(taken.size(), 5000u);
  EXPECT_EQ(taken.id_at(0), first);
  EXPECT_STREQ(taken.id_at(4999), "sensor.s4999");
  EXPECT_STREQ(taken.unit_at(4999), "kWh");
  taken.clear();
  EXPECT_EQ(taken.size(), 0u);
  EXPECT_EQ(taken.bytes_held(), 0u);
}

}  // namespace
}  // namespace vormelind
