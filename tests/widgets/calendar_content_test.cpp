#include "widgets/calendar_content.h"

#include <gtest/gtest.h>

#include "fake_calendar.h"

namespace {

using vormelind::AgendaFace;
using vormelind::AgendaRow;
using vormelind::AgendaRowKind;
using vormelind::CalendarStatus;
using vormelind::CompactFace;

// A row as "kind|time|title" with "*" after the time while running and
// "[bar]" in place of the time for an all-day appointment.
std::string row_text(const AgendaRow& row) {
  const char* kinds[] = {"A", "H", "N"};
  std::string time = row.all_day ? "[bar]" : row.time;
  if (row.now) time += "*";
  return std::string(kinds[static_cast<int>(row.kind)]) + "|" + time + "|" + row.title;
}

std::vector<std::string> row_texts(const AgendaFace& face) {
  std::vector<std::string> texts;
  for (const AgendaRow& row : face.rows) texts.push_back(row_text(row));
  return texts;
}

TEST(CalendarContent, RelativeTimeInBothLanguages) {
  struct Case {
    int64_t seconds;
    const char* english;
    const char* german;
  };
  const Case cases[] = {
      {-30, "now", "jetzt"},
      {0, "now", "jetzt"},
      {1, "in 1 min", "in 1 min"},
      {59, "in 1 min", "in 1 min"},
      {61, "in 2 min", "in 2 min"},
      {1500, "in 25 min", "in 25 min"},
      {3540, "in 59 min", "in 59 min"},
      {3541, "in 1 h", "in 1 h"},
      {3600, "in 1 h", "in 1 h"},
      {3601, "in 1 h 1 min", "in 1 h 1 min"},
      {3660, "in 1 h 1 min", "in 1 h 1 min"},
      {18000, "in 5 h", "in 5 h"},
      {45 * 3600 + 59, "in 45 h 1 min", "in 45 h 1 min"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vormelind::compact_relative_time(c.seconds, false), c.english) << c.seconds;
    EXPECT_EQ(vormelind::compact_relative_time(c.seconds, true), c.german) << c.seconds;
  }
}

TEST(CalendarContent, StatusTexts) {
  struct Case {
    CalendarStatus status;
    const char* short_en;
    const char* short_de;
    const char* long_en;
    const char* long_de;
  };
  const Case cases[] = {
      {CalendarStatus::Off, "Calendar is off", "Kalender ist aus",
       "The calendar is off.\nSwitch it on under\nModules in the web UI.",
       "Der Kalender ist aus.\nIn der Weboberfläche\nunter Module einschalten."},
      {CalendarStatus::NotConfigured, "Set up calendar", "Kalender einrichten",
       "Choose a calendar or\nenter an iCal link:\nweb UI, Modules.",
       "Kalender wählen oder\niCal-Link eintragen:\nWeboberfläche, Module."},
      {CalendarStatus::Loading, "Loading …", "Lade …", "Loading …", "Lade …"},
      {CalendarStatus::Error, "Calendar unreachable", "Kalender nicht erreichbar",
       "Calendar unreachable", "Kalender nicht erreichbar"},
  };
  FakeCalendar calendar;
  for (const Case& c : cases) {
    calendar.publish(c.status);
    EXPECT_STREQ(vormelind::calendar_status_text(&calendar, false, false), c.short_en);
    EXPECT_STREQ(vormelind::calendar_status_text(&calendar, true, false), c.short_de);
    EXPECT_STREQ(vormelind::calendar_status_text(&calendar, false, true), c.long_en);
    EXPECT_STREQ(vormelind::calendar_status_text(&calendar, true, true), c.long_de);
  }
  for (CalendarStatus shown : {CalendarStatus::Ok, CalendarStatus::Stale,
                               CalendarStatus::Simulated}) {
    calendar.publish(shown);
    EXPECT_EQ(vormelind::calendar_status_text(&calendar, false, true), nullptr);
  }
  EXPECT_STREQ(vormelind::calendar_status_text(nullptr, false, true), "No calendar");
  EXPECT_STREQ(vormelind::calendar_status_text(nullptr, true, false), "Kein Kalender");
}

TEST(CalendarContent, OptionTomorrowCountsOnlyAsBoolean) {
  EXPECT_TRUE(vormelind::parse_calendar_tomorrow(nullptr));
  EXPECT_TRUE(vormelind::parse_calendar_tomorrow("{\"tomorrow\":"));
  EXPECT_TRUE(vormelind::parse_calendar_tomorrow(R"({"tomorrow":"false"})"));
  EXPECT_TRUE(vormelind::parse_calendar_tomorrow(R"({"tomorrow":0})"));
  EXPECT_FALSE(vormelind::parse_calendar_tomorrow(R"({"tomorrow":false})"));
}

class CompactFaceTest : public ::testing::Test {
 public:
  CompactFace face(bool german = false) const { return vormelind::compact_face(&calendar_, german); }
  std::string line1(bool german = false) const { return face(german).line1; }

