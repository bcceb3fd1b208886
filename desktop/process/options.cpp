/*
 * Turns the command line into an Options value and writes the few lines the program prints on a
 * terminal. parse_options walks the arguments once and hands each value to small number readers
 * that do not throw but report failure or fall back to 0; range checks follow where the value is
 * stored. "--time" is the exception, as it goes to the caller's clock and not into Options. The
 * printing functions stay silent when no terminal would show the line.
 */
#include "desktop/process/options.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tavik {
namespace {

// Both limits are inclusive: 23:59 is accepted, 24:00 is not.
constexpr int32_t kLastHour = 23;
constexpr int32_t kLastMinute = 59;

// Reads a decimal integer the way "%d" does: white space, a sign, digits,
// stopping at the first other byte. Out-of-range values saturate, so that
// a huge number can never wrap into a plausible one.
bool read_int(std::string_view text, size_t& pos, int32_t& out) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // On failure pos may already have moved past white space and a sign, so callers must not go on
  // from it.
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // The cast matters: isdigit on a negative char is undefined, and bytes above 127 may be
  // negative.
  if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return false;
  int64_t value = 0;
  for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Held at one above INT32_MAX, so the next digit cannot overflow 64 bits either. The extra one
    // lets "-2147483648" come out exactly.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  // "99999999999" gives 2147483647, and with a minus sign -2147483648.
  out = static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
  return true;
}

// "%d" alone: 0 when there is no number.
int32_t read_leading_int(std::string_view text) {
  size_t pos = 0;
  int32_t value = 0;
  // Text after the number is ignored: "8080x" gives 8080, "x8080" gives 0.
  return read_int(text, pos, value) ? value : 0;
}

// "%d<separator>%d": both numbers or nothing.
bool read_int_pair(std::string_view text, char separator, int32_t& first, int32_t& second) {
  // Reads into locals first, so the caller's numbers stay untouched unless both parse.
  size_t pos = 0;
  int32_t a = 0;
  int32_t b = 0;
  if (!read_int(text, pos, a)) return false;
  // The separator must follow the first number directly, while white space after it is skipped by
  // read_int: "3, 4" is a pair, "3 ,4" is not. Text after the second number is ignored.
  if (pos >= text.size() || text[pos] != separator) return false;
  ++pos;
  if (!read_int(text, pos, b)) return false;
  first = a;
  second = b;
  return true;
}

// The argument after `index`, which then points at it; empty at the end.
std::string next_arg(int& index, int argc, const char* const* argv) {
  // The index stays put at the end, so the caller's loop simply finishes.
  if (index + 1 >= argc) return std::string();
  ++index;
  // Taken as it stands, even with a leading dash, because "--pos -20,40" needs that.
  return argv[index];
}

void read_time(std::string_view text, sim::SimOptions& clock) {
  int32_t hour = 0;
  int32_t minute = 0;
  // An hour or minute outside the day would index past the clock's tables.
  bool valid = read_int_pair(text, ':', hour, minute) && hour >= 0 && hour <= kLastHour &&
               minute >= 0 && minute <= kLastMinute;
  // Written on failure too, so a later unreadable "--time" switches off an earlier good one; hour
  // and minute then keep their old values, which fixed_clock says not to use.
  clock.fixed_clock = valid;
  if (!valid) return;
  clock.hour = hour;
  clock.minute = minute;
}

}  // namespace

