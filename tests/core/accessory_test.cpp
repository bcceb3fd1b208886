/*
 * Checks accessory lookup by id, the slots a set occupies and whether its members go together. A
 * set is a bit mask in which bit n stands for table row n, so all of these checks depend on the
 * row order that the last test fixes.
 */
#include "core/accessory.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

// Takes known ids only: an unknown one gives index -1, and shifting by that is undefined.
uint32_t set_of(std::initializer_list<const char*> ids) {
  uint32_t set = 0;
  for (const char* id : ids) set |= 1u << accessory_index(id);
  return set;
}

TEST(Accessory, IndexMatchesWholeIdExactly) {
  EXPECT_EQ(accessory_index("bow"), 0);
  EXPECT_EQ(accessory_index("halo"), 7);
  for (const char* id : {"Bow", "", "bow ", "cape"}) EXPECT_EQ(accessory_index(id), -1) << id;
  EXPECT_EQ(accessory_index(nullptr), -1);
}

TEST(Accessory, SlotsAndCompatibility) {
  // One accessory can fill two slots: 0x21 is bits 0 and 5.
  EXPECT_EQ(accessory_slots(set_of({"party_hat"})), 0x21);
  EXPECT_EQ(accessory_slots(set_of({"bow", "headphones"})), 0x04);
  EXPECT_EQ(accessory_slots(0), 0);
  // Bits 8 and up match no table row and are ignored.
  EXPECT_EQ(accessory_slots(0xffffff00u), 0);

  // Both use slot bit 0x04, so they clash.
  EXPECT_FALSE(accessories_compatible(set_of({"bow", "headphones"})));
  EXPECT_TRUE(accessories_compatible(set_of({"crown", "glasses", "bow", "flower"})));
  EXPECT_FALSE(accessories_compatible(set_of({"party_hat", "halo"})));
  EXPECT_FALSE(accessories_compatible(set_of({"wizard_hat", "crown"})));
  EXPECT_TRUE(accessories_compatible(set_of({"halo", "glasses", "headphones"})));
  EXPECT_TRUE(accessories_compatible(0));
  EXPECT_TRUE(accessories_compatible(0xffffff00u));
}

TEST(Accessory, TableRowsKeepTheirStoredOrder) {
  const char* ids[] = {"bow", "party_hat", "glasses", "flower", "headphones", "crown", "wizard_hat", "halo"};
  for (int i = 0; i < kAccessoryCount; ++i) EXPECT_STREQ(accessory_table[i].id, ids[i]);
  EXPECT_EQ(accessory_table[7].goal, 900u);
  EXPECT_EQ(accessory_table[7].metric, JournalMetric::Bond);
  EXPECT_STREQ(accessory_table[1].hint_de, "10× streicheln (Figur gedrückt halten)");
}

}  // namespace
}  // namespace vormelind
