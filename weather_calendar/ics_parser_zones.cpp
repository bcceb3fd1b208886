// The time zones of an iCalendar document: VTIMEZONE components become
// zone rules, TZIDs are resolved through them or the built-in zone table.
#include <algorithm>
#include <charconv>
#include <iterator>

#include "core/time_zone_table.h"
#include "weather_calendar/ics_parser.h"

namespace vormelind {
namespace {

// Bounds the memory one document can claim; definitions closed after the sixteenth stored one are
// dropped in close_zone.
constexpr size_t kMaxZones = 16;
// Indices into the TZID list travel as int8_t with -1 for "no zone", so this cap must not grow
// beyond 128.
constexpr size_t kMaxTzids = 32;
// Ordinals 5 and -1 both end up as this week number, so 5 means the last such weekday of the
// month.
constexpr int32_t kLastWeek = 5;
// The older form names the Sunday among days 8..14 with seven month days.
constexpr uint8_t kWeekByMonthDays = 7;

// Strict on purpose: equal starts are not later, so of two parts with the same DTSTART the first
// one read stays.
bool later_than(const IcsTime& a, const IcsTime& b) {
  return a.day != b.day ? a.day > b.day : a.secs > b.secs;
}

// Some servers name the transition's own time in BYHOUR, BYMINUTE and
// BYSECOND. Such a piece says nothing the DTSTART does not, so it is left
// out; any other value keeps the piece, and the rule stays unsupported.
std::string without_own_time(std::string_view rule, int32_t secs) {
  struct TimePart {
    std::string_view name;
    int32_t own;
  };
  // The DTSTART second of the day split into its fields: 02:30:00 is 9000, giving 2, 30 and 0.
  const TimePart parts[] = {{"BYHOUR", secs / 3600}, {"BYMINUTE", secs / 60 % 60},
                            {"BYSECOND", secs % 60}};
  std::string kept;
  for (std::string_view piece : split_list(rule, ';')) {
    const size_t equals = piece.find('=');
    const std::string name = to_upper(piece.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    int32_t number = -1;
    // A piece without '=' has an empty value here, which fails to parse and is therefore kept. The
    // end check below also rejects lists: "2,3" stops at the comma and is not whole, so it stays
    // and makes the rule unsupported.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    const bool whole = ec == std::errc() && end == value.data() + value.size();
    const bool own_time = std::any_of(std::begin(parts), std::end(parts), [&](const TimePart& p) {
      return name == p.name && whole && number == p.own;
    });
    // With a DTSTART at 02:00:00, "FREQ=YEARLY;BYHOUR=2;BYDAY=-1SU" becomes
    // "FREQ=YEARLY;BYDAY=-1SU"; BYHOUR=3 would stay.
    if (own_time) continue;
    if (!kept.empty()) kept += ';';
    kept += piece;
  }
  return kept;
}

// The yearly month/week/weekday transition of a zone part's rule.
bool transition_of(const RecurrenceRule& rule, int32_t time_s, TzTransition& out) {
  // An unsupported rule arrives with frequency none, so this test turns it away too, as it does an
  // empty RRULE.
  if (rule.freq != RecurrenceFreq::Yearly || rule.bymonth == 0 || rule.byday_count != 1) {
    return false;
  }
  int32_t month = 0;
  for (int32_t m = 1; m <= 12; ++m) {
    // Bit m stands for month m and bit 0 is unused, hence the loop from 1 to 12.
    if ((rule.bymonth & (1u << m)) == 0) continue;
    if (month != 0) return false;  // several months
    month = m;
  }
  const WeekdayEntry& entry = rule.byday[0];
  int32_t week = 0;
  // Without month days the ordinal alone gives the week: "-1SU" is week 5, "2SU" week 2. A plain
  // "SU" or an ordinal such as -2 leaves week at 0, which rejects the rule below.
  if (rule.bymonthday_count == 0) {
    if (entry.ordinal == -1) week = kLastWeek;
    if (entry.ordinal >= 1 && entry.ordinal <= 5) week = entry.ordinal;
  } else if (rule.bymonthday_count == kWeekByMonthDays && entry.ordinal == 0) {
    // The first month day identifies the span: seven days from 8 hold exactly one of each weekday,
    // the second of the month. 25 begins the last seven days of a 31-day month, and -7 counts the
    // same span from the end.
    switch (rule.bymonthday[0]) {
      case 1: week = 1; break;
      case 8: week = 2; break;
      case 15: week = 3; break;
      case 22: week = 4; break;
      case 25: case -7: week = kLastWeek; break;
      default: break;
    }
  }
  if (week == 0) return false;
  out = TzTransition{static_cast<uint8_t>(month), static_cast<uint8_t>(week), entry.weekday,
                     time_s};
  return true;
}

}  // namespace

void IcsParser::on_zone_part_property(const std::string& name, std::string_view value) {
  if (name == "DTSTART") {
    // No parameters and no resolver are passed, so a TZID on this DTSTART has no effect. The lower
    // year limit lets definitions starting in 1601 through.
    parse_ics_time(value, {}, part_start_, {}, kMinZonePartYear);
  } else if (name == "RRULE") {
    // Kept as text because the RRULE may precede the DTSTART, whose time close_zone_part needs to
    // strip the BYHOUR family.
    part_rrule_ = std::string(value);
  } else if (name == "TZOFFSETTO") {
    part_offset_valid_ = parse_utc_offset(value, part_offset_s_);
  }
}

void IcsParser::close_zone_part(bool daylight) {
  RecurrenceRule rule;
  // The transition's own time has to go before parsing, since parse_rrule marks any BYHOUR,
  // BYMINUTE or BYSECOND as unsupported.
  parse_rrule(without_own_time(part_rrule_, part_start_.secs), rule);
  TzTransition transition;
  const bool has_rule = transition_of(rule, part_start_.secs, transition);
  ZoneDef& z = open_zone_;
  if (daylight) {
    // A zone may list several daylight parts for different periods; the one with the latest
    // DTSTART wins, whatever their order in the document.
    if (z.has_dst && !later_than(part_start_, z.dst_since)) return;
    z.has_dst = true;
    // Set even when false: an older part's transition may remain in start, and this flag keeps
    // zone_rule from using it.
    z.dst_rule_set = has_rule;
    z.dst_offset_s = part_offset_s_;
    z.dst_since = part_start_;
    if (has_rule) z.start = transition;
  } else {
    if (z.has_std && !later_than(part_start_, z.std_since)) return;
    z.has_std = true;
    z.std_rule_set = has_rule;
    z.std_offset_s = part_offset_s_;
    z.std_since = part_start_;
    if (has_rule) z.end = transition;
  }
}

void IcsParser::close_zone() {
  in_zone_ = false;
  if (!open_zone_.tzid.empty() && zones_.size() < kMaxZones) {
    zones_.push_back(std::move(open_zone_));
  }
}

// Gives a TZID its stable index, adding it on first sight. The name, rule and resolved lists grow
// together and share that index. When the list is full, known names are still found and new ones
// get -1.
int8_t IcsParser::zone_index(const std::string& tzid) {
  const auto found = std::find(tzids_.begin(), tzids_.end(), tzid);
  if (found != tzids_.end()) return static_cast<int8_t>(found - tzids_.begin());
  if (tzids_.size() >= kMaxTzids) return -1;
  tzids_.push_back(tzid);
  tz_rules_.push_back(TzRule{});
  tz_resolved_.push_back(false);
  return static_cast<int8_t>(tzids_.size() - 1);
}

// Matches case-sensitively, and the first stored definition of a TZID wins. The pointer leads into
// zones_, so do not keep it while zones may still be added.
const IcsParser::ZoneDef* IcsParser::find_zone(std::string_view tzid) const {
  for (const ZoneDef& zone : zones_) {
    if (zone.tzid == tzid) return &zone;
  }
  return nullptr;
}

// The zone table is not asked here: a well-known zone without a VTIMEZONE
// waits until the end, where a definition in the document may still win.
bool IcsParser::zone_known(int8_t index) const {
  // An index outside the list counts as known: zone_rule answers it with the local rule, so there
  // is nothing to wait for.
  if (index < 0 || static_cast<size_t>(index) >= tzids_.size()) return true;
  return tz_resolved_[index] || find_zone(tzids_[index]) != nullptr;
}

TzRule IcsParser::zone_rule(int8_t index) {
  if (index < 0 || static_cast<size_t>(index) >= tzids_.size()) return local_rule_;
  // The first answer is final, so a VTIMEZONE stored after this point no longer changes it.
  // Callers check zone_known first if a definition may still follow.
  if (tz_resolved_[index]) return tz_rules_[index];
  const std::string& name = tzids_[index];
  TzRule rule = local_rule_;
  const ZoneDef* zone = find_zone(name);
  if (zone != nullptr && zone->has_std && zone->has_dst && zone->std_rule_set &&
      zone->dst_rule_set) {
    rule.std_offset_s = zone->std_offset_s;
    rule.dst_offset_s = zone->dst_offset_s;
    rule.has_dst = true;
    rule.start = zone->start;
    rule.end = zone->end;
  } else if (zone != nullptr) {
    // The definition lacks a usable pair of transitions, so the table is tried by name. Failing
    // that, the zone becomes a fixed offset, and the reset drops the local values the rule began
    // with.
    if (!resolve_time_zone(name.c_str(), rule)) {
      rule = TzRule{};
      rule.std_offset_s = zone->has_std ? zone->std_offset_s : zone->dst_offset_s;
    }
  } else if (!resolve_time_zone(name.c_str(), rule)) {
    // Counted once per listed TZID, because the result is cached below.
    ++stats_.unknown_tz;
    rule = local_rule_;
  }
  tz_rules_[index] = rule;
  tz_resolved_[index] = true;
  return rule;
}

int64_t IcsParser::to_utc(const IcsTime& value) {
  const int64_t nominal = value.nominal();
  switch (value.kind) {
    case IcsTimeKind::Utc:
      return nominal;
    case IcsTimeKind::Zoned:
      return zone_rule(value.zone).local_to_utc(nominal);
    // Dates and floating times are taken as local; a date has secs 0 and so means local midnight.
    default:
      return local_rule_.local_to_utc(nominal);
  }
}

}  // namespace vormelind
