/*
 * Looks up time zones in the compiled-in tables by name, by POSIX rule or by a looser identifier.
 * find_time_zone accepts current and old names, and the other name look-ups build on it;
 * resolve_time_zone adds further matches and parses the rule it finds. Comparisons are exact and
 * case-sensitive, and the pointers returned lead into the static tables or are null.
 */
#include "core/time_zone_table.h"

#include <cstring>

#include "core/time_zone_data.h"

namespace vormelind {
namespace {

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const TimeZoneEntry* find_row(const char* name) {
  for (const TimeZoneEntry& row : zone_data::kZones) {
    if (same(row.name, name)) return &row;
  }
  return nullptr;
}

}  // namespace

const TimeZoneEntry* time_zone_table(size_t* count) {
  if (count != nullptr) *count = zone_data::kZoneCount;
  return zone_data::kZones;
}

const TimeZoneEntry* find_time_zone(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  if (const TimeZoneEntry* row = find_row(name)) return row;
  for (const zone_data::NamePair& old : zone_data::kOldNames) {
    // The new name is looked up among the current zones only, so an old name must map straight to
    // a current one.
    if (same(old.from, name)) return find_row(old.to);
  }
  return nullptr;
}

const char* canonical_zone_name(const char* name) {
  const TimeZoneEntry* row = find_time_zone(name);
  return row != nullptr ? row->name : nullptr;
}

const char* posix_tz_for_zone(const char* name) {
  const TimeZoneEntry* row = find_time_zone(name);
  return row != nullptr ? row->rule : nullptr;
}

const char* zone_for_posix_tz(const char* rule) {
  if (rule == nullptr) return nullptr;
  for (const char* zone : zone_data::kPreferredZones) {
    const TimeZoneEntry* row = find_row(zone);
    if (row != nullptr && same(row->rule, rule)) return row->name;
  }
  for (const TimeZoneEntry& row : zone_data::kZones) {
    if (same(row.rule, rule)) return row.name;
  }
  return nullptr;
}

bool resolve_time_zone(const char* id, TzRule& rule) {
  if (id == nullptr || *id == '\0') return false;
  if (const char* posix = posix_tz_for_zone(id)) return parse_posix_tz(posix, rule);
  // Drops leading path parts one at a time, longest remainder first: "/x/Europe/Berlin" is tried
  // as "x/Europe/Berlin", "Europe/Berlin", then "Berlin". The first known name decides, even if
  // its rule fails to parse.
  for (const char* slash = std::strchr(id, '/'); slash != nullptr;
       slash = std::strchr(slash + 1, '/')) {
    if (const char* posix = posix_tz_for_zone(slash + 1)) return parse_posix_tz(posix, rule);
  }
  for (const zone_data::NamePair& windows : zone_data::kWindowsNames) {
    if (same(windows.from, id)) return parse_posix_tz(windows.to, rule);
  }
  return false;
}

}  // namespace vormelind
