// UTC and the zone rule of the operating system, so that the core turns local
// times into UTC and back exactly as the system's own local time does.
#include "platform/system_zone.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/platform_services.h"
#include "core/tz_rule.h"
#include "platform/fixed_clock.h"

namespace sim {

namespace {

constexpr const char* kLocalZoneFile = "/etc/localtime";
// Debian's record of the zone when /etc/localtime is a copy, not a link.
constexpr const char* kLocalZoneNameFile = "/etc/timezone";
constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";
constexpr const char* kZoneFolderName = "/zoneinfo/";
constexpr const char* kUtcName = "UTC";
constexpr const char* kUtcRule = "UTC0";
constexpr size_t kMaxZoneFileBytes = 1 << 20;
constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerMinute = 60;

struct SystemZone {
  std::string name;
  std::string rule;
};

bool read_small_file(const std::string& path, std::string& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text;
  text.reserve(4096);
  std::istreambuf_iterator<char> begin(file);
  std::istreambuf_iterator<char> end;
  for (; begin != end && text.size() < kMaxZoneFileBytes; ++begin) text.push_back(*begin);
  out = std::move(text);
  return true;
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
// where the zone gives no rule of its own.
std::string current_offset_rule(long west_s) {
  const long magnitude = west_s < 0 ? -west_s : west_s;
  std::string rule = "<LOC>";
  if (west_s < 0) rule += '-';
  rule += std::to_string(magnitude / kSecondsPerHour);
  const long minutes = magnitude % kSecondsPerHour / kSecondsPerMinute;
  if (minutes != 0) rule += (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
  return rule;
}

// Empty when the file is missing or is no zone file: the C library then
// reads the name as a rule instead.
std::string zone_file_rule(const std::string& path) {
  std::string data;
  if (!read_small_file(path, data) || data.compare(0, 4, "TZif") != 0) return {};
  std::string footer = tzif_footer(data);
  return footer.empty() ? current_offset_rule(current_west_s()) : footer;
}

std::string zone_folder() {
  const char* dir = std::getenv("TZDIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) + "/" : kZoneFolder;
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
  if (!read_small_file(kLocalZoneNameFile, text)) return {};
  return text.substr(0, text.find('\n'));
}

// glibc's reading of TZ: unset means /etc/localtime; a leading ':' is
// dropped; a zone file of that name (under TZDIR) comes first, then the
// text as a POSIX rule; what neither reads runs on UTC.
SystemZone read_system_zone() {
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
  const long west_s = current_west_s();
  if (west_s == 0) return {kUtcName, kUtcRule};
  rule = current_offset_rule(west_s);
  return {rule, rule};
}

}  // namespace

std::string system_zone_rule() { return read_system_zone().rule; }

std::string system_zone_name() { return read_system_zone().name; }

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
