/*
 * Checks the built-in table of zone names and POSIX rules in two ways. The first tests compare
 * lookups by name, by rule and by calendar identifier with fixed answers, where null stands for
 * "not found". The last test parses each row's rule and compares its offsets and local-time
 * conversions with the C library, which SystemZone points at the same zone through the
 * process-wide TZ variable. That test needs the zone files installed under /usr/share/zoneinfo,
 * and a live SystemZone while the library is asked.
 */
#include "core/time_zone_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "core/civil_date.h"

namespace vormelind {
namespace {

// Building a std::string from a null pointer is undefined, so a missing answer becomes a printable
// word. Comparing the strings also compares contents, where EXPECT_EQ on two char pointers would
// compare addresses.
std::string text_or_null(const char* text) { return text != nullptr ? text : "(null)"; }

TEST(TimeZoneTable, HoldsSortedParsableRows) {
  size_t count = 0;
  const TimeZoneEntry* rows = time_zone_table(&count);
  ASSERT_EQ(count, 71u);
  EXPECT_STREQ(rows[0].name, "Africa/Cairo");
  EXPECT_EQ(time_zone_table(nullptr), rows);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      // The strict comparison rules out duplicate names as well as disorder. The order is by byte
      // value, as strcmp sees it.
      EXPECT_LT(std::strcmp(rows[i - 1].name, rows[i].name), 0) << rows[i].name;
    }
    TzRule rule;
    EXPECT_TRUE(parse_posix_tz(rows[i].rule, rule)) << rows[i].name;
  }
}

// A canonical name finds itself and an older alias finds the row of its successor. Matching is
// exact: a different letter case, a missing region or a trailing space finds nothing, and neither
// does an empty or null name.
TEST(TimeZoneTable, FindsZonesByCurrentAndOldNames) {
  struct Case {
    const char* name;
    const char* canonical;
  };
  const Case cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {"Asia/Calcutta", "Asia/Kolkata"},
      {"GMT", "UTC"},
      {"Etc/UTC", "UTC"},
      {"Etc/GMT", "UTC"},
      {"Europe/Kiev", "Europe/Kyiv"},
      {"America/Buenos_Aires", "America/Argentina/Buenos_Aires"},
      {"Australia/Canberra", "Australia/Sydney"},
      {"Africa/Cairo", "Africa/Cairo"},
      {"UTC", "UTC"},
      {"Europe/berlin", nullptr},
      {"Berlin", nullptr},
      {"Europe/Berlin ", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const TimeZoneEntry* row = find_time_zone(c.name);
    EXPECT_EQ(text_or_null(row != nullptr ? row->name : nullptr), text_or_null(c.canonical))
        << text_or_null(c.name);
    EXPECT_EQ(text_or_null(canonical_zone_name(c.name)), text_or_null(c.canonical));
  }
  EXPECT_STREQ(posix_tz_for_zone("America/Montreal"), "EST5EDT,M3.2.0,M11.1.0");
  EXPECT_STREQ(posix_tz_for_zone("America/Vancouver"), "PST8PDT,M3.2.0,M11.1.0");
  EXPECT_EQ(posix_tz_for_zone("Mars/Olympus"), nullptr);
}

// Several zones can share one rule, yet the lookup names a single zone for it: New York for the US
// Eastern rule that Montreal also has. "CET-1CEST" without dates is not Berlin's rule, since the
// parser gives a dateless daylight name the US dates.
TEST(TimeZoneTable, NamesAZoneForARule) {
  struct Case {
    const char* rule;
    const char* zone;
  };
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"},
      {"EET-2EEST,M3.5.0/3,M10.5.0/4", "Europe/Helsinki"},
      {"EST5EDT,M3.2.0,M11.1.0", "America/New_York"},
      {"PST8PDT,M3.2.0,M11.1.0", "America/Los_Angeles"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "Australia/Sydney"},
      {"CST-8", "Asia/Shanghai"},
      {"MST7", "America/Phoenix"},
      {"<-03>3", "America/Argentina/Buenos_Aires"},
      {"<-05>5", "America/Bogota"},
      {"WET0WEST,M3.5.0/1,M10.5.0", "Atlantic/Canary"},
      {"UTC0", "UTC"},
      {"CET-1CEST", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_or_null(zone_for_posix_tz(c.rule)), text_or_null(c.zone))
        << text_or_null(c.rule);
  }
}

