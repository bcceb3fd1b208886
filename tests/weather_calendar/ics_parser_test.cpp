/*
 * Runs the calendar parser over whole documents and checks the events, titles and counters that
 * come out. A rich sample document is parsed whole, byte by byte and in random pieces, which must
 * make no difference. Other tests cover texts that are refused, faults that are counted while
 * parsing goes on, the limits on lists, and reuse after reset. The order of calls is reset, feed
 * as often as needed, then finish.
 */
#include "weather_calendar/ics_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ics_fixtures.h"

namespace vormelind {
namespace {

using testing::calendar_doc;
using testing::fixed_rule;
using testing::local_starts;
using testing::parse_ics;
using testing::window;

const TzRule kUtc = fixed_rule(0);
// Needs kUtc, which is initialized first because it stands above it in the same file. The window
// runs from 1 December 2026 up to, but not including, 1 January 2027.
const IcsParser::Options kDecember = window(kUtc, 2026, 12, 1, 31);

std::vector<std::string> titles(const std::vector<CalendarEvent>& events) {
  std::vector<std::string> out;
  for (const CalendarEvent& e : events) out.push_back(e.title);
  return out;
}

// A document with most of what the parser meets: a byte-order mark, a
// folded summary, a zone after its events, alarms, overrides, cancellations.
std::string rich_document() {
  // The byte-order mark, the blank lines and the lower-case keyword must all be accepted before
  // the calendar begins.
  std::string doc = "\xEF\xBB\xBF\r\n  \r\nbegin:vcalendar\r\n";
  // Unfolding removes the line break and one blank or tab: "Lon" and " g title" become "Long
  // title". The alarm has a SUMMARY of its own that must not replace the event's. The zone Home is
  // defined after the events that name it, once quoted and otherwise plain, so their times cannot
  // be settled when they are read.
  doc +=
      "X-WR-CALNAME:Family\\, home\r\n"
      "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Lon\r\n g title\r\n"
      "DTSTART;TZID=\"Home\":20261201T090000\r\nDTEND;TZID=Home:20261201T100000\r\n"
      "RRULE:FREQ=WEEKLY;COUNT=5\r\n"
      "BEGIN:VALARM\r\nDESCRIPTION:alarm text\r\nTRIGGER:-PT15M\r\nSUMMARY:not me\r\nEND:VALARM\r\n"
      "ATTENDEE;CN=\"Doe: J\";ROLE=X:mailto:j@example.org\r\n"
      "END:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID;TZID=Home:20261208T090000\r\n"
      "SUMMARY:Moved\r\nDTSTART;TZID=Home:20261208T140000\r\nDURATION:PT30M\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:series\r\nRECURRENCE-ID;TZID=Home:20261215T090000\r\n"
      "STATUS:CANCELLED\r\nDTSTART;TZID=Home:20261215T090000\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:gone\r\nSUMMARY:Cancelled series\r\nSTATUS:cancelled\r\n"
      "DTSTART:20261202T080000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20261224\r\n"
      "DTEND;VALUE=DATE:20261227\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nSUMMARY:\tTabbed\r\n\tfold\r\nDTSTART:20261203T070000Z\r\nEND:VEVENT\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Home\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
      "TZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
      "END:VCALENDAR";  // no final line break
  return doc;
}

TEST(IcsParser, ReadsARichDocument) {
  const testing::IcsOutcome outcome = parse_ics(rich_document(), kDecember);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // The backslash before the comma is an escape and is not part of the name.
  EXPECT_EQ(outcome.name, "Family, home");
  // The weekly series gives 1, 8, 15, 22 and 29 December at 09:00 in Home, which is 08:00Z in
  // winter. One override moves the 8th to 14:00, thus 13:00Z, and another cancels the 15th. The
  // holiday from the 24th to the exclusive 27th lasts three days. Events come out ordered by
  // start, not as they stand in the document.
  EXPECT_EQ(local_starts(outcome.events, kUtc),
            (std::vector<std::string>{"2026-12-01 08:00", "2026-12-03 07:00", "2026-12-08 13:00",
                                      "2026-12-22 08:00", "2026-12-24/3", "2026-12-29 08:00"}));
  EXPECT_EQ(titles(outcome.events),
            (std::vector<std::string>{"Long title", "Tabbedfold", "Moved", "Long title", "Holiday",
                                      "Long title"}));
  EXPECT_EQ(outcome.events[0].end - outcome.events[0].start, 3600);
  EXPECT_EQ(outcome.events[2].end - outcome.events[2].start, 1800);
  // Counts the VEVENT blocks read, including the two overrides and the cancelled series, which
  // gives no occurrence.
  EXPECT_EQ(outcome.stats.events, 6u);
  EXPECT_EQ(outcome.stats.overrides, 2u);
  // Two events have an RRULE, but the cancelled one is not counted here.
  EXPECT_EQ(outcome.stats.recurring, 1u);
  EXPECT_EQ(outcome.stats.deferred, 2u);
  EXPECT_EQ(outcome.stats.errors, 0u);
}

TEST(IcsParser, AnyPieceSizeGivesTheSameEvents) {
  const std::string doc = rich_document();
  const testing::IcsOutcome whole = parse_ics(doc, kDecember);
  ASSERT_TRUE(whole.ok);
  // Single bytes split the byte-order mark, the CR LF pairs and the folds, so the parser has to
  // carry its state from one call to the next.
  const testing::IcsOutcome bytes = parse_ics(doc, kDecember, 1);
  ASSERT_TRUE(bytes.ok);
  EXPECT_EQ(local_starts(bytes.events, kUtc), local_starts(whole.events, kUtc));
  EXPECT_EQ(titles(bytes.events), titles(whole.events));
  EXPECT_EQ(bytes.stats.lines, whole.stats.lines);

  // A fixed seed gives the same pieces on each run, so a failure can be repeated. Piece sizes
  // range from 1 to 97 bytes.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    IcsParser parser;
    parser.reset(kDecember);
    size_t at = 0;
    while (at < doc.size()) {
      const size_t piece = std::min<size_t>(random() % 97 + 1, doc.size() - at);
      ASSERT_TRUE(parser.feed(doc.data() + at, piece));
      at += piece;
    }
    std::vector<CalendarEvent> events;
    ASSERT_TRUE(parser.finish(events, nullptr));
    EXPECT_EQ(local_starts(events, kUtc), local_starts(whole.events, kUtc));
    EXPECT_EQ(titles(events), titles(whole.events));
    EXPECT_EQ(parser.stats().bytes, doc.size());
  }
}

// Foreign text is refused by feed itself, even before a line break arrives. Empty or blank input
// could still become a calendar, so feed accepts it and finish reports the error. A calendar
// without its END is accepted by feed as well and ends as "truncated".
TEST(IcsParser, RefusesWhatIsNotACalendar) {
  const std::vector<CalendarEvent> before = {testing::timed_event("kept", 1, 2)};
  struct Case {
    std::string body;
    const char* error;
    bool feed_ok;
  };
  const Case cases[] = {
      {"<!DOCTYPE html><html><body>Login</body></html>", "not_ics", false},
      {"{\"error\":\"forbidden\"}", "not_ics", false},
      {"", "not_ics", true},
      {"\r\n\r\n", "not_ics", true},
      {"  BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "not_ics", false},
      {"BEGIN:VEVENT\r\nEND:VEVENT\r\n", "not_ics", false},
      {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20261201T100000Z\r\nEND:VEVENT\r\n", "truncated",
       true},
  };
  for (const Case& c : cases) {
    IcsParser parser;
    parser.reset(kDecember);
    EXPECT_EQ(parser.feed(c.body.data(), c.body.size()), c.feed_ok) << c.body;
    // The whole piece is counted, even when it is refused.
    EXPECT_EQ(parser.stats().bytes, c.body.size());
    // After a refusal, further pieces must be refused too. For the other cases this line checks
    // nothing but still feeds one more byte, which must not change the error from finish.
    EXPECT_FALSE(parser.feed("x", 1) && !c.feed_ok);
    std::vector<CalendarEvent> events = before;
    std::string error;
    EXPECT_FALSE(parser.finish(events, &error)) << c.body;
    EXPECT_EQ(error, c.error) << c.body;
    // The event put in beforehand is still there, so a failed finish leaves the list alone.
    EXPECT_EQ(events.size(), 1u);
  }
}

// Faults inside a calendar raise counters but do not stop the parse, and a good event among them
// still comes out.
TEST(IcsParser, CountsMalformedContent) {
  const std::string long_value(5000, 'x');
  const std::string doc = calendar_doc({
      "NO COLON OR SEMICOLON",
      "X-PARAM;A=\"unterminated:value",
      "END:VEVENT",
      "BEGIN:VEVENT",
      "DESCRIPTION:" + long_value,
      "SUMMARY:after the long line",
      "DTSTART:20261201T100000Z",
      "END:VEVENT",
      "BEGIN:VEVENT",
      "SUMMARY:no start",
      "END:VEVENT",
      "BEGIN:VEVENT",
      "SUMMARY:date value with a time",
      "DTSTART;VALUE=DATE:20261201T100000",
      "END:VEVENT",
  });
  const testing::IcsOutcome outcome = parse_ics(doc, kDecember);
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(titles(outcome.events), std::vector<std::string>{"after the long line"});
  EXPECT_EQ(outcome.stats.long_lines, 1u);
  // Counts all three VEVENT blocks, although two of them yield no event.
  EXPECT_EQ(outcome.stats.events, 3u);
  // Two malformed lines, a stray END, no start, a bad start and its event.
  EXPECT_EQ(outcome.stats.errors, 6u);

  std::string deep = "BEGIN:VCALENDAR\r\n";
  // VCALENDAR itself takes the first of 16 places, so 15 of these fit and the last one does not.
  // The document still finishes well.
  for (int i = 0; i < 16; ++i) deep += "BEGIN:X-NEST\r\n";
  deep += "END:VCALENDAR\r\n";
  const testing::IcsOutcome nested = parse_ics(deep, kDecember);
  ASSERT_TRUE(nested.ok);
  EXPECT_EQ(nested.stats.errors, 2u);  // the 17th BEGIN, and the END that closes 15 open ones
}

// Writes 10:00:00Z on the given day, the time of the daily series below. A timed EXDATE has to
// match an occurrence to the second.
std::string utc_date_time(int32_t day) {
  int32_t year = 0;
  int32_t month = 0;
  int32_t mday = 0;
  civil_from_days(day, year, month, mday);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT100000Z", year, month, mday);
  return text;
}

TEST(IcsParser, ListLimits) {
  // 70 EXDATE values, ten a line, for the days after the first: the first
  // 64 are kept.
  const int32_t first = days_from_civil(2026, 12, 1);
  std::vector<std::string> lines = {"BEGIN:VEVENT", "SUMMARY:daily", "DTSTART:20261201T100000Z",
                                    "RRULE:FREQ=DAILY;COUNT=80"};
  for (int32_t i = 1; i <= 70; ++i) {
    // Values 1, 11, 21 and so on open a new EXDATE line; the others are appended to it after a
    // comma.
    if (i % 10 == 1) lines.push_back("EXDATE:");
    lines.back() += (i % 10 == 1 ? "" : ",") + utc_date_time(first + i);
  }
  lines.push_back("END:VEVENT");
  const testing::IcsOutcome outcome = parse_ics(calendar_doc(lines), window(kUtc, 2026, 12, 1, 90));
  ASSERT_TRUE(outcome.ok);
  const std::vector<std::string> starts = local_starts(outcome.events, kUtc);
  // The rule gives days 0 to 79. With days 1 to 64 excluded, day 0 and days 65 to 79 remain: 1 +
  // 15 = 16.
  ASSERT_EQ(starts.size(), 16u);
  EXPECT_EQ(starts[0], "2026-12-01 10:00");
  EXPECT_EQ(starts[1], "2027-02-04 10:00");  // day 65: its EXDATE was the 65th value
  EXPECT_EQ(starts[15], "2027-02-18 10:00");

  // The cap spans EXDATE lines: a 65th value in a later line is not kept.
  lines = {"BEGIN:VEVENT", "SUMMARY:daily", "DTSTART:20261201T100000Z", "RRULE:FREQ=DAILY"};
  // Equal values use up the cap as well: 64 copies of 3 December fill it, so the EXDATE for the
  // 2nd is lost. Of 31 days just the 3rd is missing, which leaves 30; a kept 65th value would
  // leave 29.
  lines.insert(lines.end(), 64, "EXDATE:20261203T100000Z");
  lines.insert(lines.end(), {"EXDATE:20261202T100000Z", "END:VEVENT"});
  EXPECT_EQ(parse_ics(calendar_doc(lines), kDecember).events.size(), 30u);

  // 100 single events: the first 64 in order.
  std::vector<std::string> singles;
  // The events go in backwards and share one start, so the title decides their order. Starting at
  // 100 gives every title three digits, and text order then equals number order.
  for (int i = 99; i >= 0; --i) {
    singles.insert(singles.end(), {"BEGIN:VEVENT", "SUMMARY:e" + std::to_string(100 + i),
                                   "DTSTART:20261205T100000Z", "END:VEVENT"});
  }
  const testing::IcsOutcome hundred = parse_ics(calendar_doc(singles), kDecember);
  // The result holds at most 64 events, here e100 to e163.
  ASSERT_EQ(hundred.events.size(), 64u);
  EXPECT_EQ(hundred.events.front().title, "e100");
  EXPECT_EQ(hundred.events.back().title, "e163");
}

TEST(IcsParser, ResetStartsOver) {
  IcsParser parser;
  parser.reset(kDecember);
  // Leaves the parser in its refused state, which the next reset has to clear.
  ASSERT_FALSE(parser.feed("<html>", 6));
  parser.reset(kDecember);
  const std::string doc = rich_document();
  ASSERT_TRUE(parser.feed(doc.data(), doc.size()));
  std::vector<CalendarEvent> events;
  ASSERT_TRUE(parser.finish(events, nullptr));
  EXPECT_EQ(events.size(), 6u);
  // Bytes from before the reset are not included.
  EXPECT_EQ(parser.stats().bytes, doc.size());
}

}  // namespace
}  // namespace vormelind
