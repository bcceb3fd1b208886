#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weather_calendar/calendar_event.h"

namespace vormelind {

// An appointment already announced, by its CalendarEvent::hash.
struct ReminderEntry {
  uint32_t id = 0;
  int64_t start = 0;
  bool lead_done = false;
  bool start_done = false;
};

struct DueReminder {
  bool started = false;  // the start reminder, not the one ahead of it
  CalendarEvent event;
  bool quiet = false;
  int64_t seconds_until = 0;  // 0 or negative for a start reminder
};

// Decides which timed appointments are due for their reminder ahead of the
// start (lead) and at the start, each once, also across refetches of the
// same list.
struct ReminderTracker {
  std::vector<ReminderEntry> entries;  // in the order of first announcement
  int64_t lead_s = 0;
  bool enabled = false;

  // Appends the due reminders to out in list order. While `suppress` holds
  // nothing is due or recorded, so a reminder still inside its window comes
  // afterwards; `quiet` is only passed on.
  void collect_due(const std::vector<CalendarEvent>& events, int64_t now, bool suppress,
                   bool quiet, std::vector<DueReminder>& out);
  std::optional<ReminderEntry> find(uint32_t id) const;
};

inline constexpr int32_t kLeadReminderTemplates = 3;
inline constexpr int32_t kStartReminderTemplates = 2;

// Templates with {title}, {in}, {In} and {time}.
const char* reminder_template(bool started, bool german, int32_t index);
// A null template gives the empty text. {title} is filled last, so
// placeholders inside a title stay as they are.
std::string fill_reminder_template(const char* text, std::string_view title,
                                   std::string_view in_text, std::string_view time_text);

}  // namespace vormelind
