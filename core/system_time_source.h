#pragma once

#include <cstdint>
#include <functional>

#include "core/local_time.h"
#include "core/time_source.h"

namespace vormelind {

// The wall clock over the platform's local time. It reads the clock at most
// every kReadIntervalMs and its stored time changes once a minute.
class SystemTimeSource final : public TimeSource {
 public:
  // Fills the time and answers whether the clock is known.
  using Reader = std::function<bool(LocalTime&)>;

  static constexpr uint32_t kReadIntervalMs = 250;

  // The App passes the platform's sim::local_time; tests pass their own clock.
  explicit SystemTimeSource(Reader read_local_time);

  void update(uint32_t now_ms) override;
  bool valid() const override { return valid_; }
  LocalTime now() const override { return time_; }

  // Grows by one on every change of the stored minute or of validity.
  uint32_t change_count() const override { return change_count_; }
  // year * 600000 + month * 50000 + day * 1500 + hour * 60 + minute; -1
  // while no time is known.
  int32_t minute_key() const { return minute_key_; }
  static int32_t minute_key_of(const LocalTime& time);

 private:
  void lose_time();

  Reader read_local_time_;
  uint32_t change_count_ = 0;
  bool valid_ = false;
  bool has_read_ = false;
  int32_t minute_key_ = -1;
  uint32_t last_read_ms_ = 0;
  LocalTime time_{};
};

}  // namespace vormelind
