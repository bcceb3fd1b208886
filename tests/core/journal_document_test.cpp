/*
 * Checks the stored JSON text of a Journal in both directions. Journals are filled through note_at
 * with fixed local times and their to_json text is compared in full, or they are loaded with
 * from_json from short hand-written texts. A text that is not a version 1 journal is refused
 * without changing the object, while a bad value inside an accepted text falls back on its own.
 * read_ok wraps single members into an accepted text for the tests of one field.
 */
#include "core/journal_document.h"

#include <gtest/gtest.h>

#include "core/json.h"
#include "journal_fixtures.h"

namespace vormelind {
namespace {

using testing::local_time_on;

constexpr int32_t kMonday = 20402;  // 2025-11-10

void note(Journal& j, JournalCounter counter, int times, int32_t day, int hour, int minute) {
  for (int i = 0; i < times; ++i) j.note_at(counter, local_time_on(day, hour, minute));
}

// Minutes count from 04:00, so 09:30 is 570 - 240 = 330, and "start" holds sixteenths of a minute:
// 330 * 16 = 5280. The sixth counter is the greeting that a first visit adds by itself.
TEST(JournalDocument, OneTapOnAFreshStart) {
  Journal j;
  j.note_at(JournalCounter::Taps, local_time_on(kMonday, 9, 30));
  EXPECT_EQ(j.to_json(),
            R"({"v":1,"today":{"day":20402,"c":[1,0,0,0,0,1,0,0,0,0],"first":330,"wx":0,"gain":5},)"
            R"("hist":[],"total":[1,0,0,0,0,1,0,0,0,0],"days":1,"streak":1,"best":1,)"
            R"("last":20402,"since":20402,"wx":0,)"
            R"("stroke_h":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
            R"("start":[5280,0],"start_n":[1,0],"bond":5,"decay":-1000000,"unlocked":0,)"
            R"("review":-1000000})");
}

// Two visits on consecutive weekdays with the review said on the first.
TEST(JournalDocument, TwoDaysWrittenInTheStoredShape) {
  Journal j;
  note(j, JournalCounter::Taps, 5, kMonday, 8, 50);
  note(j, JournalCounter::Strokes, 2, kMonday, 20, 0);
  note(j, JournalCounter::Pomodoros, 1, kMonday, 21, 0);
  j.review = kMonday;
  note(j, JournalCounter::Taps, 3, kMonday + 1, 9, 12);
  note(j, JournalCounter::Strokes, 1, kMonday + 1, 21, 0);
  j.note_weather(WeatherCondition::Clear);
  // Monday gains 4 for the visit, 5 for the taps, 2 * 2 for the strokes and 3 for the Pomodoro, 16
  // in all. Tuesday gains 4 + 3 + 2 = 9, which makes the bond 25. "start" is the mean of minutes
  // 290 and 312 in sixteenths: 301 * 16 = 4816.
  EXPECT_EQ(j.to_json(),
            R"({"v":1,"today":{"day":20403,"c":[3,1,0,0,0,1,0,0,0,0],"first":312,"wx":1,"gain":9},)"
            R"("hist":[{"day":20402,"c":[5,2,1,0,0,1,0,0,0,0],"first":290,"wx":0,"gain":16}],)"
            R"("total":[8,3,1,0,0,2,0,0,0,0],"days":2,"streak":2,"best":2,"last":20403,)"
            R"("since":20402,"wx":1,)"
            R"("stroke_h":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,1,0,0],)"
            R"("start":[4816,0],"start_n":[2,0],"bond":25,"decay":20402,"unlocked":1,)"
            R"("review":20402})");

  Journal read;
  std::string error;
  ASSERT_TRUE(read.from_json(j.to_json(), error)) << error;
  EXPECT_EQ(read.to_json(), j.to_json());
  EXPECT_EQ(read.history[0], j.history[0]);
  // A journal just loaded has nothing to write back, so both save flags are clear.
  EXPECT_FALSE(read.dirty);
  EXPECT_FALSE(read.save_soon);
}

TEST(JournalDocument, ResetJournalWritesEmptyHistoryAndNoDay) {
  Journal j;
  j.reset();
  const std::string text = j.to_json();
  EXPECT_NE(text.find(R"("today":{"day":-1000000,"c":[0,0,0,0,0,0,0,0,0,0],"first":-1,)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("hist":[])"), std::string::npos);
}

// Text that fails to parse is reported under its JSON error name, a readable text without the
// right version as "not a journal (v1)". The version must be written as the integer 1, so 1.0 and
// "1" are refused too.
TEST(JournalDocument, RefusedDocumentsChangeNothing) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EmptyInput"},
      {"  ", "EmptyInput"},
      {R"({"v":1)", "IncompleteInput"},
      {R"({"v":1} x)", "InvalidInput"},
      {"{}", "not a journal (v1)"},
      {"[1]", "not a journal (v1)"},
      {R"({"v":2})", "not a journal (v1)"},
      {R"({"v":1.0})", "not a journal (v1)"},
      {R"({"v":"1"})", "not a journal (v1)"},
      {R"({"v":null})", "not a journal (v1)"},
      {R"({"v":1,"a":[[[[[[[[[[1]]]]]]]]]]})", "TooDeep"},
  };
  for (const Case& c : cases) {
    Journal j;
    j.note_at(JournalCounter::Taps, local_time_on(kMonday, 9, 0));
    j.last_save_ms = 77;
    const std::string before = j.to_json();
    std::string error;
    EXPECT_FALSE(j.from_json(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(j.to_json(), before) << c.text;
    EXPECT_TRUE(j.dirty);
  }
}

// Missing members take the values of a fresh journal instead of keeping the earlier ones, so the
// tap is gone. last_save_ms is not part of the text and survives the load.
TEST(JournalDocument, VersionAloneLoadsAResetJournal) {
  Journal j;
  j.note_at(JournalCounter::Taps, local_time_on(kMonday, 9, 0));
  j.last_save_ms = 42;
  std::string error;
  ASSERT_TRUE(j.from_json(R"({"v":1})", error));
  Journal expected;
  EXPECT_EQ(j.to_json(), expected.to_json());
  EXPECT_FALSE(j.dirty);
  EXPECT_FALSE(j.save_soon);
  EXPECT_EQ(j.last_save_ms, 42u);
}

// Uses EXPECT because a failing ASSERT returns without a value, which does not compile in a
// function that returns a Journal.
Journal read_ok(const std::string& members) {
  Journal j;
  std::string error;
  EXPECT_TRUE(j.from_json(R"({"v":1,)" + members + "}", error)) << members << ": " << error;
  return j;
}

TEST(JournalDocument, OutOfRangeValuesTakeTheirDefaults) {
  // An integer outside 0..1000 is clamped to the nearer end; a fraction or a string is no integer
  // and gives 0.
  EXPECT_EQ(read_ok(R"("bond":5000)").bond, 1000);
  EXPECT_EQ(read_ok(R"("bond":-3)").bond, 0);
  EXPECT_EQ(read_ok(R"("bond":12.5)").bond, 0);
  EXPECT_EQ(read_ok(R"("bond":"7")").bond, 0);
  EXPECT_EQ(read_ok(R"("unlocked":511)").unlocked, 255u);
  // The best streak can't be shorter than the running one, so it is raised to 9.
  EXPECT_EQ(read_ok(R"("streak":9,"best":4)").best, 9);
  EXPECT_EQ(read_ok(R"("streak":65537)").streak, 1);  // low 16 bits
  EXPECT_EQ(read_ok(R"("days":4294967295)").days, 4294967295u);
  EXPECT_EQ(read_ok(R"("days":4294967296)").days, 0u);
  EXPECT_EQ(read_ok(R"("last":2147483648)").last, kNoDay);
  EXPECT_EQ(read_ok(R"("decay":-5)").decay, -5);
  EXPECT_EQ(read_ok(R"("review":true)").review, kNoDay);

  // 23040 is 1440 * 16, one minute past the last of a day, and reads as 0. Its sample count is
  // read separately and stays 3; the entry absent from the short array is 0.
  const Journal start = read_ok(R"("start":[23040,100],"start_n":[3])");
  EXPECT_EQ(start.usual_start_x16[0], 0);
  EXPECT_EQ(start.usual_start_x16[1], 100);
  EXPECT_EQ(start.usual_start_samples[0], 3);
  EXPECT_EQ(start.usual_start_samples[1], 0);

  // A bad element gives 0 in its own place and doesn't shift the ones after it, so the 5 still
  // lands at index 4.
  const Journal totals = read_ok(R"("total":[3000000000,-1,2.5,"x",5],"stroke_h":[1,null,3])");
  EXPECT_EQ(totals.totals[0], 3000000000u);
  EXPECT_EQ(totals.totals[1], 0u);
  EXPECT_EQ(totals.totals[4], 5u);
  EXPECT_EQ(totals.stroke_hours[0], 1);
  EXPECT_EQ(totals.stroke_hours[1], 0);
  EXPECT_EQ(totals.stroke_hours[2], 3);
}

TEST(JournalDocument, DayRowsReadTolerantly) {
  // Counters, weather bits and gain keep their low bits: 70000 becomes 4464, 65539 becomes 3 and
  // 300 becomes 44. Minute 1440 is past the end of the day and reads as -1, and the eleventh
  // counter is ignored.
  const Journal j = read_ok(
      R"("today":{"day":5,"c":[1,70000,-1,2,3,4,5,6,7,8,9],"first":1440,"wx":65539,"gain":300})");
  EXPECT_EQ(j.today.day, 5);
  EXPECT_EQ(j.today.counters[0], 1);
  EXPECT_EQ(j.today.counters[1], 70000 & 0xffff);
  EXPECT_EQ(j.today.counters[2], 65535);
  EXPECT_EQ(j.today.counters[9], 8);
  EXPECT_EQ(j.today.first, -1);
  EXPECT_EQ(j.today.weather_kinds, 3);
  EXPECT_EQ(j.today.gain, 300 & 0xff);

  // A row counts only as an object with a day; otherwise the whole row stays at its default.
  EXPECT_EQ(read_ok(R"("today":{"c":[1]})").today, JournalDay{});
  EXPECT_EQ(read_ok(R"("today":[1])").today, JournalDay{});
  EXPECT_EQ(read_ok(R"("today":{"day":3,"first":1439})").today.first, 1439);
}

TEST(JournalDocument, HistoryKeepsTheFirstSixAcceptedRows) {
  std::string hist = R"("hist":[{"day":9},{"c":[1]},7,)";
  for (int d = 8; d >= 2; --d) hist += R"({"day":)" + std::to_string(d) + "},";
  // Turns the last comma into the closing bracket. The row without a day and the bare 7 take up no
  // place, so days 3 and 2 are the ones that no longer fit.
  hist.back() = ']';
  const Journal j = read_ok(hist);
  const int32_t expected[] = {9, 8, 7, 6, 5, 4};
  for (int i = 0; i < kJournalHistoryDays; ++i) EXPECT_EQ(j.history[i].day, expected[i]);
}

// The day is no integer, so the valid counter beside it must not reach the row either.
TEST(JournalDocument, DayRowReaderLeavesTheRowOnRefusal) {
  JournalDay row = JournalDay::empty(12);
  Json doc;
  ASSERT_EQ(json_parse(R"({"day":1.5,"c":[4]})", doc), JsonError::None);
  EXPECT_FALSE(read_journal_day(doc, row));
  EXPECT_EQ(row, JournalDay::empty(12));
}

}  // namespace
}  // namespace vormelind
