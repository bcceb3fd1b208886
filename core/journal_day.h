#pragma once

#include <cstdint>

namespace vormelind {

// The journal's ten kinds of counted events, in the order of a day's counters.
enum class JournalCounter : uint8_t {
  Taps, Strokes, Pomodoros, Timers, ClaudeDone, Greetings, Songs, TestsPassed, TestsFailed,
  Appointments
};
inline constexpr int kJournalCounterCount = 10;

// The counter's word in stored and served documents; "" for any other index.
const char* journal_counter_key(int counter);

// Day number of a row not yet filled or a day not known.
inline constexpr int32_t kNoDay = -1000000;

// Bits of a day's weather kinds.
inline constexpr uint16_t kWeatherSunny = 0x01;
inline constexpr uint16_t kWeatherCloudy = 0x02;
inline constexpr uint16_t kWeatherFog = 0x04;
inline constexpr uint16_t kWeatherRain = 0x08;
inline constexpr uint16_t kWeatherSnow = 0x10;
inline constexpr uint16_t kWeatherThunder = 0x20;

// One day row of the journal; the default is the reset row.
struct JournalDay {
  int32_t day = kNoDay;                           // journal day number
  uint16_t counters[kJournalCounterCount] = {};  // JournalCounter order, stop at 65535
  int16_t first = -1;                             // minute since 04:00 of the first visit
  uint16_t weather_kinds = 0;
  uint8_t gain = 0;  // bond gained that day, 0..25

  uint16_t count(JournalCounter c) const { return counters[static_cast<int>(c)]; }

  bool operator==(const JournalDay&) const = default;

  static JournalDay empty(int32_t day) {
    JournalDay row;
    row.day = day;
    return row;
  }
};

}  // namespace vormelind