Options parse_options(int argc, const char* const* argv, sim::SimOptions& clock) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--data") {
      options.data = next_arg(i, argc, argv);
    } else if (arg == "--port") {
      // The temporary string lives until the end of the statement, long enough for the view that
      // the reader takes of it.
      options.port = read_leading_int(next_arg(i, argc, argv));
    } else if (arg == "--quit") {
      options.quit = true;
    } else if (arg == "--diag") {
      options.diag = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--test") {
      options.test = true;
    } else if (arg == "--no-intro") {
      options.no_intro = true;
    } else if (arg == "--pos") {
      int32_t x = 0;
      int32_t y = 0;
      // A later "--pos" with only one number, such as "5", clears an earlier valid one.
      options.has_pos = read_int_pair(next_arg(i, argc, argv), ',', x, y);
      options.x = options.has_pos ? x : 0;
      options.y = options.has_pos ? y : 0;
    } else if (arg == "--scale") {
      int32_t scale = read_leading_int(next_arg(i, argc, argv));
      // Clamped to 0..10: "-3" becomes 0, which leaves the size to the placement, and "50" becomes
      // 10.
      options.scale = scale < 0 ? 0 : scale > kMaxScale ? kMaxScale : scale;
    } else if (arg == "--weather") {
      options.weather = next_arg(i, argc, argv);
    } else if (arg == "--lang") {
      options.lang = next_arg(i, argc, argv);
    } else if (arg == "--seed") {
      // Negative numbers become 0 before the cast, which would otherwise turn -1 into 4294967295.
      options.seed = static_cast<uint32_t>(std::max(read_leading_int(next_arg(i, argc, argv)), 0));
    } else if (arg == "--time") {
      read_time(next_arg(i, argc, argv), clock);
    }
  }
  // Checked after the loop, so that it covers a missing value (0), an unreadable one and one
  // beyond kMaxPort alike: all give the default port.
  if (options.port < 1 || options.port > kMaxPort) options.port = kDefaultPort;
  return options;
}

std::string settings_address(int32_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

void tell_terminal_settings_address(int32_t port, bool german) {
  // Redirected output gets nothing, so scripts and logs see no stray line.
  if (port == 0 || ::isatty(STDOUT_FILENO) != 1) return;
  std::printf(german ? "Quillop: Einstellungsseite unter %s\n" : "Quillop: settings page at %s\n",
              settings_address(port).c_str());
  // Flushed at once, so the line does not wait in the buffer while the program runs on.
  std::fflush(stdout);
}

void tell_terminal_already_running(bool asked_back, const EarlyLines& lines) {
  // Standard output is preferred; standard error serves when only that is a terminal.
  const bool out = ::isatty(STDOUT_FILENO) == 1;
  if (!out && ::isatty(STDERR_FILENO) != 1) return;
  std::fprintf(out ? stdout : stderr, "%s\n",
               asked_back ? lines.already_running_back : lines.already_running);
  std::fflush(out ? stdout : stderr);
}

std::string usage_text(const std::string& data_folder) {
  // The default port, the scale range and the 256 KiB log limit are written out in this text, so
  // it must be edited along with kDefaultPort, kMaxScale and kLogRestartBytes.
  std::string text =
      "Usage: quillop [OPTION]...\n"
      "A little ghost that lives on your screen.\n"
      "\n"
      "Options:\n"
      "  --data DIR       keep settings, journal and log in DIR\n"
      "  --port N         serve the settings page on port N (default 48673)\n"
      "  --lang CODE      speak this language (de or en)\n"
      "  --scale N        draw the character N times its size (1 to 10; default: by screen)\n"
      "  --pos X,Y        put the character's feet at this screen point\n"
      "  --no-intro       skip the introduction\n"
      "  --quit           ask the running Quillop to quit\n"
      "  --diag           print what the program finds on this machine\n"
      "  --version        print the version\n"
      "  -h, --help       print this help\n"
      "  Options for tests: --test, --time HH:MM, --seed N, --weather SPEC\n"
      "\n"
      "Exit codes:\n"
      "  0   normal end; or another Quillop runs already and was told to come back;\n"
      "      or --quit found none running\n"
      "  1   --quit: a running Quillop did not end within 5 s\n"
      "  2   the data folder or its log file cannot be set up; nothing is printed: a\n"
      "      --data path that is a file or cannot be made, no write permission (check\n"
      "      the folder's owner and its mode), a full disk\n"
      "  3   no X11 display (Quillop runs on X11 or XWayland), one that refuses the\n"
      "      connection (XAUTHORITY), or no window\n"
      "  4   the single-instance lock cannot be made in the runtime folder\n"
      "  10  --quit: the running Quillop ended\n"
      "\n";
  text += "Data folder: " + (data_folder.empty() ? std::string("none found (no home folder)")
                                                 : data_folder) + "\n";
  text += "Settings page: " + settings_address(kDefaultPort) +
          " while Quillop runs (the next free port\n"
          "when that one is taken). The tray menu's \"Open settings\" (also on a right click\n"
          "on the character) opens it on the port in use; the start-up line in\n"
          "quillop.log names it too, until the log starts afresh past 256 KiB. When that\n"
          "port and the next nine are all taken, there is no page; the log says so.\n";
  return text;
}

}  // namespace tavik
