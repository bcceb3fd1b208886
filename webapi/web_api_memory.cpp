/*
 * Turns the journal into the document of the memory page and handles its reset. handle_memory
 * picks the path: a confirmed reset clears the journal through the device first, and both paths
 * then answer with memory_document. That method joins one helper for each section with the
 * accessory table, the accessories now shown and the characters that can wear them. Unset days,
 * times and hours become null, so the page can tell "not known" from zero.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "character/character_def.h"
#include "core/accessory.h"
#include "core/civil_date.h"
#include "core/journal_words.h"
#include "core/json.h"
#include "core/prop_words.h"
#include "webapi/web_api.h"

// The character's memory of its days with the user, as the settings page
// shows it, and the way to clear it. Everything is read through the
// device's journal; no stored file is touched here.
namespace vormelind {

namespace {

constexpr const char* kMemoryResetPath = "/api/memory/reset";
// The position is the bit number in an entry's weather kinds, so the order must match the
// journal's bits.
constexpr const char* kWeatherKindWords[] = {"sunny", "cloudy", "fog", "rain", "snow", "thunder"};
// Indexed by bond_level, with one entry fewer than the bounds below, since each level needs a
// lower and an upper bound.
constexpr const char* kBondLevelWords[] = {"shy", "familiar", "friends", "inseparable"};
// Level n runs from entry n to entry n + 1.
constexpr std::array<uint32_t, 5> kBondLevelBounds = {0, 150, 400, 700, 1000};
constexpr int32_t kMinutesPerDay = 1440;
constexpr int32_t kJournalDayStartMinute = 240;  // the journal's days start at 04:00
constexpr uint32_t kSlotCount = 6;

// kNoDay marks a day that was never set and becomes null; it must not reach the calendar
// conversion, which would make a date of it.
Json date_value(int32_t day) {
  if (day == kNoDay) return nullptr;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day_of_month = 0;
  civil_from_days(day, year, month, day_of_month);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day_of_month);
  return text;
}

// The journal counts minutes from 04:00; the page shows the clock time.
Json clock_value(int32_t minute) {
  // A negative minute means no time was recorded. Otherwise minute 300 plus 240 is 540, shown as
  // 09:00, and minute 1260 gives 1500, which wraps to 60 and is shown as 01:00 on the next
  // calendar day.
  if (minute < 0) return nullptr;
  const int32_t clock = (minute + kJournalDayStartMinute) % kMinutesPerDay;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", clock / 60, clock % 60);
  return text;
}

// Today and the days of the week are written here with the same keys that the week and overall
// totals use, so the page can read them all alike. The array reference fixes the length at compile
// time.
void write_counters(const uint16_t (&counters)[kJournalCounterCount], Json& object) {
  for (int i = 0; i < kJournalCounterCount; ++i) {
    object[journal_counter_key(i)] = static_cast<uint32_t>(counters[i]);
  }
}

// Bit n selects word n: a value of 9 has bits 0 and 3 set and gives "sunny" and "rain".
Json weather_words(uint16_t kinds) {
  Json words = Json::array();
  for (uint32_t bit = 0; bit < std::size(kWeatherKindWords); ++bit) {
    if ((kinds & (1u << bit)) != 0) words.push_back(kWeatherKindWords[bit]);
  }
  return words;
}

Json today_object(const JournalDay& today) {
  Json object = Json::object();
  object["date"] = date_value(today.day);
  write_counters(today.counters, object);
  object["first"] = clock_value(today.first);
  object["weather"] = weather_words(today.weather_kinds);
  return object;
}

Json week_object(const Journal& journal) {
  Json object = Json::object();
  for (int i = 0; i < kJournalCounterCount; ++i) {
    object[journal_counter_key(i)] = journal.week_total(static_cast<JournalCounter>(i));
  }
  Json days = Json::array();
  // Runs from the oldest day down to n = 0, which is today, so the list is in calendar order and
  // has kJournalHistoryDays + 1 rows.
  for (int32_t n = kJournalHistoryDays; n >= 0; --n) {
    const JournalDay row = journal.day_record(n);
    Json day = Json::object();
    // With no current day there is nothing to count back from; subtracting n from the kNoDay
    // marker would give a false date.
    day["date"] = journal.today.day == kNoDay ? Json(nullptr) : date_value(journal.today.day - n);
    // A day counts as attended once it has a first minute; minute 0 is a valid one, hence not a
    // test for greater than zero.
    day["attended"] = row.first >= 0;
    write_counters(row.counters, day);
    days.push_back(std::move(day));
  }
  object["days"] = std::move(days);
  return object;
}

Json total_object(const Journal& journal) {
  Json object = Json::object();
  for (int i = 0; i < kJournalCounterCount; ++i) object[journal_counter_key(i)] = journal.totals[i];
  object["days"] = journal.days;
  object["since"] = date_value(journal.since);
  object["weather_kinds"] = journal.weather_kind_count();
  return object;
}

// The level must lie between 0 and 3, as it indexes both tables and level + 1 is read as well.
// Level 1 gives "familiar", from 150 to 400; level 3 ends at the last bound, 1000.
Json bond_object(uint16_t bond) {
  const int level = bond_level(bond);
  Json object = Json::object();
  object["value"] = static_cast<uint32_t>(bond);
  object["max"] = static_cast<uint32_t>(kBondMax);
  object["level"] = level;
  object["level_id"] = kBondLevelWords[level];
  object["level_from"] = kBondLevelBounds[level];
  object["level_to"] = kBondLevelBounds[level + 1];
  return object;
}

Json habits_object(const Journal& journal) {
  Json object = Json::object();
  object["usual_start_weekday"] = clock_value(journal.usual_start(kWeekdays));
  object["usual_start_weekend"] = clock_value(journal.usual_start(kWeekend));
  const int32_t hour = journal.favourite_stroke_hour();
  // Hour 0 is a real hour, so only a negative value stands for no favourite.
  object["favourite_stroke_hour"] = hour < 0 ? Json(nullptr) : Json(hour);
  return object;
}

Json slot_words(uint8_t slots) {
  Json words = Json::array();
  for (uint32_t bit = 0; bit < kSlotCount; ++bit) {
    if ((slots & (1u << bit)) != 0) words.push_back(accessory_slot_name(bit));
  }
  return words;
}

// A character can wear an accessory when one of its placements names it. Names are compared as
// text, and placements without an accessory are skipped before the comparison.
bool places_accessory(const CharacterDef& character, const char* accessory) {
  for (const PartPlacement& placement : character.placements) {
    if (placement.accessory != nullptr && std::strcmp(placement.accessory, accessory) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

Json WebApi::memory_document(const Journal& journal) const {
  Json document = Json::object();
  document["available"] = true;
  document["today"] = today_object(journal.today);
  document["week"] = week_object(journal);
  document["total"] = total_object(journal);
  document["streak"] = static_cast<uint32_t>(journal.current_streak());
  document["best_streak"] = static_cast<uint32_t>(journal.best);
  document["bond"] = bond_object(journal.bond);
  document["habits"] = habits_object(journal);

  const uint32_t worn = device_->shown_accessories();
  Json accessories = Json::array();
  for (int i = 0; i < kAccessoryCount; ++i) {
    const Accessory& row = accessory_table[i];
    // The row's position in the table is also its bit in the unlocked and worn masks. Moving a row
    // would therefore give its unlocked state to another accessory.
    const uint32_t bit = 1u << i;
    Json entry = Json::object();
    entry["id"] = row.id;
    entry["name"] = Json{{"de", row.name_de}, {"en", row.name_en}};
    entry["hint"] = Json{{"de", row.hint_de}, {"en", row.hint_en}};
    entry["unlocked"] = (journal.unlocked & bit) != 0;
    // Capped at the goal so the progress never passes it: a metric of 120 with a goal of 100 is
    // sent as 100.
    entry["progress"] = std::min(journal.metric(row.metric), row.goal);
    entry["goal"] = row.goal;
    entry["metric"] = metric_name(row.metric);
    entry["worn"] = (worn & bit) != 0;
    entry["slots"] = slot_words(row.slots);
    Json characters = Json::array();
    for (size_t c = 0; c < character_count_; ++c) {
      const CharacterDef& character = *characters_[c];
      if (character.id != nullptr && places_accessory(character, row.id)) {
        characters.push_back(character.id);
      }
    }
    entry["characters"] = std::move(characters);
    accessories.push_back(std::move(entry));
  }
  document["accessories"] = std::move(accessories);
  return document;
}

ApiResponse WebApi::handle_memory(const ApiRequest& request) {
  const Journal* journal = device_->journal();
  ApiResponse response;
  if (journal == nullptr) {
    response.status = 501;
    response.body = R"({"error":"not_supported"})";
    return response;
  }
  // The reset needs an explicit confirm of true in the body, checked before anything is cleared.
  if (request.path == kMemoryResetPath) {
    if (!confirmed(request)) {
      response.status = 400;
      response.body = R"({"error":"confirm_required"})";
      return response;
    }
    if (!device_->reset_memory()) return error_response(500, kSaveFailed);
    // The pointer is fetched again and tested again after the reset, so the answer below is built
    // from the journal the device holds now.
    journal = device_->journal();
    if (journal == nullptr) return error_response(501, "not_supported");
  }
  response.body = json_write(memory_document(*journal));
  return response;
}

}  // namespace vormelind
