/*
 * Checks how repeating events unfold into single occurrences inside a window. Small documents are
 * built around one DTSTART and its rule, parsed, and compared as lists of local starts or as
 * counts. The tests cover rule examples in New York time, corner cases of UNTIL, EXDATE and RDATE,
 * series that began decades before the window, and the trimming of long results. The window and
 * the cap of 64 events decide what is visible, so both matter when expected values change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ics_fixtures.h"
#include "weather_calendar/ics_parser.h"

namespace vormelind {
namespace {

using testing::calendar_doc;
using testing::fixed_rule;
using testing::local_starts;
using testing::parse_ics;
using testing::window;

TzRule new_york() {
  TzRule rule;
  // Five hours behind UTC, with daylight time from the second Sunday in March to the first Sunday
  // in November. The rule carries no years, so it is used for the 1990s dates below as well.
  parse_posix_tz("EST5EDT,M3.2.0,M11.1.0", rule);
  return rule;
}

// Puts extra lines after the RRULE, for instance an EXDATE. Starts are printed under the window's
// own local rule, so callers pass a New York window to get back the wall-clock times they wrote.
std::vector<std::string> series(const std::string& dtstart, const std::string& rule,
                                const IcsParser::Options& options,
                                const std::vector<std::string>& extra = {}) {
  std::vector<std::string> lines = {"BEGIN:VEVENT", "UID:x", "SUMMARY:S",
                                    "DTSTART;TZID=America/New_York:" + dtstart, "RRULE:" + rule};
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.push_back("END:VEVENT");
  const testing::IcsOutcome outcome = parse_ics(calendar_doc(lines), options);
  EXPECT_TRUE(outcome.ok) << outcome.error;
  return local_starts(outcome.events, options.local_rule);
}

// The examples start at 09:00 and must stay there on the wall clock, also when the series crosses
// a clock change and the UTC time shifts.
std::vector<std::string> at_nine(const std::vector<std::string>& dates) {
  std::vector<std::string> out;
  for (const std::string& d : dates) out.push_back(d + " 09:00");
  return out;
}

// The recurrence examples of RFC 5545, read as wall-clock dates in New York.
TEST(IcsRecurrence, RfcExamples) {
  const TzRule ny = new_york();
  // 6 * 366 days is a little more than six years here, so the window ends in early January 2002.
  const IcsParser::Options years = window(ny, 1996, 1, 1, 6 * 366);
  struct Case {
    const char* dtstart;
    const char* rule;
    std::vector<std::string> dates;
  };
  // The two WKST cases differ just in where a week begins. 5 August 1997 is a Tuesday. With weeks
  // from Monday, Sunday the 10th belongs to the same week and counts. With weeks from Sunday, the
  // 10th opens the skipped week, so the next dates are the 17th and 19th. Negative values count
  // from the end of the month: -2MO is the last Monday but one, and -1 is the last day.
  const Case cases[] = {
      {"19970902T090000", "FREQ=DAILY;COUNT=10",
       {"1997-09-02", "1997-09-03", "1997-09-04", "1997-09-05", "1997-09-06", "1997-09-07",
        "1997-09-08", "1997-09-09", "1997-09-10", "1997-09-11"}},
      {"19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5",
       {"1997-09-02", "1997-09-12", "1997-09-22", "1997-10-02", "1997-10-12"}},
      {"19970902T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
       {"1997-09-02", "1997-09-04", "1997-09-16", "1997-09-18", "1997-09-30", "1997-10-02",
        "1997-10-14", "1997-10-16"}},
      {"19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
       {"1997-08-05", "1997-08-10", "1997-08-19", "1997-08-24"}},
      {"19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
       {"1997-08-05", "1997-08-17", "1997-08-19", "1997-08-31"}},
      {"19970905T090000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
       {"1997-09-05", "1997-10-03", "1997-11-07", "1997-12-05", "1998-01-02", "1998-02-06",
        "1998-03-06", "1998-04-03", "1998-05-01", "1998-06-05"}},
      {"19970922T090000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
       {"1997-09-22", "1997-10-20", "1997-11-17", "1997-12-22", "1998-01-19", "1998-02-16"}},
      {"19970902T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
       {"1997-09-02", "1997-09-15", "1997-10-02", "1997-10-15", "1997-11-02", "1997-11-15",
        "1997-12-02", "1997-12-15", "1998-01-02", "1998-01-15"}},
      {"19970930T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
       {"1997-09-30", "1997-10-01", "1997-10-31", "1997-11-01", "1997-11-30", "1997-12-01",
        "1997-12-31", "1998-01-01", "1998-01-31", "1998-02-01"}},
      {"19970610T090000", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
       {"1997-06-10", "1997-07-10", "1998-06-10", "1998-07-10", "1999-06-10", "1999-07-10",
        "2000-06-10", "2000-07-10", "2001-06-10", "2001-07-10"}},
      {"19970313T090000", "FREQ=YEARLY;INTERVAL=2;COUNT=4;BYMONTH=3",
       {"1997-03-13", "1999-03-13", "2001-03-13"}},  // the fourth lies past the window
      {"19961105T090000", "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
       {"1996-11-05", "2000-11-07"}},
      // Friday the 13th, with the DTSTART itself excluded.
      {"19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
       {"1998-02-13", "1998-03-13", "1998-11-13", "1999-08-13", "2000-10-13", "2001-04-13",
        "2001-07-13"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> extra = {"EXDATE;TZID=America/New_York:19970902T090000"};
    // DTSTART counts as an occurrence even when the rule does not match it. 2 September 1997 is no
    // Friday the 13th, so that case removes it with an EXDATE; the other cases get no extra line.
    const bool friday = std::string(c.rule).find("BYMONTHDAY=13") != std::string::npos;
    EXPECT_EQ(series(c.dtstart, c.rule, years, friday ? extra : std::vector<std::string>{}),
              at_nine(c.dates))
        << c.rule;
  }
  // An open-ended rule within a short window: the third-to-last day.
  EXPECT_EQ(series("19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3", window(ny, 1997, 9, 1, 181)),
            at_nine({"1997-09-28", "1997-10-29", "1997-11-28", "1997-12-29", "1998-01-29",
                     "1998-02-26"}));
  // Until 24 December 1997: the last one on the 23rd.
  const std::vector<std::string> until =
      series("19970902T090000", "FREQ=DAILY;UNTIL=19971224T000000Z", years);
  // The rule yields 113 days from 2 September to 23 December, so the cap hides the end of the
  // series.
  ASSERT_EQ(until.size(), 64u);  // the result keeps the first 64
  EXPECT_EQ(until.front(), "1997-09-02 09:00");
  // Starting on 1 December leaves 23 occurrences, few enough to see the last. UNTIL is midnight
  // UTC, which is 19:00 on the 23rd in New York, so 09:00 on the 24th is too late.
  EXPECT_EQ(series("19971201T090000", "FREQ=DAILY;UNTIL=19971224T000000Z", years).back(),
            "1997-12-23 09:00");
}

// Covers dates a month lacks, bounds that fall exactly on an occurrence, and lists that add or
// remove days. An RDATE given as a plain date takes its time from DTSTART: 11 January comes out at
// 10:00.
TEST(IcsRecurrence, EdgesOfTheWalks) {
  const TzRule utc = fixed_rule(0);
  const IcsParser::Options y2026 = window(utc, 2026, 1, 1, 365);
  // Builds a one-event document without a zone name and reads it back in UTC, so the texts match
  // what was written.
  auto dates = [&](const std::string& dtstart, const std::string& rule,
                   const IcsParser::Options& options, std::vector<std::string> extra = {}) {
    std::vector<std::string> lines = {"BEGIN:VEVENT", "DTSTART:" + dtstart};
    if (!rule.empty()) lines.push_back("RRULE:" + rule);
    lines.insert(lines.end(), extra.begin(), extra.end());
    lines.push_back("END:VEVENT");
    return local_starts(parse_ics(calendar_doc(lines), options).events, utc);
  };
  // Monday 5 January 2026.
  EXPECT_EQ(dates("20260105T100000Z", "FREQ=WEEKLY;BYDAY=MO,WE;COUNT=4", y2026),
            (std::vector<std::string>{"2026-01-05 10:00", "2026-01-07 10:00", "2026-01-12 10:00",
                                      "2026-01-14 10:00"}));
  // Months without a 31st are skipped and not moved to their last day. They do not use up COUNT
  // either: four occurrences reach from January to July.
  EXPECT_EQ(dates("20260131", "FREQ=MONTHLY;COUNT=4", y2026),
            (std::vector<std::string>{"2026-01-31/1", "2026-03-31/1", "2026-05-31/1",
                                      "2026-07-31/1"}));
  // 29 February exists just in leap years. The window ends in January 2030, so 2028 is the last
  // one inside.
  EXPECT_EQ(dates("20240229", "FREQ=YEARLY", window(utc, 2024, 1, 1, 366 * 6)),
            (std::vector<std::string>{"2024-02-29/1", "2028-02-29/1"}));
  // The number in 2MO has no meaning for a daily rule and is ignored, so both rules must give the
  // same Mondays.
  EXPECT_EQ(dates("20260105T100000Z", "FREQ=DAILY;BYDAY=2MO;COUNT=3", y2026),
            dates("20260105T100000Z", "FREQ=DAILY;BYDAY=MO;COUNT=3", y2026));
  // 30 January 2026 is itself the last Friday of its month, so DTSTART is the first of the three.
  EXPECT_EQ(dates("20260130", "FREQ=MONTHLY;BYDAY=-1FR;COUNT=3", y2026),
            (std::vector<std::string>{"2026-01-30/1", "2026-02-27/1", "2026-03-27/1"}));
  // UNTIL as a date keeps that day; a UTC UNTIL stops at its instant.
  EXPECT_EQ(dates("20260105T100000Z", "FREQ=DAILY;UNTIL=20260107", y2026).size(), 3u);
  // UNTIL is inclusive: an occurrence at that very second still counts, while one second less, as
  // in the next check, loses it.
  EXPECT_EQ(dates("20260105T100000Z", "FREQ=DAILY;UNTIL=20260107T100000Z", y2026).size(), 3u);
  EXPECT_EQ(dates("20260105T100000Z", "FREQ=DAILY;UNTIL=20260107T095959Z", y2026).size(), 2u);
  // A date EXDATE removes a timed occurrence; a timed one must match exactly.
  EXPECT_EQ(dates("20260105T100000Z", "FREQ=DAILY;COUNT=3", y2026,
                  {"EXDATE;VALUE=DATE:20260106", "EXDATE:20260107T100001Z"}),
            (std::vector<std::string>{"2026-01-05 10:00", "2026-01-07 10:00"}));
  // COUNT is applied before the exclusion: three occurrences minus one leaves two, and no fourth
  // day is added as a replacement.
  EXPECT_EQ(
      dates("20260105T100000Z", "FREQ=DAILY;COUNT=3", y2026, {"EXDATE:20260107T100000Z"}).size(),
      2u);
  // An RDATE equal to an occurrence of the rule counts once.
  EXPECT_EQ(dates("20260105T100000Z", "FREQ=DAILY;COUNT=2", y2026,
                  {"RDATE:20260106T100000Z,20260110T100000Z", "RDATE;VALUE=DATE:20260111"}),
            (std::vector<std::string>{"2026-01-05 10:00", "2026-01-06 10:00", "2026-01-10 10:00",
                                      "2026-01-11 10:00"}));
  // An unsupported rule keeps only the DTSTART occurrence.
  const std::string unsupported = calendar_doc(
      {"BEGIN:VEVENT", "DTSTART:20260105T100000Z", "RRULE:FREQ=YEARLY;BYDAY=1MO", "END:VEVENT"});
  // A weekday number in a yearly rule without BYMONTH is not supported. The event is kept with its
  // first date, and the counter records the rule.
  const testing::IcsOutcome outcome = parse_ics(unsupported, y2026);
  EXPECT_EQ(outcome.events.size(), 1u);
  EXPECT_EQ(outcome.stats.unsupported, 1u);
}

// The series starts on Sunday 1 January 1995, while the window is the week from Tuesday 1 December
// 2026. The walk has to bridge almost 32 years and still land on the right days.
TEST(IcsRecurrence, OldSeriesAndCounts) {
  const TzRule utc = fixed_rule(0);
  const IcsParser::Options week = window(utc, 2026, 12, 1, 7);
  auto count = [&](const std::string& rule) {
    return parse_ics(calendar_doc({"BEGIN:VEVENT", "DTSTART:19950101T080000Z", "RRULE:" + rule,
                                   "END:VEVENT"}),
                     week)
        .events.size();
  };
  EXPECT_EQ(count("FREQ=DAILY"), 7u);
  // COUNT walks from 1995: 100000 days reach past 2026.
  EXPECT_EQ(count("FREQ=DAILY;COUNT=100000"), 7u);
  // DTSTART is number 1, so number 11657 lies 11656 days later, the day before the window. One
  // more reaches 1 December.
  EXPECT_EQ(count("FREQ=DAILY;COUNT=11657"), 0u);  // ends on 30 November 2026
  EXPECT_EQ(count("FREQ=DAILY;COUNT=11658"), 1u);
  // The week holds a single Sunday, 6 December.
  EXPECT_EQ(count("FREQ=WEEKLY;INTERVAL=1"), 1u);
  EXPECT_EQ(count("FREQ=MONTHLY;BYMONTHDAY=1,2,3,4,5,6,7"), 7u);
  // Listing all seven weekdays with BYMONTH=12 selects each day of December, so the whole window
  // is filled.
  EXPECT_EQ(count("FREQ=YEARLY;BYMONTH=12;BYDAY=MO,TU,WE,TH,FR,SA,SU"), 7u);
}

// An event that ends exactly when the window opens is outside. One of zero length at that same
// instant is inside, and so is one that starts in the last second and runs on past the end.
TEST(IcsRecurrence, WindowEdgesAndTrimming) {
  const TzRule utc = fixed_rule(0);
  const IcsParser::Options day = window(utc, 2026, 12, 1, 1);
  const std::string doc = calendar_doc(
      {"BEGIN:VEVENT", "SUMMARY:ends at the start", "DTSTART:20261130T230000Z",
       "DTEND:20261201T000000Z", "END:VEVENT", "BEGIN:VEVENT", "SUMMARY:zero length",
       "DTSTART:20261201T000000Z", "END:VEVENT", "BEGIN:VEVENT", "SUMMARY:last second",
       "DTSTART:20261201T235959Z", "DURATION:PT1H", "END:VEVENT"});
  const testing::IcsOutcome outcome = parse_ics(doc, day);
  ASSERT_EQ(outcome.events.size(), 2u);
  EXPECT_EQ(outcome.events[0].title, "zero length");
  EXPECT_EQ(outcome.events[1].title, "last second");

  // 600 occurrences: the 513th trims to the earliest 128, the rest follow.
  const std::string many = calendar_doc({"BEGIN:VEVENT", "SUMMARY:tick", "DTSTART:20261201T000000Z",
                                         "RRULE:FREQ=DAILY;COUNT=600", "END:VEVENT"});
  // The 700-day window covers all 600 occurrences, so nothing is lost to the window and the
  // counters below show the trimming alone.
  const testing::IcsOutcome trimmed = parse_ics(many, window(utc, 2026, 12, 1, 700));
  // 513 - 128 = 385 are dropped. The remaining 87 occurrences then fit, so there is no second
  // trim.
  EXPECT_EQ(trimmed.stats.dropped, 385u);
  // The 513th occurrence triggers the trim and is not counted as held, so the peak stays at 512.
  EXPECT_EQ(trimmed.stats.peak, 512u);
  ASSERT_EQ(trimmed.events.size(), 64u);
  // Trimming keeps the earliest 128, more than the 64 returned, so the result is unaffected. The
  // 64th day is 1 December plus 63 days, 2 February.
  EXPECT_EQ(local_starts(trimmed.events, utc).back(), "2027-02-02 00:00");
}

}  // namespace
}  // namespace vormelind
