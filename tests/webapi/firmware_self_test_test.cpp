/*
 * Runs firmware_self_test over a table of inputs and compares the verdict, the reason and both
 * remaining times. Each row is a call of its own, so their order does not matter. The rows sit on
 * both sides of the limits: 60000 and 600000 ms of uptime, and 5000 ms of loop stall.
 */
#include "webapi/firmware_self_test.h"

#include <gtest/gtest.h>

#include <string>

namespace vormelind {
namespace {

TEST(FirmwareSelfTest, FirstMatchingRuleDecides) {
  using V = SelfTestVerdict;
  struct Case {
    SelfTestInput input;  // uptime, stall, configured, connected, pending
    V verdict;
    const char* reason;
    uint32_t confirm_in_ms;
    uint32_t give_up_in_ms;
  };
  // Waiting rows count down to the limits: an uptime of 1000 leaves 60000 - 1000 = 59000 to
  // confirm and 600000 - 1000 = 599000 to give up.
  const Case cases[] = {
      {{0, 40000, true, false, false}, V::Ok, "", 0, 0},
      {{10, 30000, true, true, true}, V::Fail, "loop", 0, 0},
      {{900000, 30000, false, false, true}, V::Fail, "loop", 0, 0},
      {{59999, 0, false, false, true}, V::Wait, "time", 1, 0},
      {{1000, 0, true, true, true}, V::Wait, "time", 59000, 599000},
      {{60000, 5000, true, true, true}, V::Wait, "loop", 0, 0},
      {{60000, 4999, false, false, true}, V::Ok, "", 0, 0},
      {{60000, 4999, true, true, true}, V::Ok, "", 0, 0},
      {{60000, 4999, true, false, true}, V::Wait, "wifi", 0, 540000},
      {{599999, 0, true, false, true}, V::Wait, "wifi", 0, 1},
      {{600000, 0, true, false, true}, V::Fail, "wifi", 0, 0},
  };
  for (const Case& c : cases) {
    const SelfTestResult result = firmware_self_test(c.input);
    const std::string label = std::to_string(c.input.uptime_ms) + "/" +
                              std::to_string(c.input.loop_stall_ms);
    EXPECT_EQ(result.verdict, c.verdict) << label;
    EXPECT_STREQ(result.reason, c.reason) << label;
    EXPECT_EQ(result.confirm_in_ms, c.confirm_in_ms) << label;
    EXPECT_EQ(result.give_up_in_ms, c.give_up_in_ms) << label;
  }
}

}  // namespace
}  // namespace vormelind
