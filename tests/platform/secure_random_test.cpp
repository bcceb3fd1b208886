#include <gtest/gtest.h>

#include <set>

#include "core/platform_services.h"

namespace sim {
namespace {

// A stuck or constant source would hand out one token to every login.
TEST(SecureRandomTest, DrawsDiffer) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 64; ++i) seen.insert(secure_random_u32());
  EXPECT_GT(seen.size(), 60u);
}

}  // namespace
}  // namespace sim
