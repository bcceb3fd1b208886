#pragma once

// The platform services, declared in the core: the link seam between the
// layers. The core and the libraries that link only the core (the modules,
// the tiles, the web API, the App) call them through this header without
// linking the platform library (namespace sim) that defines them; every
// program, and every test program that reaches such a call, links the
// platform library as well (see core/CMakeLists.txt).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/local_time.h"
#include "core/mic_frame.h"

namespace sim {

using vormelind::LocalTime;

// One per process, created on first use.
struct SimOptions {
  std::atomic<bool> clock_stopped{false};  // millis() returns frozen_ms
  std::atomic<uint32_t> frozen_ms{0};
  bool fixed_clock = false;                // local_time() returns the fixed date
  int32_t year = 2026;
  int32_t month = 12;
  int32_t day = 1;
  int32_t hour = 14;
  int32_t minute = 5;
  std::string data_dir;                    // storage and curl work files; absolute by default
  uint8_t brightness = 100;
  bool offline = false;                    // transports report unavailable
};

SimOptions& sim_options();
void advance_test_clock(int32_t ms);

uint32_t millis();
bool local_time(LocalTime& out);
// UTC seconds of the moment local_time() reads.
bool utc_time(int64_t& out);
// The POSIX rule of the zone local_time() follows, e.g. "EST5EDT,M3.2.0,M11.1.0".
std::string system_zone_rule();
uint32_t random_u32();
// From the operating system's secure source, for login tokens and salts.
// Ends the process rather than hand out a guessable value.
uint32_t secure_random_u32();
uint32_t random_seed();  // never 0
int log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keys are [a-z0-9_-]{1,32}; any other key is refused. Writes replace the
// stored document atomically.
std::string storage_path(const std::string& key);
bool storage_read(const std::string& key, std::string& out);
bool storage_write(const std::string& key, const std::string& content);
bool storage_remove(const std::string& key);

bool speaker_available();
bool mic_available();
// Frames of the microphone; none arrive while it is off or has no source.
void set_mic_enabled(bool on);
bool mic_read_frame(MicFrame& out);
void set_brightness(uint8_t level);
void set_led_rgb(uint8_t red, uint8_t green, uint8_t blue);
void configure_time_sync(const char* tz_rule, const char* ntp_server);
uint32_t internal_free_bytes();
void* alloc_large(size_t bytes);

}  // namespace sim
