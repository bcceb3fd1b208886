/*
 * Checks the sentences made from journal data: the evening summary of a day, the greeting for a
 * visit and the short phrase after a touch. Each text depends on the bond level and on a language
 * flag, and the random number is passed in, so every expected line is fixed. The summary is
 * written into a buffer of the caller, while greeting_text and bond_phrase hand back a string or,
 * for the phrase, a null pointer when nothing is said.
 */
#include "core/journal_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "journal_fixtures.h"

namespace vormelind {
namespace {

using testing::local_time_on;

constexpr int32_t kMonday = 20402;  // 2025-11-10

// Counters not listed stay 0, as they are in an empty row.
JournalDay day_with(std::initializer_list<std::pair<JournalCounter, uint16_t>> counts) {
  JournalDay row = JournalDay::empty(kMonday);
  for (auto [counter, n] : counts) row.counters[static_cast<int>(counter)] = n;
  return row;
}

// size may be smaller than the buffer to test a cut, but must not exceed its 160 bytes.
std::string summary(const JournalDay& row, int level, bool german, size_t size = 160) {
  char buffer[160];
  if (!day_summary_text(row, level, german, buffer, size)) return "(none)";
  return buffer;
}

// Not every count gets a part: timers show only without Pomodoros, and taps only without strokes.
// Songs and greetings alone give no summary at all. From level 2 on the closing words are the
// warmer ones.
TEST(DaySummary, PartsInOrder) {
  using C = JournalCounter;
  struct Case {
    JournalDay row;
    int level;
    bool german;
    const char* text;
  } cases[] = {
      {day_with({{C::Taps, 3}, {C::Strokes, 1}}), 0, false, "Today: 1× stroked. Good night!"},
      {day_with({{C::Taps, 3}, {C::Strokes, 1}}), 1, true, "Heute: 1× gestreichelt. Gute Nacht!"},
      {day_with({{C::Timers, 2}}), 0, false, "Today: 2 timers. Good night!"},
      {day_with({{C::Timers, 1}}), 0, false, "Today: 1 timer. Good night!"},
      {day_with({{C::Timers, 2}}), 0, true, "Heute: 2 Timer. Gute Nacht!"},
      {day_with({{C::Pomodoros, 1}, {C::Timers, 2}}), 0, false, "Today: 1 Pomodoro. Good night!"},
      {day_with({{C::Pomodoros, 2}, {C::Strokes, 5}}), 2, false,
       "Today: 2 Pomodoros, 5× stroked. Lovely day with you!"},
      {day_with({{C::ClaudeDone, 3}, {C::Taps, 4}}), 3, true,
       "Heute: 3× Claude fertig, 4× angetippt. Schöner Tag mit dir!"},
      {day_with({{C::ClaudeDone, 1}}), 3, false, "Today: Claude done 1×. Lovely day with you!"},
      {day_with({{C::Songs, 9}, {C::Greetings, 1}}), 0, false, "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(summary(c.row, c.level, c.german), c.text);
}

// Sizes are in bytes and include the terminating zero. "Today: 1× stroked" takes 18 bytes, as × is
// two, so 15 can't hold the first part and nothing is written. The closing words may be cut.
TEST(DaySummary, SmallBuffers) {
  const JournalDay row = day_with({{JournalCounter::Strokes, 1}});
  EXPECT_EQ(summary(row, 0, false, 15), "(none)");
  // A cut inside "ö" keeps the whole character out.
  EXPECT_EQ(summary(row, 2, true, 30), "Heute: 1× gestreichelt. Sch");
  EXPECT_EQ(summary(row, 2, true, 31), "Heute: 1× gestreichelt. Schö");
}

// Times are at half past the hour. The special kinds come before the lines for weekday and time of
// day, and the late greeting says good morning for longer than the usual one: at 11:30 it still
// does. The usual cases start at level 1 because level 0 has its own shy lines.
TEST(Greeting, ByKindTimeAndBond) {
  using G = GreetingKind;
  struct Case {
    GreetingKind kind;
    int32_t day;
    int hour;
    int level;
    const char* en;
  } cases[] = {
      {G::First, kMonday, 10, 3, "Hello! Nice to meet you."},
      {G::Back, kMonday, 10, 2, "There you are again! How lovely!"},
      {G::Back, kMonday, 10, 1, "Oh, hello! Nice to have you back."},
      {G::Early, kMonday, 6, 2, "Up already? You're early!"},
      {G::Early, kMonday, 6, 0, "You're early today!"},
      {G::Late, kMonday, 11, 1, "Good morning! Slept in?"},
      {G::Late, kMonday, 12, 1, "Hello! Later than usual today?"},
      {G::Usual, kMonday, 10, 2, "Good morning! New week, new luck."},
      {G::Usual, kMonday, 11, 1, "Hello! Nice that you're here."},
      {G::Usual, kMonday, 17, 1, "Good evening!"},
      {G::Usual, kMonday, 22, 1, "Still up? Hello!"},
      {G::Usual, kMonday + 1, 3, 1, "Still up? Hello!"},
      {G::Usual, kMonday - 1, 9, 1, "Good morning! Taking it easy today?"},  // Sunday
      {G::Usual, kMonday + 4, 9, 1, "Good morning! Almost weekend."},
      {G::Usual, kMonday + 2, 9, 2, "Good morning!"},
      {G::Usual, kMonday + 2, 9, 3, "Good morning! I was looking forward to you."},
  };
  for (const Case& c : cases) {
    JournalNote note;
    note.greeting = c.kind;
    EXPECT_STREQ(greeting_text(note, local_time_on(c.day, c.hour, 30), c.level, false, 0), c.en)
        << static_cast<int>(c.kind) << " " << c.hour;
  }
}

// The random number picks a line by its remainder after division by three, so r + 3 gives the same
// line as r. The last check shows that level 2 leaves the shy lines behind.
TEST(Greeting, ShyLinesAtLevelZeroInBothLanguages) {
  JournalNote note;
  const LocalTime monday = local_time_on(kMonday, 10, 30);
  const char* en[] = {"Oh. Hello.", "Uhm … hi.", "Hello …"};
  const char* de[] = {"Oh. Hallo.", "Ähm … hallo.", "Hallo …"};
  for (uint32_t r = 0; r < 3; ++r) {
    EXPECT_STREQ(greeting_text(note, monday, 0, false, r + 3), en[r]);
    EXPECT_STREQ(greeting_text(note, monday, 0, true, r), de[r]);
  }
  EXPECT_STREQ(greeting_text(note, monday, 2, true, 0), "Guten Morgen! Neue Woche, neues Glück.");
}

// A phrase comes when the random number is divisible by four, and the quotient picks which one: 4
// gives the second and 8 the third. At level 1 even 0 stays silent.
TEST(BondPhrase, OneTouchInFour) {
  struct Case {
    int level;
    uint32_t random;
    const char* en;
  } cases[] = {
      {0, 0, "Oh! … hello."}, {0, 4, "Eek. Hi."},           {0, 1, nullptr},
      {1, 0, nullptr},        {2, 0, "I like you."},        {2, 4, "Nice that you're here."},
      {3, 0, "We two are a team!"}, {3, 4, "I like you so much!"}, {3, 8, "Glad you exist."},
      {3, 3, nullptr},
  };
  for (const Case& c : cases) {
    const char* text = bond_phrase(c.level, false, c.random);
    if (c.en == nullptr) {
      EXPECT_EQ(text, nullptr) << c.level << " " << c.random;
    } else {
      EXPECT_STREQ(text, c.en) << c.level << " " << c.random;
    }
  }
  EXPECT_STREQ(bond_phrase(3, true, 8), "Schön, dass es dich gibt.");
  EXPECT_STREQ(bond_phrase(0, true, 4), "Huch. Hi.");
}

}  // namespace
}  // namespace vormelind
