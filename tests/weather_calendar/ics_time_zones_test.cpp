/*
 * Feeds small calendar documents through the ICS parser and checks which UTC instant each event
 * lands on, given the VTIMEZONE lines, or lack of them, that go with it. Zones and events are
 * plain lists of content lines; utc_starts joins them, parses the result with a UTC user and
 * prints the starts in UTC, so the offset chosen for an event can be read straight off the
 * expected hour. The events start at local noon, so 17:00 means an offset of -5 hours and 16:00
 * one of -4. The tests go from full definitions through producer variants to fallbacks by name.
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
using testing::local_instant;
using testing::parse_ics;
using testing::window;

// Serves both as the user's zone while parsing and as the zone for printing, so no second shift
// hides the offset under test.
const TzRule kUtc = fixed_rule(0);

// The tzid goes into the line as given, without quotes; a caller that wants a quoted parameter
// puts the quotes into the string.
std::vector<std::string> event_at(const std::string& tzid, const std::string& local,
                                  const std::string& title) {
  return {"BEGIN:VEVENT", "SUMMARY:" + title, "DTSTART;TZID=" + tzid + ":" + local, "END:VEVENT"};
}

// Start of each event in UTC hours and minutes: "0900".
std::vector<std::string> utc_starts(const std::vector<std::string>& zone,
                                    const std::vector<std::vector<std::string>>& events,
                                    testing::IcsOutcome* out = nullptr) {
  // The zone lines go first and the events follow in the given order. Nothing here checks which is
  // which, so a caller can pass events as the zone to reverse the order.
  std::vector<std::string> lines = zone;
  for (const std::vector<std::string>& e : events) lines.insert(lines.end(), e.begin(), e.end());
  // The window opens on 1 January 2026 and spans 365 days, so new test events belong in 2026.
  const testing::IcsOutcome outcome = parse_ics(calendar_doc(lines), window(kUtc, 2026, 1, 1, 365));
  // The strings carry the date as well, as in "2026-03-07 17:00", and come in order of start
  // rather than of input: a July event listed first is expected last.
  std::vector<std::string> starts;
  for (const std::string& s : testing::local_starts(outcome.events, kUtc)) starts.push_back(s);
  if (out != nullptr) *out = outcome;
  return starts;
}

// RFC 5545's New York zone with its historical parts: the latest wins.
const std::vector<std::string> kNewYork = {
    "BEGIN:VTIMEZONE", "TZID:America/New_York", "LAST-MODIFIED:20050809T050000Z",
    "BEGIN:DAYLIGHT", "DTSTART:19670430T020000",
    "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=-1SU;UNTIL=19730429T070000Z", "TZOFFSETFROM:-0500",
    "TZOFFSETTO:-0400", "TZNAME:EDT", "END:DAYLIGHT",
    "BEGIN:STANDARD", "DTSTART:19671029T020000",
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z", "TZOFFSETFROM:-0400",
    "TZOFFSETTO:-0500", "TZNAME:EST", "END:STANDARD",
    "BEGIN:DAYLIGHT", "DTSTART:19740106T020000", "RDATE:19750223T020000", "TZOFFSETFROM:-0500",
    "TZOFFSETTO:-0400", "TZNAME:EDT", "END:DAYLIGHT",
    "BEGIN:DAYLIGHT", "DTSTART:19870405T020000",
    "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z", "TZOFFSETFROM:-0500",
    "TZOFFSETTO:-0400", "TZNAME:EDT", "END:DAYLIGHT",
    "BEGIN:DAYLIGHT", "DTSTART:20070311T020000", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU",
    "TZOFFSETFROM:-0500", "TZOFFSETTO:-0400", "TZNAME:EDT", "END:DAYLIGHT",
    "BEGIN:STANDARD", "DTSTART:20071104T020000", "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU",
    "TZOFFSETFROM:-0400", "TZOFFSETTO:-0500", "TZNAME:EST", "END:STANDARD",
    "END:VTIMEZONE"};

// With several DAYLIGHT and STANDARD parts the dates are picked so that an older part would give
// another hour. The 1987 rule starts in April and would leave 9 March at 17:00 instead of 16:00;
// the 1967 rule ends on the last Sunday of October and would move 31 October from 16:00 to 17:00.
TEST(IcsTimeZones, RfcZones) {
  // Index 1 is the TZID line, so kNewYork has to keep its first two lines in this order.
  std::vector<std::string> zone = kNewYork;
  zone[1] = "TZID:NY Custom";  // not in the zone table: the definition alone decides
  // 8 March 2026 is the second Sunday of March, 1 November the first of November.
  EXPECT_EQ(utc_starts(zone, {event_at("NY Custom", "20260307T120000", "a"),
                              event_at("NY Custom", "20260309T120000", "b"),
                              event_at("NY Custom", "20261031T120000", "c"),
                              event_at("NY Custom", "20261102T120000", "d")}),
            (std::vector<std::string>{"2026-03-07 17:00", "2026-03-09 16:00", "2026-10-31 16:00",
                                      "2026-11-02 17:00"}));

  // RFC 5545's fictitious zone: daylight time from the first Sunday of April
  // (5 April 2026) to the last Sunday of October (25 October 2026).
  const std::vector<std::string> fictitious = {
      "BEGIN:VTIMEZONE", "TZID:Fictitious", "LAST-MODIFIED:19870101T000000Z", "BEGIN:STANDARD",
      "DTSTART:19671029T020000", "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", "TZOFFSETFROM:-0400",
      "TZOFFSETTO:-0500", "TZNAME:EST", "END:STANDARD", "BEGIN:DAYLIGHT",
      "DTSTART:19870405T020000", "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4;UNTIL=19980404T070000Z",
      "TZOFFSETFROM:-0500", "TZOFFSETTO:-0400", "TZNAME:EDT", "END:DAYLIGHT", "END:VTIMEZONE"};
  // The DAYLIGHT rule has an UNTIL in 1998, yet the expected times still follow it in 2026: noon
  // on 6 April is 16:00, offset -4, not 17:00. The BYDAY before BYMONTH here also shows that the
  // order of the rule's parts does not matter.
  EXPECT_EQ(utc_starts(fictitious, {event_at("Fictitious", "20260404T120000", "a"),
                                    event_at("Fictitious", "20260406T120000", "b"),
                                    event_at("Fictitious", "20261024T120000", "c"),
                                    event_at("Fictitious", "20261026T120000", "d")}),
            (std::vector<std::string>{"2026-04-04 17:00", "2026-04-06 16:00", "2026-10-24 16:00",
                                      "2026-10-26 17:00"}));
}

// Covers definitions that differ from the RFC's layout: a first year of 1601, RRULE after the
// offsets, missing TZOFFSETFROM lines, and rules that spell out the day range or the hour.
TEST(IcsTimeZones, OutlookAndServerForms) {
  // Outlook starts its zones in 1601 and names them freely.
  const std::vector<std::string> outlook = {"BEGIN:VTIMEZONE",
                                            "TZID:Customized Time Zone",
                                            "BEGIN:STANDARD",
                                            "DTSTART:16010101T030000",
                                            "TZOFFSETFROM:+0200",
                                            "TZOFFSETTO:+0100",
                                            "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10",
                                            "END:STANDARD",
                                            "BEGIN:DAYLIGHT",
                                            "DTSTART:16010101T020000",
                                            "TZOFFSETFROM:+0100",
                                            "TZOFFSETTO:+0200",
                                            "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3",
                                            "END:DAYLIGHT",
                                            "END:VTIMEZONE"};
  // January takes the STANDARD offset, 12:00 - 1 h = 11:00, and July the DAYLIGHT one, 12:00 - 2 h
  // = 10:00.
  EXPECT_EQ(utc_starts(outlook, {event_at("Customized Time Zone", "20260115T120000", "w"),
                                 event_at("Customized Time Zone", "20260715T120000", "s")}),
            (std::vector<std::string>{"2026-01-15 11:00", "2026-07-15 10:00"}));

  // The older month-day form, and a rule that names its own hour.
  const std::vector<std::string> older = {
      "BEGIN:VTIMEZONE", "TZID:Older", "BEGIN:DAYLIGHT", "DTSTART:20070311T020000",
      "RRULE:FREQ=YEARLY;BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14;BYMONTH=3;BYHOUR=2;BYMINUTE=0",
      "TZOFFSETTO:-0400", "END:DAYLIGHT", "BEGIN:STANDARD", "DTSTART:20071104T020000",
      "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11;BYHOUR=2", "TZOFFSETTO:-0500", "END:STANDARD",
      "END:VTIMEZONE"};
  // Days 8 to 14 hold exactly one Sunday, the second of the month, so this form must act like
  // BYDAY=2SU: 8 March in 2026. BYHOUR=2 agrees with the 02:00 in DTSTART and is therefore
  // accepted.
  EXPECT_EQ(utc_starts(older, {event_at("Older", "20260307T120000", "a"),
                               event_at("Older", "20260309T120000", "b")}),
            (std::vector<std::string>{"2026-03-07 17:00", "2026-03-09 16:00"}));
  // A BYHOUR other than the part's own time leaves the rule unsupported:
  // the zone falls back to a fixed offset (the STANDARD one).
  std::vector<std::string> odd = older;
  // Index 4 is the RRULE of the DAYLIGHT part. The new rule picks the same Sunday as before, which
  // leaves BYHOUR=3 against a DTSTART of 02:00 as the reason for the fallback.
  odd[4] = "RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3;BYHOUR=3";
  // 9 March lies after the changeover, so a rule still in force would give 16:00; 17:00 proves the
  // fixed -5 hours.
  EXPECT_EQ(utc_starts(odd, {event_at("Older", "20260309T120000", "b")}),
            (std::vector<std::string>{"2026-03-09 17:00"}));
}

TEST(IcsTimeZones, FallbacksAndOrder) {
  // Only a STANDARD part, unknown name: a fixed offset.
  const std::vector<std::string> india = {"BEGIN:VTIMEZONE", "TZID:Somewhere", "BEGIN:STANDARD",
                                          "DTSTART:19700101T000000", "TZOFFSETTO:+0530",
                                          "END:STANDARD", "END:VTIMEZONE"};
  // 12:00 - 5 h 30 min = 06:30, so the minutes of the offset count too.
  EXPECT_EQ(utc_starts(india, {event_at("Somewhere", "20260115T120000", "x")}),
            (std::vector<std::string>{"2026-01-15 06:30"}));

  // Table names without a VTIMEZONE wait until the end; a Windows name too.
  testing::IcsOutcome outcome;
  // Berlin is one hour ahead in January and two in July, hence 11:00 and 10:00. The third TZID is
  // quoted and has a path in front, and still has to resolve through the Europe/Berlin at its end.
  EXPECT_EQ(
      utc_starts({},
                 {event_at("W. Europe Standard Time", "20260715T120000", "a"),
                  event_at("Europe/Berlin", "20260115T120000", "b"),
                  event_at("\"/citadel.org/20250101_1/Europe/Berlin\"", "20260116T120000", "c")},
                 &outcome),
      (std::vector<std::string>{"2026-01-15 11:00", "2026-01-16 11:00", "2026-07-15 10:00"}));
  // All three events had to wait for their zone, and since the names resolve at the end, none of
  // them may count as unknown.
  EXPECT_EQ(outcome.stats.deferred, 3u);
  EXPECT_EQ(outcome.stats.unknown_tz, 0u);

  // An unknown zone counts once and reads as the user's zone.
  std::vector<std::string> unknown;
  // The digit i completes the seconds, 12:00:00 to 12:00:09, giving ten different starts. The loop
  // must stop at 10, since a two-digit i would make the time one digit too long.
  for (int i = 0; i < 10; ++i) {
    const std::vector<std::string> e =
        event_at("Mars/Olympus", "20260115T12000" + std::to_string(i), "m");
    unknown.insert(unknown.end(), e.begin(), e.end());
  }
  // The ten events travel as one list of lines, which works because utc_starts merely joins them.
  // The outcome is overwritten as a whole, so the counters of the previous call do not leak in.
  utc_starts({}, {unknown}, &outcome);
  EXPECT_EQ(outcome.stats.unknown_tz, 1u);
  EXPECT_EQ(outcome.events.size(), 10u);
  // The user's zone is UTC here, so noon in the unknown zone stays 12:00 UTC.
  EXPECT_EQ(outcome.events[0].start, local_instant(kUtc, 2026, 1, 15, 12));

  // The zone after its events gives the same as before them.
  std::vector<std::string> zone = kNewYork;
  zone[1] = "TZID:NY Custom";
  const std::vector<std::string> events = event_at("NY Custom", "20260309T120000", "b");
  // The combined list goes in as the zone argument, with no events, because utc_starts would
  // otherwise put the definition first. Both sides use the same helper, so the comparison isolates
  // the order; the hour itself is checked in RfcZones.
  std::vector<std::string> after = events;
  after.insert(after.end(), zone.begin(), zone.end());
  EXPECT_EQ(utc_starts(after, {}), utc_starts(zone, {events}));
}

}  // namespace
}  // namespace vormelind
