// libFuzzer entry: any bytes as the stored journal document. A refused text
// leaves the journal as it was and says why; an accepted one writes and
// reads back to the same text, and a day of life with it (a new day, visits,
// strokes, weather and every query) keeps the bond and streaks in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/journal.h"

namespace {

using namespace vormelind;

void check(bool condition) {
  if (!condition) std::abort();
}

// A stored usual start runs up to 23039 sixteenths of a minute, which
// rounds to minute 1440: 04:00 of the next morning.
constexpr int32_t kLatestUsualStart = (23039 + 8) / 16;

// A Tuesday morning in March 2026, and the same evening.
constexpr LocalTime kMorning{2026, 3, 10, 2, 9, 30, 0};
constexpr LocalTime kEvening{2026, 3, 10, 2, 22, 15, 0};

void live_a_day(Journal& journal) {
  journal.ensure_today(kMorning);
  for (JournalCounter counter : {JournalCounter::Taps, JournalCounter::Strokes,
                                 JournalCounter::Pomodoros, JournalCounter::Songs}) {
    journal.note_at(counter, kMorning);
  }
  journal.note(JournalCounter::Timers, std::nullopt);
  journal.note_weather(WeatherCondition::Rain);
  journal.note_at(JournalCounter::Strokes, kEvening);
  check(journal.bond <= kBondMax);
  check(journal.best >= journal.streak);

  for (int32_t n = 0; n <= kJournalHistoryDays + 1; ++n) journal.day_record(n);
  for (int which : {kWeekdays, kWeekend}) {
    const int32_t usual = journal.usual_start(which);
    check(usual >= -1 && usual <= kLatestUsualStart);
  }
  const int32_t hour = journal.favourite_stroke_hour();
  check(hour >= -1 && hour < kStrokeHourCount);
  for (int k = 0; k < kJournalCounterCount; ++k) journal.week_total(static_cast<JournalCounter>(k));
  journal.current_streak();
  journal.review_due(kEvening, 22);
  bond_level(journal.bond);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Journal journal;
  journal.note_at(JournalCounter::Taps, kMorning);
  const std::string before = journal.to_json();
  std::string error;
  if (!journal.from_json(text, error)) {
    check(journal.to_json() == before && !error.empty());
    return 0;
  }
  const std::string written = journal.to_json();
  Journal again;
  check(again.from_json(written, error) && again.to_json() == written);
  check(journal.bond <= kBondMax && journal.best >= journal.streak);
  live_a_day(journal);
  return 0;
}
