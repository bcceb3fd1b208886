/*
 * Chooses and builds the German or English lines spoken about the journal. Greetings and bond
 * phrases are picked from constant tables by greeting kind, hour, weekday, bond level and a random
 * number from the caller, so equal inputs give equal lines. They are returned as pointers to
 * string literals, which nobody frees. The day summary alone is assembled at run time and copied
 * into the caller's buffer. No function here changes the journal.
 */
#include "core/journal_texts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/civil_date.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr size_t kMinSummaryBuffer = 16;
constexpr size_t kPartBytes = 40;  // each part at most 39 bytes

// pick() hands out these pointers bare, so both texts must outlive every caller, as literals do.
struct Line {
  const char* de;
  const char* en;
};

const char* pick(const Line& line, bool german) { return german ? line.de : line.en; }

constexpr Line kFirst = {"Hallo! Schön, dich kennenzulernen.", "Hello! Nice to meet you."};
constexpr Line kBackClose = {"Da bist du ja wieder! Wie schön!", "There you are again! How lovely!"};
constexpr Line kBack = {"Oh, hallo! Schön, dass du wieder da bist.",
                        "Oh, hello! Nice to have you back."};
constexpr Line kEarlyClose = {"Schon wach? Du bist früh dran!", "Up already? You're early!"};
constexpr Line kEarly = {"Du bist früh dran!", "You're early today!"};
constexpr Line kLateMorning = {"Guten Morgen! Lange geschlafen?", "Good morning! Slept in?"};
constexpr Line kLate = {"Hallo! Heute später dran?", "Hello! Later than usual today?"};
// usual_greeting() takes random % 3, so a change in the number of variants must change that
// divisor too.
constexpr Line kShy[] = {
    {"Oh. Hallo.", "Oh. Hello."}, {"Ähm … hallo.", "Uhm … hi."}, {"Hallo …", "Hello …"}};
constexpr Line kDaytime = {"Hallo! Schön, dass du da bist.", "Hello! Nice that you're here."};
constexpr Line kEvening = {"Guten Abend!", "Good evening!"};
constexpr Line kStillUp = {"Noch wach? Hallo!", "Still up? Hello!"};
constexpr Line kWeekendMorning = {"Guten Morgen! Heute ganz entspannt?",
                                  "Good morning! Taking it easy today?"};
constexpr Line kMondayMorning = {"Guten Morgen! Neue Woche, neues Glück.",
                                 "Good morning! New week, new luck."};
constexpr Line kFridayMorning = {"Guten Morgen! Fast Wochenende.", "Good morning! Almost weekend."};
constexpr Line kMorning = {"Guten Morgen!", "Good morning!"};
constexpr Line kMorningClose = {"Guten Morgen! Ich hab mich auf dich gefreut.",
                                "Good morning! I was looking forward to you."};

// The divisors in bond_phrase() (2, 2 and 3) must match the lengths of these three tables.
constexpr Line kBondShy[] = {{"Oh! … hallo.", "Oh! … hello."}, {"Huch. Hi.", "Eek. Hi."}};
constexpr Line kBondFriends[] = {{"Ich mag dich.", "I like you."},
                                 {"Schön, dass du da bist.", "Nice that you're here."}};
constexpr Line kBondInseparable[] = {{"Wir zwei sind ein Team!", "We two are a team!"},
                                     {"Ich mag dich so!", "I like you so much!"},
                                     {"Schön, dass es dich gibt.", "Glad you exist."}};

// The order of the tests matters. Level 0 gets a shy line at any hour, and once the daytime,
// evening and night hours are gone only 4 to 10 remain for the morning lines. The weekday beats
// the level there: a Monday at 08:00 gives kMondayMorning even at level 3, so kMorningClose is
// left for Tuesday to Thursday.
const Line& usual_greeting(int hour, int weekday, int level, uint32_t random) {
  if (level == 0) return kShy[random % 3];
  if (hour >= 11 && hour <= 16) return kDaytime;
  if (hour >= 17 && hour <= 21) return kEvening;
  if (hour >= 22 || hour <= 3) return kStillUp;
  if (weekday == 0 || weekday == 6) return kWeekendMorning;
  if (weekday == 1) return kMondayMorning;
  if (weekday == 5) return kFridayMorning;
  return level >= 3 ? kMorningClose : kMorning;
}

