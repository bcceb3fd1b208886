#pragma once

#include <cstdint>

// Whether a freshly installed firmware that is still on probation has shown
// that it works: a pure function of the running device's state, so a device
// can ask it once a second until it says ok or fail.
namespace vormelind {

inline constexpr uint32_t kSelfTestSettleMs = 60000;     // run this long before confirming
inline constexpr uint32_t kSelfTestWifiMs = 600000;      // time to reach the network
inline constexpr uint32_t kSelfTestStallFailMs = 30000;  // a main loop stuck this long
inline constexpr uint32_t kSelfTestStallWaitMs = 5000;

enum class SelfTestVerdict : uint8_t { Wait, Ok, Fail };

struct SelfTestInput {
  uint32_t uptime_ms = 0;
  uint32_t loop_stall_ms = 0;  // the longest the main loop has not turned
  bool wifi_configured = false;
  bool wifi_connected = false;
  bool pending = false;  // the running firmware is not yet confirmed
};

struct SelfTestResult {
  SelfTestVerdict verdict = SelfTestVerdict::Wait;
  const char* reason = "";  // "time", "loop" or "wifi"
  uint32_t confirm_in_ms = 0;
  uint32_t give_up_in_ms = 0;
};

SelfTestResult firmware_self_test(const SelfTestInput& input);

}  // namespace vormelind
