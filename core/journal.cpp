/*
 * Keeps the journal record current as events, weather and clock readings come in, and answers
 * questions about it. note() moves the record to the event's day, bumps the counters, lets
 * first_visit() handle a day's opening visit, adds bond and runs check_unlocks() last, so that
 * unlocks see the new numbers. A change of day goes through roll_over(), which files today's row
 * and charges absence to the bond. Nothing here writes to storage: changes raise dirty, and a
 * reset or an unlock raises save_soon as well. While today.day is kNoDay, no dated event has
 * arrived yet.
 */
#include "core/journal.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "core/accessory.h"
#include "core/civil_date.h"

namespace vormelind {
namespace {

// Indexed by JournalCounter, so a reordered enum needs the same reorder here and in kEventGain.
constexpr const char* kCounterKeys[kJournalCounterCount] = {
    "taps", "strokes", "pomodoros", "timers", "claude_done", "greetings", "songs",
    "tests_passed", "tests_failed", "appointments"};

// Bond earned per counted event, in JournalCounter order.
constexpr uint8_t kEventGain[kJournalCounterCount] = {1, 2, 3, 1, 1, 0, 0, 0, 0, 0};
// Comes on top of the event's own gain: a day opened by a stroke earns 4 + 2 = 6.
constexpr uint32_t kVisitGain = 4;

// Absence: the two days after a visit are free, then each day costs 2 %.
constexpr int64_t kFreeAbsenceDays = 2;
// Bounds the loop in apply_decay() after a huge clock jump; a full bond of 1000 reaches zero well
// before 400 charges.
constexpr int64_t kMaxDecayDays = 400;
constexpr uint16_t kDecayDivisor = 50;

// A greeting is early or late when the visit is this far from the usual start.
constexpr int32_t kEarlyMinutes = 44;
constexpr int32_t kLateMinutes = 89;
constexpr int64_t kBackAfterGapDays = 2;
constexpr uint16_t kSamplesForUsual = 3;
constexpr uint16_t kSamplesForMean = 5;

constexpr uint32_t kFavouriteHourMinStrokes = 10;
constexpr int32_t kMinutesPerDay = 1440;
// (h x 60 + kReviewOffsetMinutes) mod 1440 is one hour before hour h,
// counted from 04:00.
constexpr int32_t kReviewOffsetMinutes = 4020;

constexpr uint16_t kBondLevelFrom[] = {150, 400, 700};

// Stops at the type's maximum, because wrapping to zero would lose the whole count.
void bump(uint16_t& value) {
  if (value < std::numeric_limits<uint16_t>::max()) ++value;
}

void bump(uint32_t& value) {
  if (value < std::numeric_limits<uint32_t>::max()) ++value;
}

void bump_counter(JournalDay& row, JournalCounter counter) {
  bump(row.counters[static_cast<int>(counter)]);
}

// Kind 3 gives 1 << 3 = 8, which is kWeatherRain. A negative kind yields no bit, since shifting by
// it would be undefined.
int weather_bit(WeatherCondition condition) {
  const int kind = weather_kind(condition);
  return kind < 0 ? 0 : 1 << kind;
}

}  // namespace

const char* journal_counter_key(int counter) {
  if (counter < 0 || counter >= kJournalCounterCount) return "";
  return kCounterKeys[counter];
}

JournalTime journal_time(const LocalTime& time) {
  JournalTime t;
  t.day = journal_day_index(time);
  t.minute = journal_minute_of_day(time);
  t.weekday = journal_weekday(time);
  t.hour = time.hour;
  return t;
}

int bond_level(uint16_t bond) {
  int level = 0;
  for (uint16_t from : kBondLevelFrom) {
    if (bond >= from) ++level;
  }
  return level;
}

// --- Changes

void Journal::reset() {
  const uint32_t kept_save_ms = last_save_ms;
  *this = Journal{};
  last_save_ms = kept_save_ms;
  // Both flags are raised after the assignment, which has just cleared them.
  dirty = true;
  save_soon = true;
}

bool Journal::ensure_today(const LocalTime& time) {
  const int32_t day = journal_time(time).day;
  if (today.day == kNoDay) {
    // No decay on the very first day: there was no absence yet.
    today.day = day;
    dirty = true;
    return false;
  }
  if (today.day >= day) return false;  // a clock that went back rewinds nothing
  roll_over(day);
  return true;
}

// Needs a known today.day that is older than day. Skipped days get no row, so neighbouring history
// rows may be several days apart and readers must match on the day number, not the index.
void Journal::roll_over(int32_t day) {
  std::move_backward(history.begin(), history.end() - 1, history.end());
  history[0] = today;
  today = JournalDay::empty(day);
  apply_decay(day);
  dirty = true;
}

// Charges the finished days from first_charged to day - 1; day itself may still bring a visit.
// With last = 100 and day = 105, days 103 and 104 are charged, and a bond of 500 drops to 490,
// then 481. decay becomes 104, so the next roll-over starts at 105 and charges no day twice. Below
// 100 the loss is one point a day, which lets the bond reach zero.
void Journal::apply_decay(int32_t day) {
  if (last == kNoDay) return;
  int64_t first_charged = int64_t{last} + kFreeAbsenceDays + 1;
  if (decay != kNoDay && decay >= first_charged) first_charged = int64_t{decay} + 1;
  const int64_t charged = std::min<int64_t>(day - first_charged, kMaxDecayDays);
  for (int64_t i = 0; i < charged && bond > 0; ++i) {
    bond -= std::min<uint16_t>(bond, std::max<uint16_t>(1, bond / kDecayDivisor));
  }
  if (decay < day - 1) decay = day - 1;
}

JournalNote Journal::note_at(JournalCounter counter, const std::optional<LocalTime>& time) {
  if (!time) return note(counter, std::nullopt);
  return note(counter, journal_time(*time));
}

// An event dated before today.day is counted under today. Without a time the counters and bond
// still grow, but no visit, streak or stroke hour is recorded.
JournalNote Journal::note(JournalCounter counter, const std::optional<JournalTime>& time) {
  JournalNote result;
  const int k = static_cast<int>(counter);
  if (k < 0 || k >= kJournalCounterCount) return result;
  if (time) {
    if (today.day == kNoDay) {
      today.day = time->day;
    } else if (time->day > today.day) {
      roll_over(time->day);
    }
  }
  bump(today.counters[k]);
  bump(totals[k]);
  if (counter == JournalCounter::Strokes && time && time->hour >= 0 &&
      time->hour < kStrokeHourCount) {
    bump(stroke_hours[time->hour]);
  }
  // Relies on the enum order: taps, strokes, pomodoros and timers count as visits, later counters
  // do not.
  const bool is_visit = k <= static_cast<int>(JournalCounter::Timers);
  if (is_visit && time && today.first < 0) first_visit(*time, result);
  add_bond(kEventGain[k]);
  dirty = true;
  result.new_unlocks = check_unlocks();
  return result;
}

void Journal::first_visit(const JournalTime& time, JournalNote& note) {
  const int which = (time.weekday == 0 || time.weekday == 6) ? kWeekend : kWeekdays;
  note.first_visit = true;
  if (last == kNoDay) {
    note.greeting = GreetingKind::First;
  } else {
    const bool back = int64_t{today.day} - last > kBackAfterGapDays;
    note.greeting = back ? GreetingKind::Back : GreetingKind::Usual;
    // With a usual start of 240 (08:00), a visit before minute 196 (07:16) is early and one after
    // 329 (09:29) is late.
    if (!back && usual_start_samples[which] >= kSamplesForUsual) {
      const int32_t usual = (usual_start_x16[which] + 8) / 16;
      if (time.minute < usual - kEarlyMinutes) note.greeting = GreetingKind::Early;
      if (time.minute > usual + kLateMinutes) note.greeting = GreetingKind::Late;
    }
  }
  today.first = static_cast<int16_t>(time.minute);
  // Learned after the greeting was chosen, so a visit is compared with earlier ones and not with
  // itself.
  learn_start(time.minute, which);
  if (since == kNoDay) since = today.day;
  bump(days);
  streak = (last != kNoDay && int64_t{last} == int64_t{today.day} - 1)
               ? static_cast<uint16_t>(std::min<uint32_t>(streak + 1u, 65535))
               : 1;
  best = std::max(best, streak);
  // Must follow the greeting and streak steps, which still need the previous visit's day.
  last = today.day;
  bump_counter(today, JournalCounter::Greetings);
  bump(totals[static_cast<int>(JournalCounter::Greetings)]);
  add_bond(kVisitGain);
}

// The first five samples form a plain mean: minutes 240 and 250 give (4000 + 3840) / 2 = 3920, or
// 245 minutes. After that an average of 3840 and a visit at minute 300 give 3840 + 960 / 5 = 4032,
// or 252 minutes.
void Journal::learn_start(int32_t minute, int which) {
  uint16_t& n = usual_start_samples[which];
  int32_t& average = usual_start_x16[which];
  const int64_t sample = int64_t{minute} * 16;
  if (n >= kSamplesForMean) {
    // A moving average that weights the new visit by one fifth.
    average = static_cast<int32_t>(average + (sample - average) / 5);
    bump(n);
  } else {
    average = static_cast<int32_t>((sample + int64_t{average} * n) / (n + 1));
    ++n;
  }
}

void Journal::add_bond(uint32_t amount) {
  // Also protects the subtraction below from wrapping when a loaded gain is above the daily limit.
  if (today.gain >= kDailyGainMax) return;
  const uint32_t added = std::min<uint32_t>(amount, kDailyGainMax - today.gain);
  today.gain = static_cast<uint8_t>(today.gain + added);
  bond = static_cast<uint16_t>(std::min<uint32_t>(bond + added, kBondMax));
}

// Unlocked bits are skipped and never cleared here, so an accessory earned through bond stays
// after the bond decays.
uint32_t Journal::check_unlocks() {
  uint32_t fresh = 0;
  for (int i = 0; i < kAccessoryCount; ++i) {
    const uint32_t bit = 1u << i;
    if ((unlocked & bit) != 0) continue;
    if (metric(accessory_table[i].metric) >= accessory_table[i].goal) fresh |= bit;
  }
  if (fresh != 0) {
    unlocked |= fresh;
    dirty = true;
    save_soon = true;
  }
  return fresh;
}

uint32_t Journal::note_weather(WeatherCondition condition) {
  const int bit = weather_bit(condition);
  if (bit == 0) return 0;
  if ((today.weather_kinds & bit) == 0) {
    today.weather_kinds = static_cast<uint16_t>(today.weather_kinds | bit);
    dirty = true;
  }
  if ((weather_kinds & bit) == 0) {
    weather_kinds = static_cast<uint16_t>(weather_kinds | bit);
    dirty = true;
  }
  return check_unlocks();
}

// --- Queries

JournalDay Journal::day_record(int32_t n) const {
  if (n == 0) return today;
  if (today.day == kNoDay) return JournalDay{};
  const int32_t wanted = static_cast<int32_t>(int64_t{today.day} - n);
  for (const JournalDay& row : history) {
    if (row.day == wanted) return row;
  }
  return JournalDay::empty(wanted);
}

bool Journal::review_due(const LocalTime& time, int night_start_hour) const {
  if (today.first < 0 || review == today.day) return false;
  const JournalTime now = journal_time(time);
  if (now.day != today.day) return false;
  // Night start 22 gives (1320 + 4020) % 1440 = 1020, which is 21:00 counted from 04:00.
  const int32_t from = (night_start_hour * 60 + kReviewOffsetMinutes) % kMinutesPerDay;
  return now.minute >= from;
}

int32_t Journal::usual_start(int which) const {
  if (which < 0 || which > 1 || usual_start_samples[which] < kSamplesForUsual) return -1;
  return (usual_start_x16[which] + 8) / 16;
}

int Journal::weather_kind_count() const { return std::popcount(weather_kinds); }

// Returns a clock hour, not one counted from 04:00; on a tie the earliest hour wins.
int32_t Journal::favourite_stroke_hour() const {
  uint32_t sum = 0;
  for (uint16_t n : stroke_hours) sum += n;
  if (sum < kFavouriteHourMinStrokes) return -1;
  return static_cast<int32_t>(std::max_element(stroke_hours.begin(), stroke_hours.end()) -
                              stroke_hours.begin());
}

uint32_t Journal::week_total(JournalCounter counter) const {
  const int k = static_cast<int>(counter);
  if (k < 0 || k >= kJournalCounterCount) return 0;
  uint32_t sum = today.counters[k];
  if (today.day == kNoDay) return sum;
  for (const JournalDay& row : history) {
    const int64_t age = int64_t{today.day} - row.day;
    // After a gap, history can hold rows older than a week, so age decides and not position.
    if (row.day != kNoDay && age >= 1 && age <= kJournalHistoryDays) sum += row.counters[k];
  }
  return sum;
}

uint32_t Journal::metric(JournalMetric metric) const {
  auto total = [this](JournalCounter c) { return totals[static_cast<int>(c)]; };
  switch (metric) {
    case JournalMetric::Strokes: return total(JournalCounter::Strokes);
    case JournalMetric::Taps: return total(JournalCounter::Taps);
    case JournalMetric::Pomodoros: return total(JournalCounter::Pomodoros);
    case JournalMetric::ClaudeDone: return total(JournalCounter::ClaudeDone);
    case JournalMetric::Days: return days;
    case JournalMetric::BestStreak: return best;
    case JournalMetric::WeatherKinds: return static_cast<uint32_t>(weather_kind_count());
    case JournalMetric::Bond: return bond;
  }
  return 0;
}

// The streak field is only rewritten at a visit. With last = 100 it still counts on day 101, where
// a visit may yet come, and reads as 0 from day 102.
uint16_t Journal::current_streak() const {
  if (last == kNoDay || today.day == kNoDay) return 0;
  return int64_t{last} >= int64_t{today.day} - 1 ? streak : 0;
}

}  // namespace vormelind
