/*
 * Decides the texts, flags and icon pixels of the calendar tile without touching any UI object.
 * compact_face picks one appointment for the small tile, while agenda_face builds the list for the
 * full one, calling build_calendar_tile once for today and once more for tomorrow if wanted. Both
 * first ask calendar_status_text and then whether the clock is valid, and return early with a
 * message if the appointments cannot be shown. The results own their strings, and agenda_key
 * condenses an agenda into one string for comparison.
 */
#include "widgets/calendar_content.h"

#include <algorithm>

#include "core/civil_date.h"
#include "core/json.h"
#include "weather_calendar/agenda_text.h"
#include "weather_calendar/calendar_source.h"
#include "widgets/tile_kit.h"
#include "widgets/tile_options.h"

namespace vormelind {
namespace {

constexpr int64_t kSecondsPerMinute = 60;
// 59 minutes. One second more would round up to 60, which is given as "in 1 h" and not "in 60
// min".
constexpr int64_t kLastMinutesS = 3540;  // up to here the time is given in minutes

// One letter per cell, 16 rows of 16. A dot leaves the cell unpainted; the other letters are
// looked up in icon_cell_colour, where 'r', 'w' and 'y' depend on lit.
constexpr const char* kIconRows[kCalendarIconCells] = {
    "................", "...k........k...", "..kwk......kwk..", ".kkkkkkkkkkkkkk.",
    ".krrrrrrrrrrrrk.", ".krrrrrrrrrrrrk.", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.",
    ".kwdwdwdwdwdwwk.", ".kwwwwwwwwwwwwk.", ".kwdwdwdwdwdwwk.", ".kwwwwwwwwwwwwk.",
    ".kwdwdwyywdwwwk.", ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................",
};

// RGB565 of an icon cell; any letter not in the table is opaque black.
uint16_t icon_cell_colour(char cell, bool lit) {
  switch (cell) {
    case 'k':
      return 0x296a;
    case 'd':
      return 0x7c17;
    case 'r':
      return lit ? 0xfb4b : 0x8c76;
    case 'w':
      return lit ? 0xf7bf : 0xce7c;
    case 'y':
      return lit ? 0xfec9 : 0x9d19;
    default:
      return 0;
  }
}

const char* calendar_word(bool german) { return german ? "Kalender" : "Calendar"; }

std::string title_of(const CalendarEvent& event, bool german) {
  return event_title(event, german, kMaxEventTitleBytes);
}

// When the small tile's appointment is, seen from now on the local day today.
std::string when_text(const CalendarEvent& event, bool running, int64_t now, int32_t today,
                      const TzRule& rule, bool german) {
  // Tested before the clock cases because an all-day event has no time worth showing. "Today"
  // holds because compact_face only picks all-day events that cover today.
  if (event.all_day) return german ? "Heute ganztägig" : "Today, all day";
  if (running) return (german ? "Jetzt · bis " : "Now · until ") + format_clock_time(event.end, rule);
  const std::string clock = format_clock_time(event.start, rule);
  const int32_t day = local_day(event.start, rule);
  if (day == today) {
    const int64_t ahead = event.start - now;
    // Exactly 12 hours ahead still gets the relative part. An appointment 25 minutes away reads as
    // its clock time followed by "in 25 min".
    if (ahead > kRelativeTimeWithinS) return clock;
    return clock + " · " + compact_relative_time(ahead, german);
  }
  if (day == today + 1) return (german ? "Morgen " : "Tomorrow ") + clock;
  return std::string(weekday_short_name(weekday_of_day(day), german)) + " " + clock;
}

// Makes the row of one event as seen from day, which may be today or tomorrow. An event that
// crosses midnight therefore gets its start time on the first day and its end time on the later
// ones.
AgendaRow appointment_row(const CalendarEvent& event, int32_t day, int64_t now,
                          const TzRule& rule, bool german) {
  AgendaRow row;
  row.title = title_of(event, german);
  row.all_day = event.all_day;
  if (event.all_day) return row;
  // The end is exclusive, so of two back-to-back events only the second is marked at the moment
  // they meet.
  row.now = event.start <= now && now < event.end;
  if (event.day_span(rule).first < day) {
    // Carried over from an earlier day: the end time leads the title.
    row.time = german ? "bis" : "till";
    // The time field is taken by "till", so the clock time moves into the title: "till" beside the
    // end time and then the event's title.
    row.title = format_clock_time(event.end, rule) + " " + row.title;
  } else {
    row.time = format_clock_time(event.start, rule);
  }
  return row;
}

std::string date_text(int32_t today, bool german) {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  civil_from_days(today, year, month, day);
  const char* weekday = weekday_short_name(weekday_of_day(today), german);
  // The argument order differs as well as the separators: 5 March ends in "5.3." in German and
  // "3/5" in English.
  return german ? tile_text("%s %d.%d.", weekday, day, month)
                : tile_text("%s %d/%d", weekday, month, day);
}

}  // namespace

bool parse_calendar_tomorrow(const char* text) {
  Json json;
  if (!read_tile_options(text, json)) return true;
  return option_flag(json, "tomorrow", true);
}

// A null calendar yields a text here, so callers may dereference the calendar once this has
// returned null. Loading and Error read the same in both forms.
const char* calendar_status_text(const CalendarSource* calendar, bool german, bool long_form) {
  if (calendar == nullptr) return german ? "Kein Kalender" : "No calendar";
  switch (calendar->status()) {
    case CalendarStatus::Off:
      if (!long_form) return german ? "Kalender ist aus" : "Calendar is off";
      return german ? "Der Kalender ist aus.\nIn der Weboberfläche\nunter Module einschalten."
                    : "The calendar is off.\nSwitch it on under\nModules in the web UI.";
    case CalendarStatus::NotConfigured:
      if (!long_form) return german ? "Kalender einrichten" : "Set up calendar";
      return german ? "Kalender wählen oder\niCal-Link eintragen:\nWeboberfläche, Module."
                    : "Choose a calendar or\nenter an iCal link:\nweb UI, Modules.";
    case CalendarStatus::Loading:
      return german ? "Lade …" : "Loading …";
    case CalendarStatus::Error:
      return german ? "Kalender nicht erreichbar" : "Calendar unreachable";
    default:
      return nullptr;
  }
}

std::string compact_relative_time(int64_t seconds, bool german) {
  if (seconds <= 0) return german ? "jetzt" : "now";
  // Rounds up to whole minutes: 61 s gives 2, and 3601 s gives 61, shown as "in 1 h 1 min".
  const int64_t minutes = (seconds + kSecondsPerMinute - 1) / kSecondsPerMinute;
  if (seconds <= kLastMinutesS) return tile_text("in %lld min", static_cast<long long>(minutes));
  const auto hours = static_cast<long long>(minutes / 60);
  const auto rest = static_cast<long long>(minutes % 60);
  return rest > 0 ? tile_text("in %lld h %lld min", hours, rest) : tile_text("in %lld h", hours);
}

// One pass collects three candidates: an all-day event covering today, a running one and the next
// to start. The running one wins unless the next is close; the all-day one is shown only when
// there is neither.
CompactFace compact_face(const CalendarSource* calendar, bool german) {
  CompactFace face;
  face.line1 = calendar_word(german);
  if (const char* status = calendar_status_text(calendar, german, false)) {
    face.line2 = status;
    return face;
  }
  if (!calendar->clock_valid()) {
    face.line2 = "--:--";
    return face;
  }
  const int64_t now = calendar->now_utc();
  const TzRule& rule = calendar->tz_rule();
  const int32_t today = local_day(now, rule);
  // These point into the calendar's events, which must stay in place until the texts are built
  // below.
  const CalendarEvent* all_day = nullptr;
  const CalendarEvent* running = nullptr;
  const CalendarEvent* next = nullptr;
  for (const CalendarEvent& event : calendar->events()) {
    if (event.end <= now) continue;
    if (event.all_day) {
      // The first match in source order is kept. end_day is exclusive, so an event with start_day
      // 10 and end_day 11 covers day 10 alone.
      if (all_day == nullptr && event.start_day <= today && today < event.end_day) all_day = &event;
    } else if (event.start <= now) {
      // With overlapping events, the first running one in source order stays.
      if (running == nullptr) running = &event;
    } else if (next == nullptr || event.start < next->start) {
      // The earliest start is searched for, so this does not depend on the source's order; on a
      // tie the first one stays.
      next = &event;
    }
  }
  const CalendarEvent* chosen = running;
  // With an event running at 14:05, one starting at 14:30 is 1500 s away and takes over; at 13:55
  // it is 2100 s away and the running one stays. If nothing runs, next is taken at any distance
  // and may itself be null.
  if (chosen == nullptr || (next != nullptr && next->start - now <= kSoonStartS)) chosen = next;
  if (chosen == nullptr) chosen = all_day;
  if (chosen == nullptr) {
    face.line2 = german ? "Nichts geplant" : "Nothing planned";
    return face;
  }
  face.line1 = when_text(*chosen, chosen == running, now, today, rule, german);
  face.line2 = title_of(*chosen, german);
  face.dim_line2 = false;
  face.lit = true;
  return face;
}

void build_calendar_tile(std::vector<AgendaRow>& rows, const CalendarSource& calendar,
                         int32_t day, int64_t now, size_t max_rows, const char* empty_text,
                         bool german) {
  const TzRule& rule = calendar.tz_rule();
  std::vector<const CalendarEvent*> selected;
  for (const CalendarEvent& event : calendar.events()) {
    const CalendarEvent::DaySpan span = event.day_span(rule);
    // The day span includes its last day, and events already over are dropped, so today's list
    // shrinks as the day goes on.
    if (span.first <= day && day <= span.last && event.end > now) selected.push_back(&event);
  }
  // Timed events carried over from an earlier day sort before the day's
  // all-day ones in the source's order; the agenda wants them after.
  std::stable_sort(selected.begin(), selected.end(),
                   [](const CalendarEvent* a, const CalendarEvent* b) {
                     return a->all_day && !b->all_day;
                   });
  if (selected.empty()) {
    rows.push_back({AgendaRowKind::Note, "", empty_text, false, false});
    return;
  }
  const size_t n = selected.size();
  for (size_t i = 0; i < n; ++i) {
    // The last allowed row is given up for the count, which includes the event that would have
    // stood there: 8 events in 6 rows give 5 appointments and "+3 more". With max_rows 0 this test
    // would never match and all events would be appended.
    if (n > max_rows && i + 1 == max_rows) {
      const auto more = static_cast<unsigned>(n - i);
      rows.push_back({AgendaRowKind::Note, "",
                      german ? tile_text("+%u weitere", more) : tile_text("+%u more", more),
                      false, false});
      return;
    }
    rows.push_back(appointment_row(*selected[i], day, now, rule, german));
  }
}

// The heading and tomorrow's rows are appended to the same list as today's, so the order in the
// vector is the order on screen. When message is set, the date, rows and footer stay empty.
AgendaFace agenda_face(const CalendarSource* calendar, bool german, bool tomorrow) {
  AgendaFace face;
  face.header = german ? "Heute" : "Today";
  if (const char* status = calendar_status_text(calendar, german, true)) {
    face.message = status;
    return face;
  }
  if (!calendar->clock_valid()) {
    face.message =
        german ? "Die Uhr ist noch nicht gestellt." : "The clock is not set yet.";
    return face;
  }
  const int64_t now = calendar->now_utc();
  const int32_t today = local_day(now, calendar->tz_rule());
  face.date = date_text(today, german);
  // Today gets fewer rows when tomorrow follows, so that a full day cannot push tomorrow out.
  build_calendar_tile(face.rows, *calendar, today, now,
                      tomorrow ? kAgendaRowsWithTomorrow : kAgendaRowsAlone,
                      german ? "Heute nichts mehr" : "Nothing more today", german);
  if (tomorrow) {
    face.rows.push_back({AgendaRowKind::Heading, "", german ? "Morgen" : "Tomorrow", false, false});
    const size_t count = face.rows.size();
    build_calendar_tile(face.rows, *calendar, today + 1, now,
                        count < kAgendaMaxRows ? kAgendaMaxRows - count : 1,
                        german ? "Nichts geplant" : "Nothing planned", german);
  }
  if (calendar->is_stale()) face.footer = german ? "nicht aktuell" : "not current";
  return face;
}

std::string agenda_key(const AgendaFace& face) {
  // Unit and record separators cannot occur in the texts.
  std::string key = face.header + '\x1f' + face.date + '\x1f' + face.footer + '\x1f' +
                    face.message;
  for (const AgendaRow& row : face.rows) {
    key += '\x1e';
    // Kind and the two flags take one character each at fixed places, so a running timed
    // appointment starts with "0-n". A new field that is drawn must be added to this key too, or
    // its change goes unnoticed.
    key += static_cast<char>('0' + static_cast<int>(row.kind));
    key += row.all_day ? 'a' : '-';
    key += row.now ? 'n' : '-';
    key += row.time + '\x1f' + row.title;
  }
  return key;
}

std::array<CellPixel, kCalendarIconCells * kCalendarIconCells> calendar_icon_pixels(bool lit) {
  // Value-initialised, so the cells skipped for a dot stay all zero. Cells lie row by row: x 3, y
  // 1 is index 19.
  std::array<CellPixel, kCalendarIconCells * kCalendarIconCells> cells{};
  for (int32_t y = 0; y < kCalendarIconCells; ++y) {
    for (int32_t x = 0; x < kCalendarIconCells; ++x) {
      const char cell = kIconRows[y][x];
      if (cell == '.') continue;
      cells[y * kCalendarIconCells + x] = {icon_cell_colour(cell, lit), 255};
    }
  }
  return cells;
}

}  // namespace vormelind
