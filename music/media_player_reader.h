#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "music/player_state.h"

// Home Assistant's state of one media_player entity, read into a player.
namespace vormelind {

// The answer of GET /api/states/<entity>. False (nothing written) for text
// that is no JSON object, an entity_id that is no media_player id, or a
// state that is not a string. now_ms stamps the position; wall_clock_ms
// (Unix ms, 0 while unknown) moves a playing position on by the age of
// media_position_updated_at.
bool parse_media_player(std::string_view body, uint32_t now_ms, int64_t wall_clock_ms,
                        PlayerState& out, std::string& entity_out);

// "YYYY-MM-DD[T ]HH:MM:SS[.fff...][Z|±HH[:][MM]]" into Unix ms; without a
// zone the time is UTC. Written only on success.
bool parse_ha_timestamp(std::string_view text, int64_t& ms_out);

// A cover path Home Assistant may be asked for: under
// "/api/media_player_proxy/", shorter than 400 bytes, no "..", no "://",
// no control byte, space, quote, "#" or backslash.
bool is_media_player_proxy_path(std::string_view path);

}  // namespace vormelind
