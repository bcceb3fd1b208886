/*
 * Turns the JSON state of one media player entity into a PlayerState. parse_media_player first
 * rejects a body without a valid entity id and a state word, then fills a local player and moves
 * it to the caller at the very end, so a failed call leaves both outputs as they were. Title,
 * position and cover are read only while playing or paused; name, volume and capabilities are read
 * in every state. The helpers keep nothing between calls and report missing text as null or empty
 * and a missing duration or volume as -1.
 */
#include "music/media_player_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/civil_date.h"
#include "core/entity_ids.h"
#include "core/iso_datetime.h"
#include "core/json.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr size_t kNameMaxBytes = 48;
constexpr size_t kTextMaxBytes = 96;
constexpr double kMaxDurationS = 86400;
constexpr int64_t kMaxStampAgeMs = 6 * 3600 * 1000;
constexpr uint16_t kDefaultCapabilities = kCanPlayPause | kCanNext | kCanPrevious | kCanVolumeSet;
constexpr std::string_view kProxyPrefix = "/api/media_player_proxy/";
constexpr size_t kMaxProxyPathBytes = 399;

// Home Assistant's supported_features bits behind each capability.
struct FeatureBits {
  uint32_t features;
  uint16_t capability;
};
// One bit of a row is enough to grant its capability: 16384 alone gives kCanPlayPause, and 48 (32
// + 16) gives next and previous.
constexpr FeatureBits kFeatureBits[] = {
    {1 | 16384, kCanPlayPause},  // PAUSE, PLAY
    {32, kCanNext},              // NEXT_TRACK
    {16, kCanPrevious},          // PREVIOUS_TRACK
    {4, kCanVolumeSet},          // VOLUME_SET
    {1024, kCanVolumeStep},      // VOLUME_STEP
};

// The result points into the parsed document, so it may be used only while that document lives
// unchanged.
const std::string* string_member(const Json* object, std::string_view key) {
  const Json* value = json_member(object, key);
  return json_is_string(value) ? &value->get_ref<const std::string&>() : nullptr;
}

// The first of the keys that holds a string, cut; empty when none does.
std::string text_of(const Json* attributes, std::initializer_list<std::string_view> keys,
                    size_t max_bytes) {
  // An empty string counts as found and ends the search; a later key is tried only when the
  // earlier one is missing or holds another type.
  for (std::string_view key : keys) {
    if (const std::string* text = string_member(attributes, key)) return cut_utf8(*text, max_bytes);
  }
  return {};
}

// Words outside the list, such as "unavailable", end as Off, and parse_media_player then skips the
// media fields.
MusicState state_from(const std::string& word) {
  if (word == "playing" || word == "buffering") return MusicState::Playing;
  if (word == "paused") return MusicState::Paused;
  if (word == "idle" || word == "on" || word == "standby") return MusicState::Idle;
  return MusicState::Off;
}

double number_of(const Json* value) { return value->get<double>(); }

int32_t duration_from(const Json* attributes) {
  const Json* value = json_member(attributes, "media_duration");
  if (!json_is_number(value)) return -1;
  const double seconds = number_of(value);
  // The negated range also turns NaN away. Zero and a full day or more count as unknown.
  if (!(seconds > 0 && seconds < kMaxDurationS)) return -1;
  return static_cast<int32_t>(std::floor(seconds + 0.5));
}

// The reported position, moved on by the age of its stamp while playing.
void read_position(const Json* attributes, MusicState state, uint32_t now_ms, int64_t wall_clock_ms,
                   PlayerState& player) {
  const Json* value = json_member(attributes, "media_position");
  if (!json_is_number(value)) return;
  double position = number_of(value);
  const std::string* stamp = string_member(attributes, "media_position_updated_at");
  int64_t stamp_ms = 0;
  if (state == MusicState::Playing && wall_clock_ms > 0 && stamp != nullptr &&
      parse_ha_timestamp(*stamp, stamp_ms)) {
    // A position of 30 with a stamp 5000 ms old becomes 35.
    const int64_t age_ms = wall_clock_ms - stamp_ms;
    // A stamp from the future or from hours ago says nothing about now.
    if (age_ms >= 1 && age_ms < kMaxStampAgeMs) position += static_cast<double>(age_ms) / 1000.0;
  }
  position = std::max(position, 0.0);
  if (player.duration_s > 0) position = std::min(position, static_cast<double>(player.duration_s));
  // The upper bound comes before the cast because converting a double beyond int32_t is undefined.
  // The fraction is dropped: 35.9 becomes 35.
  player.position_s = static_cast<int32_t>(std::min(position, static_cast<double>(INT32_MAX)));
  // position_s already includes the stamp's age, so further progress counts from this moment and
  // not from the stamp.
  player.position_at_ms = now_ms;
}

