/*
 * Checks the POSIX time zone parser and the arithmetic built on its result. Text goes through
 * parse_posix_tz into a TzRule, whose offset_at turns an instant into an offset and whose
 * local_to_utc turns a wall-clock reading into an instant. The parser's pieces for names, offsets
 * and dates are also run alone, each moving a cursor over the text. Expected values are fixed
 * numbers for 2024, followed by a round trip through the year for several rules.
 */
#include "core/tz_rule.h"

#include <gtest/gtest.h>

#include "core/civil_date.h"

namespace vormelind {
namespace {

// POSIX counts offsets west of Greenwich as positive, so "CET-1" lies one hour east. M3.5.0 is the
// last Sunday of March, at 02:00 when no time is given; "/3" puts the October change at 03:00.
constexpr const char* kCet = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// Uses EXPECT because ASSERT returns without a value and so does not compile in a function that
// returns one. After a failed parse the caller goes on with a default rule.
TzRule parsed(const char* text) {
  TzRule rule;
  EXPECT_TRUE(parse_posix_tz(text, rule)) << text;
  return rule;
}

// Counts a wall-clock reading as if it were UTC, the form local_to_utc takes. Taken as an instant,
// it is UTC itself.
int64_t local_seconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
  return int64_t{days_from_civil(year, month, day)} * 86400 + hour * 3600 + minute * 60;
}

void expect_transition(const TzTransition& t, int month, int week, int weekday, int32_t time_s) {
  EXPECT_EQ(t.month, month);
  EXPECT_EQ(t.week, week);
  EXPECT_EQ(t.weekday, weekday);
  EXPECT_EQ(t.time_s, time_s);
}

TEST(TzRule, ParsesRules) {
  const TzRule cet = parsed(kCet);
  EXPECT_EQ(cet.std_offset_s, 3600);
  EXPECT_EQ(cet.dst_offset_s, 7200);
  EXPECT_TRUE(cet.has_dst);
  expect_transition(cet.start, 3, 5, 0, 7200);
  expect_transition(cet.end, 10, 5, 0, 10800);

  // A daylight name without dates takes the US rules.
  const TzRule est = parsed("EST5EDT");
  EXPECT_EQ(est.dst_offset_s, -14400);
  expect_transition(est.start, 3, 2, 0, 7200);
  expect_transition(est.end, 11, 1, 0, 7200);

  // A zone without daylight time still carries well-formed dates, so code that computes its
  // transitions has valid input.
  const TzRule utc = parsed("UTC0");
  EXPECT_FALSE(utc.has_dst);
  EXPECT_EQ(utc.dst_offset_s, 0);
  expect_transition(utc.start, 3, 5, 0, 7200);

  // Times past 24 hours run into the next day: 26:00 on the fourth Thursday is 02:00 on Friday.
  // Negative times fall on the day before.
  EXPECT_EQ(parsed("IST-2IDT,M3.4.4/26,M10.5.0").start.time_s, 26 * 3600);
  EXPECT_EQ(parsed("XXX0YYY,M3.5.0/-1,M10.5.0/+1:30").start.time_s, -3600);
  EXPECT_EQ(parsed("XXX0YYY,M3.5.0/-1,M10.5.0/+1:30").end.time_s, 5400);
  // A rule's time of day goes to 167 hours either way, as a zone's offset does.
  EXPECT_EQ(parsed("XXX0YYY,M3.5.0/167,M10.5.0/-167").start.time_s, 167 * 3600);
  EXPECT_EQ(parsed("XXX0YYY,M3.5.0/167,M10.5.0/-167:59:59").end.time_s, -(167 * 3600 + 3599));

  struct Case {
    const char* text;
    // Offsets are stored east-positive, the reverse of the text: "<-03>3" gives -10800. A daylight
    // name without its own offset is one hour ahead of standard time, so NST3:30NDT gives -12600
    // and -9000.
    int32_t std_s, dst_s;
    // Needed because a daylight offset of 0 is ambiguous: "<+07>-7" has no daylight time, while
    // "AAA1BBB0" has daylight time at UTC itself.
    bool has_dst;
  };
  const Case cases[] = {
      {"<+07>-7", 25200, 0, false},
      {"<-03>3", -10800, 0, false},
      {"<>0", 0, 0, false},
      {"IST-5:30", 19800, 0, false},
      {"LMT-0:53:28", 3208, 0, false},
      {"CET+24", -86400, 0, false},
      {"<+245959>-24:59:59", 89999, 0, false},
      {"AAA24:59:59BBB-24:59:59", -89999, 89999, true},
      {"CET+167", -601200, 0, false},
      {"CET-167:59:59", 604799, 0, false},
      {"CET-25", 90000, 0, false},
      {"<A>167<B>-167,M3.5.0/167,M10.5.0/-167", -601200, 601200, true},
      {"NST3:30NDT,M3.2.0,M11.1.0", -12600, -9000, true},
      {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", -14400, -10800, true},
      {"EST5EDT4", -18000, -14400, true},
      {"AAA1BBB0,M3.5.0,M10.5.0", -3600, 0, true},
      {"LongZoneName-3", 10800, 0, false},
  };
  for (const Case& c : cases) {
    const TzRule rule = parsed(c.text);
    EXPECT_EQ(rule.std_offset_s, c.std_s) << c.text;
    EXPECT_EQ(rule.dst_offset_s, c.dst_s) << c.text;
    EXPECT_EQ(rule.has_dst, c.has_dst) << c.text;
  }
}

TEST(TzRule, RefusesMalformedRulesAndKeepsTheRecord) {
  // Covers names under three letters, missing or half-given parts, fields just out of range (month
  // 13, week 6, weekday 7, hour 168, minute 60), a number too long for an integer, and leftover
  // characters after a complete rule. The day-of-year forms "J60" and "60" are refused as well;
  // dates must be in the M form.
  const char* refused[] = {
      "",
      ":Europe/Berlin",
      "CE-1",
      "CET",
      "CET-",
      "CET-1CEST,M3.5.0",
      "CET-1CEST,J60,M10.5.0",
      "CET-1CEST,60,M10.5.0",
      "CET-1CEST,M13.5.0,M10.5.0",
      "CET-1CEST,M0.5.0,M10.5.0",
      "CET-1CEST,M3.6.0,M10.5.0",
      "CET-1CEST,M3.0.0,M10.5.0",
      "CET-1CEST,M3.5.7,M10.5.0",
      "CET-1CEST,M3.5.0,M10.5.0/3x",
      "CET-1CEST,M3.5.0,M10.5.0,",
      "CET-1CEST,M3.5.0/168,M10.5.0",
      "CET168",
      "CET-168",
      "CET168:00",
      "CET24:60",
      "CET0CEST168",
      "CET0CEST-168,M3.5.0,M10.5.0",
      "CET1:60",
      "CET1:00:60",
      "CET1:",
      "<+07-7",
      "CET-1 ",
      "CET-1CE",
      "CET-1CEST-2x",
      "CET-1CEST,M3.5",
      "CET-199999999999999999999",
  };
  // Sydney's values differ from what these texts would store. "CET-1CEST,M3.5.0,M10.5.0/3x" fails
  // at its last character, after the offsets and dates were read, so the record may be written
  // only once the whole text has passed.
  const TzRule sentinel = parsed(kSydney);
  for (const char* text : refused) {
    TzRule rule = sentinel;
    EXPECT_FALSE(parse_posix_tz(text, rule)) << text;
    EXPECT_EQ(rule.std_offset_s, sentinel.std_offset_s) << text;
    EXPECT_EQ(rule.start.month, sentinel.start.month) << text;
  }
  TzRule rule = sentinel;
  EXPECT_FALSE(parse_posix_tz(nullptr, rule));
}

TEST(TzRule, PiecesMoveTheCursorOnlyOnSuccess) {
  const char* text = "<+07>-7";
  const char* p = text;
  ASSERT_TRUE(parse_tz_name(p));
  // The cursor stops after the closing bracket, five characters in, which is where the offset
  // parser takes over.
  EXPECT_EQ(p, text + 5);
  int32_t seconds = 0;
  ASSERT_TRUE(parse_tz_offset(p, seconds));
  // This piece keeps the sign as written. The same text gives +25200 through parse_posix_tz, so
  // the sign is turned there.
  EXPECT_EQ(seconds, -25200);
  EXPECT_EQ(*p, '\0');

  const char* bad = "CE-1";
  p = bad;
  EXPECT_FALSE(parse_tz_name(p));
  EXPECT_EQ(p, bad);
  bad = "168";
  p = bad;
  EXPECT_FALSE(parse_tz_offset(p, seconds));
  EXPECT_EQ(p, bad);
  TzTransition t;
  // The date itself is valid and the time after the slash is not; the cursor must still return to
  // the start, not stay at the slash.
  bad = "M3.5.0/x";
  p = bad;
  EXPECT_FALSE(parse_tz_date(p, t));
  EXPECT_EQ(p, bad);
  const char* good = "M10.5.0/3,";
  p = good;
  ASSERT_TRUE(parse_tz_date(p, t));
  // The comma is left for the caller, which has a second date to read after it.
  EXPECT_EQ(*p, ',');
  expect_transition(t, 10, 5, 0, 10800);
}

TEST(TzRule, TransitionsIn2024) {
  const TzRule cet = parsed(kCet);
  // The last Sunday of October 2024 is the fourth: week 5 steps back.
  EXPECT_EQ(transition_time(2024, 3, 5, 0, 7200, 3600), 1711846800);
  // The daylight offset applies, as that clock is still running: 27 October at 03:00 less two
  // hours is 01:00 UTC. The checks below take the last second before each change and the change
  // itself.
  EXPECT_EQ(transition_time(2024, 10, 5, 0, 10800, 7200), 1729990800);
  EXPECT_EQ(cet.offset_at(1711846799), 3600);
  EXPECT_EQ(cet.offset_at(1711846800), 7200);
  EXPECT_EQ(cet.offset_at(1729990799), 7200);
  EXPECT_EQ(cet.offset_at(1729990800), 3600);

  const TzRule est = parsed("EST5EDT");
  EXPECT_EQ(est.offset_at(1710053999), -18000);
  EXPECT_EQ(est.offset_at(1710054000), -14400);
  EXPECT_EQ(est.offset_at(1730613599), -14400);
  EXPECT_EQ(est.offset_at(1730613600), -18000);

  // In the southern hemisphere the start month comes after the end month, so daylight time spans
  // the new year: January has +11 hours and June +10.
  const TzRule sydney = parsed(kSydney);
  EXPECT_EQ(sydney.offset_at(local_seconds(2024, 1, 15, 12, 0)), 39600);
  EXPECT_EQ(sydney.offset_at(local_seconds(2024, 6, 15, 12, 0)), 36000);

  // Without daylight time the transitions are ignored, but still answer.
  const TzRule utc = parsed("UTC0");
  EXPECT_EQ(utc.offset_at(local_seconds(2024, 7, 1, 0, 0)), 0);
}

// Around a change one offset is chosen by rule. A skipped reading takes the standard offset, which
// lands after the gap: 02:30 CET becomes 01:30 UTC, shown as 03:30 CEST. A repeated reading takes
// the daylight offset and so gives the earlier of the two instants.
TEST(TzRule, LocalToUtcInGapsAndOverlaps) {
  struct Case {
    const char* rule;
    int64_t local;
    int64_t utc;
  };
  const int64_t sydney_gap = local_seconds(2024, 10, 6, 2, 30);
  const int64_t sydney_twice = local_seconds(2024, 4, 7, 2, 30);
  const Case cases[] = {
      {kCet, local_seconds(2024, 3, 31, 2, 30), 1711848600},  // skipped: 03:30 CEST
      {kCet, local_seconds(2024, 10, 27, 2, 30), 1729989000},  // repeated: the CEST one
      {kCet, local_seconds(2024, 3, 31, 3, 0), 1711846800},
      {kCet, local_seconds(2024, 1, 10, 12, 0), local_seconds(2024, 1, 10, 11, 0)},
      {kCet, local_seconds(2024, 7, 10, 12, 0), local_seconds(2024, 7, 10, 10, 0)},
      {kSydney, sydney_gap, sydney_gap - 36000},
      {kSydney, sydney_twice, sydney_twice - 39600},
      {kSydney, local_seconds(2024, 1, 10, 12, 0), local_seconds(2024, 1, 10, 1, 0)},
      {"<+07>-7", local_seconds(2024, 3, 31, 2, 30), local_seconds(2024, 3, 30, 19, 30)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parsed(c.rule).local_to_utc(c.local), c.utc) << c.rule << " " << c.local;
  }
}

// Every instant of 2024 maps back to itself, except the second reading of a
// repeated hour, which gives the first.
TEST(TzRule, LocalToUtcInvertsOffsetAt) {
  for (const char* text : {kCet, kSydney, "IST-2IDT,M3.4.4/26,M10.5.0",
                           "<-04>4<-03>,M9.1.6/24,M4.1.6/24", "NST3:30NDT,M3.2.0,M11.1.0"}) {
    const TzRule rule = parsed(text);
    const int64_t begin = local_seconds(2024, 1, 1, 0, 0);
    // Quarter-hour steps over the 366 days of 2024, 35136 instants per rule, fine enough to meet
    // half-hour offsets and both sides of each change.
    for (int64_t utc = begin; utc < begin + 366 * 86400; utc += 900) {
      const int64_t local = utc + rule.offset_at(utc);
      const int64_t back = rule.local_to_utc(local);
      // True when the instant has standard time but its wall-clock reading also fits daylight
      // time. For the CET rule, 01:30 UTC on 27 October reads 02:30, which 00:30 UTC showed as
      // well, so 00:30 is the answer expected.
      const bool repeated = rule.offset_at(utc) != rule.dst_offset_s &&
                            rule.offset_at(local - rule.dst_offset_s) == rule.dst_offset_s;
      ASSERT_EQ(back, repeated ? local - rule.dst_offset_s : utc) << text << " " << utc;
    }
  }
}

TEST(TzRule, FarInstantsStayDefined) {
  const TzRule cet = parsed(kCet);
  // Instants about 146 billion years away, whose year does not fit in 32 bits. Half the range
  // leaves room to add an offset without overflow; the answer expected is the standard offset.
  EXPECT_EQ(cet.offset_at(INT64_MAX / 2), 3600);
  EXPECT_EQ(cet.offset_at(INT64_MIN / 2), 3600);
}

}  // namespace
}  // namespace vormelind
