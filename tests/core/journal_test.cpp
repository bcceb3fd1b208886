/*
 * Exercises the visit journal through its public calls and fields. A local time becomes a journal
 * day that starts at 04:00; note_at then rolls the day over if needed, counts the event and, on
 * the first visit of a day, updates streak, greeting and usual start. Other tests call roll_over,
 * learn_start or note directly, or set fields first, to reach states that would take many visits.
 * Days are plain numbers counted from kMonday, so gaps and weekdays can be read off the offsets.
 */
#include "core/journal.h"

#include <gtest/gtest.h>

#include "core/accessory.h"
#include "journal_fixtures.h"

namespace vormelind {
namespace {

using testing::local_time_on;

constexpr int32_t kMonday = 20402;  // 2025-11-10

JournalNote tap(Journal& j, int32_t day, int hour, int minute) {
  return j.note_at(JournalCounter::Taps, local_time_on(day, hour, minute));
}

// The journal minute is the clock minute less 240, wrapped into the day before: midnight gives
// 1440 - 240 = 1200. The weekday follows the journal day, but the hour stays that of the clock.
TEST(JournalTime, DayStartsAtFour) {
  struct Case {
    int hour, minute;
    int32_t day, journal_minute, weekday;
  } cases[] = {
      {3, 59, kMonday - 1, 1439, 0},  // Sunday's journal day still
      {4, 0, kMonday, 0, 1},
      {0, 0, kMonday - 1, 1200, 0},
      {23, 59, kMonday, 1199, 1},
  };
  for (const Case& c : cases) {
    const JournalTime t = journal_time(local_time_on(kMonday, c.hour, c.minute));
    EXPECT_EQ(t.day, c.day) << c.hour << ":" << c.minute;
    EXPECT_EQ(t.minute, c.journal_minute) << c.hour << ":" << c.minute;
    EXPECT_EQ(t.weekday, c.weekday) << c.hour << ":" << c.minute;
    EXPECT_EQ(t.hour, c.hour);
  }
}

TEST(Journal, FirstVisitEverGreetsFirstAndEarnsVisitPoints) {
  // The visit itself earns 4 points; a tap adds 1 and a stroke 2.
  for (auto [counter, bond] : {std::pair{JournalCounter::Taps, 5}, {JournalCounter::Strokes, 6}}) {
    Journal j;
    const JournalNote note = j.note_at(counter, local_time_on(kMonday, 9, 0));
    EXPECT_TRUE(note.first_visit);
    EXPECT_EQ(note.greeting, GreetingKind::First);
    EXPECT_EQ(j.streak, 1);
    EXPECT_EQ(j.best, 1);
    EXPECT_EQ(j.days, 1u);
    EXPECT_EQ(j.since, kMonday);
    EXPECT_EQ(j.last, kMonday);
    EXPECT_EQ(j.bond, bond);
    EXPECT_EQ(j.today.first, 300);
    EXPECT_EQ(j.today.count(JournalCounter::Greetings), 1);
    EXPECT_TRUE(j.dirty);
  }
}

// A song is counted without being a visit, and a tap without a known time can't be placed on a
// day. Neither uses up the first visit, which the timer at 09:05 still gets.
TEST(Journal, OnlyVisitsOnTheClockMakeAFirstVisit) {
  Journal j;
  EXPECT_FALSE(j.note_at(JournalCounter::Songs, local_time_on(kMonday, 9, 0)).first_visit);
  EXPECT_FALSE(j.note_at(JournalCounter::Taps, std::nullopt).first_visit);
  EXPECT_TRUE(j.note_at(JournalCounter::Timers, local_time_on(kMonday, 9, 5)).first_visit);
  EXPECT_FALSE(tap(j, kMonday, 9, 10).first_visit);
  EXPECT_EQ(j.days, 1u);
}

// The second visit is on day 11, so the cases are gaps of one, two and three days. One missed day
// already restarts the streak at 1, but the greeting for coming back needs a gap of three.
TEST(Journal, StreaksAcrossSkippedDays) {
  struct Case {
    int32_t next_day;
    GreetingKind greeting;
    uint16_t streak;
  } cases[] = {
      {12, GreetingKind::Usual, 3},
      {13, GreetingKind::Usual, 1},  // gap 2 is not yet "back"
      {14, GreetingKind::Back, 1},
  };
  for (const Case& c : cases) {
    Journal j;
    tap(j, kMonday + 10, 9, 0);
    tap(j, kMonday + 11, 9, 0);
    ASSERT_EQ(j.streak, 2);
    const JournalNote note = tap(j, kMonday + c.next_day, 9, 0);
    EXPECT_EQ(note.greeting, c.greeting) << c.next_day;
    EXPECT_EQ(j.streak, c.streak) << c.next_day;
    // A broken streak leaves the best one standing at 2.
    EXPECT_EQ(j.best, std::max<uint16_t>(2, c.streak));
    EXPECT_EQ(j.days, 3u);
  }
}

TEST(Journal, NightBeforeFourBelongsToThePreviousDay) {
  Journal j;
  tap(j, kMonday, 22, 0);
  EXPECT_FALSE(tap(j, kMonday + 1, 3, 30).first_visit);  // still Monday's journal day
  EXPECT_EQ(j.today.day, kMonday);
  EXPECT_TRUE(tap(j, kMonday + 1, 4, 10).first_visit);
  EXPECT_EQ(j.streak, 2);
  EXPECT_EQ(j.history[0].day, kMonday);
  // Both taps before 04:00 on Tuesday are in Monday's row, which the 04:10 visit moved into the
  // history.
  EXPECT_EQ(j.history[0].count(JournalCounter::Taps), 2);
}

// Days 101 and 102 are free after the visit on day 100, and day 110 isn't over yet, so seven days
// are charged. Each charge is a fiftieth of the bond rounded down: 500 loses 10, 490 loses 9. The
// decay field holds the last day settled, which keeps the second roll-over from charging days 103
// to 109 again.
TEST(Journal, AbsenceDecaysTheBondOncePerDay) {
  Journal j;
  j.today = JournalDay::empty(100);
  j.bond = 500;
  j.last = 100;
  j.decay = 99;
  j.roll_over(110);
  EXPECT_EQ(j.bond, 437);  // 500 490 481 472 463 454 445 437: days 103..109
  EXPECT_EQ(j.decay, 109);
  j.roll_over(111);
  EXPECT_EQ(j.bond, 429);  // day 110 only
  EXPECT_EQ(j.decay, 110);
}

// A fiftieth of 30 rounds down to 0, so the minimum of one point applies on each of the five days:
// 30 - 5 = 25. A bond of 3 runs out on the third day and must not wrap below zero.
TEST(Journal, DecayTakesAtLeastOnePointAndStopsAtZero) {
  for (auto [before, after] : {std::pair{30, 25}, {3, 0}, {0, 0}}) {
    Journal j;
    j.today = JournalDay::empty(10);
    j.bond = static_cast<uint16_t>(before);
    j.last = 10;
    j.roll_over(18);  // days 13..17 charged
    EXPECT_EQ(j.bond, after) << before;
  }
}

TEST(Journal, TwoDaysAfterAVisitCostNothing) {
  Journal j;
  tap(j, 100, 9, 0);
  const uint16_t bond = j.bond;
  EXPECT_TRUE(j.ensure_today(local_time_on(103, 9, 0)));
  EXPECT_EQ(j.bond, bond);
  // The free days are marked as settled even though they took nothing.
  EXPECT_EQ(j.decay, 102);
}

// The first tap brings 5 and the next twenty bring 1 each, which reaches the cap exactly. The
// Pomodoro then adds nothing, and the new day starts its gain from zero: 25 + 5 = 30.
TEST(Journal, DailyGainStopsAtTwentyFive) {
  Journal j;
  tap(j, kMonday, 9, 0);
  EXPECT_EQ(j.bond, 5);
  for (int i = 0; i < 20; ++i) tap(j, kMonday, 9, 1);
  EXPECT_EQ(j.bond, 25);
  j.note_at(JournalCounter::Pomodoros, local_time_on(kMonday, 10, 0));
  EXPECT_EQ(j.bond, 25);
  EXPECT_EQ(j.today.gain, 25);
  tap(j, kMonday + 1, 9, 0);
  EXPECT_EQ(j.bond, 30);
}

TEST(Journal, BondStopsAtOneThousand) {
  Journal j;
  j.bond = 998;
  tap(j, kMonday, 9, 0);
  EXPECT_EQ(j.bond, kBondMax);
  // The day's gain records the full 5 points, although only 2 still fitted into the bond.
  EXPECT_EQ(j.today.gain, 5);
}

// Without a time the strokes go into the undated row and earn 2 points each. They start no day, no
// streak and no hour count, yet the week total includes them.
TEST(Journal, UnknownClockStillCountsButNeverVisits) {
  Journal j;
  for (int i = 0; i < 3; ++i) {
    const JournalNote note = j.note_at(JournalCounter::Strokes, std::nullopt);
    EXPECT_FALSE(note.first_visit);
  }
  EXPECT_EQ(j.today.day, kNoDay);
  EXPECT_EQ(j.today.count(JournalCounter::Strokes), 3);
  EXPECT_EQ(j.bond, 6);
  EXPECT_EQ(j.days, 0u);
  EXPECT_EQ(j.day_record(1), JournalDay{});
  EXPECT_EQ(j.current_streak(), 0);
  EXPECT_EQ(j.favourite_stroke_hour(), -1);
  EXPECT_EQ(j.week_total(JournalCounter::Strokes), 3u);
}

// Counters at their limit hold instead of wrapping to 0. The timed stroke also gives the undated
// row its day, and the full tap counter has to survive that.
TEST(Journal, CountersStopAtTheirMaximum) {
  Journal j;
  j.today.counters[0] = 65535;
  j.totals[0] = 4294967295u;
  j.stroke_hours[20] = 65535;
  j.note_at(JournalCounter::Taps, std::nullopt);
  j.note_at(JournalCounter::Strokes, local_time_on(kMonday, 20, 0));
  EXPECT_EQ(j.today.counters[0], 65535);
  EXPECT_EQ(j.totals[0], 4294967295u);
  EXPECT_EQ(j.stroke_hours[20], 65535);
}

// The hour table goes by the clock and the day row by the journal day, so 02:30 on Tuesday is hour
// 2 of Monday's row.
TEST(Journal, StrokeAfterMidnightCountsItsHourAndThePreviousDay) {
  Journal j;
  tap(j, kMonday, 20, 0);
  j.note_at(JournalCounter::Strokes, local_time_on(kMonday + 1, 2, 30));
  EXPECT_EQ(j.stroke_hours[2], 1);
  EXPECT_EQ(j.today.day, kMonday);
  EXPECT_EQ(j.today.count(JournalCounter::Strokes), 1);
}

// The hour is the index into the 24 entries of stroke_hours, so 25 must be skipped there while the
// stroke itself still counts.
TEST(Journal, StrokeWithoutAKnownHourCountsNoHour) {
  Journal j;
  JournalTime odd = journal_time(local_time_on(kMonday, 9, 0));
  odd.hour = 25;
  j.note(JournalCounter::Strokes, odd);
  uint32_t sum = 0;
  for (uint16_t n : j.stroke_hours) sum += n;
  EXPECT_EQ(sum, 0u);
  EXPECT_EQ(j.today.count(JournalCounter::Strokes), 1);
}

// The ten strokes are the sum over all hours: nine at 20:00 are not enough, and the one at 08:00
// completes them without changing the winner.
TEST(Journal, FavouriteStrokeHourNeedsTenStrokes) {
  Journal j;
  for (int i = 0; i < 9; ++i) j.note_at(JournalCounter::Strokes, local_time_on(kMonday, 20, i));
  EXPECT_EQ(j.favourite_stroke_hour(), -1);
  j.note_at(JournalCounter::Strokes, local_time_on(kMonday, 8, 0));
  EXPECT_EQ(j.favourite_stroke_hour(), 20);
  j.stroke_hours[5] = 9;  // a tie goes to the earlier hour
  EXPECT_EQ(j.favourite_stroke_hour(), 5);
}

// An earlier date neither closes the current day nor reopens an old one. The tap is added to the
// later day already open.
TEST(Journal, ClockGoingBackRewindsNothing) {
  Journal j;
  tap(j, kMonday + 1, 9, 0);
  EXPECT_FALSE(j.ensure_today(local_time_on(kMonday, 9, 0)));
  tap(j, kMonday, 9, 0);
  EXPECT_EQ(j.today.day, kMonday + 1);
  EXPECT_EQ(j.today.count(JournalCounter::Taps), 2);
  EXPECT_EQ(j.history[0].day, kNoDay);
}

// The first call only dates the empty row and returns false, as there is no earlier day to close.
// True is returned when a day has been moved into the history.
TEST(Journal, EnsureTodayFillsTheFirstDayWithoutRollingOver) {
  Journal j;
  EXPECT_FALSE(j.ensure_today(local_time_on(kMonday, 9, 0)));
  EXPECT_EQ(j.today.day, kMonday);
  EXPECT_TRUE(j.dirty);
  EXPECT_FALSE(j.ensure_today(local_time_on(kMonday + 1, 3, 59)));
  EXPECT_TRUE(j.ensure_today(local_time_on(kMonday + 1, 4, 0)));
  EXPECT_EQ(j.history[0].day, kMonday);
}

TEST(Journal, HistoryKeepsSixDaysNewestFirst) {
  Journal j;
  for (int d = 0; d < 9; ++d) {
    // Day d gets d + 1 taps, so a row's count tells which day it came from: the open day has 9 and
    // the newest history row 8.
    for (int i = 0; i <= d; ++i) tap(j, kMonday + d, 9, i);
  }
  EXPECT_EQ(j.today.day, kMonday + 8);
  for (int i = 0; i < kJournalHistoryDays; ++i) {
    EXPECT_EQ(j.history[i].day, kMonday + 7 - i);
    EXPECT_EQ(j.history[i].count(JournalCounter::Taps), 8 - i);
  }
  EXPECT_EQ(j.day_record(2).count(JournalCounter::Taps), 7);
  // A day that has left the history comes back as an empty row that still carries its date.
  EXPECT_EQ(j.day_record(7), JournalDay::empty(kMonday + 1));  // dropped
  EXPECT_EQ(j.week_total(JournalCounter::Taps), 9u + 8 + 7 + 6 + 5 + 4 + 3);
}

// Skipped days take no history row, so the newest row can be a week old. It stays stored but lies
// outside the seven days that end today.
TEST(Journal, WeekTotalSkipsRowsOlderThanSixDays) {
  Journal j;
  tap(j, kMonday, 9, 0);
  tap(j, kMonday + 7, 9, 0);
  EXPECT_EQ(j.history[0].day, kMonday);
  EXPECT_EQ(j.week_total(JournalCounter::Taps), 1u);
}

// With a usual start of 300, 45 minutes before it is early and 90 minutes after it is late. The
// greeting has to be chosen before the new arrival is learned: including 255 would pull the mean
// to about 289, and 08:15 would no longer count as early.
TEST(Journal, UsualStartDecidesEarlyAndLate) {
  struct Case {
    int hour, minute;
    GreetingKind greeting;
  } cases[] = {
      {8, 15, GreetingKind::Early},   // minute 255 < 300 - 44
      {8, 16, GreetingKind::Usual},   // 256
      {10, 29, GreetingKind::Usual},  // 389
      {10, 30, GreetingKind::Late},   // 390 > 300 + 89
  };
  for (const Case& c : cases) {
    Journal j;
    for (int d = 0; d < 3; ++d) tap(j, kMonday + d, 9, 0);  // Monday..Wednesday at 09:00
    EXPECT_EQ(j.usual_start(kWeekdays), 300);
    EXPECT_EQ(j.usual_start(kWeekend), -1);
    EXPECT_EQ(tap(j, kMonday + 3, c.hour, c.minute).greeting, c.greeting) << c.hour << ":" << c.minute;
  }
}

// The start is kept in sixteenths of a minute: the mean of 300 and 310 is 305 * 16 = 4880. After
// five samples a new one moves it by a fifth of the distance, 100 * 16 / 5 = 320, where a plain
// mean of six would move it by 266. The arrival at 0 takes 5200 / 5 = 1040 off.
TEST(Journal, UsualStartIsAMeanThenAMovingAverage) {
  Journal j;
  j.learn_start(300, kWeekdays);
  j.learn_start(310, kWeekdays);
  EXPECT_EQ(j.usual_start_x16[0], 4880);
  for (int i = 0; i < 3; ++i) j.learn_start(305, kWeekdays);
  EXPECT_EQ(j.usual_start_x16[0], 305 * 16);
  EXPECT_EQ(j.usual_start_samples[0], 5);
  j.learn_start(405, kWeekdays);  // one fifth of the way
  EXPECT_EQ(j.usual_start_x16[0], 305 * 16 + 320);
  j.learn_start(0, kWeekdays);
  EXPECT_EQ(j.usual_start_x16[0], 5200 - 1040);
}

TEST(Journal, WeekendArrivalsAreLearnedApart) {
  Journal j;
  tap(j, kMonday - 1, 11, 0);  // Sunday
  EXPECT_EQ(j.usual_start_samples[kWeekend], 1);
  EXPECT_EQ(j.usual_start_samples[kWeekdays], 0);
  tap(j, kMonday + 1, 3, 0);  // the small hours of Tuesday are still Monday
  EXPECT_EQ(j.usual_start_samples[kWeekdays], 1);
}

// Conditions are grouped into kinds, so clear and partly cloudy count once. Unknown and undefined
// values add nothing. Drizzle brings rain and sleet brings snow, which makes the third kind and
// unlocks the flower.
TEST(Journal, WeatherKindsUnlockTheFlower) {
  Journal j;
  tap(j, kMonday, 9, 0);
  EXPECT_EQ(j.note_weather(WeatherCondition::PartlyCloudy), 0u);
  EXPECT_EQ(j.note_weather(WeatherCondition::Clear), 0u);
  EXPECT_EQ(j.weather_kind_count(), 1);
  EXPECT_EQ(j.note_weather(WeatherCondition::Unknown), 0u);
  EXPECT_EQ(j.note_weather(static_cast<WeatherCondition>(42)), 0u);
  EXPECT_EQ(j.note_weather(WeatherCondition::Drizzle), 0u);
  // Cleared first, so that the check below shows the unlock itself asking for a save.
  j.save_soon = false;
  const uint32_t flower = 1u << accessory_index("flower");
  EXPECT_EQ(j.note_weather(WeatherCondition::Sleet), flower);
  EXPECT_EQ(j.today.weather_kinds, kWeatherSunny | kWeatherRain | kWeatherSnow);
  EXPECT_TRUE(j.save_soon);
  EXPECT_EQ(j.note_weather(WeatherCondition::Snow), 0u);
}

// new_unlocks holds the bits gained by this event alone, so the bow is reported on the second day
// and not again on the third.
TEST(Journal, UnlocksComeOnceWhenTheGoalIsReached) {
  Journal j;
  EXPECT_EQ(tap(j, kMonday, 9, 0).new_unlocks, 0u);
  j.save_soon = false;
  EXPECT_EQ(tap(j, kMonday + 1, 9, 0).new_unlocks, 1u << accessory_index("bow"));
  EXPECT_TRUE(j.save_soon);
  EXPECT_EQ(tap(j, kMonday + 2, 9, 0).new_unlocks, 0u);
  // Ten strokes and a two-day best... one event may unlock two at once.
  Journal k;
  // One stroke short of ten and one day short of two, so this single visit reaches both goals.
  k.totals[static_cast<int>(JournalCounter::Strokes)] = 9;
  k.days = 1;
  const JournalNote note = k.note_at(JournalCounter::Strokes, local_time_on(kMonday, 9, 0));
  EXPECT_EQ(note.new_unlocks, (1u << accessory_index("bow")) | (1u << accessory_index("party_hat")));
}

// A fresh journal meets none of the goals, yet what was unlocked before stays, and the return
// value reports no bits as new.
TEST(Journal, CheckUnlocksNeverClearsBits) {
  Journal j;
  j.unlocked = 0xff;
  EXPECT_EQ(j.check_unlocks(), 0u);
  EXPECT_EQ(j.unlocked, 0xffu);
}

TEST(Journal, MetricsAndBondLevels) {
  Journal j;
  j.totals = {7, 3, 2, 1, 4, 0, 0, 0, 0, 0};
  j.days = 5;
  j.best = 6;
  j.weather_kinds = 0x15;
  j.bond = 420;
  // In metric order: strokes, taps, Pomodoros, Claude done, days, best streak, weather kinds and
  // bond. The weather value is the number of set bits, three in 0x15. An unknown metric gives 0.
  const uint32_t expected[] = {3, 7, 2, 4, 5, 6, 3, 420};
  for (int m = 0; m < 8; ++m) {
    EXPECT_EQ(j.metric(static_cast<JournalMetric>(m)), expected[m]) << m;
  }
  EXPECT_EQ(j.metric(static_cast<JournalMetric>(8)), 0u);
  for (auto [bond, level] : {std::pair{0, 0}, {149, 0}, {150, 1}, {399, 1}, {400, 2}, {699, 2},
                             {700, 3}, {1000, 3}}) {
    EXPECT_EQ(bond_level(static_cast<uint16_t>(bond)), level) << bond;
  }
}

// ensure_today moves the day on without a visit. The streak still stands while the last visit was
// yesterday and reads 0 once a whole day has passed without one.
TEST(Journal, CurrentStreakEndsAfterAMissedDay) {
  Journal j;
  tap(j, kMonday, 9, 0);
  tap(j, kMonday + 1, 9, 0);
  EXPECT_EQ(j.current_streak(), 2);
  j.ensure_today(local_time_on(kMonday + 2, 9, 0));
  EXPECT_EQ(j.current_streak(), 2);  // today may still come
  j.ensure_today(local_time_on(kMonday + 3, 9, 0));
  EXPECT_EQ(j.current_streak(), 0);
}

// The window opens one hour before night_start, wrapping at midnight: 0 opens it at 23:00. A
// night_start of 5 opens it at 04:00, the first minute of the journal day, so the review is due
// all day.
TEST(Journal, ReviewIsDueFromAnHourBeforeNightUntilTheDayEnds) {
  struct Case {
    int night_start, day_offset, hour, minute;
    bool due;
  } cases[] = {
      {22, 0, 20, 59, false}, {22, 0, 21, 0, true}, {22, 1, 3, 59, true},
      {22, 1, 4, 0, false},  // a new journal day
      {0, 0, 22, 59, false},  {0, 0, 23, 0, true},  {5, 0, 4, 0, true},
      {5, 0, 12, 0, true},
  };
  for (const Case& c : cases) {
    Journal j;
    tap(j, kMonday, 4, 0);
    const LocalTime t = local_time_on(kMonday + c.day_offset, c.hour, c.minute);
    EXPECT_EQ(j.review_due(t, c.night_start), c.due)
        << c.night_start << " " << c.hour << ":" << c.minute;
  }
  // A review already said on this journal day is not due again, and a day without a visit has
  // none.
  Journal said;
  tap(said, kMonday, 9, 0);
  said.review = kMonday;
  EXPECT_FALSE(said.review_due(local_time_on(kMonday, 23, 0), 22));
  Journal no_visit;
  no_visit.ensure_today(local_time_on(kMonday, 9, 0));
  EXPECT_FALSE(no_visit.review_due(local_time_on(kMonday, 23, 0), 22));
}

// The emptied journal has to be stored too, so reset sets both save flags. These flags and
// last_save_ms don't appear in the text and are checked separately.
TEST(Journal, ResetEmptiesEverythingButTheSaveTime) {
  Journal j;
  tap(j, kMonday, 9, 0);
  tap(j, kMonday + 1, 9, 0);
  j.last_save_ms = 1234;
  j.dirty = false;
  j.reset();
  Journal expected;
  expected.last_save_ms = 1234;
  expected.dirty = true;
  expected.save_soon = true;
  EXPECT_EQ(j.to_json(), expected.to_json());
  EXPECT_EQ(j.last_save_ms, 1234u);
  EXPECT_TRUE(j.dirty);
  EXPECT_TRUE(j.save_soon);
}

// An index outside 0..9 on either side gives an empty string, not a null pointer.
TEST(Journal, CounterKeys) {
  EXPECT_STREQ(journal_counter_key(0), "taps");
  EXPECT_STREQ(journal_counter_key(4), "claude_done");
  EXPECT_STREQ(journal_counter_key(9), "appointments");
  EXPECT_STREQ(journal_counter_key(10), "");
  EXPECT_STREQ(journal_counter_key(-1), "");
}

}  // namespace
}  // namespace vormelind
