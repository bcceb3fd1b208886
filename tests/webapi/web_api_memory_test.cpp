/*
 * Checks the two memory routes, reading the memory and resetting it, against a journal the test
 * owns. The fixture fills that journal with two visited days and hands the device a pointer to it,
 * so a test changes the journal directly and sees the effect in its next request. Answers are
 * compared partly as exact JSON text, which makes the order of members part of what is tested. The
 * helpers above the fixture build the complete text expected after a reset, with the lists of
 * characters worked out from the small cast defined here.
 */
#include <gtest/gtest.h>

#include <string>

#include "character/character_def.h"
#include "core/civil_date.h"
#include "web_api_fixture.h"

namespace vormelind {
namespace {

// Sets nothing but the accessory; a null pointer gives a placement that wears none.
PartPlacement wearing(const char* accessory) {
  PartPlacement placement;
  placement.accessory = accessory;
  return placement;
}

// The bow appears twice and one placement has no accessory. The expected answer still lists "pip"
// once under the bow, so these rows cover both the duplicate and the null.
const PartPlacement kPipPlacements[] = {wearing("bow"), wearing(nullptr), wearing("crown"),
                                        wearing("bow")};
const PartPlacement kMoPlacements[] = {wearing("crown")};

// The span does not own its elements. The arrays passed in stand at namespace scope, so a
// definition that keeps only the view stays valid for the whole run.
CharacterDef character(const char* id, std::span<const PartPlacement> placements) {
  CharacterDef def;
  def.id = id;
  def.placements = placements;
  return def;
}

const CharacterDef kPip = character("pip", kPipPlacements);
const CharacterDef kMo = character("mo", kMoPlacements);
// The order matters: both characters wear the crown, and its list is expected as "pip" and then
// "mo". The length is passed by hand to the fixture's constructor, so a character added here needs
// a new count there.
const CharacterDef* const kMemoryCharacters[] = {&kPip, &kMo};

// A fragment without braces or outer commas, used for today, the week, its days and the total
// alike. A new counter has to be added here at its place in the answer, or the reset comparison
// fails in all of those objects.
constexpr const char* kZeroCounters =
    R"("taps":0,"strokes":0,"pomodoros":0,"timers":0,"claude_done":0,"greetings":0,"songs":0,)"
    R"("tests_passed":0,"tests_failed":0,"appointments":0)";

// Only the id and the metric are put in quotes here. Names, hints, slots and characters go in as
// they are, so callers must pass finished JSON. Locked, not worn and progress 0 are fixed, because
// that is how an accessory reads after a reset.
std::string empty_accessory(const char* id, const char* names, const char* hints, int goal,
                            const char* metric, const char* slots, const char* characters) {
  return std::string(R"({"id":")") + id + R"(","name":)" + names + R"(,"hint":)" + hints +
         R"(,"unlocked":false,"progress":0,"goal":)" + std::to_string(goal) + R"(,"metric":")" +
         metric + R"(","worn":false,"slots":)" + slots + R"(,"characters":)" + characters + "}";
}

