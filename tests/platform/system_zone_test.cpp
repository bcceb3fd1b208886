#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform_services.h"
#include "core/tz_rule.h"
#include "platform/system_zone.h"

namespace sim {
namespace {

// Runs each case in its own system zone and puts the process's zone back.
class SystemZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    sim_options().fixed_clock = false;
  }
  static void use_zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  std::string saved_;
  bool had_ = false;
};

// The rule the calendar computes with, and the name the settings page shows.
TEST_F(SystemZone, RuleAndNameOfTheZoneTheSystemIsIn) {
  struct Case {
    const char* tz;
    const char* rule;
    const char* name;
  };
  const Case cases[] = {
      {"America/New_York", "EST5EDT,M3.2.0,M11.1.0", "America/New_York"},
      {":Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"},
      {"/usr/share/zoneinfo/Asia/Tokyo", "JST-9", "Asia/Tokyo"},
      {"UTC", "UTC0", "UTC"},
      {"<+0530>-5:30", "<+0530>-5:30", "<+0530>-5:30"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"", "UTC0", "UTC"},
      {"Nowhere/Foo", "UTC0", "UTC"},
      {":/etc/hostname", "UTC0", "UTC"},
      // Folders and files that cannot be read are no zone files: UTC.
      {"Europe", "UTC0", "UTC"},
      {":America/", "UTC0", "UTC"},
      {"/", "UTC0", "UTC"},
      {".", "UTC0", "UTC"},
      {":/proc/self/mem", "UTC0", "UTC"},
      {"/proc/self/status", "UTC0", "UTC"},
      // The C library refuses a quoted name under three characters, and cuts
      // a zone's offset past 24 hours to 24.
      {"<A>167<B>-167,M3.5.0/167,M10.5.0/-167", "UTC0", "UTC"},
      {"<A>5", "UTC0", "UTC"},
      {"ABC100", "<LOC>24", "<LOC>24"},
      {"CET+167", "<LOC>24", "<LOC>24"},
      {"CET-25", "<LOC>-24", "<LOC>-24"},
      {"ABC-24:59:59", "ABC-24:59:59", "ABC-24:59:59"},
      {"LMT-0:53:28x", "<LOC>-0:53:28", "<LOC>-0:53:28"},
  };
  for (const Case& c : cases) {
    use_zone(c.tz);
    EXPECT_EQ(system_zone_rule(), c.rule) << c.tz;
    EXPECT_EQ(system_zone_name(), c.name) << c.tz;
  }
}

// Whatever TZ says, the rule must place every instant where the C library's
// own local time does, summer and winter, or the calendar's days and the
// clock part ways. Where the two read a text apart (offsets past 24 hours,
// short quoted names), the C library is right.
TEST_F(SystemZone, RuleAgreesWithTheCLibrary) {
  constexpr int64_t kWinterNoon = 1768478400;  // 2026-01-15 12:00 UTC
  constexpr int64_t kSummerNoon = 1784116800;  // 2026-07-15 12:00 UTC
  for (const char* tz : {"America/New_York", ":Europe/Berlin", "/usr/share/zoneinfo/Asia/Tokyo",
                         "Australia/Sydney", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT",
                         "Nowhere/Foo", ":Nowhere/Foo", "Nowhere", "Foo-3/Bar", "",
                         "Europe", ":America/", "/", ".", ":/proc/self/mem",
                         "<A>167<B>-167,M3.5.0/167,M10.5.0/-167", "<ABC>5", "<AB>5",
                         "ABC24:59:59", "ABC-24:59:59DEF,M3.5.0,M10.5.0/3", "ABC25",
                         "ABC-100", "ABC24:60",
                         "<ABC>24<DEF>-24,M3.5.0/167,M10.5.0/-167",
                         "XXX0YYY,M3.5.0/-167,M10.5.0/167:59:59"}) {
    use_zone(tz);
    vormelind::TzRule rule;
    ASSERT_TRUE(vormelind::parse_posix_tz(system_zone_rule().c_str(), rule)) << tz;
    for (int64_t utc : {kWinterNoon, kSummerNoon}) {
      const std::time_t t = static_cast<std::time_t>(utc);
      std::tm local{};
      localtime_r(&t, &local);
      EXPECT_EQ(rule.offset_at(utc), local.tm_gmtoff) << tz << " at " << utc;
    }
  }
}

