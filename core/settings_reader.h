#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_readers.h"
#include "core/settings.h"

// The lenient reader of the settings document: a key changes the record only
// when it is present, has its JSON type and passes its range or test; all
// else is skipped without a word. A present list replaces the whole list.
namespace vormelind {

inline constexpr size_t kMaxRules = 8;
inline constexpr size_t kMaxPages = 8;
inline constexpr size_t kMaxPlayers = 8;
inline constexpr size_t kMaxVoiceEntities = 12;
inline constexpr size_t kMaxCalendars = 4;
inline constexpr size_t kMaxRuleMatchLength = 40;
inline constexpr size_t kMaxNetworkNameLength = 24;
inline constexpr size_t kMaxDiscordUrlLength = 160;
inline constexpr size_t kMaxDiscordTokenLength = 256;
inline constexpr int32_t kMaxCooldownS = 3600;

// False, with the error text and the record untouched, only when the text is
// no JSON (the parser's word) or its root is no object.
bool read_settings(std::string_view text, Settings& settings, std::string* error);
// The same on a parsed root object.
void read_settings_document(const Json& root, Settings& settings);
// Parses a settings text into its root object; false with the error text
// when it is no JSON or its root is no object.
bool parse_settings_root(std::string_view text, Json& root, std::string* error);

void read_audio_section(const Json& object, AudioSection& audio);
void read_adult_section(const Json& object, AdultSection& adult);
void read_music_section(const Json& object, MusicSection& music);
void read_voice_section(const Json& object, VoiceSection& voice);
void read_calendar_section(const Json& object, CalendarSection& calendar);
void read_widget_slot(const Json& object, WidgetSlot& slot);

bool is_valid_rule_match(std::string_view match);
bool is_valid_network_name(std::string_view name);
// A text that goes into a request header as it stands: no space, control
// byte, quote or backslash.
bool is_token_text(std::string_view text);

inline constexpr char kSettingsNotObject[] = "settings must be a JSON object";

}  // namespace vormelind
