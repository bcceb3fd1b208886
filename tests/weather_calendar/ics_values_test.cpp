/*
 * Checks the value-level parsers of the ICS reader one at a time, without a calendar around them:
 * times, parameters, text, lists, durations, offsets and recurrence rules. Most checks are tables
 * of input, verdict and result. Outputs are preloaded with a marker where a rejected value must
 * leave them alone, while the rule parser is given the same record again and again and must not
 * carry over old state.
 */
#include "weather_calendar/ics_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/civil_date.h"

namespace vormelind {
namespace {

int8_t resolve_to_3(const std::string&) { return 3; }
int8_t resolve_none(const std::string&) { return -1; }

TEST(IcsValues, DatesAndDateTimes) {
  struct Case {
    const char* value;
    const char* params;
    bool ok;
    IcsTimeKind kind;
    int32_t secs;
  };
  // The seconds count from midnight: 10:15 is 10 * 3600 + 15 * 60 = 36900. 24:00:00 gives 86400 on
  // the same day instead of moving to the next, and a leap second is held at 86399. Years 1899 and
  // 2201 fall outside the default range.
  const Case cases[] = {
      {"20261224", "", true, IcsTimeKind::Date, 0},
      {"20261224", ";VALUE=DATE", true, IcsTimeKind::Date, 0},
      {"20261224T101500", "", true, IcsTimeKind::Floating, 36900},
      {"20261224T101500Z", "", true, IcsTimeKind::Utc, 36900},
      {"20261224T101500z", "", true, IcsTimeKind::Utc, 36900},
      {"20261224T101500", ";TZID=Europe/Berlin", true, IcsTimeKind::Zoned, 36900},
      {"20261224T240000", "", true, IcsTimeKind::Floating, 86400},
      {"20261224T235960", "", true, IcsTimeKind::Floating, 86399},
      {"20261224T101500", ";VALUE=DATE", false, IcsTimeKind::Date, 0},
      {"20260230", "", false, IcsTimeKind::Date, 0},
      {"18991231", "", false, IcsTimeKind::Date, 0},
      {"22010101", "", false, IcsTimeKind::Date, 0},
      {"2026122", "", false, IcsTimeKind::Date, 0},
      {"20261224T1015", "", false, IcsTimeKind::Date, 0},
      {"20261224T101500X", "", false, IcsTimeKind::Date, 0},
      {"20261224T250000", "", false, IcsTimeKind::Date, 0},
      {"20261224 101500", "", false, IcsTimeKind::Date, 0},
      {"abc", "", false, IcsTimeKind::Date, 0},
  };
  for (const Case& c : cases) {
    IcsTime t;
    // A marker that no accepted row produces; finding it again after a failure shows that the
    // record was not half written.
    t.day = 77;
    ASSERT_EQ(parse_ics_time(c.value, c.params, t, resolve_to_3), c.ok) << c.value;
    if (!c.ok) {
      EXPECT_FALSE(t.set);
      EXPECT_EQ(t.day, 77);
      continue;
    }
    EXPECT_TRUE(t.set);
    // Accepted rows share the date 24 December 2026, so a row with another date would need its own
    // day column.
    EXPECT_EQ(t.day, days_from_civil(2026, 12, 24));
    EXPECT_EQ(t.kind, c.kind) << c.value;
    EXPECT_EQ(t.secs, c.secs) << c.value;
    EXPECT_EQ(t.zone, c.kind == IcsTimeKind::Zoned ? 3 : -1) << c.value;
  }
  IcsTime t;
  // A zone name that cannot be resolved does not reject the value; the time is kept as floating.
  ASSERT_TRUE(parse_ics_time("20261224T101500", ";TZID=X", t, resolve_none));
  EXPECT_EQ(t.kind, IcsTimeKind::Floating);
  // The year 1601 is refused for ordinary values and allowed with the lower limit for zone parts,
  // which Outlook's definitions need.
  EXPECT_FALSE(parse_ics_time("16010101T030000", "", t, {}));
  EXPECT_TRUE(parse_ics_time("16010101T030000", "", t, {}, kMinZonePartYear));
}

TEST(IcsValues, Parameters) {
  // Semicolons, colons and commas inside quotes must not end a parameter, and the quotes are
  // dropped from the result. The lower-case "value" is found as VALUE.
  const std::string_view params =
      ";CN=\"Doe; Jane: x\";TZID=\"Europe/Berlin\";value=date;X=a,\"b;c\";LAST=1";
  EXPECT_EQ(param_value(params, "CN"), "Doe; Jane: x");
  EXPECT_EQ(param_value(params, "TZID"), "Europe/Berlin");
  EXPECT_EQ(param_value(params, "VALUE"), "date");
  EXPECT_EQ(param_value(params, "LAST"), "1");
  EXPECT_EQ(param_value(params, "RANGE"), "");
  EXPECT_EQ(param_value(";NOVALUE;TZID=a", "TZID"), "a");

  // An escaped newline turns into a space, in either case of the letter, and a lone backslash at
  // the end is kept.
  EXPECT_EQ(unescape_text("a\\,b\\;c\\nd\\Ne\\\\f\\"), "a,b;c d e\\f\\");
  EXPECT_EQ(split_list(",a,,b,", ','), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(component_kind("VEVENT"), ComponentKind::Vevent);
  EXPECT_EQ(component_kind("VTODO"), ComponentKind::Other);
}

TEST(IcsValues, DurationsAndOffsets) {
  struct Duration {
    const char* text;
    bool ok;
    int64_t seconds;
  };
  // A number without a unit at the end is ignored, so PT15M5 is 15 * 60 = 900. A form with no
  // number at all, a negative one, or hours without the T fail. The last row fails for its size.
  const Duration durations[] = {
      {"PT1H30M", true, 5400}, {"P1W", true, 604800}, {"P1DT", true, 86400},
      {"+P1DT2H", true, 93600}, {"PT15M5", true, 900}, {"PT", false, 0},
      {"-PT15M", false, 0},    {"pt1h", false, 0},     {"P1H", false, 0},
      {"PT1D", false, 0},      {"P200000000D", false, 0},
  };
  for (const Duration& d : durations) {
    int64_t seconds = -1;
    EXPECT_EQ(parse_ics_duration(d.text, seconds), d.ok) << d.text;
    EXPECT_EQ(seconds, d.ok ? d.seconds : -1) << d.text;
  }
  struct Offset {
    const char* text;
    bool ok;
    int32_t seconds;
  };
  // -0530 is -(5 * 3600 + 30 * 60) = -19800. Seconds count when both digits are there; the single
  // fifth digit of +01301 is dropped. The sign is required.
  const Offset offsets[] = {{"+0200", true, 7200},   {"-0530", true, -19800},
                            {"+013015", true, 5415}, {"+01301", true, 5400},
                            {"+2400", false, 0},     {"0200", false, 0},
                            {"+02", false, 0}};
  for (const Offset& o : offsets) {
    int32_t seconds = -1;
    EXPECT_EQ(parse_utc_offset(o.text, seconds), o.ok) << o.text;
    EXPECT_EQ(seconds, o.ok ? o.seconds : -1) << o.text;
  }
}

TEST(IcsValues, RecurrenceRules) {
  RecurrenceRule r;
  // Weekdays count from Sunday as 0, so TU is 2 and TH is 4. Unknown parts and words without "="
  // are skipped.
  parse_rrule("FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH;X-FOO=1;junk", r);
  EXPECT_EQ(r.freq, RecurrenceFreq::Weekly);
  EXPECT_EQ(r.interval, 2);
  EXPECT_EQ(r.count, 8);
  EXPECT_EQ(r.wkst, 0);
  ASSERT_EQ(r.byday_count, 2);
  EXPECT_EQ(r.byday[0].weekday, 2);
  EXPECT_EQ(r.byday[1].weekday, 4);

  // Bad list members are dropped one by one: of 1, -31, 0, 32 and x the first two remain, and
  // month 13 leaves no bit. Bit n of bymonth stands for month n.
  parse_rrule(
      "freq=monthly;byday=-2mo,+1FR;bymonthday=1,-31,0,32,x;bymonth=2,13,12;until=19971224T000000Z",
      r);
  EXPECT_EQ(r.freq, RecurrenceFreq::Monthly);
  ASSERT_EQ(r.byday_count, 2);
  EXPECT_EQ(r.byday[0].ordinal, -2);
  EXPECT_EQ(r.byday[1].ordinal, 1);
  ASSERT_EQ(r.bymonthday_count, 2);
  EXPECT_EQ(r.bymonthday[1], -31);
  EXPECT_EQ(r.bymonth, (1u << 2) | (1u << 12));
  EXPECT_EQ(r.until.kind, IcsTimeKind::Utc);

  // Daily and weekly rules ignore ordinals.
  parse_rrule("FREQ=DAILY;BYDAY=2MO", r);
  EXPECT_EQ(r.byday[0].ordinal, 0);

  // Numbers out of range are clamped rather than refused: 5000 becomes 1000 here, and below an
  // interval of -2 becomes 1 and a huge COUNT becomes 100000.
  parse_rrule("FREQ=DAILY;INTERVAL=5000;COUNT=0", r);
  EXPECT_EQ(r.interval, 1000);
  EXPECT_EQ(r.count, 0);
  parse_rrule("FREQ=DAILY;COUNT=abc;INTERVAL=-2;UNTIL=garbage", r);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.interval, 1);
  EXPECT_FALSE(r.until.set);
  parse_rrule("FREQ=DAILY;COUNT=999999999999", r);
  EXPECT_EQ(r.count, 100000);

  // The record still holds a daily rule from above, so a frequency of None shows that a refused
  // rule also clears the old one.
  for (const char* unsupported :
       {"FREQ=YEARLY;BYDAY=1MO", "FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO,TU,WE,TH,FR", "FREQ=HOURLY",
        "INTERVAL=2", "", "FREQ=WEEKLY;BYDAY=XX", "FREQ=MONTHLY;BYDAY=6MO",
        "FREQ=DAILY;BYHOUR=9"}) {
    parse_rrule(unsupported, r);
    EXPECT_TRUE(r.unsupported) << unsupported;
    EXPECT_EQ(r.freq, RecurrenceFreq::None) << unsupported;
  }
}

}  // namespace
}  // namespace vormelind