TEST(TimeZoneTable, ResolvesCalendarZoneIdentifiers) {
  struct Case {
    const char* id;
    const char* rule;  // null: not resolved
  };
  const Case cases[] = {
      {"Europe/Paris", "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"Romance Standard Time", "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"W. Europe Standard Time", "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"GMT Standard Time", "GMT0BST,M3.5.0/1,M10.5.0"},
      {"Pacific Standard Time", "PST8PDT,M3.2.0,M11.1.0"},
      {"Z", "UTC0"},
      {"Tzfile/Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"/citadel.org/20190914_1/Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"/softwarestudio.org/Asia/Calcutta", "IST-5:30"},
      {"Etc/UTC", "UTC0"},
      {"Berlin", nullptr},
      {"Europe/", nullptr},
      {"pacific standard time", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  // An offset that none of the rules below has. It still stands after a failed call only if
  // resolve_time_zone leaves the caller's record alone.
  TzRule sentinel;
  sentinel.std_offset_s = 12345;
  for (const Case& c : cases) {
    TzRule rule = sentinel;
    const bool ok = resolve_time_zone(c.id, rule);
    EXPECT_EQ(ok, c.rule != nullptr) << text_or_null(c.id);
    if (c.rule == nullptr) {
      EXPECT_EQ(rule.std_offset_s, 12345) << text_or_null(c.id);
      continue;
    }
    TzRule expected;
    ASSERT_TRUE(parse_posix_tz(c.rule, expected));
    // A few fields stand for the whole rule: both offsets, the daylight flag, one part of the
    // start and one of the end.
    EXPECT_EQ(rule.std_offset_s, expected.std_offset_s) << c.id;
    EXPECT_EQ(rule.dst_offset_s, expected.dst_offset_s) << c.id;
    EXPECT_EQ(rule.has_dst, expected.has_dst) << c.id;
    EXPECT_EQ(rule.start.month, expected.start.month) << c.id;
    EXPECT_EQ(rule.end.time_s, expected.end.time_s) << c.id;
  }
}

// Points the C library's local time at one zone of the system's database for
// the life of the object.
class SystemZone {
 public:
  explicit SystemZone(const char* zone) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. An
    // unset TZ leaves saved_ empty, so the destructor can tell it from a TZ set to an empty
    // string.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~SystemZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would restore TZ a second time, possibly while another object still relies on its own
  // setting.
  SystemZone(const SystemZone&) = delete;
  SystemZone& operator=(const SystemZone&) = delete;

  // Static because the zone is process state, not part of the object: the answer is for whichever
  // SystemZone was set last.
  static int32_t offset_at(int64_t utc) {
    const time_t t = static_cast<time_t>(utc);
    tm local{};
    localtime_r(&t, &local);
    return static_cast<int32_t>(local.tm_gmtoff);
  }
  // Takes a wall-clock reading counted in seconds as if it were UTC. gmtime_r splits it into
  // fields without shifting them, then mktime reads those fields as local time.
  static int64_t local_to_utc(int64_t local) {
    const time_t t = static_cast<time_t>(local);
    tm fields{};
    gmtime_r(&t, &fields);
    // -1 leaves it to the C library to decide whether daylight time applies; the 0 that gmtime_r
    // stores would claim standard time.
    fields.tm_isdst = -1;
    return mktime(&fields);
  }

 private:
  std::optional<std::string> saved_;
};

// The table's rules cover both hemispheres, half-hour zones (Adelaide,
// St. John's, Kolkata), changes at 24:00 and 26:00 (Cairo, Santiago,
// Jerusalem) and zones without daylight time; for 2024 each must agree with
// the system's zone database to the second.
TEST(TimeZoneTable, EveryZoneMatchesTheSystemDatabaseIn2024) {
  const std::filesystem::path zoneinfo = "/usr/share/zoneinfo";
  const int64_t year_start = int64_t{days_from_civil(2024, 1, 1)} * 86400;
  const int64_t year_end = int64_t{days_from_civil(2025, 1, 1)} * 86400;
  size_t count = 0;
  const TimeZoneEntry* rows = time_zone_table(&count);
  for (size_t i = 0; i < count; ++i) {
    const TimeZoneEntry& row = rows[i];
    // Stops the test here, because with an unknown TZ the C library may quietly work in UTC and
    // the comparisons below would mislead.
    ASSERT_TRUE(std::filesystem::exists(zoneinfo / row.name)) << row.name << " (tzdata missing)";
    TzRule rule;
    ASSERT_TRUE(parse_posix_tz(row.rule, rule));
    SystemZone zone(row.name);

    // Hourly steps with a day added at either end: 368 days, or 8832 instants per zone, so the
    // changes of year are crossed too.
    for (int64_t utc = year_start - 86400; utc < year_end + 86400; utc += 3600) {
      ASSERT_EQ(rule.offset_at(utc), SystemZone::offset_at(utc)) << row.name << " at " << utc;
      const int64_t local = utc + rule.offset_at(utc);
      // A reading is repeated when it is valid under both offsets. Berlin's 02:30 on 27 October is
      // 01:30 UTC in standard time and 00:30 UTC in daylight time, on either side of the change at
      // 01:00 UTC.
      const bool repeated = rule.has_dst &&
                            rule.rule_offset_at(local - rule.std_offset_s) == rule.std_offset_s &&
                            rule.rule_offset_at(local - rule.dst_offset_s) == rule.dst_offset_s;
      if (repeated) continue;  // the C library may pick either reading
      ASSERT_EQ(rule.local_to_utc(local), SystemZone::local_to_utc(local))
          << row.name << " local " << local;
    }
    if (!rule.has_dst) continue;
    // Each change is given in the clock time in force just before it, so the start is converted
    // with the standard offset and the end with the daylight offset.
    const int64_t changes[] = {
        transition_time(2024, rule.start.month, rule.start.week, rule.start.weekday,
                        rule.start.time_s, rule.std_offset_s),
        transition_time(2024, rule.end.month, rule.end.week, rule.end.weekday, rule.end.time_s,
                        rule.dst_offset_s),
    };
    // The hourly sweep misses the second before a change, and the change itself when it falls on a
    // half hour in UTC, as in St. John's. Both sides of the exact second are checked here.
    for (const int64_t at : changes) {
      EXPECT_NE(rule.offset_at(at - 1), rule.offset_at(at)) << row.name;
      EXPECT_EQ(rule.offset_at(at - 1), SystemZone::offset_at(at - 1)) << row.name << " " << at;
      EXPECT_EQ(rule.offset_at(at), SystemZone::offset_at(at)) << row.name << " " << at;
    }
  }
}

}  // namespace
}  // namespace vormelind
