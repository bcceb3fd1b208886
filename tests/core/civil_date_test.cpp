/*
 * Tests the conversion between calendar dates and day numbers counted from 1970-01-01, and the
 * journal day, which runs from 04:00 to 04:00. Fixed values anchor the day numbers, and the walk
 * over 9999 years then shows that no day is skipped or doubled in either direction.
 */
#include "core/civil_date.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(CivilDate, KnownDayNumbers) {
  struct Case {
    int32_t year, month, day, days;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},        {1969, 12, 31, -1},     {2000, 3, 1, 11017},
      {2024, 2, 29, 19782},   {1900, 1, 1, -25567},   {2024, 3, 10, 19792},
      {1, 1, 1, -719162},     {9999, 12, 31, 2932896}, {1600, 2, 29, -135081},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month;
    EXPECT_EQ(days_from_civil64(c.year, c.month, c.day), c.days);
    int32_t y = 0, m = 0, d = 0;
    civil_from_days(c.days, y, m, d);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
  }
}

// Walks the calendar day by day with its own month arithmetic, so a fault in
// either direction of the conversion shows at the first day it touches.
TEST(CivilDate, EveryDayFromYear1To9999RoundTrips) {
  // The start comes from the function under test, so the walk proves the steps between days; the
  // absolute position rests on the fixed row with -719162.
  int32_t expected = days_from_civil(1, 1, 1);
  for (int32_t year = 1; year <= 9999; ++year) {
    for (int32_t month = 1; month <= 12; ++month) {
      for (int32_t day = 1; day <= days_in_month(year, month); ++day, ++expected) {
        // ASSERT stops at the first wrong day instead of reporting up to 3.65 million of them.
        ASSERT_EQ(days_from_civil(year, month, day), expected) << year << "-" << month << "-" << day;
        int32_t y = 0, m = 0, d = 0;
        civil_from_days(expected, y, m, d);
        ASSERT_TRUE(y == year && m == month && d == day) << expected;
      }
    }
  }
  // The loop counts once past the last day, hence the - 1.
  EXPECT_EQ(expected - 1, days_from_civil(9999, 12, 31));
}

TEST(CivilDate, DaysPastTheMonthEndCountOn) {
  EXPECT_EQ(days_from_civil(2023, 2, 29), days_from_civil(2023, 3, 1));
  EXPECT_EQ(days_from_civil(2024, 1, 32), days_from_civil(2024, 2, 1));
}

TEST(CivilDate, MonthLengths) {
  struct Case {
    int32_t year, month, length;
  };
  // 1900 divides by 100 but not by 400, so it has no leap day. Months outside 1 to 12 give 30.
  const Case cases[] = {{2000, 2, 29}, {1900, 2, 28}, {2024, 2, 29}, {2023, 2, 28},
                        {2023, 13, 30}, {2023, 0, 30}, {2023, 4, 30}, {2023, 12, 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(days_in_month(c.year, c.month), c.length) << c.year << "-" << c.month;
  }
}

TEST(CivilDate, JournalDayStartsAtFourInTheMorning) {
  // 2024-01-02 was a Tuesday.
  LocalTime t{2024, 1, 2, 2, 3, 59, 59};
  // The time is 03:59:59, one second before the new journal day, so the date is still the day
  // before: 3 * 60 + 59 - 240 + 1440 = 1439.
  EXPECT_EQ(journal_day_index(t), days_from_civil(2024, 1, 1));
  EXPECT_EQ(journal_weekday(t), 1);
  EXPECT_EQ(journal_minute_of_day(t), 1439);

  t.hour = 4;
  t.minute = 0;
  EXPECT_EQ(journal_day_index(t), days_from_civil(2024, 1, 2));
  EXPECT_EQ(journal_weekday(t), 2);
  EXPECT_EQ(journal_minute_of_day(t), 0);

  t.hour = 0;
  EXPECT_EQ(journal_minute_of_day(t), 1200);
  // Sunday before 04:00 is still Saturday.
  const LocalTime sunday{2024, 1, 7, 0, 1, 0, 0};
  // Stepping back from weekday 0 has to wrap to 6, not reach -1.
  EXPECT_EQ(journal_weekday(sunday), 6);
}

}  // namespace
}  // namespace vormelind
