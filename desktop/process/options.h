#pragma once

#include <cstdint>
#include <string>

#include "core/platform_services.h"
#include "desktop/process/early_lines.h"

namespace tavik {

inline constexpr int32_t kDefaultPort = 48673;
inline constexpr int32_t kMaxPort = 65000;
inline constexpr int32_t kMaxScale = 10;

// What the command line asks of this start.
struct Options {
  std::string data;         // "--data": the data folder; empty for the default
  int32_t port = kDefaultPort;
  bool test = false;        // "--test": serve the test API
  bool no_intro = false;
  bool has_pos = false;     // "--pos x,y" gave both numbers
  int32_t x = 0;
  int32_t y = 0;
  int32_t scale = 0;        // 0: the placement decides
  std::string weather;      // a simulated-weather spec
  uint32_t seed = 0;        // "--seed": the character's chance starts here; 0 picks one
  std::string lang;
  bool quit = false;
  bool diag = false;
  bool version = false;
  bool help = false;        // "--help" or "-h": the usage, and nothing else
};

// Reads the arguments after the program name. Unknown entries are ignored,
// an option given twice keeps its last value, and a missing or unreadable
// value gives the option's neutral value. "--time HH:MM" sets the platform's
// fixed clock, which stays off unless both numbers are a valid time of day.
Options parse_options(int argc, const char* const* argv, sim::SimOptions& clock);

// The settings page's address on this machine for the web server's port.
std::string settings_address(int32_t port);
// One line on the terminal that started the program, when its standard
// output is one: where the settings page is, in the language the program
// speaks. Nothing for port 0.
void tell_terminal_settings_address(int32_t port, bool german);
// One line on the terminal of a start that gives way to the running
// instance; asked_back: that instance took the message to come back.
void tell_terminal_already_running(bool asked_back, const EarlyLines& lines);
// What "--help" prints: the options, the exit codes, the data folder (empty:
// none found) and where the settings page lives.
std::string usage_text(const std::string& data_folder);

}  // namespace tavik
