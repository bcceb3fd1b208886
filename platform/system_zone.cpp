// UTC and the zone rule of the operating system, so that the core turns local
// times into UTC and back exactly as the system's own local time does.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "core/platform_services.h"
#include "platform/fixed_clock.h"

namespace sim {

namespace {

constexpr const char* kLocalZoneFile = "/etc/localtime";
constexpr const char* kZoneFolder = "/usr/share/zoneinfo/";
constexpr const char* kUtcRule = "UTC0";
constexpr size_t kMaxZoneFileBytes = 1 << 20;
constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerMinute = 60;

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
  if (data.compare(0, 4, "TZif") != 0 || data.size() < 2 || data.back() != '\n') return {};
  const size_t start = data.rfind('\n', data.size() - 2);
  if (start == std::string::npos) return {};
  return data.substr(start + 1, data.size() - start - 2);
}

// The offset in force now, as a rule without summer time: the best guess for
// a zone file whose footer is empty.
std::string current_offset_rule() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // POSIX counts west of Greenwich as positive.
  const long west_s = -local.tm_gmtoff;
  const long magnitude = west_s < 0 ? -west_s : west_s;
  std::string rule = "<LOC>";
  if (west_s < 0) rule += '-';
  rule += std::to_string(magnitude / kSecondsPerHour);
  const long minutes = magnitude % kSecondsPerHour / kSecondsPerMinute;
  if (minutes != 0) rule += (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
  return rule;
}

std::string zone_file_rule(const std::string& path) {
  std::string data;
  if (!read_small_file(path, data)) return {};
  std::string footer = tzif_footer(data);
  return footer.empty() ? current_offset_rule() : footer;
}

}  // namespace

// glibc's reading of TZ: unset means /etc/localtime, a leading ':' or a zone
// name means a zone file, anything else is a POSIX rule itself.
std::string system_zone_rule() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr) {
    std::string rule = zone_file_rule(kLocalZoneFile);
    return rule.empty() ? kUtcRule : rule;
  }
  std::string name = tz;
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  if (name.empty()) return kUtcRule;
  const std::string path = name.front() == '/' ? name : kZoneFolder + name;
  std::string rule = zone_file_rule(path);
  return rule.empty() ? name : rule;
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
