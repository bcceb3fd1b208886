/*
 * Tests reading a fixed number of digits and ISO 8601 dates and times. A plain date yields a day
 * number and sets all_day; a date with a time yields UTC seconds, using the offset in the text or,
 * without one, the Berlin rule. On refusal both outputs keep their values.
 */
#include "core/iso_datetime.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TzRule berlin() {
  TzRule rule;
  // POSIX counts west as positive, so -1 is UTC+1. Summer time runs from the last Sunday of March
  // at 02:00 to the last Sunday of October at 03:00. EXPECT is used because ASSERT needs a
  // function returning void.
  EXPECT_TRUE(parse_posix_tz("CET-1CEST,M3.5.0,M10.5.0/3", rule));
  return rule;
}

TEST(ParseDigits, ReadsExactlyNDigits) {
  int32_t value = -1;
  EXPECT_TRUE(parse_digits("2024-", 4, value));
  EXPECT_EQ(value, 2024);
  EXPECT_TRUE(parse_digits("0099", 2, value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(parse_digits("123456789", 9, value));
  EXPECT_EQ(value, 123456789);
  value = 7;
  for (const char* text : {"1a34", "1", "", " 12", "-1", "+1"}) {
    EXPECT_FALSE(parse_digits(text, 2, value)) << text;
  }
  // The count is limited, not the value: nine digits always fit int32_t, ten may not.
  EXPECT_FALSE(parse_digits("1234567890", 10, value));
  EXPECT_FALSE(parse_digits("12", 0, value));
  EXPECT_FALSE(parse_digits(nullptr, 1, value));
  EXPECT_EQ(value, 7);
}

TEST(IsoDateTime, ReadsDatesAndDateTimes) {
  constexpr int64_t k1000Utc = 1710064800;  // 2024-03-10 10:00 UTC
  struct Case {
    const char* text;
    int64_t value;
    bool all_day;
  };
  // The offset is subtracted: 05:30 minus -04:30 is 10:00 UTC. Fractions are dropped, 24:00 is the
  // next midnight, and second 60 counts on into the next minute.
  const Case cases[] = {
      {"2024-03-10", 19792, true},
      {"2024-02-29", 19782, true},
      {"2024-03-10T10:00:00Z", k1000Utc, false},
      {"2024-03-10T10:00Z", k1000Utc, false},
      {"2024-03-10T10:00:00z", k1000Utc, false},
      {"2024-03-10T10:00:00.250Z", k1000Utc, false},
      {"2024-03-10T10:00,5Z", k1000Utc, false},
      {"2024-03-10T10:00:00.Z", k1000Utc, false},
      {"2024-03-10T11:00:00+01:00", k1000Utc, false},
      {"2024-03-10T11:00:00+0100", k1000Utc, false},
      {"2024-03-10T11:00:00+01", k1000Utc, false},
      {"2024-03-10T11:00:00+01:", k1000Utc, false},
      {"2024-03-10T05:30:00.123456-04:30", k1000Utc, false},
      {"2024-03-10T10:00:00+00:00", k1000Utc, false},
      {"2024-03-10T10:00:00-00", k1000Utc, false},
      {"2024-03-11T00:00:00+14:00", k1000Utc, false},
      {"2024-03-10T10:00:59Z", k1000Utc + 59, false},
      {"2024-03-10T10:00:60Z", k1000Utc + 60, false},
      {"2024-03-10T24:00:00Z", 1710115200, false},
      {"2024-03-11T00:00:00Z", 1710115200, false},
      {"1900-01-01T00:00Z", -25567LL * 86400, false},
      {"2200-12-31", 84370, true},
      // No designator: local time under the rule.
      {"2024-03-10 10:00", k1000Utc - 3600, false},
      {"2024-07-10T12:00:00", 1720605600, false},
      {"2024-03-31T02:30", 1711848600, false},
      {"2024-10-27T02:30", 1729989000, false},
  };
  // Berlin skips 02:30 on 2024-03-31; it is read with the winter offset as 01:30 UTC, which clocks
  // show as 03:30. On 2024-10-27 02:30 comes twice, and the first one, in summer time, is taken:
  // 00:30 UTC.
  const TzRule rule = berlin();
  for (const Case& c : cases) {
    int64_t value = -1;
    // Starts as the opposite of the expected flag, so a call that doesn't set it shows.
    bool all_day = !c.all_day;
    ASSERT_TRUE(parse_iso_datetime(c.text, rule, value, &all_day)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(all_day, c.all_day) << c.text;
  }
  int64_t value = 0;
  EXPECT_TRUE(parse_iso_datetime("2024-03-10T10:00Z", rule, value, nullptr));
}

TEST(IsoDateTime, RefusesImpossibleDatesAndValues) {
  // Years outside 1900 to 2200 are refused, as is an offset of 15 hours, while 14 passes. A bare
  // colon after the offset hour is accepted above, but a single minute digit is not.
  const char* refused[] = {
      "2024-02-30",
      "2023-02-29",
      "2024-04-31",
      "2024-00-10",
      "2024-13-10",
      "2024-03-00",
      "1899-12-31T10:00Z",
      "2201-01-01",
      "24-03-10",
      "2024/03/10",
      "2024-3-10",
      "2024-03-10T",
      "2024-03-10T1:00Z",
      "2024-03-10T10",
      "2024-03-10T10:0Z",
      "2024-03-10T10:00:0Z",
      "2024-03-10T25:00Z",
      "2024-03-10T10:60Z",
      "2024-03-10T10:00:61Z",
      "2024-03-10T10:00:00+15:00",
      "2024-03-10T10:00:00+01:60",
      "2024-03-10T10:00:00+1",
      "2024-03-10T10:00:00+01:0",
      "2024-03-10T10:00:00+01:000",
      "2024-03-10T10:00:00+010",
      "2024-03-10T10:00:00Zx",
      "2024-03-10T10:00:00 Z",
      "2024-03-10T10:00:00ZZ",
      "2024-03-10X10:00",
      "2024-03-10x",
      "2024-03-10T10:00:00.5.5Z",
      "",
  };
  const TzRule rule = berlin();
  for (const char* text : refused) {
    int64_t value = 42;
    bool all_day = true;
    EXPECT_FALSE(parse_iso_datetime(text, rule, value, &all_day)) << text;
    EXPECT_EQ(value, 42) << text;
    EXPECT_TRUE(all_day) << text;
  }
  int64_t value = 42;
  EXPECT_FALSE(parse_iso_datetime(nullptr, rule, value, nullptr));
}

}  // namespace
}  // namespace vormelind
