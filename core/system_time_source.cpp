#include "core/system_time_source.h"

#include <utility>

namespace vormelind {

SystemTimeSource::SystemTimeSource(Reader read_local_time)
    : read_local_time_(std::move(read_local_time)) {}

int32_t SystemTimeSource::minute_key_of(const LocalTime& time) {
  // Worked out in 64 bits so that a wild year cannot overflow; real years
  // fit the 32-bit key.
  const int64_t key = int64_t{time.year} * 600000 + int64_t{time.month} * 50000 +
                      int64_t{time.day} * 1500 + int64_t{time.hour} * 60 + time.minute;
  return static_cast<int32_t>(key);
}

void SystemTimeSource::update(uint32_t now_ms) {
  // Unsigned difference, so the wrap of the millisecond clock is harmless.
  if (has_read_ && now_ms - last_read_ms_ < kReadIntervalMs) return;
  last_read_ms_ = now_ms;
  has_read_ = true;
  LocalTime reading{};
  if (!read_local_time_ || !read_local_time_(reading)) {
    lose_time();
    return;
  }
  const int32_t key = minute_key_of(reading);
  // Within a minute the first reading stands, seconds included.
  if (valid_ && key == minute_key_) return;
  valid_ = true;
  minute_key_ = key;
  time_ = reading;
  ++change_count_;
}

void SystemTimeSource::lose_time() {
  if (!valid_ && minute_key_ == -1) return;
  valid_ = false;
  minute_key_ = -1;
  ++change_count_;
}

}  // namespace vormelind
