/*
 * Judges a firmware on probation from one snapshot of uptime, loop stall and network state. It
 * keeps nothing between calls, so the caller has to ask again after a Wait.
 */
#include "webapi/firmware_self_test.h"

namespace vormelind {

namespace {

SelfTestResult verdict(SelfTestVerdict kind, const char* reason = "") {
  SelfTestResult result;
  result.verdict = kind;
  result.reason = reason;
  return result;
}

}  // namespace

// The rules run in order and the first that matches decides.
SelfTestResult firmware_self_test(const SelfTestInput& input) {
  if (!input.pending) return verdict(SelfTestVerdict::Ok);
  // Tested before the settling time, so a loop stuck for 30 s fails even a firmware that has just
  // started.
  if (input.loop_stall_ms >= kSelfTestStallFailMs) return verdict(SelfTestVerdict::Fail, "loop");
  if (input.uptime_ms < kSelfTestSettleMs) {
    SelfTestResult result = verdict(SelfTestVerdict::Wait, "time");
    // At 20000 ms of uptime this gives 40000, and 580000 to give up; the check above keeps the
    // unsigned subtraction from wrapping.
    result.confirm_in_ms = kSelfTestSettleMs - input.uptime_ms;
    if (input.wifi_configured) result.give_up_in_ms = kSelfTestWifiMs - input.uptime_ms;
    return result;
  }
  if (input.loop_stall_ms >= kSelfTestStallWaitMs) return verdict(SelfTestVerdict::Wait, "loop");
  if (!input.wifi_configured || input.wifi_connected) return verdict(SelfTestVerdict::Ok);
  if (input.uptime_ms < kSelfTestWifiMs) {
    SelfTestResult result = verdict(SelfTestVerdict::Wait, "wifi");
    result.give_up_in_ms = kSelfTestWifiMs - input.uptime_ms;
    return result;
  }
  return verdict(SelfTestVerdict::Fail, "wifi");
}

}  // namespace vormelind
