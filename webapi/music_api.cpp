/*
 * Translates between the player's state and the JSON of the music routes. Player states become
 * objects for the answers; in the other direction a control body is checked and turned into a
 * command and a volume. The outcome of running that command then maps to an HTTP status. Nothing
 * is kept between calls, and the current time comes in as a parameter.
 */
#include "webapi/music_api.h"

#include "core/json.h"
#include "core/text_helpers.h"
#include "music/genre_classifier.h"

namespace vormelind {

namespace {

constexpr uint64_t kMaxVolume = 100;

}  // namespace

Json player_capability_words(uint16_t capabilities) {
  Json words = Json::array();
  if ((capabilities & kCanPlayPause) != 0) words.push_back("pause");
  if ((capabilities & kCanNext) != 0) words.push_back("next");
  if ((capabilities & kCanPrevious) != 0) words.push_back("previous");
  // Setting and stepping share one word, so a player with both flags still lists "volume" once.
  if ((capabilities & (kCanVolumeSet | kCanVolumeStep)) != 0) words.push_back("volume");
  return words;
}

Json active_player_object(const PlayerState& player, uint32_t now_ms, bool cover) {
  Json active = Json::object();
  active["key"] = player.id;
  active["name"] = player.name;
  active["state"] = music_state_name(player.state);
  active["title"] = player.title;
  active["artist"] = player.artist;
  active["album"] = player.album;
  active["genre"] = player.genre;
  active["genre_source"] = genre_source_name(player.genre_source);
  // The style is worked out from the texts on each call, so it can name a genre even where the
  // player's own genre text is empty.
  active["style"] = genre_name(
      classify_genre(player.genre, player.artist, player.album, player.playlist, player.title));
  active["duration_s"] = player.duration_s;
  active["position_s"] = player.position_now(now_ms);
  active["volume"] = player.volume;
  active["can"] = player_capability_words(player.capabilities);
  active["cover"] = cover;
  return active;
}

Json player_list_entry(const PlayerState& player) {
  Json entry = Json::object();
  entry["key"] = player.id;
  entry["name"] = player.name;
  entry["state"] = music_state_name(player.state);
  entry["title"] = player.title;
  return entry;
}

bool check_music_control(std::string_view body, Json& root, MusicCommand& command,
                         int32_t& volume, FieldError& error) {
  if (json_parse(body, root) != JsonError::None || !root.is_object()) {
    error = {"", "invalid_json"};
    return false;
  }
  // A missing command and one that is not a string both become the empty text, and so go through
  // the same parse as an unknown word.
  const Json* word = json_member(root, "command");
  const std::string text = json_is_string(word) ? word->get<std::string>() : std::string();
  if (!parse_music_command(whole_c_str(text), &command)) {
    error = {"command", "range"};
    return false;
  }
  volume = -1;
  const Json* level = json_member(root, "volume");
  // An explicit null counts as no volume. Any other value is checked whatever the command is, so
  // "pause" with volume 101 is refused.
  if (level != nullptr && !level->is_null()) {
    // Any width of non-negative integer; fractions, texts and signs fail.
    const bool in_range = level->is_number_unsigned()
                              ? level->get<uint64_t>() <= kMaxVolume
                              : level->is_number_integer() && level->get<int64_t>() >= 0 &&
                                    level->get<int64_t>() <= static_cast<int64_t>(kMaxVolume);
    if (!in_range) {
      error = {"volume", "range"};
      return false;
    }
    volume = static_cast<int32_t>(level->get<int64_t>());
  }
  // Only VolumeSet needs a level; other commands go through with volume at -1.
  if (command == MusicCommand::VolumeSet && volume < 0) {
    error = {"volume", "missing"};
    return false;
  }
  return true;
}

int32_t music_result_status(MusicResult result) {
  switch (result) {
    case MusicResult::Ok:
    case MusicResult::Nothing:
      return 200;
    case MusicResult::NoPlayer:
      return 404;
    case MusicResult::NotAllowed:
      return 403;
    case MusicResult::Unsupported:
    case MusicResult::Busy:
      return 409;
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can still
  // warn when a new result is not handled.
  return 409;
}

}  // namespace vormelind
