#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/music_words.h"

namespace vormelind {

// Capability bits of a player: the commands it accepts.
inline constexpr uint16_t kCanPlayPause = 1;
inline constexpr uint16_t kCanNext = 2;
inline constexpr uint16_t kCanPrevious = 4;
inline constexpr uint16_t kCanVolumeSet = 8;
inline constexpr uint16_t kCanVolumeStep = 16;

// One music player as a provider reports it. Ids are the provider's prefix,
// ":" and the source's own id, so they are unique across providers.
struct PlayerState {
  std::string id;
  std::string name;
  MusicState state = MusicState::Off;
  std::string title;
  std::string artist;
  std::string album;
  std::string genre;
  GenreSource genre_source = GenreSource::None;
  std::string playlist;
  int32_t duration_s = -1;  // -1: not reported
  int32_t position_s = -1;  // at position_at_ms; -1: not reported
  uint32_t position_at_ms = 0;
  int8_t volume = -1;  // 0..100; -1: not reported
  bool muted = false;
  std::string cover_url;
  uint16_t capabilities = 0;
  uint32_t changed_at_ms = 0;  // last change of state, title, artist or id; 0: never

  // Copies everything but the change stamp, which moves to now_ms only when
  // state, title, artist or id changed (or the record was never stamped).
  void assign(const PlayerState& other, uint32_t now_ms);

  // The position as of now_ms, counted on while playing and capped at the
  // duration; -1 when no position is reported.
  int32_t position_now(uint32_t now_ms) const;
};

// Playing or paused at once, before the source confirms it: the position
// is taken as of now_ms with the old state, so it neither jumps nor drifts.
void switch_playback(PlayerState& player, MusicState state, uint32_t now_ms);

// The player that counts as now playing: playing beats paused, the current
// one keeps its place among equals, else the latest change wins. -1: none.
int32_t pick_active_player(const std::vector<const PlayerState*>& players,
                           const std::string& current_id);

}  // namespace vormelind