// Casablanca's zone file switches for Ramadan from a table, which its
// closing rule ("<+01>-1") does not know: the rule is the C library's offset
// of now, and the zone keeps its name while the closing rule holds.
TEST_F(SystemZone, AZoneWhoseTableDepartsFromItsRuleRunsOnTheOffsetOfNow) {
  use_zone("Africa/Casablanca");
  vormelind::TzRule rule;
  ASSERT_TRUE(vormelind::parse_posix_tz(system_zone_rule().c_str(), rule));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(rule.offset_at(now), local.tm_gmtoff);
  if (local.tm_gmtoff == 3600) {
    EXPECT_EQ(system_zone_name(), "Africa/Casablanca");
  }
}

// A zone file of no types whose name table runs into stray bytes: the C
// library's reader asserts on it (date aborts).
const std::string kDamagedZoneFile = std::string("TZif", 4) + std::string(39, '\0') + "%" +
                                     "%%\xf3" "2%%%%%%%%%%%%%2%%%%%" + std::string(4, '\0') +
                                     "%%\xf3" "2%%%%%%%%%%%%%2%%%%%%";

// A damaged zone file, or something at the zone's name that is no file,
// never reaches the C library: the process runs on UTC, and the zone read
// here says so before and after.
TEST_F(SystemZone, AZoneFileRefusedPutsTheProcessOnUtcBeforeTheCLibraryReadsIt) {
  char folder_name[] = "/tmp/system_zone_test.XXXXXX";
  ASSERT_NE(mkdtemp(folder_name), nullptr);
  const std::string folder = folder_name;
  std::ofstream(folder + "/Damaged", std::ios::binary) << kDamagedZoneFile;
  std::ofstream(folder + "/Universal", std::ios::binary) << kDamagedZoneFile;
  ASSERT_EQ(mkfifo((folder + "/Pipe").c_str(), 0600), 0);
  setenv("TZDIR", folder.c_str(), 1);
  struct Case {
    std::string tz;
    std::string refused;
  };
  const Case cases[] = {{":Damaged", folder + "/Damaged"},
                        {"Damaged", folder + "/Damaged"},
                        {folder + "/Damaged", folder + "/Damaged"},
                        {"", folder + "/Universal"},
                        {":Pipe", folder + "/Pipe"}};
  for (const Case& c : cases) {
    setenv("TZ", c.tz.c_str(), 1);  // not read by the C library yet
    EXPECT_EQ(system_zone_rule(), "UTC0") << c.tz;
    EXPECT_EQ(run_on_utc_if_the_zone_file_is_refused(), c.refused) << c.tz;
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr) << c.tz;
    EXPECT_EQ(local.tm_gmtoff, 0) << c.tz;
    EXPECT_EQ(system_zone_name(), "UTC") << c.tz;
    EXPECT_EQ(system_zone_rule(), "UTC0") << c.tz;
  }
  // A sound zone file, or none at all, keeps the zone as it is.
  for (const char* tz : {":Asia/Tokyo", "Nowhere/Foo", "EST5EDT"}) {
    unsetenv("TZDIR");
    setenv("TZ", tz, 1);
    EXPECT_EQ(run_on_utc_if_the_zone_file_is_refused(), "") << tz;
    EXPECT_STREQ(std::getenv("TZ"), tz);
  }
  std::filesystem::remove_all(folder);
}

TEST_F(SystemZone, FixedLocalTimeIsPlacedInTheSystemZone) {
  SimOptions& options = sim_options();
  options.fixed_clock = true;
  options.year = 2026;
  options.month = 12;
  options.day = 1;
  options.hour = 14;
  options.minute = 5;
  // 2026-12-01 00:00 UTC.
  constexpr int64_t kDayStart = 1796083200;
  use_zone("America/New_York");
  int64_t utc = 0;
  ASSERT_TRUE(utc_time(utc));
  EXPECT_EQ(utc, kDayStart + 19 * 3600 + 5 * 60);
  use_zone("UTC");
  ASSERT_TRUE(utc_time(utc));
  EXPECT_EQ(utc, kDayStart + 14 * 3600 + 5 * 60);
}

}  // namespace
}  // namespace sim