void append_part(std::string& text, const char* part) {
  if (!text.empty()) text += ", ";
  text += part;
}

}  // namespace

// Only pomodoros, finished Claude runs, strokes, taps and timers are told; a day with nothing but
// songs or test results returns false. One pomodoro, three taps and two timers at level 1 give
// "Today: 1 Pomodoro, 3× tapped. Good night!".
bool day_summary_text(const JournalDay& row, int level, bool german, char* buffer, size_t size) {
  if (buffer == nullptr || size < kMinSummaryBuffer) return false;
  const unsigned pomodoros = row.count(JournalCounter::Pomodoros);
  const unsigned done = row.count(JournalCounter::ClaudeDone);
  const unsigned strokes = row.count(JournalCounter::Strokes);
  const unsigned taps = row.count(JournalCounter::Taps);
  const unsigned timers = row.count(JournalCounter::Timers);

  std::string parts;
  // Counts have at most five digits, so the longest part, "65535× Claude fertig", takes 21 bytes
  // in UTF-8 and fits.
  char part[kPartBytes];
  if (pomodoros > 0) {
    std::snprintf(part, sizeof part, "%u Pomodoro%s", pomodoros, pomodoros == 1 ? "" : "s");
    append_part(parts, part);
  }
  if (done > 0) {
    // The number stands first in German and last in English, so the whole format is swapped; each
    // must take exactly one unsigned value.
    std::snprintf(part, sizeof part, german ? "%u× Claude fertig" : "Claude done %u×", done);
    append_part(parts, part);
  }
  if (strokes > 0) {
    std::snprintf(part, sizeof part, german ? "%u× gestreichelt" : "%u× stroked", strokes);
    append_part(parts, part);
  } else if (taps > 0) {
    // Taps are mentioned only on a day without strokes.
    std::snprintf(part, sizeof part, german ? "%u× angetippt" : "%u× tapped", taps);
    append_part(parts, part);
  }
  // Timers are left out as soon as a pomodoro is listed.
  if (timers > 0 && pomodoros == 0) {
    if (german) {
      std::snprintf(part, sizeof part, "%u Timer", timers);
    } else {
      std::snprintf(part, sizeof part, "%u timer%s", timers, timers == 1 ? "" : "s");
    }
    append_part(parts, part);
  }
  if (parts.empty()) return false;

  const bool close = level >= 2;
  std::string text = german ? "Heute: " : "Today: ";
  text += parts;
  text += ". ";
  text += german ? (close ? "Schöner Tag mit dir!" : "Gute Nacht!")
                 : (close ? "Lovely day with you!" : "Good night!");
  // One byte is held back for the terminator, and the cut avoids splitting characters such as "×"
  // or "ö".
  const size_t length = cut_utf8_length(text, size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return true;
}

const char* greeting_text(const JournalNote& note, const LocalTime& time, int level,
                          bool german, uint32_t random) {
  const int hour = time.hour;
  switch (note.greeting) {
    case GreetingKind::First: return pick(kFirst, german);
    case GreetingKind::Back: return pick(level >= 2 ? kBackClose : kBack, german);
    case GreetingKind::Early: return pick(level >= 2 ? kEarlyClose : kEarly, german);
    // A late visit at 11:30 still gets the morning line; from 12:00 on it is the neutral one.
    case GreetingKind::Late: return pick(hour >= 4 && hour <= 11 ? kLateMorning : kLate, german);
    case GreetingKind::Usual: break;
  }
  // Only the usual kind depends on weekday and random; the other kinds have returned above.
  return pick(usual_greeting(hour, journal_weekday(time), level, random), german);
}

const char* bond_phrase(int level, bool german, uint32_t random) {
  if (random % 4 != 0) return nullptr;
  // random is a multiple of 4 here, so random % 2 would always be 0; dividing first frees the
  // choice. For random = 12, r is 3: level 2 takes entry 1 and level 3 takes entry 0.
  const uint32_t r = random / 4;
  switch (level) {
    case 0: return pick(kBondShy[r % 2], german);
    case 2: return pick(kBondFriends[r % 2], german);
    case 3: return pick(kBondInseparable[r % 3], german);
    default: return nullptr;
  }
}

}  // namespace vormelind