// The memory as it reads right after a reset, before the day is stamped again.
std::string emptied_document() {
  // Copied into a string because a literal and a char pointer cannot be joined with +.
  const std::string zeros = kZeroCounters;
  std::string week = "{" + zeros + R"(,"days":[)";
  // The week keeps its seven entries even when nothing is recorded; they then have a null date and
  // count as not attended.
  for (int i = 0; i < 7; ++i) {
    week += std::string(i > 0 ? "," : "") + R"({"date":null,"attended":false,)" + zeros + "}";
  }
  week += "]}";
  // Listed in the order of the answer, which other tests rely on by index: the bow is 0, the party
  // hat 1 and the crown 5. Texts in which a closing bracket is followed by a quote need the R"x(
  // form, since the plain form would end at that point.
  const std::string accessories[] = {
      empty_accessory("bow", R"({"de":"Schleife","en":"Hair bow"})",
                      R"({"de":"An 2 Tagen vorbeischauen","en":"Drop by on 2 days"})", 2, "days",
                      R"(["ears"])", R"(["pip"])"),
      empty_accessory("party_hat", R"({"de":"Partyhut","en":"Party hat"})",
                      R"x({"de":"10× streicheln (Figur gedrückt halten)",)x"
                      R"x("en":"Stroke 10 times (hold the figure)"})x",
                      10, "strokes", R"(["head","above"])", "[]"),
      empty_accessory("glasses", R"({"de":"Brille","en":"Glasses"})",
                      R"({"de":"5 Pomodoros schaffen","en":"Finish 5 Pomodoros"})", 5,
                      "pomodoros", R"(["eyes"])", "[]"),
      empty_accessory("flower", R"({"de":"Blume","en":"Flower"})",
                      R"x({"de":"3 Wetterlagen zusammen erleben (Modul Wetter)",)x"
                      R"x("en":"Live through 3 kinds of weather (weather module)"})x",
                      3, "weather_kinds", R"(["hand"])", "[]"),
      empty_accessory("headphones", R"({"de":"Kopfhörer","en":"Headphones"})",
                      R"x({"de":"Claude wird 10× fertig (Modul Claude-Status)",)x"
                      R"x("en":"Claude finishes 10 times (Claude status module)"})x",
                      10, "claude_done", R"(["ears"])", "[]"),
      empty_accessory("crown", R"({"de":"Krone","en":"Crown"})",
                      R"({"de":"7 Tage in Folge vorbeischauen","en":"Drop by 7 days in a row"})",
                      7, "best_streak", R"(["head"])", R"(["pip","mo"])"),
      empty_accessory("wizard_hat", R"({"de":"Zauberhut","en":"Wizard hat"})",
                      R"({"de":"100× antippen","en":"Tap 100 times"})", 100, "taps",
                      R"(["head","above"])", "[]"),
      empty_accessory("halo", R"({"de":"Heiligenschein","en":"Halo"})",
                      R"x({"de":"Sehr enge Bindung (900 von 1000)",)x"
                      R"x("en":"A very close bond (900 of 1000)"})x",
                      900, "bond", R"(["above"])", "[]"),
  };
  // A comma goes in front of an entry only once the list holds something, so none leads or trails.
  std::string list;
  for (const std::string& entry : accessories) list += (list.empty() ? "" : ",") + entry;
  // Dates, first visit and habits are null rather than zero, which keeps "not known" apart from a
  // real value such as minute 0. The bond starts in its lowest level, which runs from 0 to 150.
  return R"({"available":true,"today":{"date":null,)" + zeros +
         R"(,"first":null,"weather":[]},"week":)" + week + R"(,"total":{)" + zeros +
         R"(,"days":0,"since":null,"weather_kinds":0},"streak":0,"best_streak":0,)"
         R"("bond":{"value":0,"max":1000,"level":0,"level_id":"shy","level_from":0,"level_to":150},)"
         R"("habits":{"usual_start_weekday":null,"usual_start_weekend":null,)"
         R"("favourite_stroke_hour":null},"accessories":[)" +
         list + "]}";
}

// Google Test builds a new object for each test, so a journal changed or reset in one test does
// not reach the next.
class MemoryApiTest : public testing::WebApiTest {
 protected:
  MemoryApiTest() : WebApiTest(kMemoryCharacters, 2) {}

