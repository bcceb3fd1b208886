/*
 * Drives the reminder tracker with hand-set clock times and checks which reminders each call
 * yields. The tracker remembers per appointment what has been announced, so the calls on one
 * tracker form a sequence and their order matters; a fresh tracker stands for a device that sees
 * the list for the first time. Helpers turn each call's result into a short string. The last test
 * covers the wording, which needs no tracker.
 */
#include "weather_calendar/reminder_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar_fixtures.h"

namespace vormelind {
namespace {

using testing::all_day_event;
using testing::fixed_rule;
using testing::timed_event;

// Day 20000 must match the day in clock(), so that clock(10, 0) equals kTen.
constexpr int64_t kTen = 20000 * 86400LL + 10 * 3600;  // 10:00

int64_t clock(int32_t hour, int32_t minute, int32_t second = 0) {
  return 20000 * 86400LL + hour * 3600 + minute * 60 + second;
}

// Sets the lead time and switches the tracker on; it starts without entries.
ReminderTracker tracker(int64_t lead_s) {
  ReminderTracker t;
  t.lead_s = lead_s;
  t.enabled = true;
  return t;
}

// What one call gives: "" nothing, "lead", "start", or several joined.
std::string due(ReminderTracker& t, const std::vector<CalendarEvent>& events, int64_t now,
                bool suppress = false) {
  // Each call gets an empty list, so the text shows what is new in this call, while t keeps its
  // memory between calls.
  std::vector<DueReminder> out;
  t.collect_due(events, now, suppress, false, out);
  std::string text;
  for (const DueReminder& r : out) {
    if (!text.empty()) text += ",";
    text += r.event.title + (r.started ? ":start" : ":lead");
    // Turns negative once the appointment has begun: -119 at 10:01:59 for a 10:00 start.
    EXPECT_EQ(r.seconds_until, r.event.start - now);
  }
  return text;
}

TEST(ReminderTracker, EachAppointmentOnceBeforeAndOnceAtItsStart) {
  const std::vector<CalendarEvent> events = {timed_event("Dentist", kTen, kTen + 3600)};
  ReminderTracker t = tracker(15 * 60);
  struct Step {
    int64_t now;
    const char* expected;
  };
  // The lead of 900 s opens at 9:45:00 sharp, with 9:44:59 one second too early. Later steps
  // inside the same window stay empty because that reminder is already marked as done.
  const Step steps[] = {
      {clock(9, 44, 59), ""},           {clock(9, 45), "Dentist:lead"}, {clock(9, 50), ""},
      {clock(9, 59, 59), ""},           {clock(10, 0), "Dentist:start"}, {clock(10, 1, 59), ""},
      {clock(10, 30), ""},
  };
  for (const Step& s : steps) EXPECT_EQ(due(t, events, s.now), s.expected) << s.now;
  // Lead and start reminders share one entry.
  ASSERT_EQ(t.entries.size(), 1u);
  // A refetch of the same list repeats nothing; a moved appointment is new.
  EXPECT_EQ(due(t, events, clock(10, 0, 30)), "");
  // Ten minutes later makes it a different appointment to the tracker. At 10:00:30 it is 570 s
  // away, inside the 900 s lead, so the lead reminder comes at once.
  const std::vector<CalendarEvent> moved = {timed_event("Dentist", kTen + 600, kTen + 3600)};
  EXPECT_EQ(due(t, moved, clock(10, 0, 30)), "Dentist:lead");
  // Entries are forgotten a day after their start.
  EXPECT_EQ(due(t, {}, kTen + 86400 + 601), "");
  // The moved appointment started at kTen + 600, so the time used is one day and one second after
  // it, enough to drop both entries.
  EXPECT_TRUE(t.entries.empty());
}

TEST(ReminderTracker, FirstSeenLate) {
  const std::vector<CalendarEvent> events = {timed_event("Call", kTen, kTen)};
  ReminderTracker a = tracker(15 * 60);
  EXPECT_EQ(due(a, events, clock(9, 50)), "Call:lead");
  // Seen first after the start, the appointment skips its lead reminder and gets the start one.
  ReminderTracker b = tracker(15 * 60);
  EXPECT_EQ(due(b, events, clock(10, 1, 59)), "Call:start");
  EXPECT_EQ(due(b, events, clock(10, 1, 59)), "");
  // 10:01:59 is 119 s after the start and still in time; at 120 s the start reminder is no longer
  // given.
  ReminderTracker c = tracker(15 * 60);
  EXPECT_EQ(due(c, events, clock(10, 2)), "");
  // Without a lead time only start reminders come.
  ReminderTracker d = tracker(0);
  EXPECT_EQ(due(d, events, clock(9, 59)), "");
  EXPECT_EQ(due(d, events, clock(10, 0)), "Call:start");
}

TEST(ReminderTracker, SuppressionDelaysWithinTheWindow) {
  const std::vector<CalendarEvent> events = {timed_event("Team", kTen, kTen + 1800)};
  ReminderTracker t = tracker(15 * 60);
  // Runs at 9:45 and 9:50, both inside the lead window.
  for (int minute = 45; minute < 55; minute += 5) {
    EXPECT_EQ(due(t, events, clock(9, minute), true), "");
  }
  // A suppressed reminder must leave no entry, or it would count as given and never come later.
  EXPECT_TRUE(t.entries.empty());
  EXPECT_EQ(due(t, events, clock(9, 55, 30)), "Team:lead");
  EXPECT_EQ(due(t, events, clock(10, 0), true), "");
  // One minute late is still within the two minutes after the start, so the suppressed start
  // reminder is made up.
  EXPECT_EQ(due(t, events, clock(10, 1)), "Team:start");
}

TEST(ReminderTracker, QuietAllDayDuplicatesAndOff) {
  const TzRule rule = fixed_rule(0);
  // The two Sync events differ in nothing but their end and must yield one reminder; Other shares
  // their start and still gets its own.
  const std::vector<CalendarEvent> events = {
      all_day_event("Holiday", rule, 20000, 20001), timed_event("Sync", kTen, kTen + 60),
      timed_event("Sync", kTen, kTen + 120), timed_event("Other", kTen, kTen + 60)};
  ReminderTracker t = tracker(600);
  std::vector<DueReminder> out;
  // The fourth argument asks for quiet: unlike suppression, the reminders come, marked as quiet.
  t.collect_due(events, clock(9, 55), false, true, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].event.title, "Sync");
  EXPECT_EQ(out[1].event.title, "Other");
  EXPECT_TRUE(out[0].quiet && out[1].quiet);
  ASSERT_TRUE(t.find(events[1].hash()).has_value());
  EXPECT_TRUE(t.find(events[1].hash())->lead_done);
  // The all-day event leaves no entry either.
  EXPECT_FALSE(t.find(events[0].hash()).has_value());

