/*
 * Reads an iCalendar stream character by character and collects the events that touch the window.
 * put_char joins folded lines, parse_line splits each into name, parameters and value, and
 * on_property hands them to the innermost open component on stack_. Properties gather in event_ or
 * open_zone_ until the matching END, where an event is expanded at once, deferred for its time
 * zone, or left out. A run is reset, then feed for each piece, then finish, which expands the
 * deferred events, applies the overrides and sorts. Once stopped_ is set, feed and finish both
 * report failure until the next reset.
 */
#include "weather_calendar/ics_parser.h"

#include <algorithm>

namespace vormelind {
namespace {

constexpr size_t kMaxLineBytes = 1024;
constexpr size_t kHeaderCheckBytes = 32;
constexpr size_t kMaxDepth = 16;
constexpr size_t kMaxDates = 64;
constexpr size_t kMaxDeferred = 256;
constexpr size_t kMaxResultEvents = 64;
// Nominal times ignore the zone, so two days make up for the offset between them and UTC.
constexpr int64_t kPretestSlackS = 2 * 86400;
// RDATE-only series may start this long before the window and still count.
constexpr int64_t kRdateSlackS = 33 * 86400;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderStart = "BEGIN:";
constexpr std::string_view kHeaderLine = "BEGIN:VCALENDAR";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_bom(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

}  // namespace

void IcsParser::reset(const Options& options) {
  *this = IcsParser();
  // The options go in after the fresh state, which would wipe them.
  window_start_ = options.window_start;
  window_end_ = options.window_end;
  local_rule_ = options.local_rule;
}

bool IcsParser::feed(const char* data, size_t length) {
  if (stopped_) return false;
  stats_.bytes += length;
  for (size_t i = 0; i < length; ++i) {
    put_char(data[i]);
    if (stopped_) return false;
  }
  return true;
}

void IcsParser::put_char(char c) {
  // Dropping every CR makes CRLF and bare LF endings look the same to the fold test below.
  if (c == '\r') return;
  // A finished line waits for the next character, since a leading blank means that it continues:
  // "SUMMARY:Lun", a newline and " ch" give "SUMMARY:Lunch". Any other character sends the line to
  // parse_line and then starts the next one. line_ and line_ended_ are members, so a fold may be
  // split between two feed calls.
  if (line_ended_) {
    line_ended_ = false;
    if (is_blank(c)) return;  // a folded line goes on
    parse_line();
    line_.clear();
    if (stopped_) return;
    if (c == '\n') {
      line_ended_ = true;
      return;
    }
  } else if (c == '\n') {
    line_ended_ = true;
    return;
  }
  // Bytes past the cap are dropped and the cut line is still parsed; the counter moves once per
  // line, as the size reaches the cap once.
  if (line_.size() < kMaxLineBytes) {
    line_ += c;
    if (line_.size() == kMaxLineBytes) ++stats_.long_lines;
  }
  if (expect_header_) check_header();
}

// Rejects an HTML page or a JSON error within its first bytes, so that the
// download ends early.
void IcsParser::check_header() {
  if (line_.empty() || line_.size() > kHeaderCheckBytes) return;
  std::string_view rest = without_bom(line_);
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  // Too short to judge yet; this also covers a byte order mark that has arrived in part.
  if (rest.size() < kHeaderStart.size()) return;
  // "<html>" stops the parser at its sixth character.
  if (to_upper(rest.substr(0, kHeaderStart.size())) != kHeaderStart) stopped_ = true;
}

void IcsParser::parse_line() {
  ++stats_.lines;
  if (expect_header_) {
    std::string_view text = without_bom(line_);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return;  // blank lines may come before the header
    expect_header_ = false;
    if (to_upper(text) != kHeaderLine) {
      stopped_ = true;
      return;
    }
    // Without the byte order mark the name below reads as BEGIN; text points into line_, hence the
    // copy first.
    line_ = std::string(text);
  }
  if (line_.empty()) return;
  const size_t name_end = line_.find_first_of(":;");
  if (name_end == std::string::npos) {
    ++stats_.errors;
    return;
  }
  // The first colon outside quotes: parameter values may hold colons.
  size_t colon = std::string::npos;
  bool quoted = false;
  for (size_t i = name_end; i < line_.size(); ++i) {
    if (line_[i] == '"') {
      quoted = !quoted;
    } else if (line_[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) {
    ++stats_.errors;
    return;
  }
  // The views point into line_, which is cleared after this call, so handlers copy what they keep.
  // For DTSTART;TZID="a:b":20240501T090000 the parameters are ;TZID="a:b" with the leading
  // semicolon, and the value starts after the last colon.
  const std::string_view text = line_;
  on_property(to_upper(text.substr(0, name_end)), text.substr(name_end, colon - name_end),
              text.substr(colon + 1));
}

void IcsParser::on_property(const std::string& name, std::string_view params,
                            std::string_view value) {
  if (name == "BEGIN") {
    begin_component(component_kind(to_upper(value)));
    return;
  }
  if (name == "END") {
    end_component(component_kind(to_upper(value)));
    return;
  }
  if (stack_.empty()) return;
  switch (stack_.back()) {
    case ComponentKind::Vcalendar:
      if (name == "X-WR-CALNAME") calendar_name_ = clean_event_text(unescape_text(value));
      break;
    case ComponentKind::Vtimezone:
      if (in_zone_ && name == "TZID") open_zone_.tzid = std::string(value);
      break;
    case ComponentKind::Standard:
    case ComponentKind::Daylight:
      if (in_zone_) on_zone_part_property(name, value);
      break;
    case ComponentKind::Vevent:
      if (in_event_) on_event_property(name, params, value);
      break;
    default:
      break;  // an alarm's properties never reach its event
  }
}

void IcsParser::begin_component(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::Vcalendar:
      saw_begin_ = true;
      break;
    case ComponentKind::Vevent:
      if (!in_event_) {
        in_event_ = true;
        event_ = EventData();
      }
      break;
    case ComponentKind::Vtimezone:
      if (!in_zone_) {
        in_zone_ = true;
        open_zone_ = ZoneDef();
      }
      break;
    case ComponentKind::Standard:
    case ComponentKind::Daylight:
      if (in_zone_) {
        part_start_ = IcsTime();
        part_offset_s_ = 0;
        part_offset_valid_ = false;
        part_rrule_.clear();
      }
      break;
    default:
      break;
  }
  if (stack_.size() < kMaxDepth) {
    stack_.push_back(kind);
  } else {
    ++stats_.errors;
  }
}

void IcsParser::end_component(ComponentKind kind) {
  const auto found = std::find(stack_.rbegin(), stack_.rend(), kind);
  if (found == stack_.rend()) {
    ++stats_.errors;
    return;
  }
  if (found != stack_.rbegin()) ++stats_.errors;  // components left open inside it
  // Erases the match and all above it: END:VEVENT on VCALENDAR, VEVENT, VALARM leaves VCALENDAR.
  // base() points one past the match, hence the prev.
  stack_.erase(std::prev(found.base()), stack_.end());
  switch (kind) {
    case ComponentKind::Vevent:
      if (in_event_) {
        in_event_ = false;
        end_event();
      }
      break;
    case ComponentKind::Standard:
    case ComponentKind::Daylight:
      if (in_zone_ && part_start_.set && part_offset_valid_) {
        close_zone_part(kind == ComponentKind::Daylight);
      }
      break;
    case ComponentKind::Vtimezone:
      if (in_zone_) close_zone();
      break;
    case ComponentKind::Vcalendar:
      saw_end_ = true;
      break;
    default:
      break;
  }
}

ZoneResolver IcsParser::resolver() {
  return [this](const std::string& tzid) { return zone_index(tzid); };
}

void IcsParser::on_event_property(const std::string& name, std::string_view params,
                                  std::string_view value) {
  EventData& e = event_;
  if (name == "UID") {
    e.uid_hash = fnv1a_32(value);
  } else if (name == "SUMMARY") {
    e.summary = clean_event_text(unescape_text(value));
  } else if (name == "DTSTART") {
    if (!parse_ics_time(value, params, e.dtstart, resolver())) ++stats_.errors;
  } else if (name == "DTEND") {
    e.dtend_valid = parse_ics_time(value, params, e.dtend, resolver());
  } else if (name == "DURATION") {
    e.duration_valid = parse_ics_duration(value, e.duration_s);
  } else if (name == "RRULE") {
    parse_rrule(value, e.rule);
    if (e.rule.unsupported) ++stats_.unsupported;
  } else if (name == "EXDATE") {
    add_dates(e.exdates, params, value);
  } else if (name == "RDATE") {
    add_dates(e.rdates, params, value);
  } else if (name == "RECURRENCE-ID") {
    e.recurrence_id_valid = parse_ics_time(value, params, e.recurrence_id, resolver());
    // A RANGE is counted, and the override still applies just to what its own id matches.
    if (!param_value(params, "RANGE").empty()) ++stats_.unsupported;
  } else if (name == "STATUS") {
    e.cancelled = to_upper(value) == "CANCELLED";
  }
}

void IcsParser::add_dates(std::vector<IcsTime>& list, std::string_view params,
                          std::string_view value) {
  if (to_upper(param_value(params, "VALUE")) == "PERIOD") {
    ++stats_.unsupported;
    return;
  }
  const ZoneResolver zones = resolver();
  for (std::string_view piece : split_list(value, ',')) {
    // The list grows over all EXDATE or RDATE lines of the event, so the cap holds for the event
    // and not for one line.
    if (list.size() >= kMaxDates) break;
    IcsTime time;
    if (parse_ics_time(piece, params, time, zones)) list.push_back(time);
  }
}

void IcsParser::end_event() {
  ++stats_.events;
  EventData& e = event_;
  if (!e.dtstart.set) {
    ++stats_.errors;
    return;
  }
  if (e.recurrence_id_valid) {
    ++stats_.overrides;
    // Noted before the cancel and window tests: the series must lose this occurrence even when its
    // replacement is cancelled or moved out of the window.
    overrides_.push_back(Override{e.uid_hash, e.recurrence_id});
    if (e.cancelled) return;
    // Expanded as a single event, the replacement gets recurring = false, and apply_overrides then
    // leaves it alone.
    e.rule = RecurrenceRule();
    e.rdates.clear();
  } else if (e.cancelled) {
    return;
  }
  if (!passes_window_pretest(e)) return;
  if (e.dtstart.kind == IcsTimeKind::Zoned && !zone_known(e.dtstart.zone)) {
    // Its VTIMEZONE may still come further down the document.
    if (deferred_.size() < kMaxDeferred) {
      deferred_.push_back(std::move(e));
      ++stats_.deferred;
      note_peak();
    } else {
      ++stats_.dropped;
    }
    return;
  }
  expand(e);
}

// A cheap test on nominal times, zones ignored; each occurrence is tested
// exactly later.
bool IcsParser::passes_window_pretest(const EventData& e) {
  const int64_t start = e.dtstart.nominal();
  const int64_t late = window_end_ + kPretestSlackS;
  const bool has_rule = e.rule.freq != RecurrenceFreq::None;
  if (has_rule || !e.rdates.empty()) {
    ++stats_.recurring;
    // One RDATE near the window is enough, however far off DTSTART lies.
    for (const IcsTime& rdate : e.rdates) {
      const int64_t t = rdate.nominal();
      if (t >= window_start_ - kRdateSlackS && t <= late) return true;
    }
    if (has_rule) {
      // A rule without UNTIL may run on for years, so just a start after the window rules it out.
      return start <= late &&
             (!e.rule.until.set || e.rule.until.nominal() >= window_start_ - kPretestSlackS);
    }
    return start >= window_start_ - kRdateSlackS && start <= late;
  }
  // DTEND goes before DURATION; a lone date lasts one day and a lone date-time no time.
  int64_t end = start;
  if (e.dtend_valid) {
    end = e.dtend.nominal();
  } else if (e.duration_valid) {
    end = start + e.duration_s;
  } else if (e.dtstart.kind == IcsTimeKind::Date) {
    end = start + kSecondsPerDay;
  }
  return end >= window_start_ - kPretestSlackS && start <= late;
}

bool IcsParser::finish(std::vector<CalendarEvent>& out, std::string* error) {
  auto fail = [error](const char* word) {
    if (error != nullptr) *error = word;
    return false;
  };
  if (stopped_) return fail("not_ics");
  // The last line is still waiting for its fold test, or has no newline; it may be the
  // END:VCALENDAR that the truncated test needs.
  if (line_ended_ || !line_.empty()) {
    line_ended_ = false;
    parse_line();
    line_.clear();
    if (stopped_) return fail("not_ics");
  }
  if (!saw_begin_) return fail("not_ics");
  if (!saw_end_) return fail("truncated");
  // The whole document has been read by now, so late zones are known. Overrides follow every
  // expansion, because an override may stand before its series in the document, and go before the
  // cut to 64, so that removed occurrences take no place.
  for (const EventData& e : deferred_) expand(e);
  deferred_.clear();
  apply_overrides();
  std::vector<CalendarEvent> events;
  events.reserve(instances_.size());
  for (Instance& i : instances_) {
    CalendarEvent e;
    e.start = i.start;
    e.end = i.end;
    e.start_day = i.start_day;
    e.end_day = i.end_day;
    e.all_day = i.all_day;
    e.title = std::move(i.title);
    events.push_back(std::move(e));
  }
  instances_.clear();
  sort_events(events, local_rule_);
  if (events.size() > kMaxResultEvents) events.resize(kMaxResultEvents);
  out = std::move(events);
  return true;
}

// Removes the occurrences of series that an override replaces or cancels.
void IcsParser::apply_overrides() {
  if (overrides_.empty()) return;
  std::vector<Override> by_uid = overrides_;
  std::stable_sort(by_uid.begin(), by_uid.end(),
                   [](const Override& a, const Override& b) { return a.uid_hash < b.uid_hash; });
  auto overridden = [&](const Instance& i) {
    if (!i.recurring) return false;
    const int32_t day = i.all_day ? i.start_day : local_day(i.start, local_rule_);
    auto range = std::equal_range(
        by_uid.begin(), by_uid.end(), Override{i.uid_hash, {}},
        [](const Override& a, const Override& b) { return a.uid_hash < b.uid_hash; });
    for (auto o = range.first; o != range.second; ++o) {
      const IcsTime& id = o->recurrence_id;
      // A date id matches by the occurrence's day in the user's zone, whatever the time of day.
      if (id.kind == IcsTimeKind::Date) {
        if (id.day == day) return true;
        continue;
      }
      const int64_t t = to_utc(id);
      // A timed occurrence has to match to the second, as key holds its UTC start; an all-day one
      // matches by local day.
      if (i.all_day ? local_day(t, local_rule_) == i.start_day : t == i.key) return true;
    }
    return false;
  };
  std::erase_if(instances_, overridden);
}

}  // namespace vormelind