  FakeCalendar calendar_;
};

TEST_F(CompactFaceTest, AnAppointmentStartingWithinHalfAnHourWinsOverTheRunningOne) {
  calendar_.set_clock(10, 0);
  calendar_.add_timed("Stand-up", 0, 9, 30, 60);
  calendar_.add_timed("Review", 0, 10, 25, 30);
  CompactFace f = face();
  EXPECT_EQ(f.line1, "10:25 · in 25 min");
  EXPECT_EQ(f.line2, "Review");
  EXPECT_TRUE(f.lit);
  EXPECT_FALSE(f.dim_line2);

  calendar_.events_.clear();
  calendar_.add_timed("Stand-up", 0, 9, 30, 60);
  calendar_.add_timed("Review", 0, 10, 31, 30);
  f = face();
  EXPECT_EQ(f.line1, "Now · until 10:30");
  EXPECT_EQ(f.line2, "Stand-up");
  EXPECT_EQ(line1(true), "Jetzt · bis 10:30");
  // Exactly 1800 s ahead still wins.
  calendar_.set_clock(10, 1);
  EXPECT_EQ(line1(), "10:31 · in 30 min");
}

TEST_F(CompactFaceTest, WhenTheAppointmentIs) {
  calendar_.add_timed("Dentist", 0, 14, 0, 30);
  calendar_.set_clock(9, 0);
  EXPECT_EQ(line1(), "14:00 · in 5 h");
  calendar_.set_clock(1, 30);  // 12.5 h before
  EXPECT_EQ(line1(), "14:00");

  calendar_.events_.clear();
  calendar_.add_timed("Train", 1, 7, 15, 60);
  EXPECT_EQ(line1(), "Tomorrow 7:15");
  EXPECT_EQ(line1(true), "Morgen 7:15");

  calendar_.events_.clear();
  calendar_.add_timed("Haircut", 4, 9, 5, 30);  // a Friday
  EXPECT_EQ(line1(true), "Fr 9:05");
  EXPECT_EQ(line1(), "Fri 9:05");
}

TEST_F(CompactFaceTest, AllDayOnlyWithoutTimedAppointments) {
  calendar_.set_clock(9, 0);
  calendar_.add_all_day("Holiday", 0, 1);
  calendar_.add_timed("Dinner", 0, 19, 0, 90);
  EXPECT_EQ(face().line2, "Dinner");
  calendar_.set_clock(21, 0);
  const CompactFace f = face(true);
  EXPECT_EQ(f.line1, "Heute ganztägig");
  EXPECT_EQ(f.line2, "Holiday");
}

TEST_F(CompactFaceTest, EmptyTitleAndNothingLeft) {
  calendar_.set_clock(9, 0);
  calendar_.add_timed("", 0, 11, 0, 30);
  EXPECT_EQ(face().line2, "Appointment");
  EXPECT_EQ(face(true).line2, "Termin");
  calendar_.set_clock(12, 0);
  const CompactFace f = face();
  EXPECT_EQ(f.line1, "Calendar");
  EXPECT_EQ(f.line2, "Nothing planned");
  EXPECT_TRUE(f.dim_line2);
  EXPECT_FALSE(f.lit);
}

TEST_F(CompactFaceTest, StatusAndUnsetClockTakeTheLowerLine) {
  calendar_.add_timed("Dentist", 0, 14, 0, 30);
  EXPECT_EQ(face().line2, "--:--");
  calendar_.set_clock(9, 0);
  calendar_.publish(CalendarStatus::Error);
  CompactFace f = face(true);
  EXPECT_EQ(f.line1, "Kalender");
  EXPECT_EQ(f.line2, "Kalender nicht erreichbar");
  EXPECT_FALSE(f.lit);
  // Stale and simulated data is shown.
  calendar_.publish(CalendarStatus::Stale);
  EXPECT_EQ(face().line2, "Dentist");
  calendar_.publish(CalendarStatus::Simulated);
  EXPECT_EQ(face().line2, "Dentist");
}

class AgendaTest : public ::testing::Test {
 public:
  AgendaTest() { calendar_.set_clock(8, 0); }

  AgendaFace face(bool tomorrow, bool german = false) const {
    return vormelind::agenda_face(&calendar_, german, tomorrow);
  }
  // `count` half-hour appointments from 9:00 on, an hour apart.
  void add_day(int32_t day, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
      calendar_.add_timed(name + std::to_string(i + 1), day, 9 + i, 0, 30);
    }
  }

  FakeCalendar calendar_;
};

TEST_F(AgendaTest, EightTodayWithTomorrowLeaveRoomForThreeRowsOfTomorrow) {
  add_day(0, 8, "T");
  add_day(1, 4, "M");
  EXPECT_EQ(row_texts(face(true)),
            (std::vector<std::string>{"A|9:00|T1", "A|10:00|T2", "A|11:00|T3", "A|12:00|T4",
                                      "A|13:00|T5", "N||+3 more", "H||Tomorrow", "A|9:00|M1",
                                      "A|10:00|M2", "N||+2 more"}));
  const AgendaFace alone = face(false);
  ASSERT_EQ(alone.rows.size(), 8u);
  EXPECT_EQ(row_text(alone.rows[7]), "A|16:00|T8");
  EXPECT_EQ(row_text(face(true, true).rows[5]), "N||+3 weitere");
}

