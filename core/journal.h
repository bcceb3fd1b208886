#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/journal_day.h"
#include "core/journal_words.h"
#include "core/local_time.h"
#include "core/weather_words.h"

// The character's memory of the days it spends with the user: today's and
// the last six days' counters, all-time totals, visits and streaks, the
// usual time of arrival, strokes by hour, weather lived through, the bond
// and the accessories it unlocked. A plain record, main thread only.
namespace vormelind {

inline constexpr int kJournalHistoryDays = 6;
inline constexpr int kStrokeHourCount = 24;
inline constexpr uint16_t kBondMax = 1000;
inline constexpr uint8_t kDailyGainMax = 25;

// A local time as the journal sees it: the day starts at 04:00.
struct JournalTime {
  int32_t day = kNoDay;  // days since 1970-01-01, minus one before 04:00
  int32_t minute = 0;    // minutes since 04:00 of that day, 0..1439
  int32_t weekday = 0;   // of the journal day, 0 = Sunday
  int32_t hour = 0;      // the local clock hour, unchanged
};

JournalTime journal_time(const LocalTime& time);

// What counting one event brought.
struct JournalNote {
  bool first_visit = false;
  GreetingKind greeting = GreetingKind::Usual;
  uint32_t new_unlocks = 0;  // accessory bits unlocked by this event
};

// 0 shy, 1 familiar, 2 friends, 3 inseparable.
int bond_level(uint16_t bond);

// Index of the usual start times and their sample counts.
enum UsualStart : int { kWeekdays = 0, kWeekend = 1 };

struct Journal {
  JournalDay today;
  std::array<JournalDay, kJournalHistoryDays> history{};  // newest first
  std::array<uint32_t, kJournalCounterCount> totals{};
  uint32_t days = 0;  // journal days with a visit
  uint16_t streak = 0;
  uint16_t best = 0;
  int32_t last = kNoDay;   // day of the last visit
  int32_t since = kNoDay;  // day of the first visit ever
  uint16_t weather_kinds = 0;
  std::array<uint16_t, kStrokeHourCount> stroke_hours{};
  // Average first-visit minute since 04:00 in sixteenths of a minute.
  std::array<int32_t, 2> usual_start_x16{};
  std::array<uint16_t, 2> usual_start_samples{};
  uint16_t bond = 0;
  int32_t decay = kNoDay;  // last day up to which absence has been charged
  // Bit i: row i of the accessory table is unlocked. Stored as "unlocked".
  uint32_t unlocked = 0;
  int32_t review = kNoDay;  // day of the last daily review
  bool dirty = false;
  bool save_soon = false;
  uint32_t last_save_ms = 0;  // not stored

  // --- Changes
  // Everything back to empty, marked for saving at once.
  void reset();
  // True only when the day rolled over.
  bool ensure_today(const LocalTime& time);
  // Counts one event; without a time the clock is unknown.
  JournalNote note(JournalCounter counter, const std::optional<JournalTime>& time);
  JournalNote note_at(JournalCounter counter, const std::optional<LocalTime>& time);
  // The newly unlocked accessory bits.
  uint32_t note_weather(WeatherCondition condition);
  uint32_t check_unlocks();
  void roll_over(int32_t day);
  void apply_decay(int32_t day);
  void learn_start(int32_t minute, int which);
  void add_bond(uint32_t amount);

  // --- Queries
  // n = 0 is today, n = 1 yesterday, ...
  JournalDay day_record(int32_t n) const;
  // From one hour before the night start hour, on a day with a visit, once.
  bool review_due(const LocalTime& time, int night_start_hour) const;
  // Minutes since 04:00; -1 until three first visits were learned.
  int32_t usual_start(int which) const;
  int weather_kind_count() const;
  // The hour with the most strokes; -1 below ten strokes in all.
  int32_t favourite_stroke_hour() const;
  uint32_t week_total(JournalCounter counter) const;
  uint32_t metric(JournalMetric metric) const;
  uint16_t current_streak() const;

  // --- The stored document
  // Compact JSON of the whole record except the save flags.
  std::string to_json() const;
  // Replaces the record only on success; else `error` says why.
  bool from_json(std::string_view text, std::string& error);

 private:
  void first_visit(const JournalTime& time, JournalNote& note);
};

}  // namespace vormelind
