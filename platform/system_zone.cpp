// UTC and the zone rule of the operating system, so that the core turns local
// times into UTC and back exactly as the system's own local time does.
#include "platform/system_zone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/civil_date.h"
#include "core/platform_services.h"
#include "core/tz_rule.h"
#include "platform/fixed_clock.h"
#include "platform/tzif_check.h"

namespace sim {

namespace {

constexpr const char* kLocalZoneFile = "/etc/localtime";
// Debian's record of the zone when /etc/localtime is a copy, not a link.
constexpr const char* kLocalZoneNameFile = "/etc/timezone";
constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";
constexpr const char* kZoneFolderName = "/zoneinfo/";
// The C library reads this name's file when TZ is empty.
constexpr const char* kEmptyTzZone = "Universal";
constexpr const char* kUtcName = "UTC";
constexpr const char* kUtcRule = "UTC0";
constexpr size_t kMaxZoneFileBytes = 1 << 20;
constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerDay = 86400;

using vormelind::TzTransition;

struct SystemZone {
  std::string name;
  std::string rule;
};

enum class SmallFile {
  Unopened,    // missing, or not ours to open
  Unreadable,  // opened, but no regular file, or the read failed
  Read,
};

// Only a regular file can be a zone file: a folder, a device or a FIFO is
// none (and a FIFO would block). A read that fails, as reading a folder or
// /proc/self/mem does, is no file either; reads may come short.
SmallFile read_small_file(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return SmallFile::Unopened;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::string text;
  char buffer[4096];
  while (ok && text.size() < kMaxZoneFileBytes) {
    const size_t wanted = std::min(sizeof buffer, kMaxZoneFileBytes - text.size());
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  if (!ok) return SmallFile::Unreadable;
  out = std::move(text);
  return SmallFile::Read;
}

// A TZif file of version 2 or later ends with "\n<POSIX rule>\n".
std::string tzif_footer(const std::string& data) {
  if (data.size() < 2 || data.back() != '\n') return {};
  const size_t start = data.rfind('\n', data.size() - 2);
  if (start == std::string::npos) return {};
  return data.substr(start + 1, data.size() - start - 2);
}

// Seconds west of Greenwich in force now, as the C library reads the zone.
long current_west_s() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return -local.tm_gmtoff;
}

// A rule without summer time for the offset in force now: the best guess
// where the zone gives no rule of its own. A rule's offset ends at
// 24:59:59; the C library goes past it only for texts no place uses (its
// summer hour on top of that offset, or a damaged zone file).
std::string current_offset_rule(long west_s) {
  constexpr long kMaxZoneOffsetS =
      kLibraryMaxZoneOffsetHours * kSecondsPerHour + kSecondsPerHour - 1;
  const long magnitude = std::min(west_s < 0 ? -west_s : west_s, kMaxZoneOffsetS);
  std::string rule = "<LOC>";
  if (west_s < 0) rule += '-';
  rule += std::to_string(magnitude / kSecondsPerHour);
  const long minutes = magnitude % kSecondsPerHour / kSecondsPerMinute;
  const long seconds = magnitude % kSecondsPerMinute;
  if (minutes != 0 || seconds != 0) rule += (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
  if (seconds != 0) rule += (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
  return rule;
}

bool agrees_at(const vormelind::TzRule& rule, int64_t instant) {
  const auto t = static_cast<std::time_t>(instant);
  std::tm local{};
  return localtime_r(&t, &local) != nullptr && local.tm_gmtoff == rule.offset_at(instant);
}

// Whether the rule places now, this year and the next as the C library's
// local time does: at each of its changes, a second either side, and
// mid-month. The C library reads some texts otherwise: it cuts a zone's
// offset past 24 hours to 24, refuses a quoted name shorter than three
// characters, and runs a zone file it cannot read on UTC.
bool agrees_with_library(const std::string& text) {
  vormelind::TzRule rule;
  if (!vormelind::parse_posix_tz(text.c_str(), rule)) return false;
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) == nullptr) return false;
  std::vector<int64_t> instants{static_cast<int64_t>(now)};
  for (int32_t year = utc.tm_year + 1900; year <= utc.tm_year + 1901; ++year) {
    for (int32_t month = 1; month <= 12; ++month) {
      instants.push_back(vormelind::days_from_civil64(year, month, 15) * kSecondsPerDay);
    }
    if (!rule.has_dst) continue;
    const TzTransition& start = rule.start;
    const TzTransition& end = rule.end;
    const int64_t changes[] = {
        vormelind::transition_time(year, start.month, start.week, start.weekday, start.time_s,
                                   rule.std_offset_s),
        vormelind::transition_time(year, end.month, end.week, end.weekday, end.time_s,
                                   rule.dst_offset_s)};
    for (int64_t change : changes) {
      for (int64_t step : {-1, 0, 1}) instants.push_back(change + step);
    }
  }
  return std::all_of(instants.begin(), instants.end(),
                     [&](int64_t instant) { return agrees_at(rule, instant); });
}

// Whether the rule gives the offset the C library runs on now.
bool agrees_now(const std::string& text) {
  vormelind::TzRule rule;
  tzset();
  return vormelind::parse_posix_tz(text.c_str(), rule) &&
         agrees_at(rule, static_cast<int64_t>(std::time(nullptr)));
}

enum class ZoneFile {
  None,      // nothing there to open: the C library reads the name as a rule
  NotAZone,  // a readable file without the zone mark, which the C library drops too
  Refused,   // a damaged zone file, or something that is no file at all
  Sound,
};

ZoneFile inspect_zone_file(const std::string& path, std::string& data) {
  const SmallFile read = read_small_file(path, data);
  if (read == SmallFile::Unopened) return ZoneFile::None;
  if (read == SmallFile::Unreadable) return ZoneFile::Refused;
  if (data.compare(0, 4, "TZif") != 0) return ZoneFile::NotAZone;
  return is_sound_tzif(data) ? ZoneFile::Sound : ZoneFile::Refused;
}

// Empty unless the file is a sound zone file: the C library then reads the
// name as a rule instead (a refused file never reaches it).
std::string zone_file_rule(const std::string& path) {
  std::string data;
  if (inspect_zone_file(path, data) != ZoneFile::Sound) return {};
  std::string footer = tzif_footer(data);
  return footer.empty() ? current_offset_rule(current_west_s()) : footer;
}

std::string zone_folder() {
  const char* dir = std::getenv("TZDIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) + "/" : kZoneFolder;
}

// The file the C library opens for TZ, empty when it opens none: unset
// means /etc/localtime, empty means "Universal", a leading ':' is dropped,
// and a relative name lies under TZDIR.
std::string tz_file_path() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) return kLocalZoneFile;
  std::string name = *tz == '\0' ? kEmptyTzZone : tz;
  if (name.front() == ':') name.erase(0, 1);
  if (name.empty()) return {};
  return name.front() == '/' ? name : zone_folder() + name;
}

bool zone_file_refused(std::string& path) {
  path = tz_file_path();
  std::string data;
  return !path.empty() && inspect_zone_file(path, data) == ZoneFile::Refused;
}

// The zone's name inside the zone folder, when the path lies in one.
std::string zone_name_of(const std::string& path) {
  const size_t at = path.rfind(kZoneFolderName);
  return at == std::string::npos ? path : path.substr(at + std::strlen(kZoneFolderName));
}

std::string local_zone_name() {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(kLocalZoneFile, error);
  if (!error) return zone_name_of(target.string());
  std::string text;
  if (read_small_file(kLocalZoneNameFile, text) != SmallFile::Read) return {};
  return text.substr(0, text.find('\n'));
}

// The zone the C library runs on now, as a rule without summer time.
SystemZone current_offset_zone() {
  const long west_s = current_west_s();
  if (west_s == 0) return {kUtcName, kUtcRule};
  std::string rule = current_offset_rule(west_s);
  return {rule, rule};
}

// glibc's reading of TZ: unset means /etc/localtime; a leading ':' is
// dropped; a zone file of that name (under TZDIR) comes first, then the
// text as a POSIX rule; what neither reads runs on UTC.
SystemZone read_tz_zone() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) {
    std::string rule = zone_file_rule(kLocalZoneFile);
    if (rule.empty()) return {kUtcName, kUtcRule};
    std::string name = local_zone_name();
    return {name.empty() ? rule : name, rule};
  }
  std::string name = tz;
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  if (name.empty()) return {kUtcName, kUtcRule};
  std::string rule = zone_file_rule(name.front() == '/' ? name : zone_folder() + name);
  if (!rule.empty()) return {zone_name_of(name), rule};
  vormelind::TzRule parsed;
  if (vormelind::parse_posix_tz(name.c_str(), parsed)) return {name, name};
  // A rule the C library reads only in part keeps the offset it did read.
  return current_offset_zone();
}