void read_media(const Json* attributes, uint32_t now_ms, int64_t wall_clock_ms,
                PlayerState& player) {
  player.title = text_of(attributes, {"media_title"}, kTextMaxBytes);
  // A second call instead of a longer key list: an empty media_title would end the search there,
  // and the channel or app name would not be tried.
  if (player.title.empty()) {
    player.title = text_of(attributes, {"media_channel", "app_name"}, kTextMaxBytes);
  }
  player.artist = text_of(attributes, {"media_artist", "media_album_artist"}, kTextMaxBytes);
  player.album = text_of(attributes, {"media_album_name"}, kTextMaxBytes);
  player.playlist = text_of(attributes, {"media_playlist"}, kTextMaxBytes);
  // Must come before read_position, which caps the position at duration_s.
  player.duration_s = duration_from(attributes);
  read_position(attributes, player.state, now_ms, wall_clock_ms, player);
  const std::string* cover = string_member(attributes, "entity_picture_local");
  // entity_picture is consulted only when the local picture is absent or no string, not when its
  // path is refused below.
  if (cover == nullptr) cover = string_member(attributes, "entity_picture");
  if (cover != nullptr && is_media_player_proxy_path(*cover)) player.cover_url = *cover;
}

int8_t volume_from(const Json* attributes) {
  const Json* value = json_member(attributes, "volume_level");
  if (!json_is_number(value)) return -1;
  const double level = number_of(value);
  if (level < 0) return 0;
  if (level > 1) return 100;
  // Adding 0.5 rounds to the nearest percent: 0.357 gives 36.2 and is stored as 36.
  return static_cast<int8_t>(level * 100 + 0.5);
}

uint16_t capabilities_from(const Json* attributes) {
  int32_t features = 0;
  // A missing value yields the default set, while a reported 0 yields no capability at all.
  if (!json_get_integer(json_member(attributes, "supported_features"), features)) {
    return kDefaultCapabilities;
  }
  // Tested before the unsigned cast below, which would turn -1 into all bits set and grant every
  // capability.
  if (features < 0) return 0;
  uint16_t capabilities = 0;
  for (const FeatureBits& bits : kFeatureBits) {
    if ((static_cast<uint32_t>(features) & bits.features) != 0) capabilities |= bits.capability;
  }
  return capabilities;
}

bool read_two_digits(std::string_view text, size_t at, int32_t& value) {
  return at + 2 <= text.size() && parse_digits(text.data() + at, 2, value);
}

// "Z", "+HH", "+HHMM" or "+HH:MM" at the end of the text; empty means UTC.
bool read_zone(std::string_view zone, int64_t& offset_ms) {
  offset_ms = 0;
  if (zone.empty()) return true;
  if (zone == "Z" || zone == "z") return true;
  if (zone[0] != '+' && zone[0] != '-') return false;
  int32_t hours = 0;
  int32_t minutes = 0;
  if (!read_two_digits(zone, 1, hours) || hours > 23) return false;
  size_t at = 3;
  if (at < zone.size() && zone[at] == ':') ++at;
  // A colon makes the minutes mandatory: "+05" ends at index 3 and means whole hours, while "+05:"
  // stops at 4 and fails.
  if (at < zone.size() || at == 4) {
    if (!read_two_digits(zone, at, minutes) || minutes > 59) return false;
    at += 2;
  }
  if (at != zone.size()) return false;
  // "+05:30" gives 330 minutes, or 19800000 ms; the sign is applied to hours and minutes together.
  offset_ms = (int64_t{hours} * 60 + minutes) * 60000;
  if (zone[0] == '-') offset_ms = -offset_ms;
  return true;
}

}  // namespace

