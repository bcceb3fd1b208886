// libFuzzer entry: the computer's zone under any TZ. The first byte picks
// what TZ names, the rest fills it in: the bytes themselves; a zone file
// holding them, with or without the TZif mark, in a zone folder of the
// target's own; a folder there; a file that cannot be read (no read
// permission, a link loop, a path through a file); a file of /proc/self,
// which reads short or fails (mem). Whatever TZ is, reading it neither
// throws nor aborts, the rule read is one the core takes, and, once the
// zone is settled as the program settles it at its start (a zone file
// refused puts the process on UTC, so the C library never reads it), it
// places now where the C library's local time does, wherever that lies
// within a rule's reach of 24:59:59 from UTC (the C library goes further
// only for its summer hour on top of the largest offset, or for the far
// offsets a zone file may give).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform_services.h"
#include "core/tz_rule.h"
#include "platform/system_zone.h"

namespace {

enum Mode : uint8_t { kBytes, kZoneFile, kTzifFile, kFolder, kUnreadable, kProcFile, kModes };

constexpr const char* kProcFiles[] = {"mem", "maps", "status", "environ", "stat", "auxv",
                                      "cmdline", "pagemap", "task", "fd"};

void check(bool condition) {
  if (!condition) std::abort();
}

char g_folder[] = "/tmp/system_zone_fuzz.XXXXXX";

// TZDIR of the target's own: a folder, a file, a link loop, and one zone
// file per input, so the C library's cache of the last file never answers.
const std::string& zone_folder() {
  static const std::string folder = [] {
    if (mkdtemp(g_folder) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    const std::string path = g_folder;
    std::filesystem::create_directory(path + "/Folder");
    std::ofstream(path + "/Plain") << "plain";
    std::filesystem::create_symlink("Loop", path + "/Loop");
    ::setenv("TZDIR", path.c_str(), 1);
    return path;
  }();
  return folder;
}

std::string write_zone_file(const std::string& content, unsigned mode) {
  static unsigned serial = 0;
  const std::string name = "Zone" + std::to_string(++serial);
  std::ofstream(zone_folder() + "/" + name, std::ios::binary) << content;
  ::chmod((zone_folder() + "/" + name).c_str(), mode);
  return name;
}

std::string tz_for(Mode mode, const std::string& rest) {
  switch (mode) {
    case kZoneFile:
      return write_zone_file(rest, 0600);
    case kTzifFile:
      return ":" + write_zone_file("TZif" + rest, 0600);
    case kFolder:
      return "Folder" + rest;
    case kUnreadable: {
      const char* names[] = {"Loop", "Plain/", "Plain/x"};
      if (rest.empty()) return write_zone_file("TZif2\n\nUTC0\n", 0);
      return zone_folder() + "/" + names[static_cast<uint8_t>(rest[0]) % 3];
    }
    case kProcFile:
      return rest.empty() ? ":/proc/self/mem"
                          : std::string("/proc/self/") +
                                kProcFiles[static_cast<uint8_t>(rest[0]) % std::size(kProcFiles)];
    default:
      return rest;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zone_folder();
  const Mode mode = size == 0 ? kBytes : static_cast<Mode>(data[0] % kModes);
  const std::string rest(reinterpret_cast<const char*>(data) + (size == 0 ? 0 : 1),
                         size == 0 ? 0 : size - 1);
  const std::string tz = tz_for(mode, rest);
  ::setenv("TZ", tz.c_str(), 1);  // a NUL ends it, as it would any variable
  // As the program starts: a zone file refused here never reaches the C library.
  sim::run_on_utc_if_the_zone_file_is_refused();

  const std::string rule_text = sim::system_zone_rule();
  check(!sim::system_zone_name().empty());
  vormelind::TzRule rule;
  check(vormelind::parse_posix_tz(rule_text.c_str(), rule));
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  check(localtime_r(&now, &local) != nullptr);
  constexpr long kReachS = sim::kLibraryMaxZoneOffsetHours * 3600 + 3599;
  if (local.tm_gmtoff >= -kReachS && local.tm_gmtoff <= kReachS) {
    check(rule.offset_at(static_cast<int64_t>(now)) == local.tm_gmtoff);
  }

  if (mode == kZoneFile || mode == kTzifFile || (mode == kUnreadable && rest.empty())) {
    std::filesystem::remove(zone_folder() + "/" + (tz[0] == ':' ? tz.substr(1) : tz));
  }
  return 0;
}