  void SetUp() override {
    // The base set-up runs first, so nothing it prepares can replace the journal pointer and worn
    // mask set below.
    WebApiTest::SetUp();
    device.journal_record = &journal;
    today = days_from_civil(2026, 12, 14);
    journal.today.day = today;
    journal.today.counters[0] = 4;  // taps
    // Minutes are counted from 04:00, where the journal's day begins, so 0 is a real visit at
    // "04:00" and not an empty value.
    journal.today.first = 0;
    // Rain is named first here, yet the answer lists sunny before rain: the output order does not
    // follow this expression.
    journal.today.weather_kinds = kWeatherRain | kWeatherSunny;
    // The newest past day sits at index 0 of the history, while the answer lists the week with the
    // oldest day first.
    JournalDay yesterday = JournalDay::empty(today - 1);
    yesterday.counters[0] = 3;
    yesterday.first = 1200;
    journal.history[0] = yesterday;
    journal.totals[1] = 25;  // strokes: past the party hat's goal
    // Two days meet the bow's goal of 2 exactly. The best streak of 2 set below leaves the crown
    // at 2 of 7.
    journal.days = 2;
    journal.since = today - 1;
    journal.last = today;
    journal.streak = 2;
    journal.best = 2;
    journal.unlocked = 0x3;  // bow, party hat
    // Uses the same bit order as the unlocked mask: bit 1 is the party hat. The bow is unlocked
    // but not worn, which lets the test tell the two flags apart.
    device.worn = 0x2;
  }

  // Sends a new request on each call, so it reports the journal as it stands at that moment. The
  // status and type checks do not stop the test; the body is parsed in either case.
  Json memory() {
    ApiResponse response = send("GET", "/api/memory");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, "application/json");
    return testing::doc(response.body);
  }

  Journal journal;
  // A day number, so yesterday is simply today - 1.
  int32_t today = 0;
};

// The reset is sent with a valid confirmation, so the 501 can only come from the absent journal
// and not from the body.
TEST_F(MemoryApiTest, DeviceWithoutJournalIsNotSupported) {
  device.journal_record = nullptr;
  for (const auto& [method, path] :
       {std::pair{"GET", "/api/memory"}, {"POST", "/api/memory/reset"}}) {
    ApiResponse response = send(method, path, R"({"confirm":true})");
    EXPECT_EQ(response.status, 501) << path;
    EXPECT_EQ(response.body, R"({"error":"not_supported"})") << path;
  }
  EXPECT_EQ(device.memory_resets, 0);
}

TEST_F(MemoryApiTest, TodayAndTheWeek) {
  Json answer = memory();
  EXPECT_EQ(json_write(answer["today"]),
            R"({"date":"2026-12-14","taps":4,"strokes":0,"pomodoros":0,"timers":0,)"
            R"("claude_done":0,"greetings":0,"songs":0,"tests_passed":0,"tests_failed":0,)"
            R"("appointments":0,"first":"04:00","weather":["sunny","rain"]})");
  // Today counts toward the week: 4 taps today and 3 yesterday make 7.
  EXPECT_EQ(answer["week"]["taps"], 7);
  const Json& days = answer["week"]["days"];
  // An assertion that ends the test, because the lines below index up to 6.
  ASSERT_EQ(days.size(), 7u);
  // Index 6 is today, so index 0 is today - 6. That day has a date although nothing was recorded
  // on it, and only "attended" tells it from a visited day.
  EXPECT_EQ(days[0]["date"], "2026-12-08");
  EXPECT_EQ(days[0]["attended"], false);
  EXPECT_EQ(days[5]["date"], "2026-12-13");
  EXPECT_EQ(days[5]["attended"], true);
  EXPECT_EQ(days[5]["taps"], 3);
  EXPECT_EQ(days[6]["date"], "2026-12-14");
  EXPECT_EQ(json_write(answer["total"]["since"]), R"("2026-12-13")");
  EXPECT_EQ(answer["total"]["days"], 2);
  EXPECT_EQ(answer["streak"], 2);
}

TEST_F(MemoryApiTest, FirstVisitMinutesShowTheClockTime) {
  // 1200 minutes are 20 hours, and 04:00 plus 20 hours wraps round to "00:00". 1439 is the last
  // minute of the journal's day, one before the next 04:00.
  for (const auto& [minute, clock] :
       {std::pair<int16_t, const char*>{0, "04:00"}, {1200, "00:00"}, {1439, "03:59"}}) {
    journal.today.first = minute;
    EXPECT_EQ(memory()["today"]["first"], clock) << minute;
  }
}

