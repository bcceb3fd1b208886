#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ha_http_request.h"
#include "core/ha_http_result.h"
#include "core/music_words.h"
#include "music/player_state.h"

namespace vormelind {

// A source of music players, driven by the music service: it asks for the
// next request, runs it on the music transport and hands the answer back.
// A provider never has more than one request in flight.
class MusicProvider {
 public:
  virtual ~MusicProvider() = default;

  // "ha" or "discord": player ids are this prefix, ":" and the source id.
  virtual const char* prefix() const = 0;
  // True when the source reports genres itself, so no lookup is needed.
  virtual bool supplies_genre() const = 0;

  // Fills the pre-set request (GET, 64 KiB limit) with the next command or
  // due poll; false when there is nothing to send now.
  virtual bool build_request(uint32_t now_ms, HaHttpRequest& request) = 0;
  // The answer to the last built request, or {0, "", "init"} when the
  // transport refused it. wall_clock_ms: Unix ms, 0 while unknown.
  virtual void on_response(const HaHttpResult& result, uint32_t now_ms, int64_t wall_clock_ms) = 0;

  virtual const std::vector<PlayerState>& players() const = 0;
  // Queues a command and updates the player at once. False when refused;
  // true with `nothing` set when the command would change nothing.
  virtual bool control(const std::string& player_id, MusicCommand command, int32_t value,
                       uint32_t now_ms, bool& nothing) = 0;
  virtual bool has_pending() const = 0;
  // A cover download for the player; false when it cannot be fetched.
  virtual bool build_cover_request(const PlayerState& player, HaHttpRequest& request) const = 0;

  virtual MusicProviderState link_state() const = 0;
  virtual const std::string& last_error() const = 0;
};

// A volume command towards `target`: sent as `word` with the target, or
// nothing to do when the player is there already.
inline void aim_volume(const PlayerState& player, int32_t target, const char* word,
                       std::string& out, int32_t& volume_out, bool& nothing_out) {
  if (target == player.volume) {
    nothing_out = true;
    return;
  }
  out = word;
  volume_out = target;
}

// Answer limits of the music traffic.
inline constexpr uint64_t kMusicAnswerMaxBytes = 65536;
inline constexpr uint64_t kCoverAnswerMaxBytes = 1572864;

// What the music service hands a provider or the genre lookup to fill.
inline HaHttpRequest preset_music_request() {
  HaHttpRequest request;
  request.method = "GET";
  request.max_bytes = kMusicAnswerMaxBytes;
  return request;
}

}  // namespace vormelind
