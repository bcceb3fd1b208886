/*
 * Reads a settings document leniently into an existing record, whose present values act as the
 * defaults for whatever is missing or bad. The text is parsed to a root object, the root values
 * are read, and read_block then hands each object-valued block to the reader of its section.
 * Readers write straight into the record, field by field, and each keeps to its own section, so
 * one bad value does not cost its neighbours. The text tests at the end are also used by the
 * strict validators and the section readers, which keeps both sides agreeing on what is valid.
 */
#include "core/settings_reader.h"

#include "core/accessory.h"
#include "core/claude_words.h"
#include "core/entity_ids.h"
#include "core/ha_words.h"
#include "core/journal_words.h"
#include "core/json.h"
#include "core/text_helpers.h"
#include "core/widget_size_words.h"

namespace vormelind {
namespace {

// Applies to a rule whose "cooldown_s" is missing or out of range; an explicit 0 is kept.
constexpr uint16_t kRuleDefaultCooldownS = 60;

// The night hours are read independently and no order is required between them, so a night from 22
// to 7 is as acceptable as one from 1 to 5.
void read_mood(const Json& o, MoodSection& mood) {
  read_int_in_range(json_member(o, "night_start_hour"), mood.night_start_hour, 0, 23);
  read_int_in_range(json_member(o, "night_end_hour"), mood.night_end_hour, 0, 23);
  read_bool_if_bool(json_member(o, "night_dim"), mood.night_dim);
  read_bool_if_bool(json_member(o, "dreams"), mood.dreams);
  read_bool_if_bool(json_member(o, "sleep"), mood.sleep);
  read_int_in_range(json_member(o, "sleep_day_min"), mood.sleep_day_min, 5, 240);
  read_int_in_range(json_member(o, "sleep_night_min"), mood.sleep_night_min, 1, 120);
  read_int_in_range(json_member(o, "ignore_minutes"), mood.ignore_minutes, 1, 1440);
}

void read_modules(const Json& o, ModulesSection& modules) {
  read_bool_if_bool(json_member(o, "claude"), modules.claude);
  read_bool_if_bool(json_member(o, "home_assistant"), modules.home_assistant);
  read_bool_if_bool(json_member(o, "weather"), modules.weather);
  read_bool_if_bool(json_member(o, "voice"), modules.voice);
  read_bool_if_bool(json_member(o, "calendar"), modules.calendar);
  read_bool_if_bool(json_member(o, "music"), modules.music);
}

void read_claude(const Json& o, ClaudeSection& claude) {
  // The current bits go in as the starting value. The cast to 8 bits loses nothing only while
  // kShownActivityCount is at most 8.
  claude.show = static_cast<uint8_t>(
      read_flag_bits(json_member(o, "show"), claude.show, kShownActivityCount, shown_activity_name));
  read_bool_if_bool(json_member(o, "drink_reminder"), claude.drink_reminder);
  read_int_in_range(json_member(o, "drink_after_min"), claude.drink_after_min, 30, 240);
}

// Treats latitude and longitude as one value: both are taken or neither is. A lat of 95 with a lon
// of 10 leaves the old location in place, and so does a lat without a numeric lon.
void read_location(const Json& o, WeatherSection& weather) {
  const Json* lat = json_member(o, "lat");
  const Json* lon = json_member(o, "lon");
  if (json_is_number(lat) && json_is_number(lon)) {
    const double la = lat->get<double>();
    const double lo = lon->get<double>();
    if (la >= -90 && la <= 90 && lo >= -180 && lo <= 180) {
      weather.has_location = true;
      weather.lat = la;
      weather.lon = lo;
    }
    return;
  }
  // An explicit null is how a document removes the location; {"lat": null} is enough, since "lon"
  // may be left out.
  if (json_is_null(lat) && (lon == nullptr || json_is_null(lon))) {
    weather.has_location = false;
    weather.lat = 0;
    weather.lon = 0;
  }
}

void read_weather(const Json& o, WeatherSection& weather) {
  read_location(o, weather);
  read_string_if_string(json_member(o, "place"), weather.place);
  // Both limits are read into copies because their ranges overlap between 10 and 20 and only the
  // pair can be judged. With 5 and 28 stored, a document giving 15 and 12 changes neither, while
  // one giving only a hot_c of 12 is compared with the stored 5 and accepted.
  int8_t cold = weather.cold_c;
  int8_t hot = weather.hot_c;
  read_int_in_range(json_member(o, "cold_c"), cold, -30, 20);
  read_int_in_range(json_member(o, "hot_c"), hot, 10, 45);
  if (cold < hot) {
    weather.cold_c = cold;
    weather.hot_c = hot;
  }
  read_int_in_range(json_member(o, "windy_kmh"), weather.windy_kmh, 5, 150);
}

// Fills the rule and tells whether it is worth keeping. The first entity and match must be valid;
// a faulty second condition costs only that condition.
bool read_rule(const Json& element, HaRule& rule) {
  if (!element.is_object()) return false;
  read_string_if_string(json_member(element, "entity"), rule.entity);
  read_string_if_string(json_member(element, "match"), rule.match);
  read_string_if_string(json_member(element, "and_entity"), rule.and_entity);
  read_string_if_string(json_member(element, "and_match"), rule.and_match);
  if (const Json* reaction = json_member(element, "reaction"); json_is_string(reaction)) {
    parse_reaction(whole_c_str(reaction->get_ref<const std::string&>()), &rule.reaction);
  }
  read_string_if_string(json_member(element, "text"), rule.text);
  read_int_in_range(json_member(element, "cooldown_s"), rule.cooldown_s, 0, kMaxCooldownS);
  if (!is_valid_entity_id(rule.entity) || !is_valid_rule_match(rule.match)) return false;
  // The second condition needs both halves. An and_entity with an empty and_match is cleared, and
  // the rule then stands on its first condition alone.
  const bool second = !rule.and_entity.empty() && is_valid_entity_id(rule.and_entity) &&
                      is_valid_rule_match(rule.and_match);
  if (!second) {
    rule.and_entity.clear();
    rule.and_match.clear();
  }
  return true;
}

void read_home_assistant(const Json& o, HaSection& ha) {
  read_string_if_string(json_member(o, "url"), ha.url);
  read_string_if_string(json_member(o, "token"), ha.token);
  const Json* rules = json_member(o, "rules");
  if (!json_is_array(rules)) return;
  // Emptied only once the new value is known to be an array, so a "rules" of another type keeps
  // the old rules.
  ha.rules.clear();
  for (const Json& element : *rules) {
    // Counts the rules kept, so a rejected element does not use up a place.
    if (ha.rules.size() >= kMaxRules) break;
    // A fresh rule for each element, so nothing carries over from the one before.
    HaRule rule;
    rule.cooldown_s = kRuleDefaultCooldownS;
    if (read_rule(element, rule)) ha.rules.push_back(std::move(rule));
  }
}

void read_memory(const Json& o, MemorySection& memory) {
  read_bool_if_bool(json_member(o, "greeting"), memory.greeting);
  read_bool_if_bool(json_member(o, "review"), memory.review);
  const Json* chatty = json_member(o, "chatty");
  // The parser serves only as a test here; the record keeps the word itself.
  if (json_is_string(chatty) && parse_chattiness(whole_c_str(chatty->get_ref<const std::string&>()), nullptr)) {
    memory.chatty = chatty->get<std::string>();
  }
}

// The lenient counterpart of check_worn: an unknown, repeated or clashing item is skipped and the
// earlier one wins. It does not consult the journal, so locks are not applied at this point.
void read_worn(const Json& worn, std::vector<std::string>& out) {
  out.clear();
  uint32_t set = 0;
  for (const Json& element : worn) {
    if (!element.is_string()) continue;
    const int32_t index = accessory_index(whole_c_str(element.get_ref<const std::string&>()));
    if (index < 0) continue;
    const uint32_t bit = 1u << index;
    if ((set & bit) != 0 || !accessories_compatible(set | bit)) continue;
    set |= bit;
    // Stores the id from the accessory table rather than the text of the document.
    out.emplace_back(accessory_table[index].id);
  }
}

void read_accessories(const Json& o, AccessoriesSection& accessories) {
  read_bool_if_bool(json_member(o, "shuffle"), accessories.shuffle);
  if (const Json* worn = json_member(o, "worn"); json_is_array(worn)) {
    read_worn(*worn, accessories.worn);
  }
}

// Keeps positions: an element that is no object still yields an empty full-size slot. An array of
// an object, a number and an object gives three pages with a blank in the middle, so later pages
// do not move up.
void read_pages(const Json& pages, std::vector<WidgetSlot>& out) {
  out.clear();
  for (const Json& element : pages) {
    if (out.size() >= kMaxPages) break;
    WidgetSlot slot{"", WidgetSize::Full, "{}"};
    if (element.is_object()) read_widget_slot(element, slot);
    out.push_back(std::move(slot));
  }
}

// A block that is missing or no object does not reach its reader, so the section keeps the values
// it had.
template <typename Section, typename Reader>
void read_block(const Json& root, const char* key, Section& section, Reader reader) {
  const Json* block = json_member(root, key);
  if (json_is_object(block)) reader(*block, section);
}

void read_root_values(const Json& root, Settings& s) {
  read_string_if_string(json_member(root, "language"), s.language);
  read_string_if_string(json_member(root, "character"), s.character);
  read_string_if_string(json_member(root, "name"), s.name);
  read_string_if_string(json_member(root, "timezone"), s.timezone);
  read_string_if_string(json_member(root, "timezone_id"), s.timezone_id);
  read_string_if_string(json_member(root, "ntp_server"), s.ntp_server);
  read_int_in_range(json_member(root, "brightness"), s.brightness, 0, 100);
  read_bool_if_bool(json_member(root, "sound"), s.sound);
  read_int_in_range(json_member(root, "volume"), s.volume, 0, 100);
}

void read_wifi(const Json& o, WifiSection& wifi) {
  read_string_if_string(json_member(o, "ssid"), wifi.ssid);
  read_string_if_string(json_member(o, "password"), wifi.password);
}

void read_security(const Json& o, SecuritySection& security) {
  read_string_if_string(json_member(o, "password_hash"), security.password_hash);
  read_string_if_string(json_member(o, "salt"), security.salt);
}

}  // namespace

// Accepts "<" or ">" followed by a number, a lone "*", or one or more texts separated by "|".
// "on|home" passes; "on||off" and "on|" fail because a piece is empty. Length is measured after
// trimming.
bool is_valid_rule_match(std::string_view match) {
  const std::string t = trim(match);
  if (t.empty() || t.size() > kMaxRuleMatchLength || has_control_byte(t)) return false;
  if (t.front() == '<' || t.front() == '>') return parse_number(std::string_view(t).substr(1), nullptr);
  if (t == "*") return true;
  size_t start = 0;
  while (true) {
    const size_t bar = t.find('|', start);
    // For the last piece bar is npos, and the oversized count is clipped by substr to the rest of
    // the text. In "on|off" the pieces start at 0 and 3.
    const std::string_view piece = std::string_view(t).substr(start, bar - start);
    if (trim(piece).empty()) return false;
    if (bar == std::string::npos) return true;
    start = bar + 1;
  }
}

// Empty text passes, and length is not looked at; callers that care test both themselves.
bool is_token_text(std::string_view text) {
  for (char c : text) {
    if (c == ' ' || c == '"' || c == '\\' || is_control_byte(c)) return false;
  }
  return true;
}

bool is_valid_network_name(std::string_view name) {
  // The empty test must come first, since front() and back() need at least one character.
  if (name.empty() || name.size() > kMaxNetworkNameLength) return false;
  if (name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Writes directly into the given record, with no version check. "network_name" is read apart from
// the other root values because it must pass its own test first.
void read_settings_document(const Json& root, Settings& s) {
  read_root_values(root, s);
  read_block(root, "audio", s.audio, read_audio_section);
  read_block(root, "mood", s.mood, read_mood);
  read_block(root, "modules", s.modules, read_modules);
  read_block(root, "claude", s.claude, read_claude);
  read_block(root, "weather", s.weather, read_weather);
  read_block(root, "home_assistant", s.home_assistant, read_home_assistant);
  read_block(root, "voice", s.voice, read_voice_section);
  read_block(root, "calendar", s.calendar, read_calendar_section);
  read_block(root, "music", s.music, read_music_section);
  read_block(root, "adult", s.adult, read_adult_section);
  read_block(root, "memory", s.memory, read_memory);
  read_block(root, "accessories", s.accessories, read_accessories);
  if (const Json* name = json_member(root, "network_name");
      json_is_string(name) && is_valid_network_name(name->get_ref<const std::string&>())) {
    s.network_name = name->get<std::string>();
  }
  read_block(root, "wifi", s.wifi, read_wifi);
  read_block(root, "security", s.security, read_security);
  read_block(root, "home", s.home, read_widget_slot);
  if (const Json* pages = json_member(root, "pages"); json_is_array(pages)) {
    read_pages(*pages, s.pages);
  }
}

bool parse_settings_root(std::string_view text, Json& root, std::string* error) {
  // A hand-edited number too large for a double costs that value alone:
  // as an infinity it fails its field's check like any other bad value.
  const JsonError parsed = json_parse_overflow_as_infinity(text, root);
  if (parsed != JsonError::None) {
    if (error != nullptr) *error = json_error_name(parsed);
    return false;
  }
  if (!root.is_object()) {
    if (error != nullptr) *error = kSettingsNotObject;
    return false;
  }
  return true;
}

// Unlike parse_settings, this looks at no version and applies no legacy defaults, so missing keys
// simply keep the record's values.
bool read_settings(std::string_view text, Settings& settings, std::string* error) {
  Json root;
  if (!parse_settings_root(text, root, error)) return false;
  read_settings_document(root, settings);
  return true;
}

}  // namespace vormelind