  ReminderTracker off = tracker(600);
  off.enabled = false;
  // Started one second more than a day before kTen, so it is just due for removal.
  off.entries.push_back({1, kTen - 86401, true, true});
  EXPECT_EQ(due(off, events, kTen), "");
  EXPECT_TRUE(off.entries.empty());  // old entries go even while switched off
}

TEST(ReminderTracker, Templates) {
  struct Case {
    bool started, german;
    int32_t index;
    const char* in_text;
    const char* expected;
  };
  // The German row with index 2 begins a sentence, so "in" has to become "In". Index 7 gives the
  // same text as index 0 instead of failing.
  const Case cases[] = {
      {false, true, 2, "in 15 Minuten", "Psst! In 15 Minuten: Zahnarzt."},
      {false, false, 0, "in 5 minutes", "Zahnarzt in 5 minutes!"},
      {false, false, 7, "in 5 minutes", "Zahnarzt in 5 minutes!"},
      {false, false, 1, "in 5 minutes", "Don't forget: Zahnarzt at 10:00!"},
      {false, true, 1, "in 5 Minuten", "Nicht vergessen: Zahnarzt um 10:00!"},
      {true, false, 0, "now", "Now: Zahnarzt!"},
      {true, true, 1, "jetzt", "Los geht's: Zahnarzt."},
      {true, false, 1, "now", "Here we go: Zahnarzt."},
      {true, true, 0, "jetzt", "Jetzt: Zahnarzt!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_reminder_template(reminder_template(c.started, c.german, c.index), "Zahnarzt",
                                     c.in_text, "10:00"),
              c.expected);
  }
  EXPECT_EQ(fill_reminder_template("{In}", "", "jetzt", ""), "Jetzt");
  // A first letter outside ASCII is left as it is. The literal is split because the "b" and "e"
  // that follow would be read as further hex digits.
  EXPECT_EQ(fill_reminder_template("{In}", "", "\xC3\xBC" "ber", ""), "\xC3\xBC" "ber");
  // Placeholders inside an inserted title stay as text, so a title cannot pull in other values.
  EXPECT_EQ(fill_reminder_template("{title} {in}", "{in} {time}", "x", "y"), "{in} {time} x");
  EXPECT_EQ(fill_reminder_template(nullptr, "a", "b", "c"), "");
}

}  // namespace
}  // namespace vormelind
