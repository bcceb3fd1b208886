/*
 * Supplies the program's options, clocks, random numbers and log output on the desktop, with
 * simple substitutes for device hardware. Two independent switches in sim_options() steer time:
 * clock_stopped freezes millis() and fixes random_seed(), while fixed_clock makes local_time()
 * report the date and time set in the options. With the clock running, millis() counts from an
 * origin that start_ns() takes once and millis_origin_ns() hands out.
 */
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <string_view>

#include "core/platform_services.h"
#include "platform/fixed_clock.h"
#include "platform/millis_origin.h"
#include "platform/data_folder.h"

namespace sim {

namespace {

constexpr uint32_t kStoppedClockSeed = 0xC0FFEE;
constexpr int64_t kNanosPerMs = 1000000;

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Taken at the first call made while the clock runs, so that millis()
// starts at 0 there.
int64_t start_ns() {
  // Whichever of millis() and millis_origin_ns() comes first sets the origin, so the two agree.
  static const int64_t start = steady_ns();
  return start;
}

}  // namespace

SimOptions& sim_options() {
  static SimOptions options;
  // Never a relative folder: that would depend on where the program started.
  static const bool has_folder = [] {
    // Runs once, so a folder set later is not overwritten. default_data_dir() must not call
    // sim_options(), which would re-enter this initialisation.
    options.data_dir = default_data_dir();
    return true;
  }();
  (void)has_folder;
  return options;
}

// Shows in millis() only while clock_stopped is set. From a reading of 3, a step of -5 gives
// 4294967294.
void advance_test_clock(int32_t ms) {
  // Negative steps move the frozen reading back; the unsigned sum wraps as millis() does.
  sim_options().frozen_ms.fetch_add(static_cast<uint32_t>(ms), std::memory_order_relaxed);
}

uint32_t millis() {
  SimOptions& options = sim_options();
  if (options.clock_stopped.load(std::memory_order_relaxed)) {
    return options.frozen_ms.load(std::memory_order_relaxed);
  }
  // Taken before the current time is read. In a single expression the first call could read the
  // current time first, and a negative gap of a millisecond or more would wrap to a huge count.
  const int64_t start = start_ns();
  // The cast wraps after 2^32 ms, about 49.7 days, so intervals need unsigned subtraction.
  return static_cast<uint32_t>((steady_ns() - start) / kNanosPerMs);
}

// A frozen reading has no matching instant on the steady clock, hence -1.
int64_t millis_origin_ns() {
  if (sim_options().clock_stopped.load(std::memory_order_relaxed)) return -1;
  return start_ns();
}

uint32_t random_seed() {
  if (sim_options().clock_stopped.load(std::memory_order_relaxed)) {
    return kStoppedClockSeed;
  }
  // The set low bit keeps the seed from being zero.
  return static_cast<uint32_t>(steady_ns()) | 1u;
}

uint32_t random_u32() {
  static std::mt19937 generator = [] {
    std::random_device device;
    auto wall_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    // The wall time varies the seed even where random_device repeats its values. clock_stopped has
    // no influence here.
    return std::mt19937(device() ^ static_cast<uint32_t>(wall_ns));
  }();
  return generator();
}

std::time_t fixed_clock_time(std::tm& fields) {
  const SimOptions& options = sim_options();
  std::tm asked{};
  asked.tm_min = options.minute;
  asked.tm_hour = options.hour;
  asked.tm_mday = options.day;
  // std::tm counts months from 0 and years from 1900: March 2024 becomes 2 and 124.
  asked.tm_mon = options.month - 1;
  asked.tm_year = options.year - 1900;
  // Leaves it to mktime to find out whether daylight saving time applies.
  asked.tm_isdst = -1;
  // mktime reads the zone anew on every call, and the loop asks on every
  // turn; the answer holds until the fixed time or the zone changes.
  struct Known {
    std::tm asked{};
    std::string zone;
    std::tm fields{};
    std::time_t time = -1;
  };
  thread_local Known known;
  const char* zone_variable = std::getenv("TZ");
  const std::string_view zone = zone_variable != nullptr ? zone_variable : "";
  // A time of -1 marks an empty or failed entry, so a failed conversion is tried again on the next
  // call.
  const bool same = known.time != -1 && known.asked.tm_min == asked.tm_min &&
                    known.asked.tm_hour == asked.tm_hour && known.asked.tm_mday == asked.tm_mday &&
                    known.asked.tm_mon == asked.tm_mon && known.asked.tm_year == asked.tm_year &&
                    known.zone == zone;
  if (!same) {
    known.asked = asked;
    known.zone = zone;
    // mktime normalises its argument in place, so it gets a copy and known.asked stays comparable
    // with the next request.
    known.fields = asked;
    known.time = std::mktime(&known.fields);
  }
  fields = known.fields;
  return known.time;
}

bool local_time(LocalTime& out) {
  const SimOptions& options = sim_options();
  if (options.fixed_clock) {
    std::tm fixed{};
    fixed_clock_time(fixed);
    out.year = options.year;
    out.month = options.month;
    out.day = options.day;
    // Only the weekday comes from mktime. The other fields are copied from the options, so a time
    // that mktime shifts over a daylight saving gap is still reported as set.
    out.weekday = fixed.tm_wday;
    out.hour = options.hour;
    out.minute = options.minute;
    out.second = 0;
    return true;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.weekday = local.tm_wday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  return true;
}

int log_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vfprintf(stderr, format, args);
  va_end(args);
  return written;
}

bool mic_available() { return true; }

void set_brightness(uint8_t level) { sim_options().brightness = level; }

void set_led_rgb(uint8_t, uint8_t, uint8_t) {}

// The desktop takes its time from the operating system.
void configure_time_sync(const char*, const char*) {}

uint32_t internal_free_bytes() { return 0; }

// The caller checks for null and releases the block with free().
void* alloc_large(size_t bytes) { return std::malloc(bytes); }

}  // namespace sim