bool parse_ha_timestamp(std::string_view text, int64_t& ms_out) {
  constexpr size_t kDateTimeLength = 19;
  // This length check is what allows the fixed indexes below, up to the seconds at 17 and 18.
  if (text.size() < kDateTimeLength) return false;
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!parse_digits(text.data(), 4, year) || text[4] != '-' || !read_two_digits(text, 5, month) ||
      text[7] != '-' || !read_two_digits(text, 8, day) || (text[10] != 'T' && text[10] != ' ') ||
      !read_two_digits(text, 11, hour) || text[13] != ':' || !read_two_digits(text, 14, minute) ||
      text[16] != ':' || !read_two_digits(text, 17, second)) {
    return false;
  }
  // Second 60 is let in for leap seconds; the sum below carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return false;
  }

  size_t at = kDateTimeLength;
  int64_t millis = 0;
  if (at < text.size() && text[at] == '.') {
    const size_t digits_from = ++at;
    int64_t scale = 100;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // ".5" gives 500 and ".1234" gives 123, because scale runs 100, 10, 1 and then stays 0.
      millis += (text[at] - '0') * scale;  // digits past the third add nothing
      scale /= 10;
      ++at;
    }
    if (at == digits_from) return false;
  }
  int64_t offset_ms = 0;
  if (!read_zone(text.substr(at), offset_ms)) return false;
  const int64_t seconds_of_day = int64_t{hour} * 3600 + minute * 60 + second;
  // The offset is subtracted to reach UTC: 12:00 at "+02:00" is 10:00. Widening to int64_t first
  // keeps the products from overflowing.
  ms_out = (int64_t{days_from_civil(year, month, day)} * 86400 + seconds_of_day) * 1000 -
           offset_ms + millis;
  return true;
}

bool is_media_player_proxy_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxProxyPathBytes) return false;
  if (path.substr(0, kProxyPrefix.size()) != kProxyPrefix) return false;
  if (path.find("..") != std::string_view::npos || path.find("://") != std::string_view::npos) {
    return false;
  }
  return std::none_of(path.begin(), path.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control bytes
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == ' ' || c == '"' || c == '#' || c == '\\';
  });
}

bool parse_media_player(std::string_view body, uint32_t now_ms, int64_t wall_clock_ms,
                        PlayerState& out, std::string& entity_out) {
  Json document;
  if (json_parse(body, document) != JsonError::None || !document.is_object()) return false;
  const std::string* entity = string_member(&document, "entity_id");
  if (entity == nullptr || !is_valid_entity_id(*entity) ||
      entity_domain(*entity) != "media_player") {
    return false;
  }
  const std::string* state = string_member(&document, "state");
  if (state == nullptr) return false;
  const Json* attributes = json_member(document, "attributes");
  if (!json_is_object(attributes)) attributes = nullptr;

  PlayerState player;
  player.id = "ha:" + *entity;
  player.state = state_from(*state);
  const std::string* name = string_member(attributes, "friendly_name");
  player.name = cut_utf8(name != nullptr ? *name : *entity, kNameMaxBytes);
  if (player.state == MusicState::Playing || player.state == MusicState::Paused) {
    read_media(attributes, now_ms, wall_clock_ms, player);
  }
  // Stays in place when there are no attributes; volume and muted then keep the defaults of
  // PlayerState.
  player.capabilities = kDefaultCapabilities;
  if (attributes != nullptr) {
    player.volume = volume_from(attributes);
    const Json* muted = json_member(attributes, "is_volume_muted");
    player.muted = json_is_bool(muted) && muted->get<bool>();
    player.capabilities = capabilities_from(attributes);
  }
  player.changed_at_ms = now_ms;
  out = std::move(player);
  entity_out = *entity;
  return true;
}

}  // namespace vormelind
