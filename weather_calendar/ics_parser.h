#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/tz_rule.h"
#include "weather_calendar/calendar_event.h"
#include "weather_calendar/ics_values.h"

namespace vormelind {

// Reads an iCalendar document that arrives in pieces of any size into the
// events that overlap a window, in the user's zone. The document is never
// held whole: one logical line and one component at a time, each event
// expanded at its END. Every list has a cap, so a hostile calendar costs
// bounded memory.
//
// Threads: feed runs on the calendar transport's worker thread; reset,
// finish and the readers on the main thread, never at the same time as feed.
class IcsParser {
 public:
  struct Options {
    int64_t window_start = 0;  // UTC seconds
    int64_t window_end = 0;    // exclusive
    TzRule local_rule;         // for floating times, dates and the sort
  };

  struct Stats {
    uint64_t bytes = 0;
    uint64_t lines = 0;
    uint64_t events = 0;
    uint64_t recurring = 0;
    uint64_t overrides = 0;
    uint64_t unsupported = 0;
    uint64_t unknown_tz = 0;
    uint64_t errors = 0;
    uint64_t long_lines = 0;
    uint64_t deferred = 0;
    uint64_t dropped = 0;
    uint64_t peak = 0;
  };

  struct EventData {
    uint32_t uid_hash = 0;
    std::string summary;
    IcsTime dtstart;
    IcsTime dtend;
    int64_t duration_s = 0;
    bool dtend_valid = false;
    bool duration_valid = false;
    RecurrenceRule rule;
    std::vector<IcsTime> exdates;
    std::vector<IcsTime> rdates;
    bool recurrence_id_valid = false;
    IcsTime recurrence_id;
    bool cancelled = false;
  };

  // An event that replaces or cancels one occurrence of a series.
  struct Override {
    uint32_t uid_hash = 0;
    IcsTime recurrence_id;
  };

  struct Instance {
    uint32_t uid_hash = 0;
    int64_t key = 0;  // local day for all-day occurrences, else the UTC start
    bool recurring = false;
    int64_t start = 0;
    int64_t end = 0;
    int32_t start_day = 0;
    int32_t end_day = 0;
    bool all_day = false;
    std::string title;
  };

  // One VTIMEZONE.
  struct ZoneDef {
    std::string tzid;
    bool has_std = false;
    bool has_dst = false;
    bool std_rule_set = false;
    bool dst_rule_set = false;
    int32_t std_offset_s = 0;
    int32_t dst_offset_s = 0;
    IcsTime std_since;
    IcsTime dst_since;
    TzTransition start;  // daylight time begins
    TzTransition end;    // daylight time ends
  };

  IcsParser() = default;

  void reset(const Options& options);
  // False once the input has turned out not to be iCalendar.
  bool feed(const char* data, size_t length);
  // On success out is replaced by the sorted events (at most 64); on failure
  // it is left alone and error, when given, says "not_ics" or "truncated".
  bool finish(std::vector<CalendarEvent>& out, std::string* error);

  const Stats& stats() const { return stats_; }
  const std::string& calendar_name() const { return calendar_name_; }
  bool stopped() const { return stopped_; }

 private:
  // Working values of one event's expansion.
  struct Expansion {
    const EventData* event = nullptr;
    bool all_day = false;
    TzRule event_rule;
    bool utc_start = false;
    int64_t start_utc = 0;
    int32_t days = 1;
    int64_t secs = 0;
    int32_t first_day = 0;
    int32_t last_day = 0;
    bool has_until = false;
    bool until_by_day = false;
    int64_t until_utc = 0;
    int32_t until_day = 0;
    int32_t occurrences = 1;  // the DTSTART occurrence counts as the first
    std::vector<int64_t> excluded_utc;
    std::unordered_set<int64_t> seen;
  };

  // Stream, lines and components.
  void put_char(char c);
  void check_header();
  void parse_line();
  void on_property(const std::string& name, std::string_view params, std::string_view value);
  void begin_component(ComponentKind kind);
  void end_component(ComponentKind kind);
  void on_event_property(const std::string& name, std::string_view params,
                         std::string_view value);
  void add_dates(std::vector<IcsTime>& list, std::string_view params, std::string_view value);
  void end_event();
  bool passes_window_pretest(const EventData& event);
  void apply_overrides();
  ZoneResolver resolver();

  // Time zones.
  void on_zone_part_property(const std::string& name, std::string_view value);
  void close_zone_part(bool daylight);
  void close_zone();
  int8_t zone_index(const std::string& tzid);
  bool zone_known(int8_t index) const;
  const ZoneDef* find_zone(std::string_view tzid) const;
  TzRule zone_rule(int8_t index);
  int64_t to_utc(const IcsTime& value);

  // Recurrence.
  void expand(const EventData& event);
  void walk_rule(Expansion& x);
  // False ends the walk.
  bool offer_rule_day(Expansion& x, int64_t day);
  void emit_instance(Expansion& x, int32_t day, int64_t start, bool recurring);
  void add_instance(Instance instance);
  void note_peak();

  int64_t window_start_ = 0;
  int64_t window_end_ = 0;
  TzRule local_rule_;
  Stats stats_;

  std::string line_;
  bool line_ended_ = false;
  bool expect_header_ = true;
  bool stopped_ = false;
  bool saw_begin_ = false;
  bool saw_end_ = false;
  std::vector<ComponentKind> stack_;
  std::string calendar_name_;
  EventData event_;
  bool in_event_ = false;

  bool in_zone_ = false;
  ZoneDef open_zone_;
  IcsTime part_start_;
  int32_t part_offset_s_ = 0;
  bool part_offset_valid_ = false;
  std::string part_rrule_;  // read at the part's END, once its DTSTART is known
  std::vector<ZoneDef> zones_;
  std::vector<std::string> tzids_;
  std::vector<TzRule> tz_rules_;
  std::vector<bool> tz_resolved_;

  std::vector<EventData> deferred_;
  std::vector<Instance> instances_;
  std::vector<Override> overrides_;
};

// Bit D set for each day D (1..31) of the month that the rule's BYMONTHDAY
// and BYDAY select, or start_mday when it has neither.
uint32_t month_day_mask(int32_t year, int32_t month, const RecurrenceRule& rule,
                        int32_t start_mday);

}  // namespace vormelind
