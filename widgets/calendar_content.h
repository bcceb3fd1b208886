#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/pixel_canvas.h"

// What the calendar tile shows, apart from how: the status texts, the short
// relative time, the one appointment of the small tile, the rows of the day
// agenda and the pixel calendar icon. Everything is read from the calendar
// source; `german` is false only for English.
namespace vormelind {

class CalendarSource;

inline constexpr int32_t kCalendarIconCells = 16;
// The small tile prefers an appointment this close over the one running.
inline constexpr int64_t kSoonStartS = 1800;
// Further ahead the small tile gives the clock time alone.
inline constexpr int64_t kRelativeTimeWithinS = 43200;
inline constexpr size_t kAgendaRowsWithTomorrow = 6;
inline constexpr size_t kAgendaRowsAlone = 10;
inline constexpr size_t kAgendaMaxRows = 10;

// The option "tomorrow": true unless the text is a JSON object whose member
// is the boolean false.
bool parse_calendar_tomorrow(const char* text);

// Why no appointments can be shown: the short word of the small tile or the
// long sentence of the agenda; null while the data can be shown (ok, stale,
// simulated).
const char* calendar_status_text(const CalendarSource* calendar, bool german, bool long_form);

// "now", "in 25 min", "in 1 h", "in 1 h 1 min"; a started minute counts
// whole.
std::string compact_relative_time(int64_t seconds, bool german);

struct CompactFace {
  std::string line1;  // when the appointment is, or "Calendar"
  std::string line2;  // its title, or the status
  bool dim_line2 = true;
  bool lit = false;  // an appointment is shown
};

// The small tile: what runs now, next or today all day.
CompactFace compact_face(const CalendarSource* calendar, bool german);

enum class AgendaRowKind : uint8_t { Appointment, Heading, Note };

struct AgendaRow {
  AgendaRowKind kind = AgendaRowKind::Appointment;
  std::string time;  // start time, "till", or empty
  std::string title;
  bool all_day = false;  // drawn with a bar in place of the time
  bool now = false;      // running now
};

// Appends the rows of local day `day` still to come after `now`: all-day
// appointments first, then in the source's order; at most max_rows (at
// least 1) rows, the last one saying how many more there are when they do
// not fit; one note with empty_text when nothing is left.
void build_calendar_tile(std::vector<AgendaRow>& rows, const CalendarSource& calendar,
                         int32_t day, int64_t now, size_t max_rows, const char* empty_text,
                         bool german);

struct AgendaFace {
  std::string header;
  std::string date;
  std::string footer;
  std::string message;  // shown centred in place of everything else
  std::vector<AgendaRow> rows;
};

// The full tile: today's agenda and, with `tomorrow`, tomorrow's.
AgendaFace agenda_face(const CalendarSource* calendar, bool german, bool tomorrow);
// Changes exactly when a drawn text, flag or row changes.
std::string agenda_key(const AgendaFace& face);

// The calendar picture, its header and marked day bright when lit.
std::array<CellPixel, kCalendarIconCells * kCalendarIconCells> calendar_icon_pixels(bool lit);

}  // namespace vormelind