TEST_F(MemoryApiTest, BondLevelsAndHabits) {
  // A level begins at its "level_from": 149 is still level 0 and 150 is already level 1. The
  // highest level has no successor, so a bond of 1000 stays in level 3 with "level_to" at the
  // maximum.
  for (const auto& [bond, expected] :
       {std::pair<uint16_t, const char*>{149, R"("level":0,"level_id":"shy","level_from":0,"level_to":150)"},
        {150, R"("level":1,"level_id":"familiar","level_from":150,"level_to":400)"},
        {400, R"("level":2,"level_id":"friends","level_from":400,"level_to":700)"},
        {1000, R"x("level":3,"level_id":"inseparable","level_from":700,"level_to":1000)x"}}) {
    journal.bond = bond;
    EXPECT_EQ(json_write(memory()["bond"]), R"({"value":)" + std::to_string(bond) +
                                                R"(,"max":1000,)" + expected + "}");
  }
  // Weekday comes first, weekend second. Three samples are enough for a time to be shown; the
  // weekend with two stays null.
  journal.usual_start_samples = {3, 2};
  // Held in sixteenths of a minute after 04:00: 60 * 16 = 960, and 960 / 16 = 60 minutes, which
  // reads as "05:00".
  journal.usual_start_x16 = {60 * 16, 0};
  // The index is the clock hour itself and comes back unchanged as 21, with no shift by the 04:00
  // start.
  journal.stroke_hours[21] = 10;
  EXPECT_EQ(json_write(memory()["habits"]),
            R"({"usual_start_weekday":"05:00","usual_start_weekend":null,)"
            R"("favourite_stroke_hour":21})");
}

TEST_F(MemoryApiTest, AccessoriesShowProgressUpToTheGoal) {
  // Kept as a copy, because the document returned by memory() is gone at the end of this statement
  // and a reference into it would dangle.
  const Json list = memory()["accessories"];
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0]["unlocked"], true);
  EXPECT_EQ(list[0]["worn"], false);
  EXPECT_EQ(list[0]["progress"], 2);
  EXPECT_EQ(list[1]["id"], "party_hat");
  EXPECT_EQ(list[1]["worn"], true);
  // 25 strokes are in the journal, but progress stops at the goal of 10.
  EXPECT_EQ(list[1]["progress"], 10);
  EXPECT_EQ(list[1]["goal"], 10);
  EXPECT_EQ(list[5]["progress"], 2);  // the best streak
  EXPECT_EQ(json_write(list[5]["characters"]), R"(["pip","mo"])");
}

// Only the boolean true confirms. The number 1, the string "true", broken JSON and a document that
// is no object all get the same answer, and the journal keeps its day.
TEST_F(MemoryApiTest, ResetNeedsTheConfirmation) {
  for (const char* body : {"", "{", R"({"confirm":1})", R"({"confirm":"true"})", "[true]"}) {
    ApiResponse response = send("POST", "/api/memory/reset", body);
    EXPECT_EQ(response.status, 400) << body;
    EXPECT_EQ(response.body, R"({"error":"confirm_required"})") << body;
  }
  EXPECT_EQ(device.memory_resets, 0);
  EXPECT_EQ(journal.today.day, today);
}

TEST_F(MemoryApiTest, ResetAnswersTheEmptiedMemory) {
  ApiResponse response = send("POST", "/api/memory/reset", R"({"confirm":true})");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(device.memory_resets, 1);
  // The answer to the reset is already the emptied memory, so a client needs no second request.
  // The party hat was unlocked and worn before and must now read as neither.
  EXPECT_EQ(response.body, emptied_document());
  // Asking again must give the same text, which shows that the journal itself was emptied and not
  // just the answer.
  EXPECT_EQ(send("GET", "/api/memory").body, emptied_document());
}

}  // namespace
}  // namespace vormelind
