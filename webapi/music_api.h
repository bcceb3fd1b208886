#pragma once

#include <cstdint>
#include <string_view>

#include "core/field_error.h"
#include "core/json_fwd.h"
#include "core/music_words.h"
#include "music/player_state.h"

// The music routes' pieces that stand without the music service: the player
// objects, the command body's check and the answer status of a result.
namespace vormelind {

// The command words the player allows: "pause", "next", "previous", "volume".
Json player_capability_words(uint16_t capabilities);

// The now-playing object; `cover` tells whether a thumbnail is held.
Json active_player_object(const PlayerState& player, uint32_t now_ms, bool cover);

// One entry of the player list.
Json player_list_entry(const PlayerState& player);

// Checks a control body in the order "command", "volume". On false `error`
// holds the field and reason ("invalid_json" alone for a body that is not a
// JSON object); volume is -1 when none is given. `root` keeps the body for
// its "key".
bool check_music_control(std::string_view body, Json& root, MusicCommand& command,
                         int32_t& volume, FieldError& error);

// 200 for ok and nothing, 404 no_player, 403 not_allowed, 409 otherwise.
int32_t music_result_status(MusicResult result);

}  // namespace vormelind
