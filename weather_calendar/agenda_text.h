#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tz_rule.h"
#include "weather_calendar/calendar_event.h"

// The sentences the character says about the user's appointments, and the
// small texts the calendar tile, the calendar API and the reminders share.
// Nothing here keeps state; `german` is false only for English.
namespace vormelind {

// "9:05", "14:30": the local hour and minute of a UTC second.
std::string format_clock_time(int64_t utc, const TzRule& rule);
// As format_clock_time, but a full hour is said as "14".
std::string format_clock_time_short(int64_t utc, const TzRule& rule);
// "jetzt", "in 2 Minuten", "in 1 Std. 2 Min."; a started minute counts whole.
std::string relative_time_text(int64_t seconds, bool german);
// The title, or "Termin"/"Appointment" for an empty one, cut to max_bytes.
std::string event_title(const CalendarEvent& event, bool german, size_t max_bytes);

std::vector<const CalendarEvent*> events_in_range(const std::vector<CalendarEvent>& events,
                                                  const TzRule& rule);

// Every occurrence of token (not empty) replaced; the scan goes on after
// each replacement, so a replacement containing the token is left alone.
void replace_all(std::string& text, std::string_view token, std::string_view replacement);

// "Heute: 9:00 Zahnarzt." for day_offset 0, "Tomorrow: …" for 1.
std::string agenda_today_text(const std::vector<CalendarEvent>& events, int64_t now,
                              const TzRule& rule, int32_t day_offset, bool german);
// "Your next appointment: Dentist, today at 14:30 (in 2 h 5 min)."
std::string agenda_next_days_text(const std::vector<CalendarEvent>& events, int64_t now,
                                  const TzRule& rule, uint32_t days, bool german);
// The morning summary; empty when nothing is left today.
std::string day_summary_sentence(const std::vector<CalendarEvent>& events, int64_t now,
                                 const TzRule& rule, bool german);

}  // namespace vormelind