SystemZone read_system_zone() {
  // Asking the C library about it would hand it the file.
  std::string refused;
  if (zone_file_refused(refused)) return {kUtcName, kUtcRule};
  SystemZone zone = read_tz_zone();
  if (agrees_with_library(zone.rule)) return zone;
  // Where the C library reads the zone otherwise, only its offset of now is
  // sure. A zone file whose table departs from its closing rule (Morocco's
  // Ramadan hours) keeps its name while that rule holds.
  SystemZone now = current_offset_zone();
  if (zone.name != zone.rule && agrees_now(zone.rule)) now.name = zone.name;
  return now;
}

}  // namespace

std::string system_zone_rule() { return read_system_zone().rule; }

std::string system_zone_name() { return read_system_zone().name; }

std::string run_on_utc_if_the_zone_file_is_refused() {
  std::string refused;
  if (!zone_file_refused(refused)) return {};
  // An empty name after the colon: the C library runs on UTC without
  // opening any file (an empty TZ would open "Universal" under TZDIR).
  ::setenv("TZ", ":", 1);
  return refused;
}

bool utc_time(int64_t& out) {
  const SimOptions& options = sim_options();
  if (!options.fixed_clock) {
    out = static_cast<int64_t>(std::time(nullptr));
    return true;
  }
  std::tm fixed{};
  const std::time_t t = fixed_clock_time(fixed);
  if (t == static_cast<std::time_t>(-1)) return false;
  out = static_cast<int64_t>(t);
  return true;
}

}  // namespace sim
