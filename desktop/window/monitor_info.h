#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

// Screen pixels; right and bottom are exclusive.
struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

inline constexpr int32_t kDefaultDpi = 96;

// One monitor as the system reports it.
struct MonitorInfo {
  std::string monitor;  // identifies the physical monitor; may be empty
  std::string device;   // the output's name
  ScreenRect rect;      // the whole monitor
  ScreenRect work;      // without panels and docks
  int32_t dpi = kDefaultDpi;
  bool primary = false;
};

// The monitors in the order the system lists them; empty before the GUI
// application exists.
std::vector<MonitorInfo> list_monitors();

}  // namespace tavik