TEST_F(AgendaTest, ElevenTodayAloneGiveNineRowsAndANote) {
  add_day(0, 11, "T");
  const AgendaFace f = face(false);
  ASSERT_EQ(f.rows.size(), 10u);
  EXPECT_EQ(row_text(f.rows[8]), "A|17:00|T9");
  EXPECT_EQ(row_text(f.rows[9]), "N||+2 more");
}

TEST_F(AgendaTest, CarriedOverAllDayAndEndingAppointments) {
  calendar_.set_clock(9, 0);
  calendar_.add_timed("Night shift", -1, 22, 0, 12 * 60 + 30);  // till 10:30 today
  calendar_.add_timed("Call", 0, 8, 0, 59);                      // ended a minute ago
  calendar_.add_timed("Coffee", 0, 8, 30, 31);                   // ends in a minute
  calendar_.add_all_day("Fair", 0, 3);  // after the night shift in the source's order
  calendar_.add_timed("", 0, 15, 0, 60);
  EXPECT_EQ(row_texts(face(false)),
            (std::vector<std::string>{"A|[bar]|Fair", "A|till*|10:30 Night shift",
                                      "A|8:30*|Coffee", "A|15:00|Appointment"}));
  EXPECT_EQ(row_text(face(false, true).rows[1]), "A|bis*|10:30 Night shift");
  // The fair goes on tomorrow, still before the timed ones.
  calendar_.add_timed("Lunch", 1, 12, 0, 60);
  const std::vector<std::string> rows = row_texts(face(true));
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
            (std::vector<std::string>{"H||Tomorrow", "A|[bar]|Fair", "A|12:00|Lunch"}));
}

TEST_F(AgendaTest, EmptyDays) {
  EXPECT_EQ(row_texts(face(true)),
            (std::vector<std::string>{"N||Nothing more today", "H||Tomorrow",
                                      "N||Nothing planned"}));
  EXPECT_EQ(row_texts(face(true, true)),
            (std::vector<std::string>{"N||Heute nichts mehr", "H||Morgen", "N||Nichts geplant"}));
  EXPECT_EQ(row_texts(face(false)), (std::vector<std::string>{"N||Nothing more today"}));
}

TEST_F(AgendaTest, HeaderDateFooterAndMessage) {
  AgendaFace f = face(true, true);
  EXPECT_EQ(f.header, "Heute");
  EXPECT_EQ(f.date, "Mo 13.12.");
  EXPECT_EQ(face(true).date, "Mon 12/13");
  EXPECT_EQ(f.footer, "");
  calendar_.publish(CalendarStatus::Stale);
  EXPECT_EQ(face(true).footer, "not current");
  EXPECT_EQ(face(true, true).footer, "nicht aktuell");

  calendar_.publish(CalendarStatus::Loading);
  f = face(true);
  EXPECT_EQ(f.message, "Loading …");
  EXPECT_EQ(f.date, "");
  EXPECT_TRUE(f.rows.empty());
  calendar_.publish(CalendarStatus::Ok);
  calendar_.clock_valid_ = false;
  EXPECT_EQ(face(true, true).message, "Die Uhr ist noch nicht gestellt.");
  EXPECT_EQ(vormelind::agenda_face(nullptr, false, true).message, "No calendar");
}

TEST_F(AgendaTest, KeyFollowsEveryDrawnChange) {
  add_day(0, 2, "T");
  const std::string before = vormelind::agenda_key(face(true));
  EXPECT_EQ(vormelind::agenda_key(face(true)), before);
  calendar_.set_clock(9, 0);  // the first one now runs
  EXPECT_NE(vormelind::agenda_key(face(true)), before);
}

TEST(CalendarContent, IconColoursFollowTheLitState) {
  const auto lit = vormelind::calendar_icon_pixels(true);
  const auto dark = vormelind::calendar_icon_pixels(false);
  const auto cell = [](int x, int y) { return y * vormelind::kCalendarIconCells + x; };
  EXPECT_EQ(lit[cell(0, 0)].alpha, 0);
  EXPECT_EQ(lit[cell(3, 1)].rgb565, 0x296a);  // outline
  EXPECT_EQ(lit[cell(3, 1)].alpha, 255);
  EXPECT_EQ(lit[cell(2, 4)].rgb565, 0xfb4b);  // header
  EXPECT_EQ(dark[cell(2, 4)].rgb565, 0x8c76);
  EXPECT_EQ(lit[cell(7, 12)].rgb565, 0xfec9);  // the marked day
  EXPECT_EQ(dark[cell(7, 12)].rgb565, 0x9d19);
  EXPECT_EQ(dark[cell(3, 8)].rgb565, 0x7c17);  // a day dot
}

}  // namespace
